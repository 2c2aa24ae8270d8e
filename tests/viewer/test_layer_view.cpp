// The viewer's tree of layers decided without a window, on files built here: what each layer
// puts below its node (a library's data set and members, a ZIP archive's entries, a tape's
// files), which members hold a layer, the damaged layer's own node, what the status bar says
// of each kind of node, which commands each offers, and extraction with nested libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "layers/VTLayer.h"
#include "platform/VTPlatform.h"
#include "support/TapeWriter.h"
#include "support/TextLibrary.h"
#include "support/XmitWriter.h"
#include "support/ZipWriter.h"
#include "viewer/VTBackgroundLoad.h"
#include "viewer/VTExtractRun.h"
#include "viewer/VTLayerView.h"

namespace {

using vttest::Bytes;
using namespace vtview;

Bytes Library(const std::string& dsn, const std::vector<vttest::TTextMember>& members) { return vttest::TextLibrary(dsn, members); }

// OUTER.LIB: INNER (a library of two text members), BROKEN (an XMIT file cut short after its
// first records) and README (text).
Bytes OuterLibrary() {
  const Bytes inner = Library("INNER.LIB", {{"ALPHA", {"FIRST INNER MEMBER"}, {}}, {"BETA", {"SECOND"}, {}}});
  Bytes broken(inner.begin(), inner.begin() + 400);
  return Library("OUTER.LIB", {{"INNER", {}, inner}, {"BROKEN", {}, broken}, {"README", {"PLAIN TEXT"}, {}}});
}

std::wstring Write(TTempDir& tmp, const wchar_t* name, const Bytes& data) {
  const std::wstring f = vtplatform::JoinPath(tmp.Path(), name);
  vttest::WriteFile(vtplatform::NativePath(f), data);
  return f;
}

std::vector<std::wstring> Captions(const std::vector<TLayerChild>& c) {
  std::vector<std::wstring> out;
  for (const TLayerChild& x : c) out.push_back(x.Caption);
  return out;
}

// The member item of this name among a data set child's members.
TLayerItem MemberItem(const TLayerChild& ds, const std::wstring& name) {
  const auto it = std::find(ds.Members.begin(), ds.Members.end(), name);
  EXPECT_NE(it, ds.Members.end()) << "no member " << vtplatform::ToUtf8(name);
  TLayerItem m;
  m.Kind = TLayerItemKind::ikMember;
  m.Node = ds.Item.Node;
  m.Member = static_cast<int32_t>(it - ds.Members.begin());
  return m;
}

bool Contains(const std::wstring& s, const std::wstring& part) { return s.find(part) != std::wstring::npos; }

// A library: its data set below the file, members that hold a library open in place to show
// their own data set and members, and a member cut short shows its error on a node of its own
// while the others still open.
TEST(LayerView, NestedLibrariesOpenBelowTheirMemberAndADamagedOneShowsItsError) {
  TTempDir tmp;
  const std::wstring f = Write(tmp, L"outer.xmi", OuterLibrary());
  TVTLayerTree tree(f);
  TVTLayerNode& root = tree.Root();

  const std::vector<TLayerChild> top = LayerChildren(root);
  ASSERT_EQ(top.size(), 1u);
  const TLayerChild& ds = top[0];
  EXPECT_EQ(ds.Item.Kind, TLayerItemKind::ikDataSet);
  EXPECT_EQ(ds.Caption, L"OUTER.LIB");
  EXPECT_EQ(ds.Image, kImagePDS);
  EXPECT_EQ(ds.Members, (std::vector<std::wstring>{L"BROKEN", L"INNER", L"README"}));
  EXPECT_TRUE(ds.ExpandNow);

  TVTXMIParser& outer = root.DataSet();
  EXPECT_EQ(MemberLayerKind(outer, L"INNER"), TVTLayerKind::lkXMIT);
  EXPECT_EQ(MemberLayerKind(outer, L"BROKEN"), TVTLayerKind::lkXMIT);  // its first bytes say so
  EXPECT_EQ(MemberLayerKind(outer, L"README"), TVTLayerKind::lkNone);
  EXPECT_EQ(MemberLayerKind(outer, L"NOSUCH"), TVTLayerKind::lkNone);

  // A text member holds nothing to open.
  TLayerItem readme = MemberItem(ds, L"README");
  EXPECT_TRUE(ItemChildren(readme).empty());

  // The nested library: its data set with its members, as at the top.
  TLayerItem inner = MemberItem(ds, L"INNER");
  const std::vector<TLayerChild> below = ItemChildren(inner);
  ASSERT_NE(inner.Inner, nullptr);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].Caption, L"INNER.LIB");
  EXPECT_EQ(below[0].Members, (std::vector<std::wstring>{L"ALPHA", L"BETA"}));
  EXPECT_EQ(below[0].Item.Node, inner.Inner);
  TVTXMIParser* innerParser = ItemParser(MemberItem(below[0], L"ALPHA"));
  ASSERT_NE(innerParser, nullptr);
  EXPECT_EQ(innerParser->DSName(), L"INNER.LIB");

  // The damaged one fails on its own, naming its path; the error's node says what broke.
  TLayerItem broken = MemberItem(ds, L"BROKEN");
  try {
    ItemChildren(broken);
    ADD_FAILURE() << "a library cut short opened";
  } catch (const std::exception& e) {
    const TLayerChild err = ErrorChild(broken, e);
    EXPECT_EQ(err.Item.Kind, TLayerItemKind::ikError);
    EXPECT_EQ(err.Caption, L"Damaged XMIT file");
    EXPECT_EQ(err.Image, kImageDamaged);
    EXPECT_TRUE(Contains(err.Item.Error, f + L"/BROKEN")) << vtplatform::ToUtf8(err.Item.Error);
    EXPECT_TRUE(Contains(ItemStatusText(err.Item, nullptr), L"Damaged: " + f + L"/BROKEN"));
    const std::vector<std::wstring> lines = LayerSummaryLines(err.Item);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), err.Item.Error);
  }
  // The rest of the tree is as usable as before.
  TLayerItem again = MemberItem(ds, L"INNER");
  EXPECT_EQ(ItemChildren(again).size(), 1u);
  EXPECT_EQ(ItemParser(readme)->GetContentType(L"README"), TVTXMIMemberContentType::ctEBCDICText);
}

