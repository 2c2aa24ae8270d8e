// The layer tree on files built here: XMIT files nested in members, ZIP archives and tape
// images holding them, tape data sets (sequential and unloaded libraries) presented as data
// sets, paths, the limits on depth and expanded size, and temporary files that go away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "common/VTFormatError.h"
#include "layers/VTLayer.h"
#include "platform/VTPlatform.h"
#include "support/TapeWriter.h"
#include "layers/VTLayerFacts.h"
#include "support/TextLibrary.h"
#include "support/XmitWriter.h"
#include "support/ZipWriter.h"

namespace {

using vttest::Bytes;

using TMember = vttest::TTextMember;
inline Bytes Library(const std::string& dsn, const std::vector<TMember>& members) { return vttest::TextLibrary(dsn, members); }

// Libraries nested `depth` deep: level 0 holds the text member HELLO; level k a member NEST
// that is level k-1 and a text member README.
Bytes Nested(int depth) {
  Bytes b = Library("LEVEL0.LIB", {{"HELLO", {"HELLO FROM THE BOTTOM"}, {}}});
  for (int k = 1; k <= depth; ++k)
    b = Library("LEVEL" + std::to_string(k) + ".LIB", {{"NEST", {}, b}, {"README", {"LEVEL " + std::to_string(k)}, {}}});
  return b;
}

// The data records of an XMIT file, segments joined (for an unload: COPYR1, COPYR2, ...).
std::vector<Bytes> DataRecords(const Bytes& xmit) {
  std::vector<Bytes> out;
  Bytes cur;
  for (size_t i = 0; i + 2 <= xmit.size();) {
    const size_t len = xmit[i];
    const uint8_t flags = xmit[i + 1];
    if (len < 2 || i + len > xmit.size()) break;
    if (!(flags & 0x20)) {
      cur.insert(cur.end(), xmit.begin() + static_cast<std::ptrdiff_t>(i + 2), xmit.begin() + static_cast<std::ptrdiff_t>(i + len));
      if (flags & 0x40) {
        out.push_back(cur);
        cur.clear();
      }
    }
    i += len;
  }
  return out;
}

// Each record as one block of a VS data set: block descriptor, segment descriptor, record.
std::vector<Bytes> SpannedBlocks(const std::vector<Bytes>& records) {
  std::vector<Bytes> blocks;
  for (const Bytes& r : records) {
    Bytes b;
    vttest::PutBE(b, r.size() + 8, 2);
    vttest::PutBE(b, 0, 2);
    vttest::PutBE(b, r.size() + 4, 2);
    vttest::PutBE(b, 0, 2);
    vttest::Append(b, r);
    blocks.push_back(b);
  }
  return blocks;
}

std::wstring Write(TTempDir& tmp, const wchar_t* name, const Bytes& data) {
  const std::wstring f = vtplatform::JoinPath(tmp.Path(), name);
  vttest::WriteFile(vtplatform::NativePath(f), data);
  return f;
}

std::vector<std::wstring> MemberLines(TVTXMIParser& p, const std::wstring& m) {
  std::vector<std::wstring> lines;
  p.GetMemberData(m, [&](const std::wstring& l) { lines.push_back(l); }, false);
  return lines;
}

std::string LayerError(const std::function<void()>& f, std::wstring* path = nullptr) {
  try {
    f();
  } catch (const EVTLayerError& e) {
    if (path) *path = e.Path();
    return e.what();
  }
  return "no error";
}

// While it lives, the process's temporary files go to a folder of their own (each test runs
// in a process of its own, so nothing else writes there).
class TTempFolderAt {
 public:
  explicit TTempFolderAt(const std::wstring& dir) : FDir(dir) {
#ifdef _WIN32
    const wchar_t* old = _wgetenv(kVar);
    FHadOld = old != nullptr;
    if (old) FOld = old;
    _wputenv_s(kVar, dir.c_str());
#else
    const char* old = getenv(kVar);
    FHadOld = old != nullptr;
    if (old) FOld = old;
    setenv(kVar, vtplatform::NativePath(dir).c_str(), 1);
#endif
  }
  ~TTempFolderAt() {
#ifdef _WIN32
    _wputenv_s(kVar, FHadOld ? FOld.c_str() : L"");
#else
    if (FHadOld) {
      setenv(kVar, FOld.c_str(), 1);
    } else {
      unsetenv(kVar);
    }
#endif
  }
  // The files in the folder now.
  size_t Files() const {
#ifdef _WIN32
    const std::filesystem::path p(FDir);
#else
    const std::filesystem::path p(vtplatform::NativePath(FDir));
#endif
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(p)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }

