// Version numbers of a program file as text: the four-part form "major.minor.release.build" and
// the three-part text the viewer shows (the build number is not shown).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vtversion {

// Text that is not a four-part version. what() is UTF-8; Message() the text itself.
class EVersionFormatError : public std::runtime_error {
 public:
  explicit EVersionFormatError(const std::wstring& Message);
  const std::wstring& Message() const { return FMessage; }

 private:
  std::wstring FMessage;
};

struct TVersionParts {
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Release = 0;
  uint16_t Build = 0;
};

// The parts as a version resource's fixed part holds them: major and minor in the high and low
// halves of the most significant word, release and build in those of the least significant one.
TVersionParts FromFileVersionWords(uint32_t MostSignificant, uint32_t LeastSignificant);

// "major.minor.release.build" in decimal.
std::wstring FormatFullVersion(const TVersionParts& Parts);

// Exactly four decimal parts, each 0 to 65535, separated by "."; nothing else (no blanks, no
// signs). Anything else raises EVersionFormatError with the message
// TFileVersion.SetFullVersion: Full version must be in the form "n.n.n.n"
TVersionParts ParseFullVersion(const std::wstring& Text);

// "major.minor.release" in decimal: the version the viewer shows in its caption, splash screen
// and about box.
std::wstring VersionText(const TVersionParts& Parts);

}  // namespace vtversion
