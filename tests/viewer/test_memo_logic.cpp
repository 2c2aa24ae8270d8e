// The text pane's arithmetic without a window: cell width and page layout, the top-line clamp,
// the scroll bar and scrolling by bar, keys and wheel, the mouse selection with its XOR outlines,
// the selected text and the joined text handed to WM_GETTEXT.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "viewer/VTMemoLogic.h"

namespace {

// Cell size used by the layouts below: 8 x 16 pixels, margins 5.
constexpr int32_t kFw = 8;
constexpr int32_t kFh = 16;

// A client height that holds exactly rows whole rows (plus a part row).
int32_t HeightFor(int32_t rows) { return 5 + rows * kFh + kFh / 2; }

void Fill(TVTStringList& lines, int count) {
  TVTStringList::TRefill refill(lines);
  for (int i = 0; i < count; ++i) lines.Add(L"line " + std::to_wstring(i));
}

// A pane with count lines, laid out with 30 rows per page and its scroll bar updated.
struct TPane {
  TVTStringList Lines;
  TVTMemoLogic Memo{Lines};
  explicit TPane(int count, int32_t rows = 30) {
    Fill(Lines, count);
    Paint(rows);
  }
  void Paint(int32_t rows = 30) {
    Memo.LayoutText(kFw, kFh, HeightFor(rows));
    Memo.UpdateScrollBar();
  }
};

// Pixel position inside cell (col, row) of the text.
TVTMemoPoint Cell(int32_t col, int32_t row) { return {5 + col * kFw + 3, 5 + row * kFh + 4}; }

TEST(MemoLogic, CellWidthFillsTheClientWidthWithDisplayWidthColumns) {
  struct {
    int32_t ClientWidth, DisplayWidth, Want;
  } cases[] = {
      {805, 80, 10}, {804, 80, 9},   {5 + 121 * 7, 121, 7}, {5 + 121 * 7 - 1, 121, 6},
      {85, 80, 1},   {84, 80, 0},    {3, 80, 0},            {0, 80, 0},
      // a record length of 0 (or a negative width) paints with 80 columns
      {805, 0, 10},  {805, -7, 10},  {805, 1, 800},
  };
  for (const auto& c : cases) {
    TVTStringList lines;
    TVTMemoLogic memo(lines);
    memo.SetDisplayWidth(c.DisplayWidth);
    EXPECT_EQ(memo.FontCellWidth(c.ClientWidth), c.Want)
        << c.ClientWidth << " / " << c.DisplayWidth;
    EXPECT_EQ(memo.DisplayWidth(), c.DisplayWidth);  // kept as given
  }
}

TEST(MemoLogic, LayoutTakesRowsPerPageAndPullsTheTopLineBack) {
  struct {
    int Count;
    int32_t Rows, Top, WantTop;
  } cases[] = {
      {100, 30, 0, 0},  {100, 30, 70, 70}, {100, 30, 71, 71}, {100, 30, 72, 71},
      {100, 30, 99, 71}, {100, 30, 5000, 71}, {10, 30, 5, 0},   {30, 30, 1, 1},
      {30, 30, 2, 1},    {29, 30, 1, 0},     {31, 30, 2, 2},    {31, 30, 3, 2},
      {1, 1, 0, 0},      {1, 1, 9, 1},
  };
  for (const auto& c : cases) {
    TVTStringList lines;
    Fill(lines, c.Count);
    TVTMemoLogic memo(lines);
    memo.SetLineNum(c.Top);
    memo.LayoutText(kFw, kFh, HeightFor(c.Rows));
    EXPECT_EQ(memo.LinesPerPage(), c.Rows);
    EXPECT_EQ(memo.LineNum(), c.WantTop) << c.Count << " lines, top " << c.Top;
    EXPECT_LE(memo.VisibleRowCount(), c.Rows);
    EXPECT_EQ(memo.VisibleRowCount(), std::min(c.Rows, c.Count - c.WantTop));
  }
}

TEST(MemoLogic, LastPageShowsTheLastLinesAndOneEmptyRow) {
  TPane p(100);
  p.Memo.SetLineNum(500);
  p.Paint();
  EXPECT_EQ(p.Memo.LineNum(), 71);
  EXPECT_EQ(p.Memo.VisibleRowCount(), 29);  // lines 71 .. 99, then the empty row
  EXPECT_EQ(p.Memo.OrgX(), 5);
  EXPECT_EQ(p.Memo.OrgY(), 5);
}

// A control too low for one whole row, or a font that measured nothing, must neither divide by
// zero nor move the top line past the end of the text.
TEST(MemoLogic, DegenerateLayoutsKeepTheTopLineInsideTheText) {
  for (int32_t height : {0, 4, 5, 20}) {
    TPane p(100);
    p.Memo.SetLineNum(50);
    p.Memo.LayoutText(kFw, kFh, height);
    EXPECT_EQ(p.Memo.LinesPerPage(), 1) << height;
    EXPECT_LE(p.Memo.LineNum(), 100) << height;
  }
  TPane p(100);
  p.Memo.LayoutText(0, 0, 100);
  EXPECT_GE(p.Memo.CellWidth(), 1);
  EXPECT_GE(p.Memo.CellHeight(), 1);
}

TEST(MemoLogic, VisibleColumnsCoverTheClientWidthOnly) {
  TPane p(1);
  EXPECT_EQ(p.Memo.VisibleColumns(5 + 80 * kFw), 80);
  EXPECT_EQ(p.Memo.VisibleColumns(5 + 80 * kFw + 1), 81);  // a part column still shows
  EXPECT_EQ(p.Memo.VisibleColumns(2), 0);
  TVTStringList none;
  EXPECT_EQ(TVTMemoLogic(none).VisibleColumns(800), 0);  // never painted: no cell width
}

TEST(MemoLogic, ScrollBarValues) {
  TPane p(100);
  p.Memo.SetLineNum(71);
  TVTMemoScrollInfo si = p.Memo.UpdateScrollBar();
  EXPECT_EQ(std::make_tuple(si.Min, si.Max, si.Page, si.Pos), std::make_tuple(0, 99, 30, 71));
  p.Memo.SetLineNum(150);  // stored as is, the bar's position is limited
  si = p.Memo.UpdateScrollBar();
  EXPECT_EQ(si.Pos, 99);
  EXPECT_EQ(p.Memo.LineNum(), 150);

  p.Lines.Clear();
  p.Memo.NewData();
  si = p.Memo.UpdateScrollBar();
  EXPECT_EQ(std::make_tuple(si.Min, si.Max, si.Page, si.Pos), std::make_tuple(0, -1, 30, 0));
  EXPECT_EQ(p.Memo.ScrollInfo().Max, -1);
}

TEST(MemoLogic, ScrollRequestsOnAHundredLinesWithThirtyRows) {
  struct {
    int32_t Top;
    TVTScrollCode Code;
    int32_t Track, Want;
  } cases[] = {
      {0, scLineUp, 0, 0},        {10, scLineUp, 0, 9},       {10, scLineDown, 0, 11},
      {98, scLineDown, 0, 99},    {99, scLineDown, 0, 99},    {10, scPageUp, 0, 0},
      {40, scPageUp, 0, 10},      {0, scPageUp, 0, 0},        {0, scPageDown, 0, 30},
      {60, scPageDown, 0, 71},    {71, scPageDown, 0, 71},    {30, scThumbTrack, 70, 70},
      {30, scThumbPosition, 5, 5}, {30, scThumbTrack, 400, 99}, {50, scTop, 0, 0},
      {0, scBottom, 0, 99},       {40, scEndScroll, 0, 40},   {40, TVTScrollCode(42), 0, 40},
  };
  for (const auto& c : cases) {
    TPane p(100);
    p.Memo.SetLineNum(c.Top);
    p.Memo.UpdateScrollBar();
    EXPECT_EQ(p.Memo.DoScroll(c.Code, c.Track), c.Want != c.Top) << c.Top << " code " << c.Code;
    EXPECT_EQ(p.Memo.LineNum(), c.Want) << c.Top << " code " << c.Code;
  }
}

TEST(MemoLogic, TheTopLineReachesSeventyOneAndNoFurther) {
  TPane p(100);
  EXPECT_TRUE(p.Memo.DoScroll(scBottom, 0));
  p.Paint();  // the paint pulls the bottom back
  EXPECT_EQ(p.Memo.LineNum(), 71);
  // a line down at the end moves one row, and the next paint takes it back
  EXPECT_TRUE(p.Memo.DoScroll(scLineDown, 0));
  p.Paint();
  EXPECT_EQ(p.Memo.LineNum(), 71);
  EXPECT_FALSE(p.Memo.DoScroll(scPageDown, 0));
  EXPECT_EQ(p.Memo.LineNum(), 71);
}

// Scrolling a text shorter than a page, or an empty one, never gives a negative top line.
TEST(MemoLogic, ScrollingAShortOrEmptyTextStaysAtTheTop) {
  for (int count : {0, 1, 10, 29}) {
    for (TVTScrollCode code : {scLineDown, scPageDown, scBottom, scThumbTrack}) {
      TPane p(count);
      p.Memo.DoScroll(code, 0);
      EXPECT_GE(p.Memo.LineNum(), 0) << count << " lines, code " << code;
      p.Paint();
      EXPECT_EQ(p.Memo.LineNum(), 0) << count << " lines, code " << code;
    }
  }
}

TEST(MemoLogic, KeysScrollAsTheBar) {
  struct {
    int32_t Top;
    unsigned Key;
    bool Ctrl;
    int32_t Want;
  } cases[] = {
      {10, kVTKeyUp, false, 9},        {10, kVTKeyDown, false, 11},
      {0, kVTKeyUp, false, 0},         {40, kVTKeyPageUp, false, 10},
      {60, kVTKeyPageDown, false, 71}, {50, kVTKeyHome, true, 0},
      {50, kVTKeyHome, false, 50},     {0, kVTKeyEnd, true, 99},
      {0, kVTKeyEnd, false, 0},        {20, 0x41 /* A */, false, 20},
      {20, 0x25 /* Left */, false, 20}, {20, kVTKeyDown, true, 21},
  };
  for (const auto& c : cases) {
    TPane p(100);
    p.Memo.SetLineNum(c.Top);
    p.Memo.UpdateScrollBar();
    EXPECT_EQ(p.Memo.KeyDown(c.Key, c.Ctrl), c.Want != c.Top) << c.Key;
    EXPECT_EQ(p.Memo.LineNum(), c.Want) << c.Key << " ctrl " << c.Ctrl;
  }
}

TEST(MemoLogic, WheelScrollsBySystemLinesPerNotch) {
  TPane p(100);
  // one notch towards the user: three lines down; away: back up
  EXPECT_TRUE(p.Memo.MouseWheel(-kVTWheelDelta, 3));
  EXPECT_EQ(p.Memo.LineNum(), 3);
  p.Memo.UpdateScrollBar();
  EXPECT_TRUE(p.Memo.MouseWheel(2 * kVTWheelDelta, 3));
  EXPECT_EQ(p.Memo.LineNum(), 0);
  EXPECT_FALSE(p.Memo.MouseWheel(kVTWheelDelta, 3));  // already at the top

  // a fine-grained wheel: each third of a notch makes one of three lines
  std::vector<int32_t> tops;
  for (int i = 0; i < 6; ++i) {
    p.Memo.MouseWheel(-kVTWheelDelta / 6, 3);
    tops.push_back(p.Memo.LineNum());
  }
  EXPECT_EQ(tops, (std::vector<int32_t>{0, 1, 1, 2, 2, 3}));
  // a part notch the other way does not first pay back the rest of the old direction
  p.Memo.MouseWheel(-kVTWheelDelta / 6, 3);
  p.Memo.UpdateScrollBar();
  EXPECT_TRUE(p.Memo.MouseWheel(kVTWheelDelta / 3, 3));
  EXPECT_EQ(p.Memo.LineNum(), 2);

  // no wheel scrolling when the system says 0 lines
  EXPECT_FALSE(p.Memo.MouseWheel(-kVTWheelDelta, 0));
  EXPECT_EQ(p.Memo.LineNum(), 2);
}

TEST(MemoLogic, WheelPagesAndLargeStepsStopAtTheEnds) {
  TPane p(100);
  EXPECT_TRUE(p.Memo.MouseWheel(-kVTWheelDelta, kVTWheelPageScroll));
  EXPECT_EQ(p.Memo.LineNum(), 30);
  p.Memo.UpdateScrollBar();
  EXPECT_TRUE(p.Memo.MouseWheel(-3 * kVTWheelDelta, kVTWheelPageScroll));
  EXPECT_EQ(p.Memo.LineNum(), 71);
  p.Memo.UpdateScrollBar();
  EXPECT_TRUE(p.Memo.MouseWheel(5 * kVTWheelDelta, kVTWheelPageScroll));
  EXPECT_EQ(p.Memo.LineNum(), 0);

  p.Memo.UpdateScrollBar();
  EXPECT_TRUE(p.Memo.MouseWheel(-30000, 4000000000u));
  EXPECT_EQ(p.Memo.LineNum(), 99);
  p.Paint();
  EXPECT_EQ(p.Memo.LineNum(), 71);
  EXPECT_TRUE(p.Memo.MouseWheel(30000, 4000000000u));
  EXPECT_EQ(p.Memo.LineNum(), 0);
}

// Replays mouse actions on a model screen where every outline is XORed: after each action the
// screen must hold exactly the selected block's outline and, during a drag, the rubber band.
class XorScreen {
 public:
  void Apply(const TVTMemoMouseEffects& e) {
    for (int i = 0; i < e.XorCount; ++i) {
      if (IsPoint(e.Xor[i])) continue;  // draws nothing
      const TKey k = Key(e.Xor[i]);
      if (!FOn.erase(k)) FOn.insert(k);
    }
  }
  void ExpectMatches(const TVTMemoLogic& m, const char* step) const {
    std::set<TKey> want;
    TVTMemoOutline o;
    if (m.SelectionOutline(o)) want.insert(Key(o));
    if (m.RubberBand(o) && !IsPoint(o)) want.insert(Key(o));
    EXPECT_EQ(FOn, want) << step;
  }

