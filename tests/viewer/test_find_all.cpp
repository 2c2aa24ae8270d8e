// Find in All Members without a window: the results as the list shows them (columns, the window
// kept of a long line, the limit), stepping through them, the status line, and the search on
// its own thread over a library with a nested one (what it finds, where, cancel, a bad pattern).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/TempDir.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "support/TextLibrary.h"
#include "viewer/VTFindAll.h"

namespace {

using vttest::Bytes;

// Builds a match with a single span, given as the start and length of the found text within Text.
TVTSearchMatch Match(const std::wstring& path, const std::wstring& member, int64_t line, const std::wstring& text,
                     size_t at, size_t len) {
  TVTSearchMatch m;
  m.Path = path;
  m.Member = member;
  m.Line = line;
  m.Text = text;
  m.Spans = {{at, len}};
  return m;
}

// The layer column is what follows the file name and a slash in a match's path, empty for the file
// itself. An empty member shows as "(records)", a host-bytes match shows its offset in place of a
// line number, and the tab is shown as a dot.
TEST(FindAllResults, ColumnsLayersAndLongLines) {
  TVTFindAllResults r(L"C:\\x\\lib.xmi", L"C:\\x\\lib.xmi", 10);
  ASSERT_TRUE(r.Add(Match(L"C:\\x\\lib.xmi", L"ALPHA", 1234, L"A NEEDLE\tHERE", 2, 6)));
  EXPECT_FALSE(r.AnyOtherLayer());
  ASSERT_TRUE(r.Add(Match(L"C:\\x\\lib.xmi/NESTED", L"DEEP", 2, L"DEEP NEEDLE", 5, 6)));
  TVTSearchMatch seq = Match(L"C:\\x\\lib.xmi/NESTED/SEQ", L"", 7, L"NEEDLE", 0, 6);
  ASSERT_TRUE(r.Add(seq));
  TVTSearchMatch bin;
  bin.Path = L"C:\\x\\lib.xmi";
  bin.Member = L"BINARY";
  bin.Offset = 123456;
  bin.HostBytes = true;
  bin.Text = L"..NEEDLE..";
  bin.Spans = {{2, 6}};
  ASSERT_TRUE(r.Add(bin));
  // A line longer than what is kept: a window that starts a little before the match.
  const std::wstring longLine = std::wstring(1000, L'x') + L"NEEDLE" + std::wstring(1000, L'y');
  // This line is 2,006 characters long, more than the kTextChars kept per result, so only a window
  // of it is stored.
  ASSERT_TRUE(r.Add(Match(L"C:\\x\\lib.xmi", L"ALPHA", 9, longLine, 1000, 6)));
  EXPECT_TRUE(r.AnyOtherLayer());
  ASSERT_EQ(r.Count(), 5u);

  using C = TVTFindAllColumn;
  const struct {
    size_t i;
    const wchar_t *member, *line, *text, *layer;
  } rows[] = {
      {0, L"ALPHA", L"1,234", L"A NEEDLE.HERE", L""},
      {1, L"DEEP", L"2", L"DEEP NEEDLE", L"NESTED"},
      {2, L"(records)", L"7", L"NEEDLE", L"NESTED/SEQ"},
      {3, L"BINARY", L"@123,456 (host)", L"..NEEDLE..", L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.i);
    EXPECT_EQ(r.ColumnText(row.i, C::Member), row.member);
    EXPECT_EQ(r.ColumnText(row.i, C::Line), row.line);
    EXPECT_EQ(r.ColumnText(row.i, C::Text), row.text);
    EXPECT_EQ(r.ColumnText(row.i, C::Layer), row.layer);
  }
  EXPECT_EQ(r.LayerPath(0), L"");
  EXPECT_EQ(r.Member(2), L"");
  EXPECT_EQ(r.Column(1), 5);
  EXPECT_EQ(r.Length(1), 6);
  EXPECT_EQ(r.Offset(3), 123456);
  EXPECT_EQ(r.Line(3), 0);
  // The long line: where the match stands in the full line, and the window kept of it.
  EXPECT_EQ(r.Column(4), 1000);
  // 960 is 1000 - 40: the window starts 40 characters before the match, which is why NEEDLE stands
  // at index 40 of the kept text below.
  EXPECT_EQ(r.TextStart(4), 960);
  const std::wstring kept = r.Text(4);
  EXPECT_EQ(kept.size(), TVTFindAllResults::kTextChars);
  EXPECT_EQ(kept.substr(40, 6), L"NEEDLE");
}

TEST(FindAllResults, StopsAtTheCapAndStepsWithOrWithoutWrap) {
  // A cap of 3: the third Add fills the results and the fourth is refused without changing the
  // count.
  TVTFindAllResults r(L"f", L"f", 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(r.Add(Match(L"f", L"M", i + 1, L"X", 0, 1)));
  EXPECT_TRUE(r.Full());
  EXPECT_FALSE(r.Add(Match(L"f", L"M", 4, L"X", 0, 1)));
  EXPECT_EQ(r.Count(), 3u);

  const struct {
    int64_t from;
    bool forward, wrap;
    int64_t to;
  } steps[] = {
      {-1, true, false, 0}, {-1, false, false, 2},  // nothing chosen yet: the first or the last
      {0, true, false, 1},  {1, true, true, 2},     {2, true, false, -1}, {2, true, true, 0},
      {0, false, false, -1}, {0, false, true, 2},   {2, false, false, 1}, {7, true, true, 0},
  };
  // Step returns -1 when it runs off either end without wrap. A start of -1 or one past the end,
  // such as 7, is treated as nothing chosen, and results with no entries give -1 even with wrap.
  for (const auto& s : steps)
    EXPECT_EQ(r.Step(s.from, s.forward, s.wrap), s.to) << s.from << (s.forward ? " forward" : " back");
  EXPECT_EQ(TVTFindAllResults().Step(-1, true, true), -1);
}

// The cases cover singular and plural wording, a trailing "..." while running, and "of 2,000" only
// when Total is known (archive has -1). An invalid pattern error replaces the whole line, while
// another error follows the counts in parentheses.
TEST(FindAllStatus, SaysHowFarAndHowItEnded) {
  auto progress = [](int64_t searched, int64_t total, int64_t position, int64_t matching, bool running) {
    TVTFindAllProgress p;
    p.Searched = searched;
    p.Total = total;
    p.Position = position;
    p.MatchingMembers = matching;
    p.Running = running;
    return p;
  };
  TVTFindAllProgress stopped = progress(840, 2000, 840, 12, false);
  stopped.Stopped = true;
  TVTFindAllProgress capped = progress(50, 2000, 50, 40, false);
  capped.Capped = true;
  TVTFindAllProgress archive = progress(77, -1, 0, 1, true);
  TVTFindAllProgress bad;
  bad.Error = L"Invalid pattern: the regular expression '(' cannot be used: x";
  TVTFindAllProgress damaged = progress(3, 3, 3, 0, false);
  damaged.Error = L"f/X: damaged";
  const struct {
    TVTFindAllProgress p;
    size_t results;
    const wchar_t* text;
  } cases[] = {
      {progress(840, 2000, 840, 12, true), 37, L"37 matches in 12 members; 840 of 2,000 members searched..."},
      {progress(2000, 2000, 2000, 1, false), 1, L"1 match in 1 member; 2,000 members searched"},
      {progress(2000, 2000, 2000, 0, false), 0, L"No matches; 2,000 members searched"},
      {stopped, 37, L"Stopped: 37 matches in 12 members; 840 of 2,000 members searched"},
      {capped, 100, L"Stopped at 100 matches (the limit): 100 matches in 40 members; 50 of 2,000 members searched"},
      {archive, 2, L"2 matches in 1 member; 77 members searched..."},
      {bad, 0, L"Invalid pattern: the regular expression '(' cannot be used: x"},
      {damaged, 0, L"No matches; 3 members searched (f/X: damaged)"},
  };
  // The 100 passed here is the limit named by the capped case's text.
  for (const auto& c : cases) EXPECT_EQ(VTFindAllStatusText(c.p, c.results, 100), c.text);
  // Groups of three digits are separated by commas, and the sign stays in front of a negative
  // number.
  EXPECT_EQ(VTGroupedNumber(0), L"0");
  EXPECT_EQ(VTGroupedNumber(999), L"999");
  EXPECT_EQ(VTGroupedNumber(1000), L"1,000");
  EXPECT_EQ(VTGroupedNumber(-1234567), L"-1,234,567");
}

// A run and what it handed over, waited for through its notifications.
struct TRunResult {
  std::vector<TVTFindAllHit> Matches;
  TVTFindAllProgress Progress;
  int Notifications = 0;
};

// Drives a run the way the window would. The run's notify callback raises a counter under the lock
// from the search thread, and this thread consumes one notification per Take until the progress
// says the run has ended.
TRunResult RunSearch(const std::wstring& file, const std::wstring& layer, const TVTFindAllOptions& o,
                     size_t cap = TVTFindAllResults::kDefaultCap, bool cancelAtOnce = false) {
  std::mutex lock;
  std::condition_variable cv;
  int pending = 0;
  TRunResult out;
  // A run cancelled before it searches: its first parser waits until the cancel is made.
  std::atomic<bool> go{!cancelAtOnce};
  auto setup = [&go](TVTXMIParser&) {
    while (!go) std::this_thread::yield();
  };
  TVTFindAllRun run(
      file, layer, o, setup,
      [&] {
        std::lock_guard<std::mutex> g(lock);
        ++pending;
        cv.notify_all();
      },
      cap);
  if (cancelAtOnce) {
    run.Cancel();
    go = true;
  }
  // As the window does: one take per notification, until the run says it has ended.
  for (;;) {
    {
      std::unique_lock<std::mutex> g(lock);
      EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(60), [&] { return pending > 0; })) << "no notification";
      // Reached only when the 60-second wait timed out; the failed expectation above is recorded
      // and the loop gives up instead of hanging.
      if (pending == 0) break;
      --pending;
      ++out.Notifications;
    }
    std::vector<TVTFindAllHit> batch;
    // Take hands over the hits gathered since the previous take together with the current
    // progress; batches are appended so the order of matches is kept.
    out.Progress = run.Take(batch);
    out.Matches.insert(out.Matches.end(), batch.begin(), batch.end());
    if (!out.Progress.Running) break;
  }
  // Join waits for the search thread before the mutex, condition variable and flags its callbacks
  // capture go out of scope.
  run.Join();
  return out;
}

