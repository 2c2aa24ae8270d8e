// TfrmFindAll: the modeless "Find in All Members" tool window of the main window: the pattern,
// the options, Find / Stop, the results as a virtual report list (Member, Line, Text, and Layer
// once a result lies in another layer) and a status line. It is made at its first use, then
// shown and hidden; the search and what a result shows are the main window's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/VTFindAll.h"

class TfrmFindAll {
 public:
  // What the search's thread posts to the box when it has something to hand over.
  static constexpr UINT kMsgFound = WM_APP + 41;

  static void RegisterWindowClass(HINSTANCE inst);
  // Makes the (hidden) box at the bottom of its owner, with the owner's dialog font, scaled to
  // dpi. Throws when the window cannot be made.
  TfrmFindAll(HWND owner, HINSTANCE inst, HFONT font, UINT dpi);
  ~TfrmFindAll();
  TfrmFindAll(const TfrmFindAll&) = delete;
  TfrmFindAll& operator=(const TfrmFindAll&) = delete;

  HWND Handle() const { return FHandle; }
  // Shows the box with the focus on the pattern, all of it selected; a non-empty proposal
  // replaces it first.
  void Show(const std::wstring& proposal);
  // The box's keys for a message of the box while it is shown: Tab, Enter (Find, or the
  // selected result in the list), Esc (Stop while searching, else hide). F3, F4 and the main
  // window's shortcuts with Ctrl+Shift are left to the main window.
  bool HandleKey(MSG& msg);
  TVTFindAllOptions Options() const;

  // The results the list shows (null: none); the list reads them as it paints.
  void SetResults(const TVTFindAllResults* results);
  // The results grew (or were replaced): the list's count, and the Layer column when needed.
  void ResultsChanged();
  void SetRunning(bool running);
  void SetStatus(const std::wstring& text);
  // Selects a result in the list and scrolls it into view; -1: none selected.
  void SelectResult(int64_t i);
  int64_t SelectedResult() const;

  std::function<void()> OnFind;               // Find pressed (or Enter) while idle
  std::function<void()> OnStop;               // Stop or Esc while searching
  std::function<void(int64_t)> OnOpen;        // a result double-clicked or Enter in the list
  std::function<void()> OnFound;              // kMsgFound arrived
  std::function<void()> OnHide;               // Esc while idle or the close box: the box was hidden

 private:
  static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  void Layout();
  void Run(const std::function<void()>& f);
  int Scale(int px) const { return MulDiv(px, static_cast<int>(FDpi), 96); }

  HWND FHandle = nullptr;
  HWND FList = nullptr;
  HWND FStatus = nullptr;
  UINT FDpi;
  bool FRunning = false;
  bool FLayerColumn = false;
  const TVTFindAllResults* FResults = nullptr;
  std::wstring FCellText;  // the text handed to the list for one cell
};