// What the status bar says: the file's facts at the top (as for any plain XMIT file), the
// nested library's path within the file and its sender below, a member's layer once opened.
TEST(LayerView, StatusTextSaysWhatEachNodeIs) {
  TTempDir tmp;
  const std::wstring f = Write(tmp, L"outer.xmi", OuterLibrary());
  TVTLayerTree tree(f);
  TVTLayerNode& root = tree.Root();
  TVTXMIParser& outer = root.DataSet();
  const std::wstring facts = FileInfoText(FileFactsOf(outer));

  const TLayerChild ds = LayerChildren(root)[0];
  TLayerItem file = FileItem(root).Item;
  EXPECT_EQ(ItemStatusText(file, ItemParser(file)), facts);
  EXPECT_EQ(ItemStatusText(ds.Item, &outer), facts);
  TLayerItem inner = MemberItem(ds, L"INNER");
  EXPECT_EQ(ItemStatusText(inner, &outer), facts);  // not opened yet: a member like the others

  const TLayerChild innerDs = ItemChildren(inner)[0];
  const std::wstring opened = ItemStatusText(inner, &outer);
  EXPECT_EQ(opened.rfind(L"Nested XMIT file: XMI was created by ", 0), 0u) << vtplatform::ToUtf8(opened);
  TVTXMIParser* p = ItemParser(innerDs.Item);
  ASSERT_NE(p, nullptr);
  const std::wstring nested = ItemStatusText(innerDs.Item, p);
  EXPECT_EQ(nested, L"In INNER: " + FileInfoText(FileFactsOf(*p)));
  EXPECT_TRUE(Contains(nested, L"(2 Members)"));
}