class FindAllRun : public testing::Test {
 protected:
  void SetUp() override {
    // The outer library holds AFIRST with NEEDLE in record 1 and "needle" in record 3, BNEST whose
    // content is the inner library, CNONE without a match, and 200 members each with NEEDLE in
    // record 2: 203 members in all.
    const Bytes inner = vttest::TextLibrary("INNER.LIB", {{"DEEP", {"NOTHING", "THE NEEDLE BELOW"}, {}}});
    std::vector<vttest::TTextMember> members = {
        {"AFIRST", {"NEEDLE IN THE FIRST RECORD", "HAY", "needle, small"}, {}},
        {"BNEST", {}, inner},
        {"CNONE", {"HAY ONLY"}, {}},
    };
    for (int i = 0; i < 200; ++i) members.push_back({"M" + std::to_string(10000 + i), {"HAY", "A NEEDLE"}, {}});
    File = vtplatform::JoinPath(Tmp.Path(), L"lib.xmi");
    const Bytes lib = vttest::TextLibrary("OUTER.LIB", members);
    vtplatform::TVTFileStream f(File, vtplatform::TVTFileStream::TMode::Create);
    f.Write(lib.data(), lib.size());
    f.Close();
  }
  TTempDir Tmp;
  std::wstring File;
};

TEST_F(FindAllRun, FindsInOrderWithProgressAndNestedLayersWhenAsked) {
  TVTFindAllOptions o;
  o.Pattern = L"NEEDLE";
  o.MatchCase = true;
  TRunResult r = RunSearch(File, L"", o);
  // With case: AFIRST's first record plus the 200 M members gives 201 matches in 201 members. Line
  // numbers count from 1, and the top layer's path is the file itself.
  ASSERT_EQ(r.Matches.size(), 201u);
  EXPECT_EQ(r.Matches[0].Member, L"AFIRST");
  EXPECT_EQ(r.Matches[0].Line, 1);
  EXPECT_EQ(r.Matches[1].Member, L"M10000");
  EXPECT_EQ(r.Matches[1].Line, 2);
  EXPECT_EQ(r.Matches[1].Path, File);
  EXPECT_FALSE(r.Progress.Running);
  EXPECT_FALSE(r.Progress.Stopped);
  EXPECT_TRUE(r.Progress.Error.empty()) << vtplatform::ToUtf8(r.Progress.Error);
  EXPECT_EQ(r.Progress.Total, 203);
  EXPECT_EQ(r.Progress.Position, 203);
  EXPECT_EQ(r.Progress.MatchingMembers, 201);

  // Case ignored and the nested library too: its match names its layer.
  o.MatchCase = false;
  o.Recursive = true;
  // Without case and recursive: AFIRST now adds its record 3, and the nested DEEP adds one more, 2
  // + 200 + 1 = 203. The nested hit carries the path File + "/BNEST".
  r = RunSearch(File, L"", o);
  ASSERT_EQ(r.Matches.size(), 203u);
  EXPECT_EQ(r.Matches[1].Line, 3);
  bool nested = false;
  for (const TVTFindAllHit& m : r.Matches)
    if (m.Path == File + L"/BNEST") nested = m.Member == L"DEEP" && m.Line == 2 && m.Text == L"THE NEEDLE BELOW";
  EXPECT_TRUE(nested);

  // The nested layer alone, as selected in the tree.
  r = RunSearch(File, L"BNEST", o);
  ASSERT_EQ(r.Matches.size(), 1u);
  EXPECT_EQ(r.Progress.Total, 1);
}

