// Dorvex.exe: the viewer's entry point. Sets up COM, the common controls and the embedded
// face, registers the window classes, creates the main window and runs the message loop.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "platform/VTPlatform.h"
#include "viewer/SplashScreen.h"
#include "viewer/VTMemo.h"
#include "viewer/about.h"
#include "viewer/main.h"

namespace {

// Adds the face shipped inside the program for this process only, before any font is made.
void AddEmbeddedFont(HINSTANCE inst) {
  HRSRC res = FindResourceW(inst, L"FONT_INCONSOLATA", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!res) return;
  HGLOBAL data = LoadResource(inst, res);
  const DWORD size = SizeofResource(inst, res);
  void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes || size == 0) return;
  DWORD fonts = 0;
  AddFontMemResourceEx(bytes, size, nullptr, &fonts);
}

// The first command-line argument, or empty.
std::wstring FirstArgument() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring first;
  if (argv && argc > 1) first = argv[1];
  if (argv) LocalFree(argv);
  return first;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int showCommand) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES |
                                               ICC_WIN95_CLASSES | ICC_LINK_CLASS};
  InitCommonControlsEx(&icc);
  AddEmbeddedFont(inst);
  TfrmMain::RegisterClasses(inst);
  TVTMemo::RegisterClass(inst);
  TfrmSplashScreen::RegisterClass(inst);
  TfrmAbout::RegisterClass(inst);

  int rc = 0;
  try {
    TfrmMain frmMain(inst, FirstArgument(), showCommand);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (frmMain.TranslateAccelerator(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    rc = static_cast<int>(msg.wParam);
  } catch (const std::exception& e) {
    const std::wstring text = vtplatform::FromUtf8(e.what());
    MessageBoxW(nullptr, text.c_str(), L"Dorvex", MB_ICONERROR | MB_OK);
    rc = 1;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return rc;
}