// A ZIP archive: every entry listed, those that hold a layer expandable with their layer's
// picture; an entry's data set opens below it; the summary lists the entries.
TEST(LayerView, ZipEntriesAndTapeFilesAreNodesOfTheirOwn) {
  TTempDir tmp;
  const Bytes lib = Library("ZIPPED.LIB", {{"HELLO", {"IN A ZIP"}, {}}});
  const std::wstring zipFile = Write(tmp, L"dist.zip",
      vttest::zipw::BuildZip({{"readme.txt", "read me", 0}, {"dist/lib.xmi", std::string(lib.begin(), lib.end()), 8}}).Bytes_);
  TVTLayerTree zip(zipFile);
  const std::vector<TLayerChild> entries = LayerChildren(zip.Root());
  EXPECT_EQ(Captions(entries), (std::vector<std::wstring>{L"readme.txt", L"dist/lib.xmi"}));
  EXPECT_EQ(entries[0].Item.Kind, TLayerItemKind::ikZipEntry);
  EXPECT_FALSE(entries[0].Expandable);
  EXPECT_EQ(entries[0].Image, kImageMember);
  EXPECT_TRUE(entries[1].Expandable);
  EXPECT_EQ(entries[1].Image, kImageNested);
  EXPECT_EQ(LayerImage(zip.Root().Kind()), kImageZip);

  TLayerItem entry = entries[1].Item;
  EXPECT_EQ(ItemParser(entry), nullptr);  // not opened yet
  const std::vector<TLayerChild> below = ItemChildren(entry);
  entry.Filled = true;
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].Caption, L"ZIPPED.LIB");
  ASSERT_NE(ItemParser(entry), nullptr);
  EXPECT_EQ(ItemStatusText(entry, ItemParser(entry)).rfind(L"ZIP entry dist/lib.xmi: XMIT file, ZIPPED.LIB", 0), 0u);
  TLayerItem file = FileItem(zip.Root()).Item;
  file.Filled = true;
  EXPECT_EQ(ItemStatusText(file, nullptr), L"ZIP archive, 2 entries");
  const std::vector<std::wstring> summary = LayerSummaryLines(file);
  ASSERT_EQ(summary.size(), 5u);
  EXPECT_TRUE(Contains(summary[3], L"readme.txt") && Contains(summary[3], L"data, 7 bytes"));
  EXPECT_TRUE(Contains(summary[4], L"dist/lib.xmi") && Contains(summary[4], L"XMIT file"));

  // A labelled tape: its files by their labels' names, each a data set below its node.
  using namespace vttest::tapew;
  std::vector<std::string> text = {"RECORD 1", "RECORD 2"};
  std::vector<Bytes> blocks;
  Bytes block;
  for (const Bytes& r : vttest::FixedRecords(text, 80)) block.insert(block.end(), r.begin(), r.end());
  blocks.push_back(block);
  const std::wstring tapeFile = Write(tmp, L"one.aws", LabelledTape({{"USER.TEXT", 'F', 800, 80, ' ', ' ', blocks}}));
  TVTLayerTree tape(tapeFile);
  const std::vector<TLayerChild> files = LayerChildren(tape.Root());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Caption, L"USER.TEXT");
  EXPECT_EQ(files[0].Item.Kind, TLayerItemKind::ikTapeFile);
  EXPECT_EQ(files[0].Image, kImageTape);
  TLayerItem tf = files[0].Item;
  const std::vector<TLayerChild> ds = ItemChildren(tf);
  tf.Filled = true;
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].Caption, L"USER.TEXT");
  EXPECT_TRUE(ds[0].Members.empty());
  const std::wstring status = ItemStatusText(tf, ItemParser(tf));
  EXPECT_EQ(status.rfind(L"tape file 1 (F 80 800)  USER.TEXT", 0), 0u) << vtplatform::ToUtf8(status);
  EXPECT_TRUE(Contains(status, L"2 records"));
  EXPECT_EQ(ItemParser(ds[0].Item)->SeqRecordCount(), 2);
  // Its low-level view: the tape's one block of 160 bytes, at its offset in the image.
  const std::vector<std::wstring> lowLevel = TapeBlockLines(*tf.Node);
  ASSERT_EQ(lowLevel.size(), 3u);
  EXPECT_EQ(lowLevel[0], tapeFile + L"/USER.TEXT");
  EXPECT_TRUE(Contains(lowLevel[2], L"        1  ")) << vtplatform::ToUtf8(lowLevel[2]);
  EXPECT_TRUE(Contains(lowLevel[2], L"  160  D9C5C3D6")) << vtplatform::ToUtf8(lowLevel[2]);  // "RECO"
  EXPECT_EQ(TapeBlockLines(*tf.Node, 0).back(), L"  ... (more blocks follow)");
}

