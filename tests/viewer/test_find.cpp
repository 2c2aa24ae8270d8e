// Finding text in a view's lines: direction, start position, case, no wrap, cancel; and the
// pane's marking of a match and its joined text over a line source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/VTFind.h"
#include "viewer/VTMemoLogic.h"

namespace {

// Lines made on demand, counting what was asked for.
class TCountingSource : public TVTLineSource {
 public:
  explicit TCountingSource(int64_t count, int64_t needleAt = -1) : FCount(count), FNeedle(needleAt) {}
  int64_t Count() override { return FCount; }
  std::wstring Line(int64_t i) override {
    ++Reads;
    return i == FNeedle ? L"..NEEDLE.." : L"record " + std::to_wstring(i);
  }
  int64_t Reads = 0;

 private:
  int64_t FCount;
  int64_t FNeedle;
};

TVTStringList MakeList(const std::vector<std::wstring>& lines) {
  TVTStringList list;
  for (const std::wstring& l : lines) list.Add(l);
  return list;
}

}  // namespace

TEST(Find, DirectionStartAndCase) {
  const TVTStringList list = MakeList({L"abc ABC abc", L"", L"xyz", L"Abc"});
  TVTStringListSource src(list);
  struct TCase {
    const wchar_t* Text;
    bool MatchCase, Down;
    int64_t Line, Column;
    bool Found;
    int64_t HitLine, HitColumn;
  };
  const TCase cases[] = {
      {L"abc", false, true, 0, 0, true, 0, 0},     // at the start position itself
      {L"abc", false, true, 0, 1, true, 0, 4},     // the next start, case-blind
      {L"abc", true, true, 0, 1, true, 0, 8},      // with case: skips ABC
      {L"abc", true, true, 0, 9, false, 0, 0},     // no wrap to the top
      {L"abc", false, true, 0, 9, true, 3, 0},     // next line
      {L"ABC", false, true, -5, 7, true, 0, 0},    // before the start: from the top
      {L"abc", false, true, 4, 0, false, 0, 0},    // past the end
      {L"abc", false, true, 0, 99, true, 3, 0},    // column past the line's end
      {L"abc", false, false, 3, 0, true, 0, 8},    // up: before column 0 is the line before
      {L"abc", false, false, 0, 8, true, 0, 4},    // up: starts before the column only
      {L"abc", false, false, 0, 0, false, 0, 0},   // no wrap to the bottom
      {L"abc", true, false, 99, 0, true, 0, 8},    // past the end: from the last line's end
      {L"Abc", true, false, 99, 0, true, 3, 0},
      {L"c a", false, true, 0, 0, true, 0, 2},     // spaces count
      {L"", false, true, 0, 0, false, 0, 0},       // the empty text is never found
      {L"abc abc abc x", false, true, 0, 0, false, 0, 0},  // longer than any line
  };
  for (const TCase& c : cases) {
    TVTFindRequest r;
    r.Text = c.Text;
    r.MatchCase = c.MatchCase;
    r.Down = c.Down;
    TVTFindHit hit;
    const TVTFindOutcome o = VTFindText(src, r, c.Line, c.Column, hit);
    SCOPED_TRACE(std::wstring(c.Text) + L" from " + std::to_wstring(c.Line) + L"," + std::to_wstring(c.Column));
    ASSERT_EQ(o, c.Found ? TVTFindOutcome::Found : TVTFindOutcome::NotFound);
    if (c.Found) {
      EXPECT_EQ(hit.Line, c.HitLine);
      EXPECT_EQ(hit.Column, c.HitColumn);
    }
  }
}

TEST(Find, FoldsLettersBeyondAscii) {
  EXPECT_EQ(VTFoldCase(L'Ä'), L'ä');
  EXPECT_EQ(VTFoldCase(L'ß'), L'ß');
  EXPECT_EQ(VTFoldCase(L'\u00D7'), L'\u00D7');  // the multiplication sign is no letter
  EXPECT_EQ(VTFoldCase(L'\u0178'), L'\u00FF');
  EXPECT_EQ(VTFoldCase(L'\u0141'), L'\u0142');  // odd-coded capital
  EXPECT_EQ(VTFoldCase(L'\u0100'), L'\u0101');
  EXPECT_EQ(VTFoldCase(L'\u0101'), L'\u0101');
  EXPECT_EQ(VTFoldCase(L'\u0416'), L'\u0436');
  EXPECT_EQ(VTFoldCase(L'\u0401'), L'\u0451');
  EXPECT_EQ(VTFoldCase(L'\u03A3'), L'\u03C3');
  const TVTStringList list = MakeList({L"GRÖSSE", L"größe"});
  TVTStringListSource src(list);
  TVTFindRequest r;
  r.Text = L"grö";
  TVTFindHit hit;
  ASSERT_EQ(VTFindText(src, r, 0, 0, hit), TVTFindOutcome::Found);
  EXPECT_EQ(hit.Line, 0);
  r.MatchCase = true;
  ASSERT_EQ(VTFindText(src, r, 0, 0, hit), TVTFindOutcome::Found);
  EXPECT_EQ(hit.Line, 1);
}

