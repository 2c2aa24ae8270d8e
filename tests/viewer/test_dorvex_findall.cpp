// Dorvex.exe's Find in All Members, driven from outside under wine: the window opened with
// Ctrl+Shift+F, a search whose results list names member, line, text and (for a nested
// library) layer; a result opened with Enter or a double click, and F4 / Shift+F4 stepping
// through them, each selecting its member in the tree and marking the match in the text pane;
// no matches, a regular expression that cannot be used, and a long search stopped with Esc.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/TextLibrary.h"
#include "tests/viewer/DorvexTestSupport.h"
#include "tests/viewer/ViewerClient.h"
#include "viewer/DorvexIds.h"

namespace {

using namespace viewerclient;
using namespace dorvextest;
using vttest::Bytes;

TRun* gFindAll = nullptr;

class TFindAllEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    gFindAll = new TRun();
    gFindAll->Begin(L"dorvex-findall");
  }
  void TearDown() override {
    gFindAll->End();
    delete gFindAll;
    gFindAll = nullptr;
  }
};
testing::Environment* const gFindAllEnv = testing::AddGlobalTestEnvironment(new TFindAllEnvironment);

// FIND.LIB: ALPHA (200 lines, the needle in lines 2 and 70), BETA (none), GAMMA (line 1) and
// NESTED, a library whose member DEEP has it in line 2.
Bytes FindLibrary() {
  std::vector<std::string> alpha;
  for (int i = 1; i <= 200; ++i) alpha.push_back("HAY LINE " + std::to_string(i));
  alpha[1] = "THE NEEDLE ONE";
  alpha[69] = "ANOTHER NEEDLE";
  const Bytes inner = vttest::TextLibrary("INNER.LIB", {{"DEEP", {"NOTHING HERE", "DEEP NEEDLE"}, {}}});
  return vttest::TextLibrary("FIND.LIB", {{"ALPHA", alpha, {}},
                                          {"BETA", {"NO MATCH HERE"}, {}},
                                          {"GAMMA", {"NEEDLE AT START"}, {}},
                                          {"NESTED", {}, inner}});
}

class DorvexFindAll : public TDorvexTest {
 protected:
  DorvexFindAll() : TDorvexTest({L"ReopenLast=False"}) {}

