// The text pane's rules that need no window: cell and page arithmetic, the top line and the
// scroll bar, scrolling by bar, keys and wheel, the block selection made with the mouse and the
// texts the pane hands out. The Win32 control (VTMemo) owns one of these and turns its results
// into pixels; everything here is tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/VTLineSource.h"
#include "common/VTStringList.h"

// A pixel position in the control's client area.
struct TVTMemoPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TVTMemoPoint& o) const { return X == o.X && Y == o.Y; }
  bool operator!=(const TVTMemoPoint& o) const { return !(*this == o); }
};

// A closed outline of four corners and the start again, in client pixels, for an XOR polyline.
struct TVTMemoOutline {
  TVTMemoPoint P[5];
};

// Outlines to XOR onto the screen, in order, and the events a mouse action raises.
struct TVTMemoMouseEffects {
  int XorCount = 0;
  TVTMemoOutline Xor[3];
  bool SelectedData = false;  // raise OnSelectedData
  bool MouseUp = false;       // raise the mouse-up event
  void Add(const TVTMemoOutline& o) { Xor[XorCount++] = o; }
};

// The values last given to the vertical scroll bar.
struct TVTMemoScrollInfo {
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t Page = 0;
  int32_t Pos = 0;
};

// Scroll requests, numbered as the platform's scroll-bar codes.
enum TVTScrollCode : int {
  scLineUp = 0,
  scLineDown = 1,
  scPageUp = 2,
  scPageDown = 3,
  scThumbPosition = 4,
  scThumbTrack = 5,
  scTop = 6,
  scBottom = 7,
  scEndScroll = 8
};

// Virtual-key codes of the keys that scroll, with the platform's values.
constexpr unsigned kVTKeyPageUp = 0x21;
constexpr unsigned kVTKeyPageDown = 0x22;
constexpr unsigned kVTKeyEnd = 0x23;
constexpr unsigned kVTKeyHome = 0x24;
constexpr unsigned kVTKeyUp = 0x26;
constexpr unsigned kVTKeyDown = 0x28;

// Wheel units of one notch, and the lines-per-notch setting that means "a page per notch".
constexpr int32_t kVTWheelDelta = 120;
constexpr unsigned kVTWheelPageScroll = 0xFFFFFFFFu;

class TVTMemoLogic {
 public:
  // The lines come from the list unless a source is set.
  explicit TVTMemoLogic(const TVTStringList& lines) : FListSource(lines), FSource(&FListSource) {}
  TVTMemoLogic(const TVTMemoLogic&) = delete;
  TVTMemoLogic& operator=(const TVTMemoLogic&) = delete;

  // Number of lines, as the 32-bit figure the scroll arithmetic uses.
  int32_t Count() const;

  // The lines shown: the source (not owned; it must outlive its use here) or, with null, the
  // list given at construction. Nothing else changes (call NewData for a new view).
  void SetSource(TVTLineSource* source) { FSource = source ? source : &FListSource; }
  TVTLineSource& Source() const { return *FSource; }

  int32_t BorderLeft() const { return FBorderLeft; }
  void SetBorderLeft(int32_t v) { FBorderLeft = v; }
  int32_t BorderTop() const { return FBorderTop; }
  void SetBorderTop(int32_t v) { FBorderTop = v; }
  // The columns that must fit across the control. A value below 1 (a record length of 0) is kept
  // as given but laid out with 80 columns.
  int32_t DisplayWidth() const { return FDisplayWidth; }
  void SetDisplayWidth(int32_t v) { FDisplayWidth = v; }
  int32_t EffectiveDisplayWidth() const;

  // Index of the line in the top row; setting it neither repaints nor touches the scroll bar.
  int32_t LineNum() const { return FLineNum; }
  void SetLineNum(int32_t v) { FLineNum = v; }

  // Cell size, text origin and whole rows per page from the last paint that had text (0 until then).
  int32_t CellWidth() const { return fw; }
  int32_t CellHeight() const { return fh; }
  int32_t OrgX() const { return FOrgX; }
  int32_t OrgY() const { return FOrgY; }
  int32_t LinesPerPage() const { return FLinesPerPage; }

  // --- Paint ---
  // Average character width of the font a paint makes, so that DisplayWidth columns fill the
  // client width; 0 (the face's natural width) when the control is narrower than its margin.
  int32_t FontCellWidth(int32_t clientWidth) const;
  // At a paint that has text: takes the measured cell size, the text origin and the rows that
  // fit, then pulls the top line back so that the last page ends with one empty row and a text
  // shorter than a page starts at line 0. At least one row counts as fitting, so a very low
  // control never moves the top line past the end.
  void LayoutText(int32_t cellWidth, int32_t cellHeight, int32_t clientHeight);
  // Rows to draw from LineNum: up to a page, stopping at the end of the text.
  int32_t VisibleRowCount() const;
  // Characters of a line that can show in the client width (the rest is not drawn).
  int32_t VisibleColumns(int32_t clientWidth) const;

