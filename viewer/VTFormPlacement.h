// TVTFormPlacement: keeps a window's position, size and state between runs in the current user's
// registry key RegKey, in two values named after the window's class: <class>_WinCoordinates (its
// normal rectangle, 16 bytes) and <class>_WinCoordinates-POS (0 normal, 1 minimised, 2 maximised).
#pragma once

#include <windows.h>

#include <string>

#include "viewer/VTPlacementRules.h"

class TVTFormPlacement {
 public:
  explicit TVTFormPlacement(HWND Owner);
  // Saves the placement once more while the window still exists.
  ~TVTFormPlacement();
  TVTFormPlacement(const TVTFormPlacement&) = delete;
  TVTFormPlacement& operator=(const TVTFormPlacement&) = delete;

  // The key below HKEY_CURRENT_USER; "Software\Vantrel\MyApplication" until set.
  const std::wstring& RegKey() const { return FRegKey; }
  void SetRegKey(const std::wstring& Key) { if (Key != FRegKey) FRegKey = Key; }
  // The owner's class name + "_WinCoordinates".
  const std::wstring& RegValueName() const { return FRegValueName; }
  // The state last read by LoadWinCoordinates (wsNormal before).
  vtplacement::TWindowState LoadedState() const { return FLoadedState; }

  // Stores the window's normal rectangle and its current state; creates the key when missing.
  // Does nothing once the window is destroyed.
  void SaveWinCoordinates();

  // Reads the stored rectangle and state. An acceptable rectangle becomes the window's normal
  // rectangle (moved onto the desktop where needed); the state is kept in LoadedState and, when
  // the window is already visible, applied at once. A hidden window stays hidden: show it with
  // ShowCommand(LoadedState(), nCmdShow). Missing values, or values of another type or size,
  // are ignored. Returns LoadedState().
  vtplacement::TWindowState LoadWinCoordinates();

  // The command of a window's first ShowWindow for a loaded state: maximised and minimised
  // give SW_SHOWMAXIMIZED and SW_SHOWMINIMIZED, normal keeps the command the program was given.
  static int ShowCommand(vtplacement::TWindowState State, int DefaultShowCommand);

 private:
  HWND FOwner;
  std::wstring FRegKey;
  std::wstring FRegValueName;
  vtplacement::TWindowState FLoadedState = vtplacement::wsNormal;
};
