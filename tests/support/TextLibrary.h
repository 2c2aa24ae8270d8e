// A small FB 80 library for tests, as a whole XMIT file: members of text lines, or of bytes
// (an XMIT file, say) cut into 80-byte records padded with blanks.
#pragma once

#include <string>
#include <vector>

#include "support/XmitWriter.h"

namespace vttest {

struct TTextMember {
  std::string Name;
  std::vector<std::string> Lines;
  Bytes Data;  // used when not empty
};

Bytes TextLibrary(const std::string& dsn, const std::vector<TTextMember>& members);

}  // namespace vttest
