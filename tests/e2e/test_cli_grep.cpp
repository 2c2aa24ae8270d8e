// unfurl grep: grep's options, output lines and exit codes, on libraries built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "CliTestUtil.h"
#include "support/TextLibrary.h"
#include "support/XmitWriter.h"

using clitest::TRun;
using clitest::Unfurl;

namespace {

using vttest::Bytes;

struct TFiles {
  TTempDir Dir;
  std::wstring Lib, Vb, Seq;
};

// LIB: text members (a match in the first and last records, one after empty records, one in
// characters that code page 273 gives otherwise than 037), a binary member, a nested library.
// VB: a library of variable-length records. SEQ: a sequential data set.
TFiles& Files() {
  static TFiles* f = [] {
    auto* t = new TFiles;
    Bytes german = vttest::Ebcdic("GRUESSE AN ");
    german.push_back(0x4A);  // 273: A with diaeresis; 037: cent sign
    german.push_back(0x5A);  // 273: U with diaeresis; 037: exclamation mark
    german.resize(80, 0x40);
    Bytes binary(300);
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 37 + 11);
    const Bytes tag = vttest::Ebcdic("BINARY TAG");
    std::copy(tag.begin(), tag.end(), binary.begin() + 100);
    const Bytes inner = vttest::TextLibrary("INNER.LIB", {{"DEEP", {"NOTHING HERE", "CALL PROGRAM DEEPER"}, {}}});
    t->Lib = t->Dir.File(L"lib.xmi");
    vttest::WriteFile(clitest::Utf8(t->Lib),
                      vttest::TextLibrary("TEST.LIB", {{"ALPHA", {"CALL PROGRAM ONE", "MIDDLE", "LAST: CALL PROGRAM TWO"}, {}},
                                                       {"BETA", {"", "", "   call program three"}, {}},
                                                       {"CBIN", {}, binary},
                                                       {"DNEST", {}, inner},
                                                       {"GERMAN", {}, german},
                                                       {"ZNONE", {"NOTHING TO SEE"}, {}}}));
    vttest::TPDSDataSet vb;
    vb.DSName = "TEST.VB";
    vb.RECFM = 0x5000;
    vb.LRECL = 255;
    vb.BLKSIZE = 6233;
    vttest::TPDSMember m;
    m.Name = "VBMEM";
    std::vector<Bytes> recs = {vttest::Ebcdic("SHORT"), vttest::Ebcdic("A LONGER RECORD WITH CALL PROGRAM IN IT")};
    m.Blocks = vttest::BlockVariable(recs, 6233);
    vb.Members.push_back(m);
    t->Vb = t->Dir.File(L"vb.xmi");
    vttest::WriteFile(clitest::Utf8(t->Vb), vttest::TXmitBuilder().PDS(vb));
    vttest::TSeqDataSet seq;
    seq.DSName = "TEST.SEQ";
    seq.Records = vttest::FixedRecords({"FIRST", "CALL PROGRAM IN A SEQUENTIAL DATA SET"}, 80);
    t->Seq = t->Dir.File(L"seq.xmi");
    vttest::WriteFile(clitest::Utf8(t->Seq), vttest::TXmitBuilder().Sequential(seq));
    return t;
  }();
  return *f;
}