 private:
  std::wstring FDir;
  bool FHadOld = false;
#ifdef _WIN32
  static constexpr const wchar_t* kVar = L"TMP";
  std::wstring FOld;
#else
  static constexpr const char* kVar = "TMPDIR";
  std::string FOld;
#endif
};

TEST(LayerRecognition, ByTheFirstBytes) {
  const Bytes xmit = Library("A.B", {{"M", {"X"}, {}}});
  const Bytes zip = vttest::zipw::BuildZip({{"a.txt", "hello", 0}}).Bytes_;
  const Bytes aws = vttest::tapew::LabelledTape({{"A.B", 'F', 80, 80, ' ', ' ', {Bytes(80, 0x40)}}});
  const struct {
    const char* What;
    Bytes Head;
    TVTLayerKind Kind;
  } cases[] = {
      {"XMIT", xmit, TVTLayerKind::lkXMIT},
      {"ZIP", zip, TVTLayerKind::lkZip},
      {"AWS", aws, TVTLayerKind::lkAWS},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, TVTLayerKind::lkNone},
      {"nothing", Bytes{}, TVTLayerKind::lkNone},
      {"EBCDIC blanks", Bytes(200, 0x40), TVTLayerKind::lkNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(RecogniseLayer(c.Head.data(), std::min(c.Head.size(), kLayerHeadBytes), static_cast<int64_t>(c.Head.size())), c.Kind);
  }
}

TEST(LayerTree, NestedLibrariesOpenInPlaceToAnyDepth) {
  TTempDir tmp;
  const std::wstring f = Write(tmp, L"nested.xmi", Nested(3));
  TVTLayerTree tree(f);
  TVTLayerNode& root = tree.Root();
  EXPECT_EQ(root.Kind(), TVTLayerKind::lkXMIT);
  // Only the member that is a layer is a child; the text member is not.
  ASSERT_EQ(root.Children().size(), 1u);
  EXPECT_EQ(root.Children()[0]->Name(), L"NEST");
  EXPECT_EQ(root.Children()[0]->Role(), TVTNodeRole::nrMember);

  TVTLayerNode& bottom = tree.DataSetNode(L"NEST/NEST/NEST");
  EXPECT_EQ(bottom.Path(), f + L"/NEST/NEST/NEST");
  EXPECT_EQ(bottom.DataSet().DSName(), L"LEVEL0.LIB");
  EXPECT_EQ(MemberLines(bottom.DataSet(), L"HELLO").at(0).substr(0, 21), L"HELLO FROM THE BOTTOM");
  EXPECT_FALSE(bottom.SyntheticDataSet());
  // Names are matched as the host does, without regard to case.
  EXPECT_EQ(&tree.Resolve(L"nest/Nest"), &tree.Resolve(L"NEST/NEST"));

  std::wstring where;
  EXPECT_NE(LayerError([&] { tree.Resolve(L"NEST/README"); }, &where).find("holds no XMIT file"), std::string::npos);
  EXPECT_EQ(where, f + L"/NEST");
  EXPECT_NE(LayerError([&] { tree.Resolve(L"NEST/NOPE"); }).find("no member named NOPE"), std::string::npos);
}

TEST(LayerTree, DepthAndExpandedSizeAreLimited) {
  TTempDir tmp;
  const std::wstring f = Write(tmp, L"deep.xmi", Nested(4));
  {
    TVTLayerLimits limits;
    limits.MaxDepth = 2;
    TVTLayerTree tree(f, limits);
    EXPECT_NO_THROW(tree.DataSetNode(L"NEST/NEST"));
    std::wstring where;
    EXPECT_NE(LayerError([&] { tree.DataSetNode(L"NEST/NEST/NEST"); }, &where).find("nested deeper than 2"), std::string::npos);
    EXPECT_EQ(where, f + L"/NEST/NEST/NEST");
  }
  {
    TVTLayerLimits limits;
    limits.MaxExpandedBytes = 4000;  // the outer member alone holds more
    TVTLayerTree tree(f, limits);
    EXPECT_NE(LayerError([&] { tree.DataSetNode(L"NEST"); }).find("expand beyond 4000 bytes"), std::string::npos);
  }
  {
    // A tape data set is made as it is read, never held, but counts all the same: a few
    // compressed blocks can make one of any size.
    const Bytes block(27920, 0x40);
    const std::wstring t = Write(tmp, L"bomb.het",
                                 vttest::tapew::LabelledTape({{"BLANKS", 'F', 27920, 80, ' ', 'B', std::vector<Bytes>(40, block)}},
                                                             vttest::tapew::TComp::Zlib));
    TVTLayerLimits limits;
    limits.MaxExpandedBytes = 100000;
    TVTLayerTree tree(t, limits);
    std::wstring where;
    EXPECT_NE(LayerError([&] { tree.DataSetNode(L"BLANKS").DataSet(); }, &where).find("expand beyond 100000 bytes"),
              std::string::npos);
    EXPECT_EQ(where, t + L"/BLANKS");
  }
}

TEST(LayerTree, HeldBytesSpillToATemporaryFileThatGoesAway) {
  TTempDir tmp;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) lines.push_back("LINE " + std::to_string(i));
  const Bytes inner = Library("BIG.INNER", {{"TEXT", lines, {}}});
  const std::wstring f = Write(tmp, L"outer.xmi", Library("OUTER", {{"BIG", {}, inner}}));
  TTempDir spills;
  TTempFolderAt at(spills.Path());
  {
    TVTLayerLimits limits;
    limits.SpillMemLimit = 4096;
    TVTLayerTree tree(f, limits);
    TVTXMIParser& p = tree.DataSetNode(L"BIG").DataSet();
    EXPECT_EQ(at.Files(), 1u);
    const std::vector<std::wstring> got = MemberLines(p, L"TEXT");
    ASSERT_EQ(got.size(), 2000u);
    EXPECT_EQ(got[1999].substr(0, 9), L"LINE 1999");
    tree.Root().Release();
    EXPECT_EQ(at.Files(), 0u);
    // Opened again when asked again, and gone again with the tree.
    EXPECT_EQ(tree.DataSetNode(L"BIG").DataSet().MemberCount(), 1);
    EXPECT_EQ(at.Files(), 1u);
  }
  EXPECT_EQ(at.Files(), 0u);
}

