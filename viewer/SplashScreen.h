// TfrmSplashScreen: the picture shown while the viewer starts. A frameless window above the
// others, centred on the screen, with the version; it closes itself after 2.9 seconds.
#pragma once

#include <windows.h>

#include <string>

class TfrmSplashScreen {
 public:
  static void RegisterClass(HINSTANCE inst);
  // Shows the splash screen without blocking and starts its timer. withTimer false would
  // keep the timer off until the window is shown, which starts it anyway: the splash screen
  // always closes itself.
  // Returns its window (null when it could not be made).
  static HWND Show(HINSTANCE inst, HWND owner, const std::wstring& versionText, bool withTimer);
  // Milliseconds the splash screen stays.
  static constexpr UINT kInterval = 2900;
};