TEST_F(FindAllRun, CancelCapBadPatternAndMissingLayer) {
  TVTFindAllOptions o;
  o.Pattern = L"NEEDLE";
  TRunResult r = RunSearch(File, L"", o, TVTFindAllResults::kDefaultCap, true);
  EXPECT_TRUE(r.Progress.Stopped);
  EXPECT_FALSE(r.Progress.Running);
  EXPECT_TRUE(r.Matches.empty());
  EXPECT_EQ(r.Progress.Searched, 0);

  // Hitting the cap of 5 ends the run as capped, not as stopped.
  r = RunSearch(File, L"", o, 5);
  EXPECT_TRUE(r.Progress.Capped);
  EXPECT_FALSE(r.Progress.Stopped);
  EXPECT_EQ(r.Matches.size(), 5u);

  o.Regex = true;
  // The unbalanced parenthesis makes the regular expression invalid, so no member is searched and
  // the status line is exactly the error.
  o.Pattern = L"NEE(DLE";
  r = RunSearch(File, L"", o);
  EXPECT_TRUE(r.Matches.empty());
  EXPECT_EQ(r.Progress.Error.rfind(L"Invalid pattern: ", 0), 0u) << vtplatform::ToUtf8(r.Progress.Error);
  EXPECT_EQ(VTFindAllStatusText(r.Progress, 0, 10), r.Progress.Error);

  o.Pattern = L"NEE.LE$";
  // A layer that does not exist gives an error that names it, with no matches.
  r = RunSearch(File, L"NOSUCH", o);
  EXPECT_TRUE(r.Matches.empty());
  EXPECT_NE(r.Progress.Error.find(L"NOSUCH"), std::wstring::npos) << vtplatform::ToUtf8(r.Progress.Error);
}

}  // namespace