TEST(LayerTree, ZipArchivesListEveryEntryAndOpenTheLayers) {
  TTempDir tmp;
  const Bytes lib = Library("ZIPPED.LIB", {{"HELLO", {"IN A ZIP"}, {}}});
  const std::string libText(lib.begin(), lib.end());
  const std::wstring f = Write(tmp, L"dist.zip",
                               vttest::zipw::BuildZip({{"readme.txt", "read me", 0}, {"dist/lib.xmi", libText, 8}}).Bytes_);
  TVTLayerTree tree(f);
  ASSERT_EQ(tree.Root().Kind(), TVTLayerKind::lkZip);
  const auto& entries = tree.Root().Children();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->Kind(), TVTLayerKind::lkNone);
  EXPECT_EQ(entries[1]->Kind(), TVTLayerKind::lkXMIT);
  // The only layer of the archive may be left out of a path; an entry name holds "/".
  TVTLayerNode& ds = tree.DataSetNode(L"");
  EXPECT_EQ(&ds, &tree.Resolve(L"dist/lib.xmi"));
  EXPECT_EQ(&ds, &tree.DataSetNode(L"DIST/LIB.XMI"));
  EXPECT_EQ(MemberLines(ds.DataSet(), L"HELLO").at(0).substr(0, 8), L"IN A ZIP");
  EXPECT_NE(LayerError([&] { tree.DataSetNode(L"readme.txt"); }).find("not an XMIT file, ZIP archive, tape image or TERSE file"),
            std::string::npos);
  EXPECT_NE(LayerError([&] { tree.Resolve(L"missing.xmi"); }).find("no entry named missing.xmi"), std::string::npos);
}

