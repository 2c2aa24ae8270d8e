// Dorvex.exe on a damaged file, driven from outside under wine: a library cut short is
// reported in a box that offers to open its readable part. Yes opens it with the Damaged node
// below the data set, the members the cut shortened or lost marked, the status bar saying so,
// and what was recovered viewable and extracted as the core reads it; No leaves the window
// with no file.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "layers/VTLayer.h"
#include "support/TextLibrary.h"
#include "tests/viewer/DorvexTestSupport.h"
#include "tests/viewer/ViewerClient.h"
#include "viewer/DorvexIds.h"

namespace {

using namespace viewerclient;
using namespace dorvextest;
using vttest::Bytes;

constexpr int kDamagedImage = 19;
const std::wstring kKey = L"Software\\Vantrel\\Dorvex";

// The run: a scratch folder, and the registry key as it was (a file opened here joins the
// recent files; other cases do not see it).
struct TDamagedRun : TRun {
  std::map<std::wstring, TRegValue> SavedKey;
};
TDamagedRun* gDamaged = nullptr;

void RestoreKey() {
  RegDeleteKeyTree(kKey);
  for (const auto& v : gDamaged->SavedKey) RegWriteValue(kKey, v.first, v.second);
}

class TDamagedEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    gDamaged = new TDamagedRun();
    gDamaged->Begin(L"dorvex-damaged");
    for (const std::wstring& n : RegValueNames(kKey))
      if (const std::optional<TRegValue> v = RegReadValue(kKey, n)) gDamaged->SavedKey[n] = *v;
  }
  void TearDown() override {
    gDamaged->End();
    RestoreKey();
    delete gDamaged;
    gDamaged = nullptr;
  }
};
testing::Environment* const gDamagedEnv = testing::AddGlobalTestEnvironment(new TDamagedEnvironment);

// FOUR.LIB (M1..M4, 200 lines each) cut at 5/8 of its length: M3 is cut short, M4 lost.
std::wstring CutLibrary() {
  std::vector<vttest::TTextMember> members;
  for (int m = 1; m <= 4; ++m) {
    vttest::TTextMember t;
    t.Name = "M" + std::to_string(m);
    for (int i = 1; i <= 200; ++i) t.Lines.push_back("MEMBER " + t.Name + " LINE " + std::to_string(i));
    members.push_back(t);
  }
  const Bytes whole = vttest::TextLibrary("FOUR.LIB", members);
  return WriteFixture(gDamaged->Folder, L"four-cut.xmi", Bytes(whole.begin(), whole.begin() + whole.size() * 5 / 8));
}