TEST(CliGrep, OutputLinesAndExitCodesAsGrep) {
  const TFiles& f = Files();
  const std::wstring L = f.Lib;
  struct TCase {
    std::vector<std::wstring> args;
    int rc;
    std::vector<std::wstring> out;
  };
  const std::vector<TCase> cases = {
      {{L"CALL PROGRAM", L}, 0, {L + L"/ALPHA:1:CALL PROGRAM ONE", L + L"/ALPHA:3:LAST: CALL PROGRAM TWO"}},
      {{L"-i", L"call program", L}, 0,
       {L + L"/ALPHA:1:CALL PROGRAM ONE", L + L"/ALPHA:3:LAST: CALL PROGRAM TWO", L + L"/BETA:3:   call program three"}},
      {{L"--utf8", L"-i", L"call program", L}, 0,  // lines made from the host bytes as Unicode
       {L + L"/ALPHA:1:CALL PROGRAM ONE", L + L"/ALPHA:3:LAST: CALL PROGRAM TWO", L + L"/BETA:3:   call program three"}},
      {{L"-in", L"program t", L}, 0, {L + L"/ALPHA:3:LAST: CALL PROGRAM TWO", L + L"/BETA:3:   call program three"}},
      {{L"-r", L"DEEPER", L}, 0, {L + L"/DNEST/DEEP:2:CALL PROGRAM DEEPER"}},
      {{L"DEEPER", L}, 1, {}},                                  // nested layers only with -r
      {{L"CALL PROGRAM", L, L"DNEST"}, 0, {L + L"/DNEST/DEEP:2:CALL PROGRAM DEEPER"}},  // a PATH
      {{L"BINARY TAG", L}, 1, {}},                              // binary members only with -a
      {{L"-a", L"-F", L"BINARY TAG", L}, 0, {}},                // checked below: an offset
      {{L"-l", L"-i", L"call", L}, 0, {L + L"/ALPHA", L + L"/BETA"}},
      {{L"-c", L"CALL", L}, 0, {L + L"/ALPHA:2", L + L"/BETA:0", L + L"/GERMAN:0", L + L"/ZNONE:0"}},
      {{L"-w", L"PROG", L}, 1, {}},
      {{L"-E", L"^LAST: .* TWO$", L}, 0, {L + L"/ALPHA:3:LAST: CALL PROGRAM TWO"}},
      {{L"-F", L"LAST: .*", L}, 1, {}},
      {{L"--codepage", L"273", L"AN \u00c4\u00dc", L}, 0, {L + L"/GERMAN:1:GRUESSE AN \u00c4\u00dc"}},
      {{L"AN \u00c4\u00dc", L}, 1, {}},                          // 037 gives other characters
      {{L"PROGRAM IN", f.Vb}, 0, {f.Vb + L"/VBMEM:2:A LONGER RECORD WITH CALL PROGRAM IN IT"}},
      {{L"PROGRAM IN", f.Seq}, 0, {f.Seq + L":2:CALL PROGRAM IN A SEQUENTIAL DATA SET"}},
      {{L"NOTHING AT ALL", L, f.Vb, f.Seq}, 1, {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::wstring> args = {L"grep"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(clitest::Utf8(c.args[0] + L" " + c.args[1]));
    const TRun r = Unfurl(args);
    EXPECT_EQ(r.Rc, c.rc) << r.Err.Data;
    EXPECT_TRUE(r.Err.Lines.empty()) << r.Err.Data;
    if (!c.out.empty()) {
      EXPECT_EQ(r.Out.Lines, c.out);
    }
  }
  // A match in binary data gives its offset in the member's data.
  const TRun bin = Unfurl({L"grep", L"-a", L"-F", L"BINARY TAG", L});
  ASSERT_EQ(bin.Out.Lines.size(), 1u);
  EXPECT_EQ(bin.Out.Lines[0].rfind(L + L"/CBIN:@100:", 0), 0u) << clitest::Utf8(bin.Out.Lines[0]);
}

TEST(CliGrep, ErrorsJsonAndColour) {
  const TFiles& f = Files();
  // An error on one file: the others are still searched, the error named, and the exit code 2.
  const std::wstring missing = f.Dir.File(L"missing.xmi");
  TRun r = Unfurl({L"grep", L"CALL PROGRAM ONE", missing, f.Lib});
  EXPECT_EQ(r.Rc, 2);
  EXPECT_EQ(r.Out.Lines.size(), 1u);
  ASSERT_EQ(r.Err.Lines.size(), 1u);
  EXPECT_EQ(r.Err.Lines[0].rfind(L"unfurl: " + missing + L": ", 0), 0u) << r.Err.Data;
  // A regular expression that cannot be used, and bad options: 2, one line each.
  for (const std::vector<std::wstring>& bad : {std::vector<std::wstring>{L"grep", L"(open", f.Lib},
                                               std::vector<std::wstring>{L"grep", L"--color=pink", L"X", f.Lib},
                                               std::vector<std::wstring>{L"grep", L"-iq", L"X", f.Lib},
                                               std::vector<std::wstring>{L"grep", L"X"}}) {
    r = Unfurl(bad);
    EXPECT_EQ(r.Rc, 2) << clitest::Utf8(bad[1]);
    EXPECT_EQ(r.Err.Lines.size(), 1u) << r.Err.Data;
    EXPECT_TRUE(r.Out.Lines.empty());
  }
  r = Unfurl({L"grep", L"--json", L"-i", L"program t", f.Lib});
  ASSERT_EQ(r.Rc, 0);
  ASSERT_EQ(r.Out.Lines.size(), 2u);
  EXPECT_NE(r.Out.Lines[0].find(L"\"member\":\"ALPHA\",\"line\":3,\"text\":\"LAST: CALL PROGRAM TWO\",\"matches\":[[11,9]]"),
            std::wstring::npos)
      << clitest::Utf8(r.Out.Lines[0]);
  r = Unfurl({L"grep", L"--color=always", L"ONE", f.Lib});
  ASSERT_EQ(r.Out.Lines.size(), 1u);
  EXPECT_EQ(r.Out.Lines[0], L"\x1b[35m" + f.Lib + L"/ALPHA\x1b[m\x1b[36m:\x1b[m\x1b[32m1\x1b[m\x1b[36m:\x1b[mCALL PROGRAM "
                                                      L"\x1b[01;31mONE\x1b[m");
  // Not a terminal: auto gives no colour.
  r = Unfurl({L"grep", L"ONE", f.Lib});
  EXPECT_EQ(r.Out.Lines.at(0), f.Lib + L"/ALPHA:1:CALL PROGRAM ONE");
}

}  // namespace