TEST(LayerTree, ADamagedInnerLayerNamesItself) {
  TTempDir tmp;
  const Bytes lib = Library("ZIPPED.LIB", {{"HELLO", {"IN A ZIP"}, {}}});
  vttest::zipw::TBuilt z = vttest::zipw::BuildZip({{"a.xmi", std::string(lib.begin(), lib.end()), 0},
                                                   {"b.xmi", std::string(lib.begin(), lib.end()), 0}});
  z.Bytes_[z.DataAt[1] + 100] ^= 0xFF;  // b.xmi no longer matches its CRC
  const std::wstring f = Write(tmp, L"two.zip", z.Bytes_);
  TVTLayerTree tree(f);
  EXPECT_NO_THROW(tree.DataSetNode(L"a.xmi").DataSet());
  std::wstring where;
  EXPECT_NE(LayerError([&] { tree.DataSetNode(L"b.xmi"); }, &where).find("CRC"), std::string::npos);
  EXPECT_EQ(where, f + L"/b.xmi");
  // Two layers: the archive names no single data set.
  EXPECT_NE(LayerError([&] { tree.DataSetNode(L""); }).find("a ZIP archive of 2 entries; name one of them"), std::string::npos);
}

class LayerTape : public ::testing::TestWithParam<vttest::tapew::TComp> {};

// A labelled tape of a sequential data set and an unloaded library: each file is a data set,
// named from its label, read by the same code as a transmission's.
TEST_P(LayerTape, TapeFilesAreDataSets) {
  TTempDir tmp;
  std::vector<std::string> text;
  for (int i = 0; i < 25; ++i) text.push_back("RECORD " + std::to_string(i));
  const std::vector<Bytes> seqRecords = vttest::FixedRecords(text, 80);
  const Bytes lib = Library("UNLOADED.LIB", {{"ALPHA", {"FIRST MEMBER"}, {}}, {"BETA", {"SECOND", "MEMBER"}, {}}});
  const Bytes image = vttest::tapew::LabelledTape(
      {{"SEQ.TEXT", 'F', 800, 80, ' ', 'B', vttest::BlockFixed(seqRecords, 80, 800)},
       {"UNLOADED.LIB", 'V', 32760, 32756, ' ', 'S', SpannedBlocks(DataRecords(lib))}},
      GetParam());
  const std::wstring f = Write(tmp, L"lib.aws", image);
  TVTLayerTree tree(f);
  const auto& files = tree.Root().Children();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]->Name(), L"SEQ.TEXT");
  EXPECT_EQ(files[1]->Name(), L"UNLOADED.LIB");

  TVTXMIParser& seq = tree.DataSetNode(L"1").DataSet();  // by number
  EXPECT_EQ(seq.UnloadType(), TVTUnloadType::utSeq);
  EXPECT_EQ(seq.SeqRecordCount(), 25);
  EXPECT_EQ(seq.RecordFormat(), L"FB");
  std::vector<std::wstring> lines;
  seq.GetRecordText([&](const std::wstring& l) { lines.push_back(l); });
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[24].substr(0, 9), L"RECORD 24");

  TVTLayerNode& libNode = tree.DataSetNode(L"unloaded.lib");
  EXPECT_TRUE(libNode.SyntheticDataSet());
  TVTXMIParser& p = libNode.DataSet();
  EXPECT_EQ(p.DSName(), L"UNLOADED.LIB");
  ASSERT_EQ(p.MemberCount(), 2);
  EXPECT_EQ(p.RecordFormat(), L"FB");
  EXPECT_EQ(MemberLines(p, L"BETA").at(1).substr(0, 6), L"MEMBER");
}