 private:
  using TKey = std::vector<int32_t>;
  static TKey Key(const TVTMemoOutline& o) {
    TKey k;
    for (const TVTMemoPoint& pt : o.P) k.insert(k.end(), {pt.X, pt.Y});
    return k;
  }
  static bool IsPoint(const TVTMemoOutline& o) {
    for (const TVTMemoPoint& pt : o.P)
      if (pt != o.P[0]) return false;
    return true;
  }
  std::set<TKey> FOn;
};

TEST(MemoLogic, DragSelectsTheCellsUnderItsStartAndEnd) {
  TPane p(100);
  XorScreen screen;
  screen.Apply(p.Memo.MouseDown(Cell(2, 1)));
  EXPECT_TRUE(p.Memo.Drawing());
  TVTMemoMouseEffects e = p.Memo.MouseMove(Cell(4, 2));
  EXPECT_TRUE(e.SelectedData);
  screen.Apply(e);
  screen.ExpectMatches(p.Memo, "move");
  e = p.Memo.MouseUp(Cell(5, 3));
  EXPECT_TRUE(e.SelectedData);
  EXPECT_TRUE(e.MouseUp);
  screen.Apply(e);
  screen.ExpectMatches(p.Memo, "up");
  EXPECT_FALSE(p.Memo.Drawing());
  ASSERT_TRUE(p.Memo.SelectionActive());
  EXPECT_EQ(std::make_tuple(p.Memo.BX1(), p.Memo.BY1(), p.Memo.BX2(), p.Memo.BY2()),
            std::make_tuple(2, 1, 5, 3));

  // the block's outline hugs its cells: left/top edge on the first pixel, right/bottom on the last
  TVTMemoOutline o;
  ASSERT_TRUE(p.Memo.SelectionOutline(o));
  EXPECT_EQ(o.P[0], (TVTMemoPoint{5 + 2 * kFw, 5 + 1 * kFh}));
  EXPECT_EQ(o.P[2], (TVTMemoPoint{5 + 6 * kFw - 1, 5 + 4 * kFh - 1}));
}

TEST(MemoLogic, DragEndsAreClampedAndBackwardDragsSelectNothing) {
  struct {
    TVTMemoPoint From, To;
    bool Active;
    int32_t BX1, BY1, BX2, BY2;
  } cases[] = {
      // beyond the last column and below the last row of the page
      {Cell(70, 20), {5000, 5000}, true, 70, 20, 79, 29},
      // from the left and top margins (and outside the control, with the mouse captured)
      {{1, 1}, Cell(3, 0), true, 0, 0, 3, 0},
      {{-200, -300}, Cell(1, 1), true, 0, 0, 1, 1},
      // right to left, bottom to top
      {Cell(10, 5), Cell(4, 8), false, 0, 0, 0, 0},
      {Cell(10, 5), Cell(12, 2), false, 0, 0, 0, 0},
      // within one cell, but not a click
      {Cell(3, 3), {Cell(3, 3).X + 1, Cell(3, 3).Y}, true, 3, 3, 3, 3},
  };
  for (const auto& c : cases) {
    TPane p(100);
    XorScreen screen;
    screen.Apply(p.Memo.MouseDown(c.From));
    screen.Apply(p.Memo.MouseMove(c.To));
    screen.Apply(p.Memo.MouseUp(c.To));
    screen.ExpectMatches(p.Memo, "after the drag");
    ASSERT_EQ(p.Memo.SelectionActive(), c.Active) << c.From.X << "," << c.From.Y;
    if (c.Active) {
      EXPECT_EQ(std::make_tuple(p.Memo.BX1(), p.Memo.BY1(), p.Memo.BX2(), p.Memo.BY2()),
                std::make_tuple(c.BX1, c.BY1, c.BX2, c.BY2));
    }
  }
}

TEST(MemoLogic, ClampUsesTheFallbackWidthAndTheCurrentPage) {
  TPane p(100, 10);
  p.Memo.SetDisplayWidth(0);
  p.Memo.MouseDown(Cell(0, 0));
  p.Memo.MouseUp({100000, 100000});
  EXPECT_EQ(std::make_tuple(p.Memo.BX2(), p.Memo.BY2()), std::make_tuple(79, 9));
}

TEST(MemoLogic, ClickDropsTheSelectionAndRaisesSelectedDataOnce) {
  TPane p(100);
  XorScreen screen;
  screen.Apply(p.Memo.MouseDown(Cell(1, 1)));
  screen.Apply(p.Memo.MouseUp(Cell(4, 4)));  // a drag without moves still selects
  ASSERT_TRUE(p.Memo.SelectionActive());

  TVTMemoMouseEffects down = p.Memo.MouseDown(Cell(8, 8));
  EXPECT_FALSE(down.SelectedData);
  EXPECT_TRUE(p.Memo.SelectionActive());  // not dropped before the button comes up
  screen.Apply(down);
  TVTMemoMouseEffects up = p.Memo.MouseUp(Cell(8, 8));
  EXPECT_TRUE(up.SelectedData);
  EXPECT_TRUE(up.MouseUp);
  screen.Apply(up);
  EXPECT_FALSE(p.Memo.SelectionActive());
  screen.ExpectMatches(p.Memo, "click");

  // moves and releases without a drag change nothing
  EXPECT_EQ(p.Memo.MouseMove(Cell(9, 9)).XorCount, 0);
  TVTMemoMouseEffects stray = p.Memo.MouseUp(Cell(9, 9));
  EXPECT_EQ(stray.XorCount, 0);
  EXPECT_FALSE(stray.SelectedData);
  EXPECT_TRUE(stray.MouseUp);
}

// Outlines XORed on the screen always match the state: a release away from the last move, a
// second press without a release, a new block over an old one, a lost capture.
TEST(MemoLogic, OutlinesOnTheScreenFollowEveryAction) {
  TPane p(100);
  XorScreen screen;
  auto step = [&](const TVTMemoMouseEffects& e, const char* name) {
    screen.Apply(e);
    screen.ExpectMatches(p.Memo, name);
  };
  step(p.Memo.MouseDown(Cell(1, 1)), "down");
  step(p.Memo.MouseMove(Cell(6, 6)), "move");
  step(p.Memo.MouseMove(Cell(7, 9)), "move again");
  step(p.Memo.MouseUp(Cell(12, 14)), "up away from the last move");
  EXPECT_EQ(std::make_tuple(p.Memo.BX2(), p.Memo.BY2()), std::make_tuple(12, 14));
  step(p.Memo.MouseDown(Cell(2, 2)), "down over a block");
  step(p.Memo.MouseUp(Cell(3, 3)), "new block without moves");
  EXPECT_EQ(std::make_tuple(p.Memo.BX1(), p.Memo.BX2()), std::make_tuple(2, 3));
  step(p.Memo.MouseDown(Cell(5, 5)), "down");
  step(p.Memo.MouseMove(Cell(9, 9)), "move");
  step(p.Memo.MouseDown(Cell(20, 20)), "second down");
  step(p.Memo.MouseMove(Cell(25, 25)), "move");
  step(p.Memo.CancelDrag(), "capture lost");
  EXPECT_FALSE(p.Memo.Drawing());
  EXPECT_FALSE(p.Memo.SelectionActive());
  step(p.Memo.MouseMove(Cell(30, 25)), "move after the drag ended");
  step(p.Memo.MouseDown(Cell(5, 5)), "down");
  step(p.Memo.MouseMove(Cell(1, 1)), "move back");
  step(p.Memo.MouseUp(Cell(1, 1)), "up: empty block");
  EXPECT_FALSE(p.Memo.SelectionActive());
}

// Before any paint with text there are no cells: the release ends the drag without a block and
// without the mouse-up event, so no band is left behind and no move keeps drawing one.
TEST(MemoLogic, ReleaseBeforeAnyTextWasPaintedEndsTheDragOnly) {
  TVTStringList lines;
  TVTMemoLogic memo(lines);
  XorScreen screen;
  screen.Apply(memo.MouseDown({10, 10}));
  screen.Apply(memo.MouseMove({50, 60}));
  TVTMemoMouseEffects up = memo.MouseUp({50, 60});
  EXPECT_FALSE(up.MouseUp);
  screen.Apply(up);
  EXPECT_FALSE(memo.Drawing());
  EXPECT_FALSE(memo.SelectionActive());
  screen.ExpectMatches(memo, "released");
  EXPECT_EQ(memo.MouseMove({70, 70}).XorCount, 0);
}

TEST(MemoLogic, SelectedTextTakesTheColumnsOfEachRowThatHasALine) {
  TVTStringList lines;
  {
    TVTStringList::TRefill refill(lines);
    for (const wchar_t* s : {L"0123456789", L"abc", L"", L"ABCDEFGHIJKL", L"xy"}) lines.Add(s);
  }
  TVTMemoLogic memo(lines);
  memo.LayoutText(kFw, kFh, HeightFor(30));
  EXPECT_EQ(memo.SelectedText(), L"");

  struct {
    int32_t Top, Col1, Row1, Col2, Row2;
    const wchar_t* Want;
  } cases[] = {
      {0, 2, 0, 5, 0, L"2345\r\n"},
      {0, 2, 0, 5, 3, L"2345\r\nc\r\n\r\nCDEF\r\n"},  // short and empty lines
      {0, 4, 1, 6, 2, L"\r\n\r\n"},                    // lines shorter than the first column
      {0, 0, 3, 79, 29, L"ABCDEFGHIJKL\r\nxy\r\n"},   // rows below the end add nothing
      {0, 9, 0, 9, 0, L"9\r\n"},
      {0, 10, 0, 12, 0, L"\r\n"},
  };
  for (const auto& c : cases) {
    memo.SetLineNum(c.Top);
    memo.MouseDown(Cell(c.Col1, c.Row1));
    memo.MouseUp({Cell(c.Col2, c.Row2).X + 1, Cell(c.Col2, c.Row2).Y});  // not a click
    ASSERT_TRUE(memo.SelectionActive());
    EXPECT_EQ(memo.SelectedText(), c.Want) << c.Col1 << "," << c.Row1;
  }
}

// The block is held in screen cells: scrolling keeps it in place, over other lines.
TEST(MemoLogic, ScrollingKeepsTheBlockOnTheScreenAndReadsTheLinesUnderIt) {
  TPane p(100);
  p.Memo.MouseDown(Cell(0, 1));
  p.Memo.MouseUp(Cell(5, 2));
  TVTMemoOutline before, after;
  ASSERT_TRUE(p.Memo.SelectionOutline(before));
  EXPECT_EQ(p.Memo.SelectedText(), L"line 1\r\nline 2\r\n");
  EXPECT_TRUE(p.Memo.DoScroll(scPageDown, 0));
  p.Paint();
  ASSERT_TRUE(p.Memo.SelectionOutline(after));
  EXPECT_EQ(std::vector<int32_t>({before.P[0].X, before.P[0].Y, before.P[2].X, before.P[2].Y}),
            std::vector<int32_t>({after.P[0].X, after.P[0].Y, after.P[2].X, after.P[2].Y}));
  EXPECT_EQ(p.Memo.SelectedText(), L"line 3\r\nline 3\r\n");
  p.Memo.SetLineNum(98);  // the second row is now below the end
  EXPECT_EQ(p.Memo.SelectedText(), L"line 9\r\n");
}

TEST(MemoLogic, NewDataDropsTheSelectionAndReturnsToTheTop) {
  TPane p(100);
  p.Memo.SetLineNum(40);
  p.Memo.MouseDown(Cell(0, 0));
  p.Memo.MouseUp(Cell(3, 3));
  ASSERT_TRUE(p.Memo.SelectionActive());
  p.Memo.SetDisplayWidth(121);  // stored only; the next layout uses it
  EXPECT_EQ(p.Memo.LineNum(), 40);
  Fill(p.Lines, 5);
  p.Memo.NewData();
  EXPECT_FALSE(p.Memo.SelectionActive());
  EXPECT_EQ(p.Memo.LineNum(), 0);
  EXPECT_EQ(p.Memo.SelectedText(), L"");
}

TEST(MemoLogic, JoinedTextSeparatesLinesByCrLf) {
  TVTStringList lines;
  EXPECT_EQ(TVTMemoLogic::JoinedLength(lines, false), 0u);
  EXPECT_EQ(TVTMemoLogic::JoinedLength(lines, true), 0u);
  wchar_t buf[40];
  buf[0] = L'?';
  EXPECT_EQ(TVTMemoLogic::CopyJoined(lines, false, buf, 32), 0u);
  EXPECT_EQ(buf[0], L'\0');

  for (const wchar_t* s : {L"ab", L"", L"c"}) lines.Add(s);
  EXPECT_EQ(TVTMemoLogic::JoinedLength(lines, false), 7u);  // ab CR LF CR LF c
  EXPECT_EQ(TVTMemoLogic::JoinedLength(lines, true), 9u);

  struct {
    bool Trailing;
    size_t Cch;
    const wchar_t* Want;
  } cases[] = {
      {false, 1, L""},         {false, 2, L"a"},           {false, 3, L"ab"},
      {false, 4, L"ab\r"},     {false, 7, L"ab\r\n\r\n"},  {false, 8, L"ab\r\n\r\nc"},
      {false, 32, L"ab\r\n\r\nc"}, {true, 9, L"ab\r\n\r\nc\r"}, {true, 32, L"ab\r\n\r\nc\r\n"},
  };
  for (const auto& c : cases) {
    std::fill(std::begin(buf), std::end(buf), L'#');
    const size_t n = TVTMemoLogic::CopyJoined(lines, c.Trailing, buf, c.Cch);
    EXPECT_EQ(std::wstring(buf), c.Want) << c.Cch;
    EXPECT_EQ(n, std::wstring(c.Want).size()) << c.Cch;
    EXPECT_EQ(buf[c.Cch], L'#') << "wrote past the buffer at " << c.Cch;
  }
  buf[0] = L'#';
  EXPECT_EQ(TVTMemoLogic::CopyJoined(lines, false, buf, 0), 0u);
  EXPECT_EQ(buf[0], L'#');
  EXPECT_EQ(TVTMemoLogic::CopyJoined(lines, false, nullptr, 10), 0u);
}

}  // namespace
