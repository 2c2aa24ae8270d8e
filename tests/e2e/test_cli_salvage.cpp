// unfurl --salvage: what a damaged file still holds, each damaged place on the error stream,
// cut members written as ".partial", and the exit codes that tell a script what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "CliTestUtil.h"
#include "support/TextLibrary.h"

using clitest::TRun;
using clitest::Unfurl;

namespace {

// A library of four members of 200 lines each: a cut through the third member's data leaves
// the first two whole, the third partial and the fourth lost.
vttest::Bytes Library() {
  std::vector<vttest::TTextMember> members;
  for (const char* name : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"}) {
    vttest::TTextMember m{name, {}, {}};
    for (int i = 0; i < 200; ++i) m.Lines.push_back(std::string(name) + " LINE " + std::to_string(i));
    members.push_back(m);
  }
  return vttest::TextLibrary("SALVAGE.CLI", members);
}

bool Contains(const TStringOutput& o, const char* s) { return o.Data.find(s) != std::string::npos; }

}  // namespace

TEST(CliSalvage, DamagedLibraryReadsWhatItHolds) {
  TTempDir tmp;
  const vttest::Bytes intact = Library();
  // Five eighths of the file end inside the third member's data.
  const std::wstring good = tmp.File(L"good.xmi");
  vttest::WriteFile(vtplatform::NativePath(good), intact);
  const std::wstring cut = tmp.File(L"cut.xmi");
  vttest::WriteFile(vtplatform::NativePath(cut),
                    vttest::Bytes(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(intact.size() * 5 / 8)));

  // Strict: one error line that points at --salvage.
  const TRun strict = Unfurl({L"info", cut});
  EXPECT_EQ(strict.Rc, 1);
  EXPECT_TRUE(Contains(strict.Err, "use --salvage to recover what can be read")) << strict.Err.Data;

  // Salvage: the members before the damage, a line per damaged place, exit code 3.
  const TRun info = Unfurl({L"list", L"--salvage", cut});
  EXPECT_EQ(info.Rc, 3) << info.Err.Data;
  ASSERT_FALSE(info.Err.Lines.empty());
  EXPECT_EQ(info.Err.Lines[0].rfind(L"damaged at offset ", 0), 0u) << info.Err.Data;
  EXPECT_TRUE(Contains(info.Err, "member CHARLIE partial (")) << info.Err.Data;
  EXPECT_TRUE(Contains(info.Err, "member DELTA lost")) << info.Err.Data;

  const std::wstring out = tmp.File(L"out");
  const TRun ex = Unfurl({L"extract", L"--salvage", cut, out});
  EXPECT_EQ(ex.Rc, 3) << ex.Err.Data;
  const std::vector<std::wstring> files = clitest::ListDir(out);
  EXPECT_NE(std::find(files.begin(), files.end(), L"CHARLIE.txt.partial"), files.end());
  for (const wchar_t* whole : {L"ALPHA", L"BRAVO"}) {
    const std::wstring name = std::wstring(whole) + L".txt";
    ASSERT_NE(std::find(files.begin(), files.end(), name), files.end()) << clitest::Utf8(name);
    const TRun shown = Unfurl({L"show", good, whole, L"--raw"});
    const TRun salvaged = Unfurl({L"show", L"--salvage", cut, whole, L"--raw"});
    EXPECT_EQ(salvaged.Out.Data, shown.Out.Data);
  }

  // An intact file: nothing to tell, exit 0.
  const TRun fine = Unfurl({L"list", L"--salvage", good});
  EXPECT_EQ(fine.Rc, 0);
  EXPECT_TRUE(fine.Err.Lines.empty()) << fine.Err.Data;
}