// Every layer walked, its data sets loaded: only EVTLayerError may come out.
void WalkAll(TVTLayerNode& n) {
  try {
    if (n.HasDataSet()) {
      TVTStringList lines;
      n.DataSet().GetMemberList(lines);
    }
    for (const auto& c : n.Children()) WalkAll(*c);
  } catch (const EVTLayerError&) {
  }
}

// A ZIP archive holding a tape of an unloaded library and a nested transmission, cut short at
// every few bytes and with bytes overwritten: each layer ends in a clear error, never worse.
TEST(LayerTree, DamageAnywhereEndsInAnErrorOfTheLayer) {
  TTempDir tmp;
  const Bytes lib = Library("UNLOADED.LIB", {{"ALPHA", {"FIRST MEMBER"}, {}}});
  const Bytes tape = vttest::tapew::LabelledTape(
      {{"UNLOADED.LIB", 'V', 32760, 32756, ' ', 'S', SpannedBlocks(DataRecords(lib))}}, vttest::tapew::TComp::Zlib);
  const Bytes nested = Nested(2);
  const Bytes zip = vttest::zipw::BuildZip({{"lib.het", std::string(tape.begin(), tape.end()), 0},
                                            {"n.xmi", std::string(nested.begin(), nested.end()), 8}})
                        .Bytes_;
  {
    TVTLayerTree whole(Write(tmp, L"whole.zip", zip));
    EXPECT_EQ(whole.DataSetNode(L"lib.het").DataSet().MemberCount(), 1);
    EXPECT_EQ(whole.DataSetNode(L"n.xmi/NEST/NEST").DataSet().DSName(), L"LEVEL0.LIB");
  }
  for (size_t cut = 0; cut < zip.size(); cut += 13) {
    for (const bool flip : {false, true}) {
      Bytes b = zip;
      if (flip) {
        b[cut] ^= 0x5A;
      } else {
        b.resize(cut);
      }
      SCOPED_TRACE((flip ? "byte changed at " : "cut at ") + std::to_string(cut));
      TVTLayerTree tree(Write(tmp, L"damaged.zip", b));
      WalkAll(tree.Root());
    }
  }
}

// A tape data set larger than the window its bytes are made in: members read in any order, and
// the records of a sequential data set read twice, give what the library and the records hold.
TEST_P(LayerTape, LargeDataSetsReadInAnyOrder) {
  TTempDir tmp;
  std::vector<TMember> members;
  for (int m = 0; m < 300; ++m) {
    TMember mem;
    mem.Name = "M" + std::to_string(1000 + m);
    for (int l = 0; l < 100; ++l) mem.Lines.push_back(mem.Name + " LINE " + std::to_string(l));
    members.push_back(mem);
  }
  const Bytes lib = Library("BIG.LIB", members);
  std::vector<std::string> text;
  for (int i = 0; i < 40000; ++i) text.push_back("RECORD " + std::to_string(i));
  const Bytes image = vttest::tapew::LabelledTape(
      {{"BIG.LIB", 'V', 32760, 32756, ' ', 'S', SpannedBlocks(DataRecords(lib))},
       {"BIG.SEQ", 'F', 27920, 80, ' ', 'B', vttest::BlockFixed(vttest::FixedRecords(text, 80), 80, 27920)}},
      GetParam());
  TVTLayerTree tree(Write(tmp, L"big.het", image));
  TVTXMIParser& p = tree.DataSetNode(L"BIG.LIB").DataSet();
  ASSERT_EQ(p.MemberCount(), 300);
  for (int m : {299, 0, 150, 298, 1, 77}) {
    const std::wstring name = L"M" + std::to_wstring(1000 + m);
    const std::vector<std::wstring> lines = MemberLines(p, name);
    ASSERT_EQ(lines.size(), 100u) << m;
    EXPECT_EQ(lines[99].substr(0, 13), name + L" LINE 99");
  }
  TVTXMIParser& seq = tree.DataSetNode(L"BIG.SEQ").DataSet();
  EXPECT_EQ(seq.SeqRecordCount(), 40000);
  for (int pass = 0; pass < 2; ++pass) {
    int64_t n = 0;
    std::wstring last;
    seq.GetRecordText([&](const std::wstring& l) {
      ++n;
      last = l;
    });
    EXPECT_EQ(n, 40000);
    EXPECT_EQ(last.substr(0, 12), L"RECORD 39999");
  }
}

