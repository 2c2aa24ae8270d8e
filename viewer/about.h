// TfrmAbout: the about box, a small modal dialog with the program's picture, name and version.
#pragma once

#include <windows.h>

#include <string>

class TfrmAbout {
 public:
  static void RegisterClass(HINSTANCE inst);
  // Shows the box modally over owner; the version label reads "Version:" and the version.
  static void ShowModal(HINSTANCE inst, HWND owner, const std::wstring& versionText);
};