// Which commands each kind of node offers: the data set's commands where it has one, Extract
// at the file whatever it holds, Open for a member that holds a layer, nothing for an error.
TEST(LayerView, CommandsActOnTheSelectedNodesLayer) {
  struct TCase {
    TLayerItemKind Kind;
    bool HasParser;
    int8_t Holds;
    bool SaveRaw, LowLevel, Extract, Open;
  };
  using K = TLayerItemKind;
  const TCase cases[] = {
      {K::ikFile, true, -1, true, true, true, false},
      {K::ikFile, false, -1, false, false, true, false},
      {K::ikZipEntry, false, -1, false, false, false, false},
      {K::ikZipEntry, true, -1, false, true, true, false},
      {K::ikTapeFile, true, -1, false, true, true, false},
      {K::ikTapeFile, false, -1, false, true, false, false},  // its blocks, before it is opened
      {K::ikDataSet, true, -1, true, true, true, false},
      {K::ikMessage, true, -1, false, true, true, false},
      {K::ikMember, true, 0, true, true, true, false},
      {K::ikMember, true, 1, true, true, true, true},
      {K::ikError, false, -1, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    TLayerItem item;
    item.Kind = c.Kind;
    item.HoldsLayer = c.Holds;
    const TLayerCommands got = CommandsFor(item, c.HasParser);
    EXPECT_TRUE(got.SaveData);
    EXPECT_EQ(got.SaveRaw, c.SaveRaw);
    EXPECT_EQ(got.LowLevel, c.LowLevel);
    EXPECT_EQ(got.Extract, c.Extract);
    EXPECT_EQ(got.OpenInPlace, c.Open);
  }
  EXPECT_EQ(DialogNodeKind(K::ikMember), vtcmd::TVTNodeKind::nkMember);
  EXPECT_EQ(DialogNodeKind(K::ikDataSet), vtcmd::TVTNodeKind::nkDataSet);
  EXPECT_EQ(DialogNodeKind(K::ikZipEntry), vtcmd::TVTNodeKind::nkNone);
}

// The information panel offers "Open" for a member that holds a layer, and only then.
TEST(LayerView, ThePanelOffersToOpenANestedLayerInPlace) {
  using CT = TVTXMIMemberContentType;
  const TInfoPanel plain = MemberInfoPanel(CT::ctXMI, TVTLayerKind::lkNone);
  const TInfoPanel same = InfoPanelFor(CT::ctXMI);
  EXPECT_EQ(plain.Line2, same.Line2);
  EXPECT_FALSE(plain.OpenVisible);
  const TInfoPanel nested = MemberInfoPanel(CT::ctXMI, TVTLayerKind::lkXMIT);
  EXPECT_TRUE(nested.OpenVisible);
  EXPECT_TRUE(nested.LaunchVisible);
  EXPECT_EQ(nested.Line1, same.Line1);
  EXPECT_EQ(nested.Line2, L"Click \"Open\" to show its contents below this member.  " + same.Line2);
  // A layer no content type names still gets a panel.
  const TInfoPanel terse = MemberInfoPanel(CT::ctBinary, TVTLayerKind::lkTerse);
  EXPECT_TRUE(terse.Has && terse.OpenVisible);
  EXPECT_EQ(terse.Line1, L"This data appears to be an embedded TERSE file.");
  EXPECT_EQ(terse.DerivedExt, L".trs");
  EXPECT_FALSE(MemberInfoPanel(CT::ctBinary, TVTLayerKind::lkNone).Has);
}

// Extraction with nested libraries: each becomes a folder of its own beside the outer
// library's members; a damaged one stops it with a message that names it.
TEST(LayerView, ExtractionUnpacksNestedLibrariesAndNamesADamagedOne) {
  TTempDir tmp;
  const Bytes inner = Library("INNER.LIB", {{"ALPHA", {"FIRST INNER MEMBER"}, {}}});
  const std::wstring good = Write(tmp, L"good.xmi",
                                  Library("OUTER.LIB", {{"INNER", {}, inner}, {"README", {"PLAIN TEXT"}, {}}}));
  const std::wstring out = vtplatform::JoinPath(tmp.Path(), L"out");
  vtplatform::ForceDirectories(out);
  {
    TVTLayerTree tree(good);
    int steps = 0;
    const TExtractOutcome o = RunLayerExtraction(tree.Root(), out, true, [&](const TVTExtractStep&) { ++steps; },
                                                 std::chrono::milliseconds(0));
    EXPECT_EQ(o.Result, TExtractResult::erExtracted) << vtplatform::ToUtf8(o.Message);
    EXPECT_TRUE(Contains(o.Message, L"Extracted"));
    EXPECT_GT(steps, 0);
    std::vector<std::string> files;
    const std::filesystem::path base(vtplatform::NativePath(out));
    for (const auto& e : std::filesystem::recursive_directory_iterator(base))
      if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), base).generic_string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
    EXPECT_NE(files[0].find("INNER"), std::string::npos);
    EXPECT_NE(files[0].find("ALPHA"), std::string::npos);
    EXPECT_NE(files[1].find("README"), std::string::npos);
  }
  const std::wstring bad = Write(tmp, L"bad.xmi", OuterLibrary());
  TVTLayerTree tree(bad);
  const TExtractOutcome o = RunLayerExtraction(tree.Root(), vtplatform::JoinPath(tmp.Path(), L"out2"), false, nullptr);
  EXPECT_EQ(o.Result, TExtractResult::erFailed);
  EXPECT_TRUE(Contains(o.Message, L"Extraction stopped")) << vtplatform::ToUtf8(o.Message);
  EXPECT_TRUE(Contains(o.Message, L"BROKEN")) << vtplatform::ToUtf8(o.Message);
}

