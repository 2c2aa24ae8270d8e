// TVTMemo: the viewer's read-only text pane. It shows a list of lines in a fixed number of
// character columns (the font is scaled so that DisplayWidth columns fill the width), scrolls
// vertically, lets the user mark a block of character cells with the mouse and copies the block or
// all lines to the clipboard. The arithmetic lives in TVTMemoLogic; this class draws and talks to
// the window system.
//
// The window owns its TVTMemo: the object is made when the window is created and deleted when it
// is destroyed. Callers keep a non-owning pointer (Create, FromHandle).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/VTLineSource.h"
#include "common/VTStringList.h"
#include "viewer/VTMemoLogic.h"

class TVTMemo {
 public:
  // Registers the window class DORVEX_MEMO_CLASS once per process; true when it is available.
  static bool RegisterClass(HINSTANCE instance);
  // Creates the control as a child window (with a vertical scroll bar, able to take the focus)
  // and returns its object, or null when the window could not be made.
  static TVTMemo* Create(HWND parent, int id, HINSTANCE instance, DWORD exStyle = WS_EX_CLIENTEDGE);
  // The object of a window of this class, or null.
  static TVTMemo* FromHandle(HWND wnd);

  TVTMemo(const TVTMemo&) = delete;
  TVTMemo& operator=(const TVTMemo&) = delete;

  // The pane's own lines. Any change (one per update bracket) shows them instead of a source,
  // drops the selection, returns to the top line and repaints.
  TVTStringList& Lines() { return FLines; }
  const TVTStringList& Lines() const { return FLines; }
  // Shows the lines of a source instead (null: the own lines again), as a change of the lines
  // does. Only the lines on screen are asked for when painting.
  void SetSource(std::unique_ptr<TVTLineSource> source);
  // What is shown: the source or the own lines.
  TVTLineSource& Source() const { return FLogic.Source(); }
  int64_t Count() const { return FLogic.Source().Count(); }
  // No lines, and no source.
  void Clear();

  // Index of the line in the top row. Setting it neither repaints nor moves the scroll bar.
  int32_t LineNum() const { return FLogic.LineNum(); }
  void SetLineNum(int32_t v) { FLogic.SetLineNum(v); }
  // Columns that must fit across the control; taken at the next paint (no repaint by itself).
  // Below 1 the pane paints with 80 columns.
  int32_t DisplayWidth() const { return FLogic.DisplayWidth(); }
  void SetDisplayWidth(int32_t v) { FLogic.SetDisplayWidth(v); }

  const std::wstring& FontName() const { return FFontName; }
  void SetFontName(const std::wstring& name);
  COLORREF FontColor() const { return FFontColor; }
  void SetFontColor(COLORREF c);
  COLORREF Color() const { return FColor; }
  void SetColor(COLORREF c);

  bool SelectionActive() const { return FLogic.SelectionActive(); }
  std::wstring SelectedText() const { return FLogic.SelectedText(); }
  // The selected block as text (the empty text without a selection).
  void CopyToClipboard();
  // Every line followed by CR LF; false (and the clipboard untouched) when that text is longer
  // than kClipboardLimit characters.
  bool CopyAllToClipboard();
  static constexpr size_t kClipboardLimit = size_t(256) << 20;

  // Marks a found text: the line scrolled to the top row (as near as the last page allows) and
  // the block selection over columns column .. column+length-1 of it.
  void ShowMatch(int64_t line, int64_t column, int64_t length);

  // Raised after every scroll-bar update, when a selection is about to be replaced or dropped,
  // and when a mouse button comes up.
  std::function<void()> OnNewScrollPos;
  std::function<void()> OnSelectedData;
  std::function<void()> OnMouseUp;

  // A popup menu (CreatePopupMenu or a submenu) shown on a right click or the menu key; its
  // commands go to the top-level window. Not owned; may be null.
  void SetPopupMenu(HMENU menu) { FPopupMenu = menu; }

  HWND Handle() const { return FHandle; }
  // The logic, for reading the layout of the last paint.
  const TVTMemoLogic& Logic() const { return FLogic; }

 private:
  explicit TVTMemo(HWND wnd);
  ~TVTMemo();
  static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  void NewData();
  void Invalidate();
  void RecreateBuffer();
  void Paint();
  void UpdateScrollBar();
  void ScrollChanged();
  void DrawOutlines(HDC dc, const TVTMemoOutline* outlines, int count);
  void ApplyMouse(const TVTMemoMouseEffects& e);
  void ShowPopupMenu(LPARAM lParam);
  void Raise(const std::function<void()>& event) {
    if (event) event();
  }

  HWND FHandle;
  TVTStringList FLines;
  std::unique_ptr<TVTLineSource> FSource;
  TVTMemoLogic FLogic{FLines};
  std::wstring FFontName = L"Inconsolata";
  COLORREF FFontColor = RGB(0, 0, 0);
  COLORREF FColor = RGB(255, 255, 255);
  HPEN FPenRubber = nullptr;
  HBITMAP FSB = nullptr;
  int FSBWidth = 0;
  int FSBHeight = 0;
  HMENU FPopupMenu = nullptr;
};
