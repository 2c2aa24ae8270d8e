// Operating-system errors of the viewer's Win32 helpers.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

// An operating-system call failed. Captures the thread's last error code when it is made; its
// message is BeforeMessage and two CR characters (when BeforeMessage is given), the system's text
// for the code, then two CR characters and AfterMessage (when AfterMessage is given).
// what() is the message in UTF-8; Message() the text itself.
class ELastOSError : public std::runtime_error {
 public:
  explicit ELastOSError(const std::wstring& BeforeMessage = std::wstring(),
                        const std::wstring& AfterMessage = std::wstring());
  // The same with a code already taken from GetLastError.
  ELastOSError(DWORD ErrorCode, const std::wstring& BeforeMessage, const std::wstring& AfterMessage);

  DWORD ErrorCode() const { return FErrorCode; }
  const std::wstring& Message() const { return FMessage; }

 private:
  struct TComposed {};
  ELastOSError(TComposed, DWORD ErrorCode, std::wstring Message);

  DWORD FErrorCode;
  std::wstring FMessage;
};

// The system's text for an error code, without the line break that ends it.
std::wstring SysErrorMessage(DWORD ErrorCode);

// Registers a window class for dialog templates that name it (DefDlgProcW, DLGWINDOWEXTRA), so
// other programs find the dialog by its class; nothing when it is registered already.
void RegisterDialogClass(HINSTANCE inst, const wchar_t* className, int backgroundColor = COLOR_BTNFACE);
// Registers a window class of this program with its procedure, the arrow cursor, a system
// colour (COLOR_*) as its background and the window's extra bytes.
void RegisterWindowClass(HINSTANCE inst, const wchar_t* className, WNDPROC proc, int backgroundColor,
                         int windowExtraBytes = 0);
// Moves the window to the middle of the work area of the screen that holds it.
void CentreOnScreen(HWND wnd);
