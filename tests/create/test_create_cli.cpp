// unfurl create on the command line: in-process for its output and errors, and the real
// executable (on the Windows build: unfurl.exe under wine, with Windows paths) on CR LF
// ANSI and UTF-8 files, its result read back by the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Output.h"
#include "cli/UnfurlMain.h"
#include "create/Spawn.h"
#include "platform/TempDir.h"
#include "xmit/XmitTestUtil.h"

namespace {

void WriteFile(const std::wstring& path, const std::string& bytes) {
  vtplatform::TVTFileStream out(path, vtplatform::TVTFileStream::TMode::Create);
  out.Write(bytes.data(), bytes.size());
  out.Close();
}

struct TRun {
  int Rc = -1;
  TStringOutput Out, Err;
};

TRun Unfurl(const std::vector<std::wstring>& args) {
  TRun r;
  r.Rc = UnfurlMain(args, r.Out, r.Err);
  return r;
}

// Everything a stream got, as UTF-8 lines.
std::string Text(const TStringOutput& o) {
  std::string s;
  for (const std::wstring& l : o.Lines) s += vtplatform::ToUtf8(l) + "\n";
  return s;
}

std::wstring RTrim(std::wstring s) {
  while (!s.empty() && s.back() == L' ') s.pop_back();
  return s;
}

// The unfurl executable as this platform names it (under wine: the Unix path on drive Z:).
std::wstring UnfurlExe() {
  std::wstring p = vtplatform::FromUtf8(VT_UNFURL_EXE);
#ifdef _WIN32
  if (!p.empty() && p[0] == L'/') p = L"Z:" + p;
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
#endif
  return p;
}

}  // namespace

TEST(CreateCommand, PrintsWhatItWroteAndRefusesBadOptions) {
  TTempDir dir;
  const std::wstring src = dir.File(L"src");
  vtplatform::ForceDirectories(src);
  WriteFile(vtplatform::JoinPath(src, L"one.txt"), "A\nB\n");
  WriteFile(vtplatform::JoinPath(src, L"two.txt"), "C\n");
  const std::wstring out = dir.File(L"lib.xmi");
  TRun r = Unfurl({L"create", src, out, L"--dsn", L"user.src", L"--from", L"node.me"});
  ASSERT_EQ(r.Rc, 0) << Text(r.Err);
  ASSERT_EQ(r.Out.Lines.size(), 1u);
  std::wstring size = std::to_wstring(vttest::ReadFile(out).size());
  for (size_t i = size.size(); i > 3; i -= 3) size.insert(i - 3, 1, L',');
  EXPECT_EQ(r.Out.Lines[0], L"Created " + out + L": USER.SRC, PO FB 80 27920, 2 members, " + size + L" bytes");

  r = Unfurl({L"create", vtplatform::JoinPath(src, L"one.txt"), out, L"--dsn=USER.SEQ", L"--recfm", L"vb", L"--lrecl", L"100"});
  ASSERT_EQ(r.Rc, 0) << Text(r.Err);
  EXPECT_EQ(r.Out.Lines.at(0).rfind(L"Created " + out + L": USER.SEQ, PS VB 100 27998, 2 records, ", 0), 0u)
      << Text(r.Out);

  struct TBad {
    std::vector<std::wstring> Args;
    int Rc;
    const char* Message;
  } bad[] = {
      {{L"create", src}, 2, "missing"},
      {{L"create", src, out, L"--recfm", L"VS"}, 1, "--recfm takes FB, VB or U"},
      {{L"create", src, out, L"--lrecl", L"abc"}, 1, "--lrecl takes a number"},
      {{L"create", src, out, L"--dsn"}, 2, "--dsn needs a value"},
      {{L"create", src, out, L"--from", L"NODEONLY."}, 1, "is not NODE.USER"},
      {{L"create", src, out, L"--recfm", L"VB", L"--lrecl", L"300", L"--blksize", L"200"}, 1, "does not suit"},
  };
  for (const TBad& b : bad) {
    const TRun e = Unfurl(b.Args);
    EXPECT_EQ(e.Rc, b.Rc) << Text(e.Err);
    EXPECT_NE(Text(e.Err).find(b.Message), std::string::npos) << Text(e.Err);
  }
}

// The executable itself, with the platform's own paths (Windows paths under wine), on text
// files in the ANSI code page with CR LF line ends and in UTF-8.
TEST(CreateCommand, ExecutableMakesAFileTheReaderReads) {
  TTempDir dir;
  const std::wstring src = dir.File(L"text files");
  vtplatform::ForceDirectories(src);
  WriteFile(vtplatform::JoinPath(src, L"ansi.txt"), "Caf\xE9 au lait\r\nSECOND LINE\r\n");
  WriteFile(vtplatform::JoinPath(src, L"utf8.txt"), "\xEF\xBB\xBFMa\xC3\xB1" "ana\r\n");
  WriteFile(vtplatform::JoinPath(src, L"plain.jcl"), "//JOB  JOB\n");
  const std::wstring out = dir.File(L"made.xmi");
  const std::wstring log = dir.File(L"unfurl.log");
  const int rc = vttest::RunProgram({UnfurlExe(), L"create", src, out, L"--dsn", L"USER.TEXT"}, dir.Path(), log);
  const std::string said = vttest::ReadFile(log);
  ASSERT_EQ(rc, 0) << said;
  EXPECT_EQ(said.rfind("Created ", 0), 0u) << said;
  EXPECT_NE(said.find("USER.TEXT, PO FB 80 27920, 3 members"), std::string::npos) << said;

  TVTXMIParser p;
  p.LoadXMIFile(out);
  EXPECT_EQ(p.DSName(), L"USER.TEXT");
  std::vector<std::wstring> ansi, utf8, jcl;
  p.GetMemberData(L"ANSI", [&](const std::wstring& l) { ansi.push_back(RTrim(l)); }, false);
  p.GetMemberData(L"UTF8", [&](const std::wstring& l) { utf8.push_back(RTrim(l)); }, false);
  p.GetMemberData(L"PLAIN", [&](const std::wstring& l) { jcl.push_back(RTrim(l)); }, false);
  EXPECT_EQ(ansi, (std::vector<std::wstring>{L"Caf\u00E9 au lait", L"SECOND LINE"}));
  EXPECT_EQ(utf8, (std::vector<std::wstring>{L"Ma\u00F1ana"}));
  EXPECT_EQ(jcl, (std::vector<std::wstring>{L"//JOB  JOB"}));
}
