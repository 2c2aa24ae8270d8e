// Views made on demand give, line for line, what the operations that make a whole view give:
// on the samples, the shared corpus (when present) and generated files of every layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "XmitTestUtil.h"
#include "common/VTLineSource.h"
#include "xmit/VTXMILineSources.h"

using namespace vttest;

namespace {

using TLines = std::vector<std::wstring>;

template <typename F>
TLines Collect(F make) {
  TLines v;
  make([&](const std::wstring& l) { v.push_back(l); });
  return v;
}

// The source's lines against the eager ones: forward, backward, and in a fixed random order;
// other (not one of the source's) is read between the random reads, and the parser's settings
// must be as they were after every read.
void ExpectSameLines(TVTXMIParser& p, TVTLineSource& src, const TLines& eager, const std::string& what,
                     TVTLineSource* other = nullptr) {
  const int64_t n = static_cast<int64_t>(eager.size());
  ASSERT_EQ(src.Count(), n) << what;
  const bool convert = p.ConvertData(), unicode = p.UnicodeText();
  for (int64_t i = 0; i < n; ++i)
    if (src.Line(i) != eager[static_cast<size_t>(i)]) FAIL() << what << ": forward, line " << i;
  for (int64_t i = n - 1; i >= 0; --i)
    if (src.Line(i) != eager[static_cast<size_t>(i)]) FAIL() << what << ": backward, line " << i;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int k = 0; k < 300 && n > 0; ++k) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t i = static_cast<int64_t>((x >> 17) % static_cast<uint64_t>(n));
    if (other && k % 16 == 0 && other->Count() > 0) other->Line(static_cast<int64_t>((x >> 7) % static_cast<uint64_t>(other->Count())));
    if (src.Line(i) != eager[static_cast<size_t>(i)]) FAIL() << what << ": random, line " << i;
  }
  EXPECT_EQ(p.ConvertData(), convert) << what;
  EXPECT_EQ(p.UnicodeText(), unicode) << what;
  EXPECT_THROW(src.Line(n), std::out_of_range) << what;
  EXPECT_THROW(src.Line(-1), std::out_of_range) << what;
}

