// The matcher of fixed strings and regular expressions, and the search of members: what it
// finds where, in what order, and how it stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "layers/VTLayer.h"
#include "platform/VTPlatform.h"
#include "search/VTMemberSearch.h"
#include "support/TapeWriter.h"
#include "support/TextLibrary.h"

namespace {

using vttest::Bytes;

// Each pattern is paired with the run of characters every match of it must contain, or the empty
// string when no run is certain. Repeats split runs: in CALL +PGM the blank must occur once, so
// CALL and its blank form one run, the repeat ends it and PGM starts another, and the longer, CALL
// plus blank, is expected. Where runs tie, as CA and LL in CA+LL, the first is expected.
TEST(RequiredLiteral, IsWhatEveryMatchContains) {
  const struct {
    const wchar_t* pattern;
    const wchar_t* literal;
  } cases[] = {
      {L"DSN=SYS1", L"DSN=SYS1"},
      {L"CALL +PGM", L"CALL "},        // the blank may repeat: the runs around it are separate
      {L"CA+LL", L"CA"},
      {L"AB{2}C", L"AB"},
      {L"ab?cdef", L"cdef"},           // b is optional
      {L"x*yz", L"yz"},
      {L"a{0,3}bc", L"bc"},
      {L"IEF\\d+I", L"IEF"},
      {L"\\.XMI$", L".XMI"},
      {L"(MACRO|MEND) NAME", L" NAME"},
      {L"[A-Z]+ DD ", L" DD "},
      {L"foo|bar", L""},               // alternatives: nothing is certain
      {L"\\x41BC", L""},               // escapes not worth decoding
      {L".*", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(RequiredLiteral(c.pattern), c.literal) << vtplatform::ToUtf8(c.pattern);
}

// Builds a matcher over wide characters from the three switches, handing it FoldCase and
// IsWordChar for ignored case and whole words; the tests below build every matcher through it.
TVTTextMatcher<wchar_t> Wide(const std::wstring& p, bool regex, bool icase, bool words) {
  TVTMatchOptions o;
  o.Regex = regex;
  o.IgnoreCase = icase;
  o.WholeWords = words;
  return TVTTextMatcher<wchar_t>(p, o, FoldCase, IsWordChar);
}

// Each case gives the start and length of the first match in the line, or start -1 when Find must
// report none, and len is then not read. A fixed A.B finds the literal at 4 in AXB A.B, while as a
// regular expression the dot takes the X and the match is at 0. With whole words, PGM passes over
// the PGM inside PGMX and is found at 10.
TEST(TextMatcher, FindsWhatGrepWould) {
  const struct {
    const wchar_t* pattern;
    bool regex, icase, words;
    const wchar_t* line;
    int start, len;  // -1: no match
  } cases[] = {
      {L"DSN", false, false, false, L"//X DD DSN=A.B", 7, 3},
      {L"dsn", false, false, false, L"//X DD DSN=A.B", -1, 0},
      {L"dsn", false, true, false, L"//X DD DSN=A.B", 7, 3},
      {L"\u00e4rger", false, true, false, L"\u00c4RGER", 0, 5},  // folding beyond ASCII
      {L"PGM", false, false, true, L"EXEC PGMX,PGM=IEFBR14", 10, 3},  // the first whole word
      {L"PGM", false, false, true, L"PGMX", -1, 0},
      {L"A.B", false, false, false, L"AXB A.B", 4, 3},  // fixed: the dot is a dot
      {L"A.B", true, false, false, L"AXB A.B", 0, 3},
      {L"IEF\\d+I", true, false, false, L"MSG IEF142I DONE", 4, 7},
      {L"^ +END$", true, false, false, L"   END", 0, 6},
      {L"end", true, true, true, L"BACKEND END", 8, 3},
      {L"", false, false, false, L"ANY", 0, 0},  // an empty pattern matches every line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vtplatform::ToUtf8(c.pattern) + " in " + vtplatform::ToUtf8(c.line));
    auto m = Wide(c.pattern, c.regex, c.icase, c.words);
    const std::wstring l = c.line;
    size_t start = 0, len = 0;
    const bool found = m.Find(l.data(), l.size(), 0, start, len);
    // Asserted before the offsets, so a case that finds nothing stops before start and len are
    // compared.
    ASSERT_EQ(found, c.start >= 0);
    if (found) {
      EXPECT_EQ(static_cast<int>(start), c.start);
      EXPECT_EQ(static_cast<int>(len), c.len);
    }
  }
  // Building a regular expression matcher on an unclosed group throws EVTSearchPattern from the
  // constructor, before any search runs.
  TVTMatchOptions bad;
  bad.Regex = true;
  EXPECT_THROW(TVTTextMatcher<wchar_t>(L"(unclosed", bad, FoldCase, IsWordChar), EVTSearchPattern);
}

// Writes the bytes to a file of the temporary folder, handing the writer a UTF-8 path, and returns
// the wide path, which the search's reported paths are compared against.
std::wstring Write(TTempDir& dir, const wchar_t* name, const Bytes& b) {
  const std::wstring f = dir.File(name);
  vttest::WriteFile(vtplatform::ToUtf8(f), b);
  return f;
}

// One match reduced to its location and its line's text, so a whole list of results compares by
// plain equality.
struct TFound {
  std::wstring Where;  // path/member:line, or path/member:@offset
  std::wstring Text;
};

// Options are taken by value so a test can change its own copy and search again. A match inside a
// member is named path/member, one without a member just path; a non-negative Offset marks a
// binary hit, written :@offset, otherwise the line number follows the colon, as in f/AFIRST:4.
std::vector<TFound> SearchAll(TVTLayerNode& n, TVTSearchOptions o) {
  std::vector<TFound> found;
  TVTMemberSearch s(o);
  s.SetOnMatch([&](const TVTSearchMatch& m) {
    std::wstring w = m.Member.empty() ? m.Path : m.Path + L"/" + m.Member;
    w += m.Offset >= 0 ? L":@" + std::to_wstring(m.Offset) : L":" + std::to_wstring(m.Line);
    found.push_back({w, m.Text});
  });
  s.Search(n);
  return found;
}

TEST(MemberSearch, FindsLinesInMemberOrderAndLayersWhenAsked) {
  TTempDir tmp;
  const Bytes inner = vttest::TextLibrary("INNER.LIB", {{"DEEP", {"NOTHING", "THE NEEDLE BELOW"}, {}}});
  Bytes binary(400);
  // A fixed byte formula as filler; the EBCDIC form of the needle is then copied in from index
  // 200, the offset the binary search must report.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 37 + 11);
  const Bytes needleHost = vttest::Ebcdic("NEEDLE");
  std::copy(needleHost.begin(), needleHost.end(), binary.begin() + 200);
  const Bytes lib = vttest::TextLibrary(
      "OUTER.LIB", {{"AFIRST", {"NEEDLE IN THE FIRST RECORD", "HAY", "HAY", "LAST RECORD NEEDLE"}, {}},
                    {"BEMPTY", {"", "", "AFTER EMPTY RECORDS: needle"}, {}},
                    {"CBIN", {}, binary},
                    {"DNEST", {}, inner},
                    {"ENONE", {"HAY ONLY"}, {}}});
  const std::wstring f = Write(tmp, L"outer.xmi", lib);

  TVTSearchOptions o;
  o.Pattern = L"NEEDLE";
  {
    TVTLayerTree tree(f);
    const auto found = SearchAll(tree.Root(), o);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Where, f + L"/AFIRST:1");
    EXPECT_EQ(found[0].Text, L"NEEDLE IN THE FIRST RECORD");  // trailing blanks removed
    EXPECT_EQ(found[1].Where, f + L"/AFIRST:4");
  }
  o.Match.IgnoreCase = true;
  o.Recursive = true;
  o.Binary = true;
  {
    TVTLayerTree tree(f);
    const auto found = SearchAll(tree.Root(), o);
    std::vector<std::wstring> where;
    for (const TFound& x : found) where.push_back(x.Where);
    const std::vector<std::wstring> expected = {f + L"/AFIRST:1", f + L"/AFIRST:4", f + L"/BEMPTY:3",
                                                f + L"/CBIN:@200", f + L"/DNEST/DEEP:2"};
    EXPECT_EQ(where, expected);
  }
}

// A tape is a container: every data set on it is searched without asking for nested layers.
TEST(MemberSearch, EveryDataSetOfATapeIsSearched) {
  TTempDir tmp;
  const std::vector<Bytes> one = vttest::FixedRecords({"FIRST FILE", "WITH THE WORD"}, 80);
  const std::vector<Bytes> two = vttest::FixedRecords({"SECOND FILE", "THE WORD AGAIN"}, 80);
  const Bytes image = vttest::tapew::LabelledTape({{"FIRST.SEQ", 'F', 800, 80, ' ', 'B', vttest::BlockFixed(one, 80, 800)},
                                                   {"SECOND.SEQ", 'F', 800, 80, ' ', 'B', vttest::BlockFixed(two, 80, 800)}});
  const std::wstring f = Write(tmp, L"two.aws", image);
  TVTSearchOptions o;
  o.Pattern = L"WORD";
  TVTLayerTree tree(f);
  const auto found = SearchAll(tree.Root(), o);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Where, f + L"/FIRST.SEQ:2");
  EXPECT_EQ(found[1].Where, f + L"/SECOND.SEQ:2");
  EXPECT_EQ(found[1].Text, L"THE WORD AGAIN");
}

TEST(MemberSearch, BinaryMatchesAcrossWindowsAreFoundOnceAndCancelStops) {
  TTempDir tmp;
  // A member of 300 KB of zeros with the needle at offsets that straddle the search's
  // windows, and a thousand text members for the cancel.
  Bytes big(300 * 1024, 0);
  const Bytes needle = vttest::Ebcdic("FINDME");
  // The needle lies at 10, across the 64 KB mark with 3 bytes before it, across the 128 KB mark
  // with 1 byte before it, and in the last 6 bytes of the member.
  const size_t at[] = {10, 64 * 1024 - 3, 128 * 1024 - 1, 300 * 1024 - 6};
  for (size_t a : at) std::copy(needle.begin(), needle.end(), big.begin() + static_cast<std::ptrdiff_t>(a));
  std::vector<vttest::TTextMember> members = {{"BIG", {}, big}};
  for (int i = 0; i < 1000; ++i) members.push_back({"T" + std::to_string(1000 + i), {"FINDME"}, {}});
  const std::wstring f = Write(tmp, L"big.xmi", vttest::TextLibrary("BIG.LIB", members));

  TVTSearchOptions o;
  o.Pattern = L"FINDME";
  o.Binary = true;
  {
    TVTLayerTree tree(f);
    const auto found = SearchAll(tree.Root(), o);
    // Four hits in BIG plus one in each of the thousand text members; BIG comes first and its hits
    // arrive in offset order, once each even where they cross a mark.
    ASSERT_EQ(found.size(), 1004u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(found[i].Where, f + L"/BIG:@" + std::to_wstring(at[i]));
  }
  int polls = 0;
  // The hook answers true from its 21st call on; the search must report itself cancelled and stop
  // well before the thousand text members have all matched.
  o.Cancelled = [&] { return ++polls > 20; };
  TVTLayerTree tree(f);
  TVTMemberSearch s(o);
  int64_t n = 0;
  s.SetOnMatch([&](const TVTSearchMatch&) { ++n; });
  s.Search(tree.Root());
  EXPECT_TRUE(s.WasCancelled());
  EXPECT_LT(n, 100);
}

}  // namespace