  // --- Scroll bar and scrolling ---
  // Computes and keeps the scroll-bar values: range 0 .. Count-1, page, position LineNum
  // limited to that range.
  const TVTMemoScrollInfo& UpdateScrollBar();
  const TVTMemoScrollInfo& ScrollInfo() const { return FScrollInfo; }
  // A scroll request worked on the current top line and the kept scroll-bar range; true when
  // the top line changed (the caller then updates the bar and repaints).
  bool DoScroll(TVTScrollCode code, int32_t trackPos);
  // Up, Down, PgUp, PgDn, Ctrl+Home and Ctrl+End scroll as the bar's line, page, top and bottom.
  bool KeyDown(unsigned virtualKey, bool ctrl);
  // Wheel rotation in wheel units (positive: away from the user, towards the start) with the
  // system's lines per notch (kVTWheelPageScroll: a page per notch; 0: no wheel scrolling).
  // Partial notches add up until they make a whole line.
  bool MouseWheel(int32_t delta, unsigned linesPerNotch);

  // --- Selection ---
  bool SelectionActive() const { return FBX1 >= 0; }
  int32_t BX1() const { return FBX1; }
  int32_t BX2() const { return FBX2; }
  int32_t BY1() const { return FBY1; }
  int32_t BY2() const { return FBY2; }
  bool Drawing() const { return FDrawing; }
  // The outline of the selected block, when there is one.
  bool SelectionOutline(TVTMemoOutline& out) const;
  // The rubber band from the drag's start to its current end, while a drag is in progress.
  bool RubberBand(TVTMemoOutline& out) const;

  TVTMemoMouseEffects MouseDown(TVTMemoPoint p);
  TVTMemoMouseEffects MouseMove(TVTMemoPoint p);
  TVTMemoMouseEffects MouseUp(TVTMemoPoint p);
  // The drag ends without a selection (the control lost the mouse capture).
  TVTMemoMouseEffects CancelDrag();

  // Drops the selection (the caller repaints).
  void ClearSelection() { FBX1 = -1; }
  // The lines were replaced: no selection, top line 0.
  void NewData();

  // Marks columns column .. column+length-1 of line as the selected block and makes that line
  // the top line, or on the last page the top line the next layout keeps (rows per page of the
  // last paint; one before any paint). Nothing happens for a line outside the text.
  void SelectInLine(int64_t line, int64_t column, int64_t length);

  // The characters under the block, each row that has a line followed by CR LF; empty without
  // a selection.
  std::wstring SelectedText() const;

  // --- Whole text ---
  // Length of the lines joined by CR LF; with trailingBreak also after the last line.
  static size_t JoinedLength(const TVTStringList& lines, bool trailingBreak);
  // The same over a source, counted only up to limit: when the text is longer than limit the
  // answer is false and length is not set. Every line up to the limit is made once.
  static bool JoinedLength(TVTLineSource& lines, bool trailingBreak, size_t limit, size_t& length);
  // Copies as much of that text as fits into buf of cch elements followed by a NUL; returns the
  // characters copied without the NUL (0 and nothing written when buf is null or cch is 0).
  static size_t CopyJoined(const TVTStringList& lines, bool trailingBreak, wchar_t* buf,
                           size_t cch);
  static size_t CopyJoined(TVTLineSource& lines, bool trailingBreak, wchar_t* buf, size_t cch);

 private:
  TVTMemoOutline RectOutline(TVTMemoPoint a, TVTMemoPoint b) const;
  // The top line after moving by delta rows down (negative: up) as repeated line steps.
  bool ScrollLines(int64_t delta);
  // The top line after moving by pages down (negative: up) as repeated page steps.
  bool ScrollPages(int64_t pages);
  bool SetTop(int64_t top);

  TVTStringListSource FListSource;
  TVTLineSource* FSource;
  int32_t FLineNum = 0;
  int32_t FBX1 = -1;
  int32_t FBX2 = 0;
  int32_t FBY1 = 0;
  int32_t FBY2 = 0;
  int32_t FOrgX = 0;
  int32_t FOrgY = 0;
  TVTMemoPoint FOrigin;
  TVTMemoPoint FDest;
  TVTMemoScrollInfo FScrollInfo;
  int32_t FBorderLeft = 5;
  int32_t FBorderTop = 5;
  int32_t FDisplayWidth = 80;
  int32_t FLinesPerPage = 0;
  bool FDrawing = false;
  int32_t fw = 0;
  int32_t fh = 0;
  // Wheel rotation not yet turned into whole lines (in lines x wheel units) or pages.
  int64_t FWheelRest = 0;
};
