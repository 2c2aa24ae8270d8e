/*
 * Converts between a program file's version numbers and text. FromFileVersionWords splits the two
 * 32-bit version words into four 16-bit parts. FormatFullVersion and VersionText write four or
 * three of those parts in decimal. ParseFullVersion reads the four-part form back, and any fault
 * in it raises EVersionFormatError with one fixed message.
 */
#include "viewer/VTVersionText.h"

#include "platform/VTPlatform.h"

namespace vtversion {

namespace {

const wchar_t kFormatMessage[] = L"TFileVersion.SetFullVersion: Full version must be in the form \"n.n.n.n\"";

}  // namespace

// Keeps the wide text for Message() and a UTF-8 copy for what().
EVersionFormatError::EVersionFormatError(const std::wstring& Message)
    : std::runtime_error(vtplatform::ToUtf8(Message)), FMessage(Message) {}

TVersionParts FromFileVersionWords(uint32_t MostSignificant, uint32_t LeastSignificant) {
  TVersionParts p;
  // E.g. MostSignificant 0x00020005 gives Major 2 and Minor 5.
  p.Major = static_cast<uint16_t>(MostSignificant >> 16);
  p.Minor = static_cast<uint16_t>(MostSignificant & 0xFFFFu);
  p.Release = static_cast<uint16_t>(LeastSignificant >> 16);
  p.Build = static_cast<uint16_t>(LeastSignificant & 0xFFFFu);
  return p;
}

std::wstring FormatFullVersion(const TVersionParts& Parts) {
  return std::to_wstring(Parts.Major) + L"." + std::to_wstring(Parts.Minor) + L"." +
         std::to_wstring(Parts.Release) + L"." + std::to_wstring(Parts.Build);
}

TVersionParts ParseFullVersion(const std::wstring& Text) {
  uint16_t parts[4] = {0, 0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      // Every part after the first must start with a dot, so "1.2.3" fails when the fourth part is
      // read.
      if (pos >= Text.size() || Text[pos] != L'.') throw EVersionFormatError(kFormatMessage);
      ++pos;
    }
    const size_t start = pos;
    uint32_t value = 0;
    while (pos < Text.size() && Text[pos] >= L'0' && Text[pos] <= L'9') {
      value = value * 10 + static_cast<uint32_t>(Text[pos] - L'0');
      // Checked at every digit, so a long run of digits cannot overflow.
      if (value > 0xFFFFu) throw EVersionFormatError(kFormatMessage);
      ++pos;
    }
    // A part with no digits fails here, as in "1..2.3" or a leading sign.
    if (pos == start) throw EVersionFormatError(kFormatMessage);
    parts[i] = static_cast<uint16_t>(value);
  }
  // Anything left after the fourth part fails, so "1.2.3.4.5" and a trailing blank are both
  // rejected.
  if (pos != Text.size()) throw EVersionFormatError(kFormatMessage);
  TVersionParts p;
  p.Major = parts[0];
  p.Minor = parts[1];
  p.Release = parts[2];
  p.Build = parts[3];
  return p;
}

std::wstring VersionText(const TVersionParts& Parts) {
  return std::to_wstring(Parts.Major) + L"." + std::to_wstring(Parts.Minor) + L"." +
         std::to_wstring(Parts.Release);
}

}  // namespace vtversion
