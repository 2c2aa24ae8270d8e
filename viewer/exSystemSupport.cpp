/*
 * Builds the text of operating-system errors, and registers and places the viewer's windows.
 * SysErrorMessage fetches the system's wording for a code, and ComposeMessage frames it with
 * optional text before and after. Both public ELastOSError constructors lead to the private
 * TComposed one, which stores the code and the wide message and hands a UTF-8 copy to
 * std::runtime_error. The window helpers stand alone; RegisterDialogClass supplies the dialog
 * procedure and extra bytes and leaves an existing registration untouched.
 */
#include "viewer/exSystemSupport.h"

#include <utility>

#include "platform/VTPlatform.h"

namespace {

// An empty before or after adds neither its text nor its two-CR separator, so ComposeMessage(5,
// L"", L"") is just SysErrorMessage(5).
std::wstring ComposeMessage(DWORD code, const std::wstring& before, const std::wstring& after) {
  std::wstring msg;
  if (!before.empty()) msg = before + L"\r\r";
  msg += SysErrorMessage(code);
  if (!after.empty()) msg += L"\r\r" + after;
  return msg;
}

}  // namespace

std::wstring SysErrorMessage(DWORD ErrorCode) {
  wchar_t* buffer = nullptr;
  const DWORD len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
          FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, ErrorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (len != 0 && buffer != nullptr) text.assign(buffer, len);
  if (buffer != nullptr) LocalFree(buffer);
  // System text usually ends in a line break and may carry trailing blanks; only those are
  // trimmed, not text inside the message.
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n'))
    text.pop_back();
  // A failed lookup or a code the system has no text for still gives a non-empty message, for
  // example "System error 12345".
  if (text.empty()) text = L"System error " + std::to_wstring(ErrorCode);
  return text;
}

// GetLastError is read as the argument of the delegated constructor, before any other work.
ELastOSError::ELastOSError(const std::wstring& BeforeMessage, const std::wstring& AfterMessage)
    : ELastOSError(::GetLastError(), BeforeMessage, AfterMessage) {}

ELastOSError::ELastOSError(DWORD ErrorCode, const std::wstring& BeforeMessage, const std::wstring& AfterMessage)
    : ELastOSError(TComposed{}, ErrorCode, ComposeMessage(ErrorCode, BeforeMessage, AfterMessage)) {}

ELastOSError::ELastOSError(TComposed, DWORD ErrorCode, std::wstring Message)
    : std::runtime_error(vtplatform::ToUtf8(Message)), FErrorCode(ErrorCode), FMessage(std::move(Message)) {}

void RegisterWindowClass(HINSTANCE inst, const wchar_t* className, WNDPROC proc, int backgroundColor,
                         int windowExtraBytes) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = windowExtraBytes;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A window class takes a system colour as the brush value COLOR_* + 1, so that colour 0 is not
  // read as no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(backgroundColor + 1));
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
}

void RegisterDialogClass(HINSTANCE inst, const wchar_t* className, int backgroundColor) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  // A class already registered for inst is left as it is; registering it again would fail.
  if (GetClassInfoExW(inst, className, &wc)) return;
  RegisterWindowClass(inst, className, DefDlgProcW, backgroundColor, DLGWINDOWEXTRA);
}

void CentreOnScreen(HWND wnd) {
  RECT r;
  GetWindowRect(wnd, &r);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &mi);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The spare room of the work area is halved on each axis; for example, with a work area spanning
  // 0 to 1000 and a window 400 wide, left is 300. A window larger than the work area gets a
  // negative offset and overhangs both sides equally.
  SetWindowPos(wnd, nullptr, mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2,
               mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
