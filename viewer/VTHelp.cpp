/*
 * Builds the help document's path from the running program's own file path, then opens that
 * document through the shell and reports a failure in a message box.
 */
#include "viewer/VTHelp.h"

#include <shellapi.h>

#include <vector>

#include "platform/VTPlatform.h"

std::wstring HelpDocumentPath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return L"Dorvex-Help.html";
    // A result equal to the buffer's size means the path was cut off, so the buffer doubles (260,
    // 520, ...) until the whole path fits.
    if (n < buf.size()) break;
    buf.resize(buf.size() * 2);
  }
  return vtplatform::JoinPath(vtplatform::ExtractFileDir(buf.data()), L"Dorvex-Help.html");
}

void OpenHelpDocument(HWND owner) {
  const std::wstring path = HelpDocumentPath();
  const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports failure as a value of 32 or less.
  if (rc <= 32) {
    const std::wstring text = vtplatform::FileExists(path)
                                  ? L"No program is associated with HTML documents to show the help:\r\n\r\n" + path
                                  : L"The help document is missing:\r\n\r\n" + path;
    MessageBoxW(owner, text.c_str(), L"Dorvex", MB_ICONWARNING | MB_OK);
  }
}
