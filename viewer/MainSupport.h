// What the main window's three source files share: the busy cursor, the update bracket of the
// pane's lines and the text of an error. (main.cpp: window, layout and start-up; MainTree.cpp:
// the tree of layers and its views; MainCommands.cpp: the commands.)
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "common/VTStringList.h"

namespace vtmain {

// Sizes of the window's parts at 96 dots per inch.
constexpr int kTreeIndent = 19;
// Status panels: the file's description at least this wide, then the line counter and the
// view mode.
constexpr int kStatusWidths[3] = {150, 150, 220};
// A tree replaced by a close is destroyed by this timer, once the window has shown what
// follows and is idle (destroying tens of thousands of items takes a moment).
constexpr UINT_PTR kTimerDropOldTree = 20;

// The busy cursor while the window works; the arrow again when it is done.
class TBusyCursor {
 public:
  TBusyCursor() : FOld(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~TBusyCursor() { SetCursor(FOld ? FOld : LoadCursorW(nullptr, IDC_ARROW)); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  HCURSOR FOld;
};

// The update bracket of the pane's lines: one change notification at its end.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TVTStringList& l) : FList(l) { FList.BeginUpdate(); }
  ~TUpdateBracket() { FList.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TVTStringList& FList;
};

// An exception's message for a message box ("Unknown error" when it has none).
std::wstring ExceptionText(const std::exception& e);

}  // namespace vtmain