  // Opens the window with Ctrl+Shift+F typed in the main window.
  HWND OpenBox() {
    EXPECT_TRUE(V.FocusControl(V.TreeWindow()));
    EXPECT_TRUE(TypeChord({VK_CONTROL, VK_SHIFT, 'F'}));
    const HWND box = V.WaitTopWindow(DORVEX_FINDALL_CLASS, kStateTimeoutMs);
    EXPECT_NE(nullptr, box) << "no Find in All Members window";
    return box;
  }
  std::wstring Status(HWND box) const { return V.StatusBarText(FindControl(box, IDC_FINDALL_STATUS), 0); }
  void SetCheck(HWND box, int id, bool on) {
    const HWND b = FindControl(box, id, L"Button");
    ASSERT_NE(nullptr, b) << id;
    LRESULT checked = 0;
    ASSERT_TRUE(SendTo(b, BM_GETCHECK, 0, 0, &checked));
    if ((checked == BST_CHECKED) != on) {
      ASSERT_TRUE(SendTo(b, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0));
    }
  }
  // Types the pattern, sets the boxes, presses Find and waits until the status no longer says
  // the search runs; returns the status then.
  std::wstring Search(HWND box, const std::wstring& pattern, bool regex, bool nested) {
    const HWND edit = FindControl(box, IDC_FINDALL_TEXT, L"Edit");
    EXPECT_TRUE(SendTo(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pattern.c_str())));
    SetCheck(box, IDC_FINDALL_REGEX, regex);
    SetCheck(box, IDC_FINDALL_NESTED, nested);
    // The status emptied first: what it says next is this search's.
    EXPECT_TRUE(SendTo(FindControl(box, IDC_FINDALL_STATUS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")));
    const HWND button = FindControl(box, IDOK, L"Button");
    EXPECT_TRUE(V.ClickButton(button));
    std::wstring status;
    auto running = [](const std::wstring& s) { return s.size() >= 3 && s.compare(s.size() - 3, 3, L"...") == 0; };
    EXPECT_TRUE(WaitUntil(
        [&] {
          status = Status(box);
          return !status.empty() && !running(status) && WindowText(button) == L"&Find";
        },
        kStateTimeoutMs))
        << "the search did not end: " << ToUtf8(status);
    EXPECT_EQ(L"&Find", WindowText(FindControl(box, IDOK, L"Button")));
    return status;
  }
  // The tree's selected node and the text pane's top line and marked text, once the node is
  // the one wanted.
  void ExpectShown(const std::wstring& member, int64_t top, int64_t count, const char* what) {
    EXPECT_EQ(member, WaitFor([&] { return V.ItemCaption(V.SelectedItem()); }, member)) << what;
    const std::wstring status = TopLineStatus(top, count);
    EXPECT_EQ(status, WaitFor([&] { return V.StatusText(1); }, status)) << what;
    ASSERT_TRUE(SetClipboardText(L"before the copy"));
    ASSERT_TRUE(V.PostCommand(IDM_COPY));
    V.Settle();
    std::optional<std::wstring> clip;
    WaitUntil([&] { return (clip = ClipboardText()) == std::wstring(L"NEEDLE\r\n"); }, 5000);
    EXPECT_EQ(std::optional<std::wstring>(L"NEEDLE\r\n"), clip) << what;
  }
};

// The results list names member, line and text, and the layer of the nested library's match;
// Enter, a double click, F4 in the list and Shift+F4 in the main window each show their result.
TEST_F(DorvexFindAll, ListsResultsAndShowsEachInTheTreeAndThePane) {
  const std::wstring file = WriteFixture(gFindAll->Folder, L"find.xmi", FindLibrary());
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const HWND box = OpenBox();
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(L"Find in All Members", WindowText(box));
  // The file's data set is selected: all of it, and with "Nested layers too" the library inside.
  EXPECT_EQ(L"4 matches in 3 members; 4 members searched", Search(box, L"needle", false, true));
  const HWND list = FindControl(box, IDC_FINDALL_LIST);
  ASSERT_NE(nullptr, list);
  const std::vector<std::vector<std::wstring>> want = {
      {L"ALPHA", L"2", L"THE NEEDLE ONE", L""},
      {L"ALPHA", L"70", L"ANOTHER NEEDLE", L""},
      {L"GAMMA", L"1", L"NEEDLE AT START", L""},
      {L"DEEP", L"2", L"DEEP NEEDLE", L"NESTED"},
  };
  EXPECT_EQ(want, V.ListRows(list, 4));

  // Enter on the second result: ALPHA's line 70 on top, the match marked.
  ASSERT_TRUE(V.ListSelect(list, 1));
  ASSERT_TRUE(PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(L"ALPHA", 69, 200, "Enter"));
  // F4 where the list has the focus: GAMMA; again: DEEP in the nested library, opened below
  // its member.
  ASSERT_TRUE(PostMessageW(list, WM_KEYDOWN, VK_F4, 0));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(L"GAMMA", 0, 1, "F4"));
  EXPECT_EQ(2, V.ListSelected(list));
  ASSERT_TRUE(PostMessageW(list, WM_KEYDOWN, VK_F4, 0));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(L"DEEP", 0, 2, "F4 into the nested library"));
  const HTREEITEM deep = V.SelectedItem();
  const HTREEITEM deepDataSet = TreeView_GetParent(V.TreeWindow(), deep);
  EXPECT_EQ(L"INNER.LIB", V.ItemCaption(deepDataSet));
  // Shift+F4 typed in the main window: back to GAMMA.
  ASSERT_TRUE(V.FocusControl(FindControl(V.Main(), IDC_MEMO)));
  ASSERT_TRUE(TypeChord({VK_SHIFT, VK_F4}));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(L"GAMMA", 0, 1, "Shift+F4"));
  EXPECT_EQ(2, V.ListSelected(list));
  // A double click on the first result.
  const std::optional<RECT> r = V.ListItemRect(list, 0);
  ASSERT_TRUE(r.has_value());
  const LPARAM at = MAKELPARAM((r->left + r->right) / 2, (r->top + r->bottom) / 2);
  ASSERT_TRUE(PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at));
  ASSERT_TRUE(PostMessageW(list, WM_LBUTTONUP, 0, at));
  ASSERT_TRUE(PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at));
  ASSERT_TRUE(PostMessageW(list, WM_LBUTTONUP, 0, at));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(L"ALPHA", 1, 200, "double click"));
  CloseViewer();
}