// What the tree says of a tape's sequential data sets without reading them through (record
// counts from the blocks' lengths) is what the loaded data set says: fixed-length files with
// full and short blocks and a short last record, an unblocked one, undefined and unlabelled
// files; variable-length and compressed fixed-length files are left to the load.
TEST_P(LayerTape, QuickFactsAgreeWithTheLoadedDataSet) {
  TTempDir tmp;
  std::vector<std::string> text;
  for (int i = 0; i < 23; ++i) text.push_back("LINE " + std::to_string(i));
  const std::vector<Bytes> fixed = vttest::FixedRecords(text, 80);
  std::vector<Bytes> shortLast = vttest::BlockFixed(fixed, 80, 800);
  shortLast.back().resize(shortLast.back().size() - 30);  // the last record cut to 50 bytes
  std::vector<Bytes> undefined = {Bytes(100, 0xC1), Bytes(7, 0xC2), Bytes(3000, 0xC3)};
  std::vector<Bytes> variable;
  for (int i = 0; i < 3; ++i) {
    Bytes b = {0, 16, 0, 0, 0, 12, 0, 0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    variable.push_back(b);
  }
  const bool compressed = GetParam() != vttest::tapew::TComp::None;
  struct TCase {
    const char* name;
    char recfm, attr;
    uint32_t blk, lrecl;
    std::vector<Bytes> blocks;
    bool quick;  // the blocks' lengths tell the records
  };
  const std::vector<TCase> cases = {
      {"FB.FULL", 'F', 'B', 800, 80, vttest::BlockFixed(fixed, 80, 800), !compressed},
      {"FB.SHORT", 'F', 'B', 800, 80, shortLast, !compressed},
      {"F.UNBLOCKED", 'F', ' ', 80, 80, vttest::BlockFixed(fixed, 80, 80), !compressed},
      {"U.BLOCKS", 'U', ' ', 32760, 0, undefined, true},
      {"VB.RECORDS", 'V', 'B', 32760, 32756, variable, false},
  };
  std::vector<vttest::tapew::TDataSet> sets;
  for (const TCase& c : cases) sets.push_back({c.name, c.recfm, c.blk, c.lrecl, ' ', c.attr, c.blocks});
  TVTLayerTree tree(Write(tmp, L"quick.aws", vttest::tapew::LabelledTape(sets, GetParam())));
  ASSERT_EQ(tree.Root().Children().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    TVTLayerNode& n = *tree.Root().Children()[i];
    TVTXMITDataSetInfo info;
    int64_t records = -1;
    EXPECT_EQ(n.QuickSequentialFacts(info, records), cases[i].quick);
    const TVTDataSetFacts quick = DataSetFactsOf(n);
    const TVTDataSetFacts loaded = DataSetFactsOf(n.DataSet());
    EXPECT_EQ(DataSetFacts(quick), DataSetFacts(loaded));
    EXPECT_EQ(quick.Records, loaded.Records);
    if (cases[i].quick) {
      EXPECT_EQ(records, loaded.Records);
    }
  }

  // A tape without labels: each block is a record.
  vttest::tapew::TTapeWriter w(GetParam());
  for (const Bytes& b : undefined) w.Block(b);
  w.Tapemark();
  w.Tapemark();
  TVTLayerTree bare(Write(tmp, L"bare.aws", w.Out));
  TVTLayerNode& file = *bare.Root().Children().at(0);
  EXPECT_EQ(DataSetFactsOf(file).Records, 3);
  EXPECT_EQ(DataSetFacts(DataSetFactsOf(file)), DataSetFacts(DataSetFactsOf(file.DataSet())));
}

INSTANTIATE_TEST_SUITE_P(Compression, LayerTape,
                         ::testing::Values(vttest::tapew::TComp::None, vttest::tapew::TComp::Zlib
#ifdef VT_HAVE_BZIP2
                                           ,
                                           vttest::tapew::TComp::Bzip2
#endif
                                           ));

}  // namespace

