// Dorvex.exe on files of several layers, driven from outside under wine: nested libraries
// opened in place below their members (to any depth), a damaged nested member that shows its
// error on its own node while the rest stays usable, a ZIP archive holding a tape image, the
// commands on the selected layer, and extraction with and without nested libraries. Every
// view is compared with what the core gives for the same path (as 'unfurl show' does).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "layers/VTLayer.h"
#include "layers/VTLayerExtract.h"
#include "platform/VTPlatform.h"
#include "support/XmitWriter.h"
#include "tests/viewer/DorvexTestSupport.h"
#include "tests/viewer/ViewerClient.h"
#include "viewer/DorvexIds.h"
#include "xmit/VTXMIExtract.h"

namespace {

using namespace viewerclient;
using namespace dorvextest;
using vttest::Bytes;

// Pictures of the layers' nodes (as the viewer's image list numbers them).
constexpr int kNestedImage = 16, kZipImage = 17, kTapeImage = 18, kDamagedImage = 19, kPDSImage = 10;

const std::wstring kKey = L"Software\\Vantrel\\Dorvex";

// The run: a scratch folder, and the registry key as it was (the recent files these cases add
// do not reach other cases).
struct TLayerRun : TRun {
  std::map<std::wstring, TRegValue> SavedKey;
};
TLayerRun* gLayers = nullptr;

void RestoreKey() {
  RegDeleteKeyTree(kKey);
  for (const auto& v : gLayers->SavedKey) RegWriteValue(kKey, v.first, v.second);
}

class TLayerEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    gLayers = new TLayerRun();
    gLayers->Begin(L"dorvex-layers");
    for (const std::wstring& n : RegValueNames(kKey))
      if (const std::optional<TRegValue> v = RegReadValue(kKey, n)) gLayers->SavedKey[n] = *v;
  }
  void TearDown() override {
    gLayers->End();
    RestoreKey();
    delete gLayers;
    gLayers = nullptr;
  }
};
testing::Environment* const gLayerEnv = testing::AddGlobalTestEnvironment(new TLayerEnvironment);

// A member of text lines, or of bytes (an XMIT file) cut into 80-byte records.
Bytes Library(const std::string& dsn, const std::vector<std::pair<std::string, Bytes>>& binary,
              const std::vector<std::pair<std::string, std::string>>& text) {
  vttest::TPDSDataSet ds;
  ds.DSName = dsn;
  ds.BLKSIZE = 3120;
  for (const auto& m : binary) ds.Members.push_back(RawMember(m.first, m.second, 0x40));
  for (const auto& m : text) {
    vttest::TPDSMember pm;
    pm.Name = m.first;
    pm.Blocks = vttest::BlockFixed(vttest::FixedRecords({m.second}, 80), 80, 3120);
    ds.Members.push_back(pm);
  }
  return vttest::TXmitBuilder().PDS(ds);
}

// OUTER.LIB: INNER (a library holding the library DEEP), BROKEN (an XMIT file cut short after
// its first records) and README.
Bytes OuterLibrary() {
  const Bytes deep = Library("DEEP.LIB", {}, {{"BOTTOM", "AT THE BOTTOM"}});
  const Bytes inner = Library("INNER.LIB", {{"DEEP", deep}}, {{"ALPHA", "FIRST INNER MEMBER"}});
  const Bytes broken(inner.begin(), inner.begin() + 400);
  return Library("OUTER.LIB", {{"INNER", inner}, {"BROKEN", broken}}, {{"README", "PLAIN TEXT"}});
}

std::wstring Corpus(const char* name) {
  return WindowsPath(std::string(VT_CORPUS_DIR) + "/" + name);
}

const TTreeNode* Child(const TTreeNode* n, const std::wstring& caption) {
  return n ? FindNode(n->Children, caption) : nullptr;
}

// The node at the end of a path of captions from the root; null when there is none.
const TTreeNode* At(const std::vector<TTreeNode>& tree, std::initializer_list<std::wstring> path) {
  if (tree.empty()) return nullptr;
  const TTreeNode* n = &tree[0];
  for (const std::wstring& c : path) n = Child(n, c);
  return n;
}