// Each line is read once, only those between the start and the match, and the cancel question
// comes every checkEvery lines.
TEST(Find, ReadsOnlyWhatItPassesAndCancels) {
  TCountingSource src(100000, 70000);
  TVTFindRequest r;
  r.Text = L"needle";
  TVTFindHit hit;
  int asked = 0;
  auto never = [&asked] { ++asked; return false; };
  ASSERT_EQ(VTFindText(src, r, 60000, 0, hit, never, 1000), TVTFindOutcome::Found);
  EXPECT_EQ(hit.Line, 70000);
  EXPECT_EQ(hit.Column, 2);
  EXPECT_EQ(src.Reads, 10001);
  EXPECT_EQ(asked, 11);

  src.Reads = 0;
  r.Down = false;
  ASSERT_EQ(VTFindText(src, r, 99999, 0, hit, nullptr, 1000), TVTFindOutcome::Found);
  EXPECT_EQ(hit.Line, 70000);
  EXPECT_EQ(src.Reads, 30000);

  src.Reads = 0;
  int calls = 0;
  auto third = [&calls] { return ++calls == 3; };
  EXPECT_EQ(VTFindText(src, r, 99999, 0, hit, third, 500), TVTFindOutcome::Cancelled);
  EXPECT_EQ(src.Reads, 1000);
}

TEST(MemoSource, SelectInLineScrollsAndMarks) {
  TVTStringList empty;
  TVTMemoLogic memo(empty);
  TCountingSource src(1000);
  memo.SetSource(&src);
  memo.LayoutText(8, 16, 5 + 30 * 16);  // 30 rows
  EXPECT_EQ(memo.Count(), 1000);
  memo.SelectInLine(500, 7, 4);
  EXPECT_EQ(memo.LineNum(), 500);
  ASSERT_TRUE(memo.SelectionActive());
  EXPECT_EQ(memo.BX1(), 7);
  EXPECT_EQ(memo.BX2(), 10);
  EXPECT_EQ(memo.BY1(), 0);
  EXPECT_EQ(memo.BY2(), 0);
  EXPECT_EQ(memo.SelectedText(), L"500\r\n");  // the line ends inside the block
  // Near the end the top line is where the layout keeps it, the block on the line's row.
  memo.SelectInLine(995, 0, 6);
  EXPECT_EQ(memo.LineNum(), 1000 - 30 + 1);
  EXPECT_EQ(memo.BY1(), 995 - (1000 - 30 + 1));
  EXPECT_EQ(memo.SelectedText(), L"record\r\n");
  memo.LayoutText(8, 16, 5 + 30 * 16);
  EXPECT_EQ(memo.SelectedText(), L"record\r\n");
  // Outside the text: nothing changes.
  memo.SelectInLine(1000, 0, 1);
  EXPECT_EQ(memo.SelectedText(), L"record\r\n");
  // Only the block's lines were made for the selected text.
  src.Reads = 0;
  memo.SelectedText();
  EXPECT_EQ(src.Reads, 1);
  // Back to the list.
  memo.SetSource(nullptr);
  memo.NewData();
  EXPECT_EQ(memo.Count(), 0);
  EXPECT_EQ(memo.SelectedText(), L"");
}

TEST(MemoSource, JoinedTextWithALimit) {
  const TVTStringList list = MakeList({L"ab", L"", L"c"});
  TVTStringListSource src(list);
  size_t n = 0;
  ASSERT_TRUE(TVTMemoLogic::JoinedLength(src, false, 100, n));
  EXPECT_EQ(n, 7u);
  ASSERT_TRUE(TVTMemoLogic::JoinedLength(src, true, 9, n));
  EXPECT_EQ(n, 9u);
  EXPECT_FALSE(TVTMemoLogic::JoinedLength(src, true, 8, n));
  ASSERT_TRUE(TVTMemoLogic::JoinedLength(src, false, 7, n));
  EXPECT_FALSE(TVTMemoLogic::JoinedLength(src, false, 6, n));
  wchar_t buf[16];
  EXPECT_EQ(TVTMemoLogic::CopyJoined(src, true, buf, 16), 9u);
  EXPECT_EQ(std::wstring(buf), L"ab\r\n\r\nc\r\n");
  EXPECT_EQ(TVTMemoLogic::CopyJoined(src, false, buf, 4), 3u);
  EXPECT_EQ(std::wstring(buf), L"ab\r");
  // A view of very many lines is refused without making them.
  TCountingSource many(int64_t(1) << 40);
  EXPECT_FALSE(TVTMemoLogic::JoinedLength(many, false, size_t(256) << 20, n));
  EXPECT_EQ(many.Reads, 0);
  // A longer one stops at the limit.
  TCountingSource some(100000);
  EXPECT_FALSE(TVTMemoLogic::JoinedLength(some, false, 1000, n));
  EXPECT_LT(some.Reads, 200);
}