// The names of the files below a folder (in subfolders too).
void ListFiles(const std::wstring& dir, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring n = fd.cFileName;
    if (n == L"." || n == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ListFiles(dir + L"\\" + n, out);
    else
      out.push_back(n);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

bool Contains(const std::wstring& s, const std::wstring& part) { return s.find(part) != std::wstring::npos; }
bool StartsWith(const std::wstring& s, const std::wstring& head) { return s.rfind(head, 0) == 0; }

class DorvexDamaged : public TDorvexTest {
 protected:
  DorvexDamaged() : TDorvexTest({L"ReopenLast=False"}) {}
  void TearDown() override {
    TDorvexTest::TearDown();
    RestoreKey();
  }

  // Starts the viewer on the file and waits for the box that offers the readable part.
  std::optional<TMessageBox> StartOnDamaged(const std::wstring& file) {
    QuickSettings();
    if (!V.Start(ViewerExe(), Quote(file))) {
      ADD_FAILURE() << V.Error();
      return std::nullopt;
    }
    const std::optional<TMessageBox> box = V.WaitMessageBox(kStateTimeoutMs);
    if (!box) {
      ADD_FAILURE() << "no message box";
      return std::nullopt;
    }
    EXPECT_TRUE(Contains(box->Text, file)) << box->Text;
    EXPECT_TRUE(Contains(box->Text, L"is damaged")) << box->Text;
    EXPECT_TRUE(Contains(box->Text, L"Open the readable part of the file?")) << box->Text;
    EXPECT_TRUE(GetDlgItem(box->Window, IDYES) && GetDlgItem(box->Window, IDNO)) << "not a Yes/No box";
    return box;
  }

  // Selects a node; returns status panel 0 once it says what wanted starts with.
  std::wstring SelectForStatus(const TTreeNode& node, const std::wstring& wanted) {
    EXPECT_TRUE(V.Select(node.Item)) << node.Caption;
    std::wstring status;
    WaitUntil([&] { return StartsWith(status = V.StatusText(0), wanted); }, kStateTimeoutMs);
    return status;
  }
};

// Yes: the readable part opens. The tree shows the data set with its members marked and the
// Damaged node with the damaged place; the status bar says the file was opened with damage;
// a whole member shows its 200 lines, the cut one the lines the core recovers, the lost one
// none; the data set extracts with the cut member's file marked ".partial".
TEST_F(DorvexDamaged, YesOpensTheReadablePartWithTheDamageShown) {
  const std::wstring file = CutLibrary();
  TVTLayerTree core(file);
  core.SetParserSetup([](TVTXMIParser& p) { p.SetSalvage(true); });
  TVTXMIParser& salvaged = core.Root().DataSet();

  const std::optional<TMessageBox> box = StartOnDamaged(file);
  ASSERT_TRUE(box.has_value());
  ASSERT_TRUE(V.AnswerMessageBox(*box, IDYES)) << "the box did not close on Yes";
  ExpectOpen(file);
  V.Settle();

  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(Captions(tree[0].Children), (std::vector<std::wstring>{L"FOUR.LIB", L"Damaged"}));
  const TTreeNode* ds = FindNode(tree[0].Children, L"FOUR.LIB");
  const TTreeNode* damaged = FindNode(tree[0].Children, L"Damaged");
  ASSERT_TRUE(ds && damaged);
  EXPECT_EQ(Captions(ds->Children), (std::vector<std::wstring>{L"M1", L"M2", L"M3 (partial)", L"M4 (lost)"}));
  EXPECT_EQ(damaged->Image, kDamagedImage);
  ASSERT_EQ(damaged->Children.size(), 1u);
  const std::wstring place = damaged->Children[0].Caption;
  EXPECT_TRUE(StartsWith(place, L"Offset ")) << place;
  EXPECT_TRUE(Contains(place, L"member M4 lost, member M3 partial (")) << place;

  const std::wstring summary = L"Damaged file: 1 damaged place, 1 member lost, 1 partial";
  EXPECT_TRUE(StartsWith(WaitFor([&] { return V.StatusText(0).substr(0, summary.size()); }, summary), summary));

  // The Damaged node's view lists the place; a whole member shows all its lines.
  EXPECT_TRUE(StartsWith(SelectForStatus(*damaged, summary), summary));
  // The pane: the summary, then the place cut into lines (those after the first indented).
  EXPECT_TRUE(WaitUntil([&] { return V.MemoLines().size() > 3; }, kStateTimeoutMs)) << V.MemoText();
  const std::vector<std::wstring> pane = V.MemoLines();
  ASSERT_GT(pane.size(), 3u);
  EXPECT_EQ(pane[0], summary + L".");
  std::wstring joined = pane[3];
  for (size_t i = 4; i < pane.size(); ++i) joined += L" " + pane[i].substr(2);
  EXPECT_EQ(joined, place);
  SelectForStatus(ds->Children[0], L"");
  salvaged.SetConvertData(true);
  TVTStringList m1;
  salvaged.GetMemberData(L"M1", m1, false);
  ASSERT_EQ(m1.Count(), 200u);
  EXPECT_TRUE(WaitUntil([&] { return V.MemoLines() == m1.Lines(); }, kStateTimeoutMs));
  EXPECT_TRUE(SameLines(m1.Lines(), V.MemoLines()));
  EXPECT_EQ(V.MemoLines().back().substr(0, 20), L"MEMBER M1 LINE 200  ");

  // The cut member: what the core recovered, and the status says how much.
  const std::wstring cut = SelectForStatus(ds->Children[2], L"M3 was cut short by damage: ");
  EXPECT_TRUE(StartsWith(cut, L"M3 was cut short by damage: ")) << cut;
  TVTStringList m3;
  salvaged.GetMemberData(L"M3", m3, false);
  ASSERT_GT(m3.Count(), 0u);
  ASSERT_LT(m3.Count(), 200u);
  EXPECT_TRUE(WaitUntil([&] { return V.MemoLines() == m3.Lines(); }, kStateTimeoutMs));
  EXPECT_TRUE(SameLines(m3.Lines(), V.MemoLines()));

  // The lost member shows nothing.
  const std::wstring lost = SelectForStatus(ds->Children[3], L"M4 was lost to damage");
  EXPECT_EQ(lost, L"M4 was lost to damage: none of its data was found");
  EXPECT_TRUE(WaitUntil([&] { return V.MemoText().empty(); }, kStateTimeoutMs)) << V.MemoText();

  // Extraction of the data set: the whole members as they are, the cut one marked.
  SelectForStatus(*ds, summary);
  const std::wstring out = gDamaged->Folder + L"\\out";
  RemoveTree(out);
  ASSERT_TRUE(MakeFolder(out));
  ASSERT_TRUE(V.PostCommand(IDM_EXTRACT));
  const HWND dlg = V.WaitTopWindow(DORVEX_EXTRACT_CLASS, kStateTimeoutMs);
  ASSERT_NE(dlg, nullptr) << "no extract dialog";
  EXPECT_TRUE(SendTo(FindControl(dlg, IDC_EXTRACT_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(out.c_str())));
  EXPECT_TRUE(V.ClickButton(GetDlgItem(dlg, IDOK)));
  const std::optional<TMessageBox> done = V.WaitOwnedMessageBox(V.Main(), 60000);
  ASSERT_TRUE(done.has_value()) << "no completion message";
  EXPECT_TRUE(V.AnswerMessageBox(*done)) << done->Text;
  std::vector<std::wstring> files;
  ListFiles(out, files);
  bool partialM3 = false;
  for (const std::wstring& n : files) {
    if (StartsWith(n, L"M3")) partialM3 = Contains(n, L".partial");
    if (StartsWith(n, L"M1") || StartsWith(n, L"M2")) {
      EXPECT_FALSE(Contains(n, L".partial")) << n;
    }
  }
  EXPECT_TRUE(partialM3) << "no M3 file marked partial among " << files.size() << " files; " << done->Text;
  CloseViewer();
}

// No: the window stays with no file, as after any file that failed to open.
TEST_F(DorvexDamaged, NoLeavesTheWindowWithNoFile) {
  const std::wstring file = CutLibrary();
  const std::optional<TMessageBox> box = StartOnDamaged(file);
  ASSERT_TRUE(box.has_value());
  ASSERT_TRUE(V.AnswerMessageBox(*box, IDNO)) << "the box did not close on No";
  V.Settle();
  EXPECT_EQ(kTitle, WaitFor([&] { return V.Caption(); }, kTitle));
  EXPECT_TRUE(V.ReadTree().empty());
  EXPECT_EQ(L"", V.MemoText());
  EXPECT_FALSE(V.WaitMessageBox(500).has_value()) << "a second box";
  CloseViewer();
}

}  // namespace