// ---- Files that went through a transfer in text mode ----

namespace {
// What a text-mode transfer from the host makes of bytes: each EBCDIC byte as the ASCII
// character it stands for (printable ones; others become '.'), and, when lineEnd is not
// empty, that line end after each 80-byte record.
Bytes TextTransfer(const Bytes& xmit, bool translate, const std::string& lineEnd) {
  uint8_t ascii[256];
  std::fill(ascii, ascii + 256, uint8_t{'.'});
  for (int c = 0x20; c < 0x7F; ++c) ascii[vttest::ToEbcdic(static_cast<char>(c))] = static_cast<uint8_t>(c);
  Bytes out;
  for (size_t i = 0; i < xmit.size(); ++i) {
    out.push_back(translate ? ascii[xmit[i]] : xmit[i]);
    if (i % 80 == 79) out.insert(out.end(), lineEnd.begin(), lineEnd.end());
  }
  return out;
}
}  // namespace

TEST(LayerTree, TextModeTransferIsNamed) {
  const Bytes good = Library("TEXT.MODE.LIB", {{"OTHER", {"X"}, {}}, {"README", {"HELLO", "WORLD"}, {}}});
  struct TCase {
    const char* What;
    Bytes File;
  };
  const std::vector<TCase> cases = {
      {"translated, CR LF per record", TextTransfer(good, true, "\r\n")},
      {"translated, no line ends", TextTransfer(good, true, "")},
      {"bytes kept, CR LF per record", TextTransfer(good, false, "\r\n")},
      {"bytes kept, LF per record", TextTransfer(good, false, "\n")},
  };
  TTempDir tmp;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::wstring f = Write(tmp, L"text.xmi", c.File);
    TVTLayerTree tree(f);
    const std::string m = LayerError([&] { tree.DataSetNode(L"").DataSet().MemberCount(); });
    EXPECT_NE(m.find("transferred in text mode; transfer it again in binary"), std::string::npos) << m;
  }
  // A file cut short, or one that is no XMIT file at all, is not taken for one.
  const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  for (const Bytes& b : {cut, Bytes(4000, 'A')}) {
    const std::wstring f = Write(tmp, L"other.xmi", b);
    TVTLayerTree tree(f);
    const std::string m = LayerError([&] { tree.DataSetNode(L"").DataSet().MemberCount(); });
    EXPECT_NE(m, "no error");
    EXPECT_EQ(m.find("text mode"), std::string::npos) << m;
  }
  // No real file's first bytes look like a text-mode transfer.
  const std::filesystem::path corpus(VT_CORPUS_DIR);
  if (!std::filesystem::is_directory(corpus)) return;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    std::FILE* fp = std::fopen(e.path().string().c_str(), "rb");
    if (fp == nullptr) continue;
    uint8_t head[256];
    const size_t n = std::fread(head, 1, sizeof head, fp);
    std::fclose(fp);
    EXPECT_FALSE(LooksLikeTextModeTransfer(head, n)) << e.path();
  }
}