// A load through the layer tree: a library's tree is seen while it loads, as with a plain
// parser; an archive loads with no tree seen early and its entries listed.
TEST(LayerView, ABackgroundLoadOpensAnyLayer) {
  TTempDir tmp;
  const std::wstring f = Write(tmp, L"outer.xmi", OuterLibrary());
  {
    TVTLayerTree tree(f);
    TVTBackgroundLoad* watching = nullptr;
    tree.SetParserSetup([&watching](TVTXMIParser& p) {
      if (watching) watching->Watch(p);
    });
    TVTBackgroundLoad load([&](TVTBackgroundLoad& self) {
      watching = &self;
      tree.Root().DataSet();
      watching = nullptr;
    });
    const TTreeFacts* early = load.WaitForTree();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->DSName, L"OUTER.LIB");
    load.Finish();
    EXPECT_TRUE(*early == TreeFactsOf(tree.Root().DataSet()));
  }
  const Bytes lib = Library("ZIPPED.LIB", {{"HELLO", {"IN A ZIP"}, {}}});
  const std::wstring z = Write(tmp, L"a.zip", vttest::zipw::BuildZip({{"a.xmi", std::string(lib.begin(), lib.end()), 8}}).Bytes_);
  TVTLayerTree tree(z);
  TVTBackgroundLoad load([&](TVTBackgroundLoad&) { tree.Root().Children(); });
  EXPECT_EQ(load.WaitForTree(), nullptr);
  load.Finish();
  EXPECT_EQ(tree.Root().Children().size(), 1u);
}

}  // namespace
