// unfurl extract's options for what the library knows beyond the member bytes: file times,
// line ends, text clean-up and the manifest.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "support/FileTimes.h"
#include "CliTestUtil.h"
#include "xmit/VTManifest.h"

using clitest::Sample;
using clitest::TRun;
using clitest::Unfurl;

using vttest::LocalTime;
using vttest::ModTime;

namespace {

// The member's lines as "show" prints them.
std::vector<std::string> Shown(const wchar_t* member) {
  // Collects the member's lines from the show command of the same sample that the tests extract,
  // converted to UTF-8, so the expected file contents can be built from them.
  std::vector<std::string> lines;
  for (const std::wstring& l : Unfurl({L"show", Sample("sample_pds_fb80.xmi"), member}).Out.Lines)
    lines.push_back(clitest::Utf8(l));
  return lines;
}

TEST(CliExtractKeep, FilesGetTheStatisticsTimeUnlessNoTimes) {
  // Taken before either extraction, so a file that got the current time instead of a stored one
  // must carry a time no earlier than this.
  const time_t start = std::time(nullptr);
  TTempDir tmp;
  const std::wstring kept = tmp.File(L"kept"), fresh = tmp.File(L"fresh");
  ASSERT_EQ(Unfurl({L"extract", Sample("sample_pds_fb80.xmi"), kept}).Rc, 0);
  ASSERT_EQ(Unfurl({L"extract", Sample("sample_pds_fb80.xmi"), fresh, L"--no-times"}).Rc, 0);
  // "unfurl list" shows ALLOC changed 2024/01/12 09:15:42, HELLO 2024/04/09 08:59:59.
  EXPECT_EQ(ModTime(vtplatform::JoinPath(kept, L"ALLOC.txt")), LocalTime(2024, 1, 12, 9, 15, 42));
  EXPECT_EQ(ModTime(vtplatform::JoinPath(kept, L"HELLO.txt")), LocalTime(2024, 4, 9, 8, 59, 59));
  // The five seconds of slack allow for clock granularity; a stored statistics time from the
  // sample would fall far below start and fail.
  EXPECT_GE(ModTime(vtplatform::JoinPath(fresh, L"ALLOC.txt")) + 5, start);
}

TEST(CliExtractKeep, LineEndsStripAndUnnum) {
  const std::vector<std::string> alloc = Shown(L"ALLOC");
  // Eleven lines proves show found the member, so an empty list cannot make every case below pass
  // trivially.
  ASSERT_EQ(alloc.size(), 11u);
  const struct {
    std::vector<std::wstring> Options;
    const char* Eol;
    bool Strip, Unnum;
  } cases[] = {
      {{L"--eol", L"crlf"}, "\r\n", false, false},
      {{L"--eol=lf"}, "\n", false, false},
      {{L"--strip", L"--eol", L"lf"}, "\n", true, false},
      {{L"--unnum", L"--eol", L"crlf"}, "\r\n", false, true},
      {{L"--unnum", L"--strip", L"--eol", L"lf"}, "\n", true, true},
  };
  for (const auto& c : cases) {
    TTempDir tmp;
    std::vector<std::wstring> args = {L"extract", Sample("sample_pds_fb80.xmi"), tmp.Path()};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    SCOPED_TRACE(clitest::Utf8(args.back()));
    ASSERT_EQ(Unfurl(args).Rc, 0);
    std::string expected;
    // Copies each line so it can be trimmed without changing alloc for the next case; unnumbering
    // comes before stripping, so blanks left at the cut are removed too.
    for (std::string l : alloc) {
      // Keeps the first 72 characters, e.g. an 80-character line loses its last 8.
      if (c.Unnum) l.resize(72);
      // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
      // line is erased.
      if (c.Strip) l.erase(l.find_last_not_of(' ') + 1);
      expected += l + c.Eol;
    }
    EXPECT_EQ(clitest::ReadBytes(tmp.File(L"ALLOC.txt")), expected);
  }
  // An unknown line-end value is a usage error, exit code 2, and the message quotes the rejected
  // value.
  const TRun bad = Unfurl({L"extract", Sample("sample_pds_fb80.xmi"), L"--eol", L"cr"});
  EXPECT_EQ(bad.Rc, 2);
  EXPECT_NE(bad.Err.Data.find("--eol takes lf or crlf, not 'cr'"), std::string::npos) << bad.Err.Data;
  // Other commands know no --eol.
  EXPECT_EQ(Unfurl({L"show", Sample("sample_pds_fb80.xmi"), L"ALLOC", L"--eol", L"lf"}).Rc, 2);
}

TEST(CliExtractKeep, ManifestBesideTheMembers) {
  TTempDir tmp;
  const TRun r = Unfurl({L"extract", Sample("sample_pds_fb80.xmi"), tmp.Path(), L"--subdir", L"--manifest"});
  ASSERT_EQ(r.Rc, 0) << r.Err.Data;
  // With --subdir the members and the manifest go into a folder named after the data set.
  const std::wstring folder = tmp.File(L"VANTREL.SAMPLE.JCL");
  const TVTManifest m = ParseManifest(clitest::ReadBytes(vtplatform::JoinPath(folder, L"unfurl-manifest.json")));
  EXPECT_EQ(m.DSName, L"VANTREL.SAMPLE.JCL");
  EXPECT_EQ(m.RECFM + L" " + m.Unload + L" " + m.FromNode + L" " + m.Time, L"FB PDS NODE1 2024-01-15T10:30:00");
  // Every member listed has its file in the folder; RUNPAY, an alias of COMPILE, is listed
  // under it.
  std::vector<std::wstring> names;
  for (const TVTManifestMember& e : m.Members) {
    names.push_back(e.Name);
    EXPECT_TRUE(vtplatform::FileExists(vtplatform::JoinPath(folder, e.File))) << clitest::Utf8(e.File);
    ASSERT_TRUE(e.Stats.has_value());
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"ALLOC", L"COMPILE", L"HELLO", L"PAYROLL", L"README"}));
  // Indexes 1 and 3 are COMPILE and PAYROLL, by the order checked just above.
  EXPECT_EQ(m.Members[1].Aliases, std::vector<std::wstring>{L"RUNPAY"});
  EXPECT_EQ(m.Members[3].Stats->Changed, L"2024-01-31T16:45:03");
  EXPECT_EQ(m.Members[3].Stats->User, L"DEVUSR");
  // Without the option there is none.
  TTempDir plain;
  ASSERT_EQ(Unfurl({L"extract", Sample("sample_pds_fb80.xmi"), plain.Path()}).Rc, 0);
  // Without --subdir members land directly in plain, where a manifest would also be written.
  EXPECT_FALSE(vtplatform::FileExists(plain.File(L"unfurl-manifest.json")));
}

}  // namespace