// Every view of the loaded parser, one by one.
void CheckAllViews(TVTXMIParser& p, const std::string& name) {
  std::unique_ptr<TVTLineSource> low = MakeLowLevelSource(p);
  {
    SCOPED_TRACE(name);
    const TLines eager = Collect([&](const TVTLineSink& s) { p.DumpXMIRecordData(s); });
    ExpectSameLines(p, *low, eager, name + " low-level");
    // The same view from the record index the load keeps when asked (no walk of its own).
    TVTXMIParser kept;
    kept.SetKeepRecordIndex(size_t(1) << 20);
    kept.SetConvertData(p.ConvertData());
    kept.LoadXMIFile(p.XMIFile());
    EXPECT_NE(kept.RecordIndex(), nullptr) << name;
    ExpectSameLines(kept, *MakeLowLevelSource(kept), eager, name + " low-level, kept index");
  }
  {
    const TLines text = Collect([&](const TVTLineSink& s) { p.GetRecordText(s); });
    const TLines dump = Collect([&](const TVTLineSink& s) { p.GetRecordData(s); });
    ExpectSameLines(p, *MakeRecordTextSource(p), text, name + " record text", low.get());
    ExpectSameLines(p, *MakeRecordDumpSource(p), dump, name + " record dump", low.get());
    // The same views from the index the load keeps when asked (no walk of their own).
    TVTXMIParser kept;
    kept.SetKeepSequentialIndex(true);
    kept.SetConvertData(p.ConvertData());
    kept.LoadXMIFile(p.XMIFile());
    EXPECT_EQ(kept.SequentialIndex() != nullptr, p.FirstSeqRecordPos() != 0) << name;
    ExpectSameLines(kept, *MakeRecordTextSource(kept), text, name + " record text, kept index");
    ExpectSameLines(kept, *MakeRecordDumpSource(kept), dump, name + " record dump, kept index");
  }
  if (p.INMR03List().empty()) return;
  const bool convert = p.ConvertData();
  for (int32_t i = 0; i < p.MemberCount(); ++i) {
    const std::wstring m = p.MemberName(i);
    for (const auto& view : {std::pair<bool, bool>{false, true}, {false, false}, {true, true}}) {
      const bool dump = view.first, conv = view.second;
      auto src = MakeMemberSource(p, m, dump, conv);
      p.SetConvertData(conv);
      const TLines eager = Collect([&](const TVTLineSink& s) { p.GetMemberData(m, s, dump); });
      p.SetConvertData(convert);
      ExpectSameLines(p, *src, eager,
                      name + " member " + Narrow(m) + (dump ? " dump" : conv ? " text" : " native"), low.get());
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

void CheckFile(const std::wstring& path, const std::string& name) {
  TVTXMIParser p;
  p.LoadXMIFile(path);
  CheckAllViews(p, name);
}

std::vector<std::string> Numbered(int n, const std::string& prefix) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(prefix + " " + std::to_string(i + 1));
  return v;
}

// Bytes 0, 1, 2, ... of length n (every byte value, so every dump character shows).
Bytes Counting(size_t n, uint8_t from = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

}  // namespace

TEST(LineSources, Samples) {
  for (const char* s : {"sample_loadlib.xmi", "sample_msg.xmi", "sample_pds_de273.xmi", "sample_pds_fb80.xmi",
                        "sample_pds_vb.xmi", "sample_pds_vba.xmi", "sample_pdse.xmi", "sample_seq_blocked.xmi",
                        "sample_seq_fb80.xmi"}) {
    const std::wstring path = vtplatform::FromUtf8(std::string(VT_SAMPLES_DIR) + "/" + s);
    ASSERT_TRUE(vtplatform::FileExists(path)) << s;
    CheckFile(path, s);
    if (HasFatalFailure()) return;
  }
}

TEST(LineSources, Corpus) {
  const std::wstring dir = vtplatform::FromUtf8(VT_CORPUS_DIR);
  const std::wstring manifest = vtplatform::JoinPath(dir, L"MANIFEST.tsv");
  if (!vtplatform::FileExists(manifest)) GTEST_SKIP() << "corpus not present";
  // The first column of each line after the heading names a file.
  const std::string list = ReadFile(manifest);
  size_t files = 0;
  for (size_t at = list.find('\n'); at != std::string::npos && at + 1 < list.size();) {
    const size_t end = list.find('\n', at + 1);
    const std::string line = list.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    const std::string name = line.substr(0, line.find('\t'));
    if (name.empty()) continue;
    const std::wstring path = vtplatform::JoinPath(dir, vtplatform::FromUtf8(name));
    if (!vtplatform::FileExists(path)) continue;
    TVTXMIParser p;
    try {
      p.LoadXMIFile(path);
    } catch (const std::exception&) {
      continue;  // the corpus tests say which files load
    }
    CheckAllViews(p, name);
    if (HasFatalFailure()) return;
    ++files;
  }
  EXPECT_GT(files, 0u);
}

TEST(LineSources, GeneratedLibraries) {
  struct TCase {
    const char* what;
    TPDSDataSet ds;
  };
  std::vector<TCase> cases;
  {
    // Fixed records; an empty member; a member whose blocks take several records each.
    TPDSDataSet ds = Library(0x9000, 80,
                             {Member("ALPHA", BlockFixed(FixedRecords(Numbered(300, "ALPHA LINE"), 80), 80, 3120)),
                              Member("EMPTY", {}),
                              Member("ONE", BlockFixed(FixedRecords({"ONLY LINE"}, 80), 80, 3120))});
    ds.MaxRecordBytes = 4000;
    cases.push_back({"fixed", ds});
  }
  {
    // Variable records longer than a dump line, of every length from 0 up, some blocks per
    // record; a record the character column shows byte by byte.
    std::vector<Bytes> recs;
    for (size_t n = 0; n < 400; n += 7) recs.push_back(Counting(n, static_cast<uint8_t>(n)));
    TPDSDataSet ds = Library(0x5000, 1000, {Member("VAR", BlockVariable(recs, 2000)),
                                            Member("VAR2", BlockVariable({Counting(256)}, 600))});
    ds.BlocksPerRecord = 2;
    cases.push_back({"variable", ds});
  }
  {
    // Undefined format without record length (always a dump), blocks of odd sizes that lines
    // of 32 bytes cross, one block per record.
    TPDSDataSet ds = Library(0xC000, 0, {Member("PGM", BlockUndefined(Counting(5000), 37)),
                                         Member("TINY", {Counting(5)}), Member("NONE", {})});
    ds.BlocksPerRecord = 1;
    cases.push_back({"undefined", ds});
  }
  {
    // Undefined format with a record length: text in record-length runs.
    cases.push_back({"undefined with lrecl", Library(0xC000, 80, {Member("U80", BlockUndefined(Counting(1000), 170))})});
  }
  {
    // Many members.
    std::vector<TPDSMember> members;
    for (int i = 0; i < 400; ++i)
      members.push_back(Member("M" + std::to_string(i),
                               BlockFixed(FixedRecords(Numbered(i % 7 + 1, "M" + std::to_string(i)), 80), 80, 800)));
    cases.push_back({"many members", Library(0x9000, 80, std::move(members))});
  }
  for (TCase& c : cases) {
    TLoaded f(TXmitBuilder().PDS(c.ds));
    CheckAllViews(f.P, c.what);
    if (HasFatalFailure()) return;
  }
  // A message ahead of the library.
  TLoaded msg(TXmitBuilder().MessageAndPDS(Numbered(30, "MESSAGE"), cases[0].ds));
  CheckAllViews(msg.P, "message and library");
}

TEST(LineSources, GeneratedSequential) {
  struct TCase {
    const char* what;
    TSeqDataSet ds;
  };
  std::vector<TCase> cases;
  {
    // Blocked fixed records: each data record a block of 39 records of 80 bytes, a short
    // last block.
    TSeqDataSet ds;
    ds.RECFM = 0x9000;
    ds.LRECL = 80;
    ds.BLKSIZE = 3120;
    const std::vector<Bytes> recs = FixedRecords(Numbered(1000, "SEQUENTIAL RECORD"), 80);
    ds.Records = BlockFixed(recs, 80, 3120);
    cases.push_back({"blocked fixed", ds});
  }
  {
    // Records of every length up to past several dump lines, an empty one among them, and
    // fixed records of 100 bytes (not a multiple of a dump line) sent as blocks.
    TSeqDataSet v;
    v.RECFM = 0x5000;
    v.LRECL = 600;
    for (size_t n = 0; n < 500; n += 11) v.Records.push_back(Counting(n, static_cast<uint8_t>(3 * n)));
    cases.push_back({"variable", v});
    TSeqDataSet f;
    f.RECFM = 0x9000;
    f.LRECL = 100;
    f.BLKSIZE = 1000;
    for (int i = 0; i < 30; ++i) f.Records.push_back(Counting(i == 29 ? 300 : 1000, static_cast<uint8_t>(i)));
    cases.push_back({"fixed 100", f});
  }
  for (TCase& c : cases) {
    TLoaded f(TXmitBuilder().Sequential(c.ds));
    CheckAllViews(f.P, c.what);
    if (HasFatalFailure()) return;
    // The other settings of the character column and of member text.
    f.P.SetConvertData(false);
    CheckAllViews(f.P, std::string(c.what) + " native");
    if (HasFatalFailure()) return;
  }
}

// Files of several MiB are walked with a read-ahead thread at load: the indexes it keeps and
// the member positions it finds must give the views that a plain walk of the file gives.
// Records of changing lengths make segments cross the read-ahead's blocks at every offset.
TEST(LineSources, LargeFilesLoadedWithAReadAhead) {
  TSeqDataSet v;
  v.RECFM = 0x5000;
  v.LRECL = 700;
  for (size_t i = 0; v.Records.size() < 25000; ++i) v.Records.push_back(Counting(i * 37 % 601, static_cast<uint8_t>(i)));
  TLoaded seq(TXmitBuilder().Sequential(v));
  std::vector<TPDSMember> members;
  for (int i = 0; i < 8; ++i) {
    std::vector<Bytes> recs;
    for (size_t n = 0; n < 3000; ++n) recs.push_back(Counting(n % 500 + i, static_cast<uint8_t>(n + i)));
    members.push_back(Member("BIG" + std::to_string(i), BlockVariable(recs, 6000)));
  }
  TLoaded pds(TXmitBuilder().PDS(Library(0x5000, 1000, std::move(members))));
  for (TLoaded* f : {&seq, &pds}) {
    ASSERT_GT(vtplatform::TVTFileStream(f->P.XMIFile(), vtplatform::TVTFileStream::TMode::Read).Size(), int64_t(5) << 20);
    CheckAllViews(f->P, f == &seq ? "large sequential" : "large library");
    if (HasFatalFailure()) return;
  }
}

TEST(LineSources, KeptIndexesStayWithinTheirLimit) {
  // 70,000 variable records of changing lengths: their record index outgrows a limit of 64 KiB
  // and is dropped (the low-level view then walks the file itself); the same records of one
  // length step evenly and are kept in a few bytes. The sequential index is kept either way.
  for (const bool even : {false, true}) {
    SCOPED_TRACE(even ? "even" : "changing lengths");
    TSeqDataSet v;
    v.RECFM = 0x5000;
    v.LRECL = 300;
    for (size_t i = 0; i < 70000; ++i) v.Records.push_back(Counting(even ? 40 : 1 + i % 97, static_cast<uint8_t>(i)));
    TLoaded f(TXmitBuilder().Sequential(v));
    TVTXMIParser kept;
    kept.SetKeepRecordIndex(64 * 1024);
    kept.SetKeepSequentialIndex(true);
    kept.LoadXMIFile(f.P.XMIFile());
    ASSERT_NE(kept.SequentialIndex(), nullptr);
    EXPECT_EQ(kept.SequentialIndex()->Records, 70000);
    if (even) {
      ASSERT_NE(kept.RecordIndex(), nullptr);
      EXPECT_LT(kept.RecordIndex()->Rows.Bytes(), 1024u);
      EXPECT_LT(kept.SequentialIndex()->Rows.Bytes(), 1024u);
    } else {
      EXPECT_EQ(kept.RecordIndex(), nullptr);
    }
    const std::unique_ptr<TVTLineSource> low = MakeLowLevelSource(kept);
    const TLines eager = Collect([&](const TVTLineSink& s) { f.P.DumpXMIRecordData(s); });
    ASSERT_EQ(low->Count(), static_cast<int64_t>(eager.size()));
    for (const int64_t i : {int64_t(0), low->Count() / 2, low->Count() - 1})
      EXPECT_EQ(low->Line(i), eager[static_cast<size_t>(i)]) << i;
  }
}

TEST(LineSources, SettingsOfEachView) {
  // A view keeps the settings it was made with: a low-level view made with ConvertData off
  // still shows host bytes as ASCII after the parser's setting changes; a member view made
  // for Unicode text stays so.
  TLoaded f(TXmitBuilder().PDS(Library(0x9000, 80, {Member("A", BlockFixed({Counting(80, 0x00)}, 80, 800))})));
  f.P.SetConvertData(false);
  const TLines nativeDump = Collect([&](const TVTLineSink& s) { f.P.DumpXMIRecordData(s); });
  auto low = MakeLowLevelSource(f.P);
  f.P.SetConvertData(true);
  ExpectSameLines(f.P, *low, nativeDump, "low-level made native");

  f.P.SetUnicodeText(true);
  const TLines unicode = Collect([&](const TVTLineSink& s) { f.P.GetMemberData(L"A", s, false); });
  auto text = MakeMemberSource(f.P, L"A", false, true);
  f.P.SetUnicodeText(false);
  ExpectSameLines(f.P, *text, unicode, "member text in Unicode");

  // No such member: no lines.
  EXPECT_EQ(MakeMemberSource(f.P, L"NOSUCH", false, true)->Count(), 0);
  EXPECT_EQ(MakeMemberSource(f.P, L"NOSUCH", true, true)->Count(), 0);
}

TEST(LineSources, StringListSource) {
  TVTStringList sl;
  TVTStringListSource src(sl);
  EXPECT_EQ(src.Count(), 0);
  sl.Add(L"one");
  sl.Add(L"two");
  ASSERT_EQ(src.Count(), 2);
  EXPECT_EQ(src.Line(1), L"two");
  EXPECT_THROW(src.Line(2), std::out_of_range);
  EXPECT_THROW(src.Line(-1), std::out_of_range);
}