// The files below a folder (relative names, "\" between folders) and their bytes.
void ListFiles(const std::wstring& dir, const std::wstring& rel, std::map<std::wstring, std::string>& out) {
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(dir + L"\\" + name, rel + name + L"\\", out);
    } else {
      out[rel + name] = ReadFileBytes(dir + L"\\" + name).value_or("");
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

std::wstring OutFolder(const std::wstring& name) {
  const std::wstring f = gLayers->Folder + L"\\" + name;
  RemoveTree(f);
  EXPECT_TRUE(MakeFolder(f)) << f;
  return f;
}

// What the core gives for a data set's member, the view the viewer shows for it.
std::vector<std::wstring> MemberText(TVTXMIParser& p, const std::wstring& member) {
  TVTStringList sl;
  p.SetConvertData(true);
  p.GetMemberData(member, sl, false);
  return sl.Lines();
}

class DorvexLayers : public TDorvexTest {
 protected:
  DorvexLayers() : TDorvexTest({L"ReopenLast=False"}) {}
  void TearDown() override {
    TDorvexTest::TearDown();
    RestoreKey();
  }

  // Expands a node as a click on its button does and reads the tree again; the node of the
  // same path is found again by its captions.
  std::vector<TTreeNode> Expand(HTREEITEM item) {
    LRESULT r = 0;
    EXPECT_TRUE(SendTo(V.TreeWindow(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item), &r));
    return V.ReadTree();
  }

  // Selects a node and waits for the view it shows.
  void SelectAndWait(const TTreeNode& node, const std::wstring& view) {
    ASSERT_TRUE(V.Select(node.Item)) << node.Caption;
    const std::wstring mode = L"View Mode: " + view;
    ASSERT_EQ(mode, WaitFor([&] { return V.StatusText(2); }, mode)) << node.Caption;
  }

  // Runs Extract All on the selected node into folder, the boxes as given; returns the
  // completion message.
  std::wstring Extract(const std::wstring& folder, bool subfolder, bool nested) {
    EXPECT_TRUE(V.PostCommand(IDM_EXTRACT));
    const HWND dlg = V.WaitTopWindow(DORVEX_EXTRACT_CLASS, kStateTimeoutMs);
    if (!dlg) {
      ADD_FAILURE() << "no extract dialog";
      return L"";
    }
    EXPECT_TRUE(SendTo(FindControl(dlg, IDC_EXTRACT_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str())));
    for (const auto& box : {std::make_pair(IDC_EXTRACT_SUBDIR, subfolder), std::make_pair(IDC_EXTRACT_NESTED, nested)}) {
      const HWND b = FindControl(dlg, box.first);
      EXPECT_NE(nullptr, b);
      LRESULT checked = 0;
      SendTo(b, BM_GETCHECK, 0, 0, &checked);
      if ((checked == BST_CHECKED) != box.second) {
        V.ClickButton(b);
        EXPECT_TRUE(WaitUntil([&] { return SendTo(b, BM_GETCHECK, 0, 0, &checked) && (checked == BST_CHECKED) == box.second; }, 5000));
      }
    }
    EXPECT_TRUE(V.ClickButton(GetDlgItem(dlg, IDOK)));
    const std::optional<TMessageBox> done = V.WaitOwnedMessageBox(V.Main(), 60000);
    if (!done) {
      ADD_FAILURE() << "no completion message";
      return L"";
    }
    const std::wstring text = done->Text;
    EXPECT_TRUE(V.AnswerMessageBox(*done));
    return text;
  }
};

// A nested library opens below its member, and so does the one nested in it; each data set
// shows its member list and its members their text, as the core reads that path; the status
// bar names the nested library's path and sender. A member cut short shows its error on a node
// of its own, with its own picture, and the rest of the tree still opens and views.
TEST_F(DorvexLayers, NestedLibrariesOpenInPlaceAndADamagedOneShowsItsError) {
  const std::wstring file = WriteFixture(gLayers->Folder, L"outer.xmi", OuterLibrary());
  TVTLayerTree core(file);
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);

  std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  const TTreeNode* ds = At(tree, {L"OUTER.LIB"});
  ASSERT_NE(nullptr, ds);
  EXPECT_EQ((std::vector<std::wstring>{L"BROKEN", L"INNER", L"README"}), Captions(ds->Children));
  ASSERT_NE(nullptr, Child(ds, L"INNER"));
  EXPECT_EQ(kNestedImage, Child(ds, L"INNER")->Image);
  EXPECT_EQ(kNestedImage, Child(ds, L"BROKEN")->Image);
  EXPECT_EQ(6, Child(ds, L"README")->Image);
  EXPECT_TRUE(Child(ds, L"INNER")->Children.empty()) << "opened before it was expanded";

  // The damaged member: its error on a node below it.
  tree = Expand(Child(ds, L"BROKEN")->Item);
  const TTreeNode* broken = At(tree, {L"OUTER.LIB", L"BROKEN"});
  ASSERT_NE(nullptr, broken);
  ASSERT_EQ(1u, broken->Children.size());
  const TTreeNode& err = broken->Children[0];
  EXPECT_EQ(L"Damaged XMIT file", err.Caption);
  EXPECT_EQ(kDamagedImage, err.Image);
  ASSERT_NO_FATAL_FAILURE(SelectAndWait(err, L"Layer"));
  const std::wstring status = V.StatusText(0);
  EXPECT_EQ(0u, status.find(L"Damaged: ")) << status;
  EXPECT_NE(std::wstring::npos, status.find(L"outer.xmi/BROKEN")) << status;
  const std::vector<std::wstring> errLines = V.MemoLines();
  ASSERT_FALSE(errLines.empty());
  EXPECT_NE(std::wstring::npos, errLines.back().find(L"outer.xmi/BROKEN")) << errLines.back();
  // The member itself still shows its bytes.
  ASSERT_NO_FATAL_FAILURE(SelectAndWait(*broken, L"Hex Dump (Translated)"));

  // The panel of a nested library offers to open it in place: its data set opens below it and
  // is selected, showing its member list.
  const TTreeNode* innerMember = At(tree, {L"OUTER.LIB", L"INNER"});
  ASSERT_NE(nullptr, innerMember);
  ASSERT_NO_FATAL_FAILURE(SelectAndWait(*innerMember, L"Hex Dump (Translated)"));
  const TInfoPanel panel = V.InfoPanel();
  EXPECT_TRUE(panel.Visible && panel.OpenVisible && panel.LaunchVisible && panel.SaveVisible);
  ASSERT_TRUE(V.ClickButton(FindControl(V.Main(), IDC_OPENLAYER)));
  const std::wstring list = L"View Mode: Member List";
  ASSERT_EQ(list, WaitFor([&] { return V.StatusText(2); }, list));
  TVTXMIParser& inner = core.DataSetNode(L"INNER").DataSet();
  EXPECT_EQ(L"INNER.LIB", V.ItemCaption(V.SelectedItem()));
  {
    TVTStringList sl;
    inner.GetMemberList(sl);
    EXPECT_TRUE(SameLines(sl.Lines(), V.MemoLines()));
  }
  EXPECT_EQ(0u, V.StatusText(0).find(L"In INNER: XMI was created by ")) << V.StatusText(0);

  // Two levels down, a member's text as the core reads OUTER/INNER/DEEP's BOTTOM.
  tree = V.ReadTree();
  const TTreeNode* innerDs = At(tree, {L"OUTER.LIB", L"INNER", L"INNER.LIB"});
  ASSERT_NE(nullptr, innerDs);
  EXPECT_EQ(kPDSImage, innerDs->Image);
  EXPECT_EQ((std::vector<std::wstring>{L"ALPHA", L"DEEP"}), Captions(innerDs->Children));
  ASSERT_NE(nullptr, Child(innerDs, L"DEEP"));
  tree = Expand(Child(innerDs, L"DEEP")->Item);
  const TTreeNode* deepDs = At(tree, {L"OUTER.LIB", L"INNER", L"INNER.LIB", L"DEEP", L"DEEP.LIB"});
  ASSERT_NE(nullptr, deepDs);
  const TTreeNode* bottom = Child(deepDs, L"BOTTOM");
  ASSERT_NE(nullptr, bottom);
  ASSERT_NO_FATAL_FAILURE(SelectAndWait(*bottom, L"Text (Translated)"));
  EXPECT_TRUE(SameLines(MemberText(core.DataSetNode(L"INNER/DEEP").DataSet(), L"BOTTOM"), V.MemoLines()));

  // Copy All and the low-level view act on that layer: DEEP.LIB's own XMIT records.
  ASSERT_TRUE(V.PostCommand(IDM_COPYALL));
  ASSERT_TRUE(WaitUntil([&] {
    const std::optional<std::wstring> c = ClipboardText();
    return c && c->find(L"AT THE BOTTOM") != std::wstring::npos;
  }, kStateTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(SelectAndWait(*deepDs, L"Member List"));
  ASSERT_TRUE(V.PostCommand(IDM_VIEWSTRUCTURE));
  const std::wstring low = L"View Mode:  XMI Low Level";
  ASSERT_EQ(low, WaitFor([&] { return V.StatusText(2); }, low));
  {
    TVTXMIParser& deep = core.DataSetNode(L"INNER/DEEP").DataSet();
    TVTStringList sl;
    deep.SetConvertData(true);
    deep.DumpXMIRecordData(sl, 32);
    EXPECT_TRUE(SameLines(sl.Lines(), V.MemoLines()));
  }

  // The outer library's members still view; the title names the outer file.
  const TTreeNode* readme = At(tree, {L"OUTER.LIB", L"README"});
  ASSERT_NE(nullptr, readme);
  ASSERT_NO_FATAL_FAILURE(SelectAndWait(*readme, L"Text (Translated)"));
  EXPECT_TRUE(SameLines(MemberText(core.Root().DataSet(), L"README"), V.MemoLines()));
  EXPECT_EQ(kTitle + L" [" + file + L"]", V.Caption());
  CloseViewer();
}

// Extract All at the file: without the box, the outer library's members as they are (nested
// libraries as files); with it, each nested library a folder of its own, as the core's
// extraction of every layer writes them.
TEST_F(DorvexLayers, ExtractionWithAndWithoutNestedLibrariesWritesWhatTheCoreWrites) {
  const Bytes inner = Library("INNER.LIB", {}, {{"ALPHA", "FIRST INNER MEMBER"}});
  const std::wstring file =
      WriteFixture(gLayers->Folder, L"good.xmi", Library("OUTER.LIB", {{"INNER", inner}}, {{"README", "PLAIN TEXT"}}));
  const std::wstring flatCore = OutFolder(L"core-flat"), nestedCore = OutFolder(L"core-nested");
  {
    TVTLayerTree core(file);
    ExtractAllMembers(core.Root().DataSet(), flatCore, true);
    TVTExtractOptions o;
    o.Subfolder = true;
    ExtractLayers(core.Root(), nestedCore, o, [](const std::wstring&) {});
  }
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_TRUE(V.Select(tree[0].Item));

  const std::wstring flat = OutFolder(L"viewer-flat"), nested = OutFolder(L"viewer-nested");
  EXPECT_EQ(0u, Extract(flat, true, false).find(L"Extracted 2 member(s)"));
  const std::wstring msg = Extract(nested, true, true);
  EXPECT_NE(std::wstring::npos, msg.find(L"Extracted")) << msg;

  std::map<std::wstring, std::string> a, b, c, d;
  ListFiles(flatCore, L"", a);
  ListFiles(flat, L"", b);
  ListFiles(nestedCore, L"", c);
  ListFiles(nested, L"", d);
  EXPECT_EQ(2u, a.size());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(2u, c.size());
  EXPECT_TRUE(c == d);
  bool folderOfItsOwn = false;
  for (const auto& f : d) folderOfItsOwn |= f.first.find(L"ALPHA") != std::wstring::npos && f.first.find(L"\\") != f.first.rfind(L"\\");
  EXPECT_TRUE(folderOfItsOwn) << "the nested library has no folder of its own";
  CloseViewer();
}

// The kicks distribution: a library of nested libraries. It opens as a plain library; one
// nested library expanded shows its data set and members, whose text is what the core reads
// at that path.
TEST_F(DorvexLayers, KicksSourceNestedLibrariesViewAsTheCoreReadsThem) {
  const std::wstring file = Corpus("kicks__kicks-source.zip__kicks-source.xmi");
  if (!FileExists(file)) GTEST_SKIP() << "the shared corpus is not here";
  TVTLayerTree core(file);
  TVTXMIParser& jcl = core.DataSetNode(L"JCL").DataSet();
  ASSERT_GT(jcl.MemberCount(), 0);
  const std::wstring first = jcl.MemberName(0);

  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::wstring dsn = core.Root().DataSet().DSName();
  std::vector<TTreeNode> tree = V.ReadTree();
  const TTreeNode* member = At(tree, {dsn, L"JCL"});
  ASSERT_NE(nullptr, member);
  EXPECT_EQ(kNestedImage, member->Image);
  tree = Expand(member->Item);
  const TTreeNode* nestedDs = At(tree, {dsn, L"JCL", jcl.DSName()});
  ASSERT_NE(nullptr, nestedDs);
  EXPECT_EQ(size_t(jcl.MemberCount()), nestedDs->Children.size());
  const TTreeNode* m = Child(nestedDs, first);
  ASSERT_NE(nullptr, m);
  ASSERT_TRUE(V.Select(m->Item));
  ASSERT_TRUE(WaitUntil([&] { return V.StatusText(2).rfind(L"View Mode: Text", 0) == 0; }, kStateTimeoutMs))
      << V.StatusText(2);
  EXPECT_TRUE(SameLines(MemberText(jcl, first), V.MemoLines()));
  EXPECT_EQ(0u, V.StatusText(0).find(L"In JCL: XMI was created by ")) << V.StatusText(0);
  CloseViewer();
}

// A ZIP archive holding a tape image and a text file: the archive, its entries (the tape, its
// only layer, opened at once) and the tape's files by their labels' names; a tape file opens to its data set and a
// member's text is the core's. The title bar names the ZIP file.
TEST_F(DorvexLayers, AZipOfATapeOpensToTheTapesFilesAndTheirMembers) {
  const std::wstring file = Corpus("tk4__TK4-.TOMMY.FSI120.ZIP");
  if (!FileExists(file)) GTEST_SKIP() << "the shared corpus is not here";
  TVTLayerTree core(file);
  TVTLayerNode& entry = *core.Root().Children().at(0);
  const auto& tapeFiles = entry.Children();
  ASSERT_EQ(5u, tapeFiles.size());

  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  EXPECT_EQ(kZipImage, tree[0].Image);
  std::vector<std::wstring> entries;
  for (const auto& e : core.Root().Children()) entries.push_back(e->Name());
  EXPECT_EQ(entries, Captions(tree[0].Children));
  const TTreeNode* found = At(tree, {entry.Name()});
  ASSERT_NE(nullptr, found);
  const TTreeNode zipEntry = *found;  // a copy: the tree is read again below
  EXPECT_EQ(kTapeImage, zipEntry.Image);
  const TTreeNode* text = At(tree, {L"fsiload.txt"});
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(6, text->Image) << "a plain entry";
  std::vector<std::wstring> names;
  for (const auto& t : tapeFiles) names.push_back(t->Name());
  EXPECT_EQ(names, Captions(zipEntry.Children));
  for (const TTreeNode& t : zipEntry.Children) EXPECT_EQ(kTapeImage, t.Image) << t.Caption;
  // The entry is selected: it says what it is and lists the tape's files.
  EXPECT_EQ(zipEntry.Item, V.SelectedItem());
  EXPECT_EQ(0u, V.StatusText(0).find(L"ZIP entry " + entry.Name() + L": AWS tape image")) << V.StatusText(0);
  EXPECT_EQ(L"View Mode: Layer", V.StatusText(2));

  // The first tape file that is a library: its data set and a member.
  bool library = false;
  for (size_t i = 0; i < tapeFiles.size(); ++i) {
    TVTLayerNode& tf = *tapeFiles[i];
    if (!tf.HasDataSet() || tf.DataSet().UnloadType() == TVTUnloadType::utSeq || tf.DataSet().MemberCount() == 0)
      continue;
    SCOPED_TRACE(tf.Name());
    TVTXMIParser& p = tf.DataSet();
    ASSERT_NO_FATAL_FAILURE(SelectAndWait(zipEntry.Children[i], L"Layer"));
    EXPECT_EQ(0u, V.StatusText(0).find(L"tape file " + std::to_wstring(tf.TapeFile()->Number))) << V.StatusText(0);
    // Its low-level view: the tape's blocks, one line each below the path and the heading.
    ASSERT_TRUE(V.PostCommand(IDM_VIEWSTRUCTURE));
    const std::wstring low = L"View Mode:  XMI Low Level";
    ASSERT_EQ(low, WaitFor([&] { return V.StatusText(2); }, low));
    size_t blocks = 0;
    entry.Tape()->ForEachBlock(*tf.TapeFile(), [&](const uint8_t*, size_t) { return ++blocks > 0; });
    const std::vector<std::wstring> lines = V.MemoLines();
    ASSERT_EQ(blocks + 2, lines.size());
    EXPECT_EQ(tf.Path(), lines[0]);
    tree = Expand(zipEntry.Children[i].Item);
    const TTreeNode* entryNow = At(tree, {entry.Name()});
    ASSERT_TRUE(entryNow && entryNow->Children.size() > i);
    const TTreeNode& tn = entryNow->Children[i];
    ASSERT_EQ(1u, tn.Children.size());
    const TTreeNode& ds = tn.Children[0];
    EXPECT_EQ(p.DSName(), ds.Caption);
    ASSERT_EQ(size_t(p.MemberCount()), ds.Children.size());
    const std::wstring member = p.MemberName(0);
    ASSERT_TRUE(V.Select(ds.Children[0].Item));
    ASSERT_TRUE(WaitUntil([&] { return V.StatusText(2).rfind(L"View Mode: ", 0) == 0 && V.SelectedItem() == ds.Children[0].Item; },
                          kStateTimeoutMs));
    if (p.GetContentType(member) == TVTXMIMemberContentType::ctEBCDICText) {
      EXPECT_EQ(L"View Mode: Text (Translated)", V.StatusText(2));
      EXPECT_TRUE(SameLines(MemberText(p, member), V.MemoLines()));
    }
    library = true;
    break;
  }
  EXPECT_TRUE(library) << "no tape file is a library";
  EXPECT_EQ(kTitle + L" [" + file + L"]", V.Caption());
  CloseViewer();
}

}  // namespace
