// TfrmFind: the small modeless find box of the main window (text, Match case, Up/Down, Find
// Next, Cancel). It is made at its first use, then shown and hidden; the search itself is the
// main window's.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "viewer/VTFind.h"

class TfrmFind {
 public:
  static void RegisterWindowClass(HINSTANCE inst);
  // Makes the (hidden) box near the bottom right corner of its owner, with the owner's dialog
  // font, scaled to dpi. Throws when the window cannot be made.
  TfrmFind(HWND owner, HINSTANCE inst, HFONT font, UINT dpi);
  ~TfrmFind();
  TfrmFind(const TfrmFind&) = delete;
  TfrmFind& operator=(const TfrmFind&) = delete;

  HWND Handle() const { return FHandle; }
  // Shows the box with the focus on its text, all of it selected; a non-empty proposal
  // replaces the text first.
  void Show(const std::wstring& proposal);
  // The box's keys (Tab, Enter for Find Next, Esc to hide it) for a message of the box while
  // it is shown; F3 and Shift+F3 are left to the main window's shortcuts.
  bool HandleKey(MSG& msg);
  // The text, Match case and the direction as the box shows them.
  TVTFindRequest Request() const;

  std::function<void()> OnFindNext;  // Find Next pressed (or Enter)
  std::function<void()> OnHide;      // Cancel, Esc or the close box: the box was hidden

 private:
  static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  int Scale(int px) const { return MulDiv(px, static_cast<int>(FDpi), 96); }

  HWND FHandle = nullptr;
  UINT FDpi;
};
