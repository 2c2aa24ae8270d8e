// The error of a reader of a wrapping format (ZIP archive, tape image, TERSE file, the layers
// around a data set): damaged or unsupported input. The message says what broke and where
// (an entry's name, a block's offset); the layer tree puts the layer's path in front.
#pragma once

#include <stdexcept>
#include <string>

class EVTFormatError : public std::runtime_error {
 public:
  explicit EVTFormatError(const std::string& msg) : std::runtime_error(msg) {}
};
