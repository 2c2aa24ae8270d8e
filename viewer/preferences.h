// TfrmPreferences: the modal dialog "Vantrel Dorvex Preferences" that edits the text pane's
// colours and face, the two start-up options and the translation table's path.
#pragma once

// The dialog template's resource id (the resource script includes this header too).
#define IDD_PREFERENCES 110

#ifndef RC_INVOKED

#include <windows.h>

class TVTAppSettings;

class TfrmPreferences {
 public:
  // Registers the window class the template names (DORVEX_PREFERENCES_CLASS). ChangeSettings
  // does it too, so calling it at start-up is optional.
  static void RegisterClass(HINSTANCE inst);
  // Shows the dialog modally over owner with the values of settings. OK writes them into the
  // store in memory (and tells the user when the translation table changed, which takes effect
  // with the next file opened) and returns true; Cancel writes nothing and returns false.
  static bool ChangeSettings(HINSTANCE inst, HWND owner, TVTAppSettings& settings);
};

#endif  // RC_INVOKED
