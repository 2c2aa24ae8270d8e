/*
 * Holds the shell extension's decisions that call no Windows functions: which file names are
 * accepted, how text is cut to fit the shell's fixed buffers, which file attributes allow reading
 * content, how the install command line selects per-user mode, and the registry entries written at
 * registration and removed at unregistration. Both registry lists are built on the class key from
 * ClassKey, under HKEY_CURRENT_USER\Software\Classes per user or HKEY_CLASSES_ROOT otherwise. The
 * removal list follows the entry list with child keys before their parent.
 */
#include "shellext/UnfurlLogic.h"

namespace unfurl {

namespace {

// Uppercases only ASCII letters, so comparisons do not depend on the locale.
wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

template <typename TChar, typename TConv>
size_t CopyInto(const std::wstring& text, TChar* buf, size_t cch, TConv conv) {
  // Nothing is written for a null buffer or a zero size; otherwise at most cch - 1 characters and
  // a null are written, so a 10-character text with cch 4 gives 3 characters and returns 3.
  if (!buf || cch == 0) return 0;
  const size_t n = text.size() < cch - 1 ? text.size() : cch - 1;
  for (size_t i = 0; i < n; ++i) buf[i] = conv(text[i]);
  buf[n] = 0;
  return n;
}

}  // namespace

std::wstring FileExtension(const std::wstring& path) {
  // The dot must come after the last separator: for C:\dir.x\file the dot lies before it and the
  // result is empty.
  const size_t sep = path.find_last_of(L"\\/:");
  const size_t start = sep == std::wstring::npos ? 0 : sep + 1;
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || dot < start) return std::wstring();
  return path.substr(dot);
}

bool IsAcceptedFileName(const std::wstring& path) {
  std::wstring ext = FileExtension(path);
  if (ext.empty()) return false;
  // Uppercased so that .xmi and .Xmit match as well.
  for (wchar_t& c : ext) c = UpperAscii(c);
  // The extension with a blank on either side must be one of the words of the list.
  return std::wstring(L" .XMI .XMIT ").find(L" " + ext + L" ") != std::wstring::npos;
}

std::wstring ExtractToMenuText(const std::wstring& dsName) { return kExtractToText + dsName; }

size_t CopyTruncated(const std::wstring& text, wchar_t* buf, size_t cch) {
  return CopyInto(text, buf, cch, [](wchar_t c) { return c; });
}

size_t CopyTruncated(const std::wstring& text, char* buf, size_t cch) {
  // A non-ASCII character becomes '?', so the ANSI copy has as many characters as the wide text.
  return CopyInto(text, buf, cch, [](wchar_t c) { return c < 0x80 ? char(c) : '?'; });
}

bool MayReadContent(uint32_t attributes) {
  // FILE_ATTRIBUTE_DIRECTORY, _OFFLINE, _RECALL_ON_OPEN and _RECALL_ON_DATA_ACCESS.
  constexpr uint32_t kNotHere = 0x10 | 0x1000 | 0x40000 | 0x400000;
  // 0xFFFFFFFF is INVALID_FILE_ATTRIBUTES, returned when the attributes cannot be read; such a
  // file is never read.
  return attributes != 0xFFFFFFFFu && (attributes & kNotHere) == 0;
}

// Accepts exactly USER in any ASCII case: "user" yes, "users", "use" or null no.
bool IsPerUserCommandLine(const wchar_t* cmdLine) {
  if (!cmdLine) return false;
  const wchar_t* want = L"USER";
  size_t i = 0;
  for (; cmdLine[i] && want[i]; ++i)
    if (UpperAscii(cmdLine[i]) != want[i]) return false;
  return cmdLine[i] == 0 && want[i] == 0;
}

TRegRoot ClassRoot(bool perUser) {
  return perUser ? TRegRoot::rrCurrentUser : TRegRoot::rrClassesRoot;
}

std::wstring ClassKey(bool perUser) {
  return std::wstring(perUser ? L"Software\\Classes\\" : L"") + L"CLSID\\" + kCLSIDText;
}

TRegRoot HandlerRoot(bool perUser) { return ClassRoot(perUser); }

std::wstring HandlerKey(bool perUser) {
  return std::wstring(perUser ? L"Software\\Classes\\" : L"") +
         L"*\\shellex\\ContextMenuHandlers\\" + kClassName;
}

// Always under the machine root, whatever the install mode; its entry is marked optional so a
// failed write does not fail registration.
std::wstring ApprovedKey() {
  return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
}

std::vector<TRegEntry> RegistrationEntries(bool perUser, const std::wstring& serverPath) {
  const TRegRoot root = ClassRoot(perUser);
  const std::wstring cls = ClassKey(perUser);
  const std::wstring version =
      std::to_wstring(kTypeLibMajor) + L"." + std::to_wstring(kTypeLibMinor);
  // Holds the class description, the server path with apartment threading, the version and type
  // library, then the approval value and the handler key under "*", which applies to every file
  // type.
  return {
      {root, cls, L"", kClassDescription},
      {root, cls + L"\\InprocServer32", L"", serverPath},
      {root, cls + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {root, cls + L"\\Version", L"", version},
      {root, cls + L"\\TypeLib", L"", kLIBIDText},
      {TRegRoot::rrLocalMachine, ApprovedKey(), kCLSIDText, kClassDescription, true},
      {HandlerRoot(perUser), HandlerKey(perUser), L"", kCLSIDText},
  };
}

std::vector<TRegRemoval> UnregistrationSteps(bool perUser) {
  const TRegRoot root = ClassRoot(perUser);
  const std::wstring cls = ClassKey(perUser);
  // Child keys come before the class key because RegDeleteKeyW cannot remove a key that has
  // subkeys; the approval step removes only the class's value.
  return {
      {root, cls + L"\\TypeLib", L""},
      {root, cls + L"\\Version", L""},
      {root, cls + L"\\InprocServer32", L""},
      {root, cls, L""},
      {TRegRoot::rrLocalMachine, ApprovedKey(), kCLSIDText, true},
      {HandlerRoot(perUser), HandlerKey(perUser), L""},
  };
}

}  // namespace unfurl