// No match says so; a regular expression that cannot be used says why and leaves the window
// usable for the next search.
TEST_F(DorvexFindAll, NoMatchesAndABadRegularExpressionSaySo) {
  const std::wstring file = WriteFixture(gFindAll->Folder, L"find.xmi", FindLibrary());
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const HWND box = OpenBox();
  ASSERT_NE(nullptr, box);
  const HWND list = FindControl(box, IDC_FINDALL_LIST);
  EXPECT_EQ(L"No matches; 3 members searched", Search(box, L"no such text", false, false));
  EXPECT_TRUE(V.ListRows(list, 3).empty());
  const std::wstring bad = Search(box, L"NEE(DLE", true, false);
  EXPECT_EQ(0u, bad.rfind(L"Invalid pattern: the regular expression 'NEE(DLE' cannot be used", 0)) << ToUtf8(bad);
  EXPECT_TRUE(V.ListRows(list, 3).empty());
  // A good one after it: ALPHA's two lines and GAMMA's.
  EXPECT_EQ(L"3 matches in 2 members; 3 members searched", Search(box, L"NEE[D]LE", true, false));
  EXPECT_EQ(3u, V.ListRows(list, 3).size());
  CloseViewer();
}

// A long search (a regular expression of alternatives, which no literal can skip lines for, over
// a large library)
// stops at Esc and says so; one left running ends with the viewer.
TEST_F(DorvexFindAll, EscStopsALongSearchAndClosingEndsOne) {
  std::vector<vttest::TTextMember> members;
  for (int m = 0; m < 1500; ++m) {
    vttest::TTextMember tm;
    tm.Name = "M" + std::to_string(100000 + m);
    for (int i = 0; i < 400; ++i) tm.Lines.push_back("RECORD " + std::to_string(i) + " OF A LONG MEMBER ABCDEFGHIJ");
    members.push_back(std::move(tm));
  }
  const std::wstring file = WriteFixture(gFindAll->Folder, L"large.xmi", vttest::TextLibrary("LARGE.LIB", members));
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const HWND box = OpenBox();
  ASSERT_NE(nullptr, box);
  const HWND edit = FindControl(box, IDC_FINDALL_TEXT, L"Edit");
  const std::wstring pattern = L"RECORD [0-9]+ OF X|Q[0-9]Z";
  ASSERT_TRUE(SendTo(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pattern.c_str())));
  SetCheck(box, IDC_FINDALL_REGEX, true);
  ASSERT_TRUE(V.ClickButton(FindControl(box, IDOK, L"Button")));
  // Running: the progress shows, the button says Stop.
  std::wstring status;
  ASSERT_TRUE(WaitUntil([&] { return (status = Status(box)).find(L" of 1,500 members searched...") != std::wstring::npos; },
                        kStateTimeoutMs))
      << ToUtf8(status);
  EXPECT_EQ(L"&Stop", WindowText(FindControl(box, IDOK, L"Button")));
  ASSERT_TRUE(PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0));
  ASSERT_TRUE(WaitUntil([&] { return (status = Status(box)).rfind(L"Stopped: No matches; ", 0) == 0; }, 5000))
      << ToUtf8(status);
  EXPECT_NE(std::wstring::npos, status.find(L" of 1,500 members searched")) << ToUtf8(status);
  EXPECT_TRUE(IsWindowVisible(box)) << "Esc while searching only stops";
  EXPECT_EQ(L"&Find", WindowText(FindControl(box, IDOK, L"Button")));
  // Again, and the viewer closed while it runs: the search ends with it.
  ASSERT_TRUE(V.ClickButton(FindControl(box, IDOK, L"Button")));
  ASSERT_TRUE(WaitUntil([&] { return Status(box).find(L"members searched...") != std::wstring::npos; }, kStateTimeoutMs));
  CloseViewer();
}

}  // namespace
