// The main window's commands as data (captions, shortcuts, menus, tool bar, where each command
// is offered), the file dialogs' titles, filters and proposed names, and the print command's
// pagination.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/VTCommands.h"
#include "viewer/VTPrintLogic.h"

namespace {

using namespace vtcmd;
using CT = TVTXMIMemberContentType;
using NK = TVTNodeKind;

std::wstring Texts(const std::vector<TVTMenuItem>& items) {
  std::wstring all;
  for (const TVTMenuItem& it : items) {
    all += it.Kind == TVTMenuItemKind::Separator ? L"-" : MenuItemText(it);
    all += L'|';
  }
  return all;
}

TEST(CommandTable, EveryCommandOnceWithItsCaptionShortcutAndPicture) {
  struct Case {
    int32_t id;
    const wchar_t* caption;
    const wchar_t* tooltip;
    int32_t image;
    const wchar_t* shortcut;
  };
  const Case cases[] = {
      {IDM_OPEN, L"&Open...", L"Open", 0, L"Ctrl+O"},
      {IDM_EXIT, L"E&xit", L"Exit", 1, L""},
      {IDM_CLOSE, L"&Close XMI File", L"", -1, L""},
      {IDM_PRINTSETUP, L"Print Set&up...", L"Print Setup", -1, L""},
      {IDM_HELPCONTENTS, L"Help Contents", L"Link to the help contents", 5, L""},
      {IDM_COPY, L"Copy Selected Text", L"Copy Selected Text", 2, L"Ctrl+C"},
      {IDM_EXTRACT, L"Extract all data from this XMI", L"Extract the data", 8, L""},
      {IDM_SAVEDATA, L"&Save Current Data", L"Save the current data", 14, L""},
      {IDM_ABOUT, L"About Vantrel Dorvex", L"", 15, L""},
      {IDM_VIEWSTRUCTURE, L"&View XMI Data Structure", L"", -1, L""},
      {IDM_SAVERAW, L"Save Current &Native Data...", L"", -1, L""},
      {IDM_PREFERENCES, L"Application &Preferences", L"", -1, L""},
      {IDM_PRINT, L"&Print...", L"Print the current data", 9, L"Ctrl+P"},
      {IDM_COPYALL, L"Copy current view to clipboard", L"", -1, L""},
      {IDM_TOGGLEPANEL, L"Show the Information Panel", L"", -1, L""},
      {IDM_TOGGLENATIVE, L"Toggle Native/Translated Mode", L"", -1, L""},
      {IDM_FIND, L"&Find...", L"Find text in the current view", -1, L"Ctrl+F"},
      {IDM_FINDNEXT, L"Find &Next", L"", -1, L"F3"},
      {IDM_FINDPREV, L"Find &Previous", L"", -1, L"Shift+F3"},
      {IDM_FINDALL, L"Find in &All Members...", L"Find text in every member", -1, L"Ctrl+Shift+F"},
      {IDM_FINDALLNEXT, L"Next &Result", L"", -1, L"F4"},
      {IDM_FINDALLPREV, L"Previous Res&ult", L"", -1, L"Shift+F4"},
  };
  ASSERT_EQ(Actions().size(), sizeof(cases) / sizeof(cases[0]));
  std::set<int32_t> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TVTAction* a = FindAction(c.id);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Caption, c.caption);
    EXPECT_STREQ(a->Tooltip, c.tooltip);
    EXPECT_EQ(a->ImageIndex, c.image);
    EXPECT_STREQ(a->ShortcutText, c.shortcut);
    EXPECT_EQ(a->Checkable, c.id == IDM_TOGGLEPANEL);
    // Every command the table names is offered somewhere.
    EXPECT_NE(PlacesOf(c.id), 0u);
    ids.insert(a->Id);
  }
  EXPECT_EQ(ids.size(), Actions().size());
  EXPECT_EQ(FindAction(12345), nullptr);

  // The accelerator table: exactly the table's shortcuts, each key with its modifiers.
  std::set<std::tuple<int32_t, uint16_t, uint8_t>> got;
  for (const TVTAccelerator& k : Accelerators()) got.insert({k.Id, k.Key, k.Modifiers});
  const std::set<std::tuple<int32_t, uint16_t, uint8_t>> want = {
      {IDM_OPEN, uint16_t('O'), kModCtrl}, {IDM_COPY, uint16_t('C'), kModCtrl},
      {IDM_PRINT, uint16_t('P'), kModCtrl}, {IDM_FIND, uint16_t('F'), kModCtrl},
      {IDM_FINDNEXT, kKeyF3, 0},           {IDM_FINDPREV, kKeyF3, kModShift},
      {IDM_FINDALL, uint16_t('F'), uint8_t(kModCtrl | kModShift)},
      {IDM_FINDALLNEXT, kKeyF4, 0},        {IDM_FINDALLPREV, kKeyF4, kModShift}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(Accelerators().size(), want.size());
}

TEST(CommandTable, MenusToolBarAndPopupsAsOffered) {
  const std::vector<TVTMenu>& menu = MainMenu();
  ASSERT_EQ(menu.size(), 5u);
  const std::wstring expected[5][2] = {
      {L"&File",
       L"&Open XMI File...\tCtrl+O|&Reopen a Recent XMI File|-|&Save Current Data...|"
       L"Save Current &Native Data...|&Close XMI File|-|&Print...\tCtrl+P|Print Set&up...|-|E&xit|"},
      {L"&Edit",
       L"Copy Selected Text\tCtrl+C|Copy All Data|-|&Find...\tCtrl+F|Find &Next\tF3|"
       L"Find &Previous\tShift+F3|-|Find in &All Members...\tCtrl+Shift+F|Next &Result\tF4|"
       L"Previous Res&ult\tShift+F4|"},
      {L"&Tools", L"Extract all data from this XMI|-|Application &Preferences|"},
      {L"&View",
       L"Show the Information Panel|-|Toggle Native/Translated Mode|-|&XMI Low-Level Data &Structure|"},
      {L"&Help", L"&Contents|-|About Vantrel Dorvex|"},
  };
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(menu[i].Caption, expected[i][0]);
    EXPECT_EQ(Texts(menu[i].Items), expected[i][1]);
  }
  // The recent-files submenu sits in File, second; Help's Contents runs the help command with
  // its own tooltip.
  EXPECT_EQ(menu[0].Items[1].Kind, TVTMenuItemKind::RecentFiles);
  EXPECT_EQ(menu[4].Items[0].Id, IDM_HELPCONTENTS);
  EXPECT_STREQ(menu[4].Items[0].Tooltip, L"Help Contents");

  EXPECT_EQ(Texts(TreeMenu()), L"&Save Current Data|Save Current &Native Data...|-|Extract all data from this XMI|");
  EXPECT_EQ(Texts(DataMenu()),
            L"Copy Selected Text\tCtrl+C|Copy &All|&Find...\tCtrl+F|-|&Save Current Data|Save Current &Native Data...|-|"
            L"Toggle Native/Translated Mode|-|&Print...\tCtrl+P|");

  // The tool bar: pictures and tooltips left to right; About, which has no tooltip of its
  // own, is named by its caption.
  std::wstring bar;
  for (const TVTMenuItem& it : ToolBar()) {
    if (it.Kind == TVTMenuItemKind::Separator) {
      bar += L"-|";
      continue;
    }
    bar += std::to_wstring(FindAction(it.Id)->ImageIndex) + L":" + ToolbarTooltip(it.Id) + L"|";
  }
  EXPECT_EQ(bar,
            L"0:Open|-|14:Save the current data|9:Print the current data|2:Copy Selected Text|"
            L"8:Extract the data|-|5:Link to the help contents|15:About Vantrel Dorvex|");

  EXPECT_EQ(PlacesOf(IDM_SAVEDATA), kInMainMenu | kInToolBar | kInTreeMenu | kInDataMenu);
  EXPECT_EQ(PlacesOf(IDM_EXTRACT), kInMainMenu | kInToolBar | kInTreeMenu);
  EXPECT_EQ(PlacesOf(IDM_COPYALL), kInMainMenu | kInDataMenu);
  EXPECT_EQ(PlacesOf(IDM_FIND), kInMainMenu | kInDataMenu);
  EXPECT_EQ(PlacesOf(IDM_FINDPREV), kInMainMenu);
  EXPECT_EQ(PlacesOf(IDM_PRINTSETUP), kInMainMenu);
  EXPECT_EQ(PlacesOf(IDM_ABOUT), kInMainMenu | kInToolBar);

  EXPECT_EQ(StripAccelerator(L"Print Set&up..."), L"Print Setup...");
  EXPECT_EQ(StripAccelerator(L"Tom && &Jerry"), L"Tom & Jerry");
}

TEST(FileDialogs, FiltersParsedFromTheBarForm) {
  EXPECT_EQ(ParseFilter(L"Text Files (*.txt)|*.txt|Data Files (*.dat)|*.dat|All Files (*.*)|*.*"),
            (std::vector<TVTFileFilter>{
                {L"Text Files (*.txt)", L"*.txt"}, {L"Data Files (*.dat)", L"*.dat"}, {L"All Files (*.*)", L"*.*"}}));
  EXPECT_EQ(ParseFilter(L"A|*.a|B"), (std::vector<TVTFileFilter>{{L"A", L"*.a"}}));
  EXPECT_EQ(ParseFilter(L"A||B|*.b"), (std::vector<TVTFileFilter>{{L"A", L""}, {L"B", L"*.b"}}));
  EXPECT_TRUE(ParseFilter(L"").empty());
  EXPECT_TRUE(ParseFilter(L"|").empty());

  EXPECT_EQ(DialogDefaultExtension(L".txt"), L"txt");
  EXPECT_EQ(DialogDefaultExtension(L"*.ilm"), L"ilm");
  EXPECT_EQ(DialogDefaultExtension(L""), L"");

  const TVTFileDialogSetup open = OpenDialogSetup();
  EXPECT_EQ(open.Title, L"Open");
  EXPECT_EQ(open.DefaultExt, L".xmi");
  // Every kind of file the viewer reads, first together, then each, then all files; the
  // default extension selects the first.
  EXPECT_EQ(open.Filters,
            (std::vector<TVTFileFilter>{{L"All readable files", L"*.xmi; *.xmit; *.zip; *.aws; *.het; *.trs; *.terse"},
                                        {L"XMIT files (*.xmi, *.xmit)", L"*.xmi; *.xmit"},
                                        {L"ZIP archives (*.zip)", L"*.zip"},
                                        {L"Tape images (*.aws, *.het)", L"*.aws; *.het"},
                                        {L"TERSE files (*.trs, *.terse)", L"*.trs; *.terse"},
                                        {L"All Files (*.*)", L"*.*"}}));
  EXPECT_EQ(FilterIndexForExtension(open.Filters, open.DefaultExt), 1u);
  EXPECT_TRUE(open.Folder.empty());
  EXPECT_TRUE(open.FileName.empty());
}

TEST(FileDialogs, SaveProposalsByNode) {
  const std::wstring dir = vtplatform::JoinPath(vtplatform::JoinPath(L"", L"data"), L"in");
  const std::wstring xmi = vtplatform::JoinPath(dir, L"LIB.XMI");
  struct Case {
    NK kind;
    const wchar_t* caption;
    const wchar_t* text;  // proposed name of "Save Current Data"
    const wchar_t* raw;   // ... of "Save Current Native Data"
  };
  const Case cases[] = {
      {NK::nkMember, L"PAYROLL", L"PAYROLL.txt", L"PAYROLL.dat"},
      {NK::nkDataSet, L"USER.SRC.JCL", L"USER.SRC.JCL.txt", L"USER.SRC.JCL.dat"},
      {NK::nkFile, L"LIB.XMI", L"", L""},
      {NK::nkMessage, L"Message", L"", L""},
      {NK::nkNone, L"", L"", L""},
      // A name from a damaged file never proposes a path of its own.
      {NK::nkMember, L"A/B\\C:", L"A_B_C_.txt", L"A_B_C_.dat"},
      {NK::nkMember, L"CON", L"_CON.txt", L"_CON.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const TVTFileDialogSetup t = SaveDataSetup(c.kind, c.caption, xmi);
    EXPECT_EQ(t.FileName, c.text);
    EXPECT_EQ(t.Folder, dir);
    EXPECT_EQ(t.Title, L"");
    EXPECT_EQ(t.DefaultExt, L".txt");
    EXPECT_EQ(t.Filters, (std::vector<TVTFileFilter>{{L"Text Files (*.txt)", L"*.txt"}}));
    const TVTFileDialogSetup r = SaveRawSetup(c.kind, c.caption, xmi);
    EXPECT_EQ(r.FileName, c.raw);
    EXPECT_EQ(r.Folder, dir);
    EXPECT_EQ(r.Title, L"");
    EXPECT_EQ(r.DefaultExt, L".dat");
    EXPECT_EQ(r.Filters.size(), 3u);
  }
}

TEST(FileDialogs, EmbeddedDataByContentType) {
  const std::wstring dir = vtplatform::JoinPath(L"", L"data");
  struct Case {
    CT ct;
    const wchar_t* ext;
    const wchar_t* description;
    const wchar_t* pattern;
  };
  const Case cases[] = {
      {CT::ctAWS, L".aws", L"*.aws (AWSTAPE files)", L"*.aws"},
      {CT::ctEXE, L".exe", L"*.exe (Executable files)", L"*.exe"},
      {CT::ctXMI, L".xmi", L"*.xmi (Mainframe XMI files)", L"*.xmi"},
      {CT::ctZIP, L".zip", L"*.zip (ZIP archives)", L"*.zip"},
      {CT::ctPDF, L".pdf", L"*.pdf (Adobe PDF Files)", L"*.pdf"},
      // The panel shown by hand over a text member: the last embedded kind's extension stays.
      {CT::ctEBCDICText, L".zip", L"*.dat (.dat files)", L"*.dat"},
      {CT::ctBinary, L".pdf", L"*.dat (.dat files)", L"*.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    const TVTFileDialogSetup s = SaveEmbeddedSetup(c.ct, c.ext, vtplatform::JoinPath(dir, std::wstring(L"MEMB") + c.ext));
    EXPECT_EQ(s.Title, L"Save Embedded Data");
    EXPECT_EQ(s.DefaultExt, c.ext);
    EXPECT_EQ(s.Folder, dir);
    EXPECT_EQ(s.FileName, std::wstring(L"MEMB") + c.ext);
    EXPECT_EQ(s.Filters, (std::vector<TVTFileFilter>{{c.description, c.pattern}}));
  }
  // Without a proposed path (nothing embedded was selected yet) the dialog proposes nothing.
  const TVTFileDialogSetup none = SaveEmbeddedSetup(CT::ctUnknown, L"", L"");
  EXPECT_EQ(none.FileName, L"");
  EXPECT_EQ(none.Folder, L"");
}

TEST(Help, DocumentBesideTheProgram) {
  EXPECT_EQ(HelpFilePath(vtplatform::JoinPath(L"", L"prog")), vtplatform::JoinPath(L"", L"prog") +
                                                                 vtplatform::PathDelimiter() + L"Dorvex-Help.html");
  EXPECT_EQ(HelpFilePath(L""), L"Dorvex-Help.html");
}

// ---- Printing ----

using namespace vtprint;

TEST(PrintPages, DialogPageCount) {
  const std::pair<int64_t, int64_t> cases[] = {{0, 0}, {1, 1}, {59, 1}, {60, 1}, {61, 2}, {120, 2}, {130, 3},
                                               {-5, 0}, {6000000000LL, 100000000LL}};
  for (const auto& c : cases) EXPECT_EQ(PageCount(c.first), c.second) << c.first;
}

TEST(PrintPages, LinesOfARange) {
  struct Case {
    int64_t from, to;
    int32_t L;
    int64_t count;
    int64_t first, last;  // last < first: nothing
  };
  const Case cases[] = {
      // 130 lines at 60 a page: pages 1-3; page 2 is lines 60-119 and page 3 the rest.
      {2, 2, 60, 130, 60, 119},
      {1, 3, 60, 130, 0, 129},
      {3, 3, 60, 130, 120, 129},
      {1, 1, 60, 130, 0, 59},
      // The printer's pages hold 59 lines: the range that reaches the last page still prints
      // every line; a range that stops before it stops at its own pages.
      {1, 2, 59, 120, 0, 119},
      {2, 2, 59, 120, 59, 119},
      {1, 1, 59, 120, 0, 58},
      // Pages of 61 lines: page 3 of the dialog has nothing left to print.
      {3, 3, 61, 122, 0, -1},
      {1, 3, 61, 122, 0, 121},
      // Page numbers outside the dialog's range are clamped; a reversed range prints nothing.
      {0, 9, 60, 130, 0, 129},
      {3, 2, 60, 130, 0, -1},
      // No lines, or a broken line count per page.
      {1, 1, 60, 0, 0, -1},
      {1, 1, 0, 5, 0, 4},
      {1, 1, -3, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "-" << c.to << " L=" << c.L << " n=" << c.count);
    const TVTLineRange r = LinesOfPages(c.from, c.to, c.L, c.count);
    if (c.last < c.first) {
      EXPECT_TRUE(r.Empty());
      EXPECT_EQ(r.Count(), 0);
    } else {
      EXPECT_EQ(r.First, c.first);
      EXPECT_EQ(r.Last, c.last);
    }
  }
}

TEST(PrintPages, SheetsOfARange) {
  // Pages 2-3 of 130 lines at 60 a page: lines 60-119 on one sheet, 120-129 on the next.
  TVTPrintedPages sheets = PrintedPages(LinesOfPages(2, 3, 60, 130), 60);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].First, 60);
  EXPECT_EQ(sheets[0].Last, 119);
  EXPECT_EQ(sheets[1].First, 120);
  EXPECT_EQ(sheets[1].Last, 129);
  // 59-line sheets: the two dialog pages of 120 lines take three sheets, the last with 2 lines.
  sheets = PrintedPages(LinesOfPages(1, 2, 59, 120), 59);
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[2].First, 118);
  EXPECT_EQ(sheets[2].Last, 119);
  EXPECT_TRUE(PrintedPages(TVTLineRange{}, 60).empty());
  // Every line of a range is on exactly one sheet, in order.
  const TVTLineRange all = LinesOfPages(1, PageCount(1000), 7, 1000);
  int64_t next = all.First;
  for (const TVTPrintedPage& p : PrintedPages(all, 7)) {
    EXPECT_EQ(p.First, next);
    EXPECT_LE(p.Last - p.First, 6);
    next = p.Last + 1;
  }
  EXPECT_EQ(next, 1000);
  // A view of billions of lines: the sheets are worked out, not listed.
  const TVTLineRange huge{0, int64_t(3) << 31};
  const TVTPrintedPages many = PrintedPages(huge, 59);
  EXPECT_EQ(many.size(), static_cast<size_t>(((int64_t(3) << 31) + 1 + 58) / 59));
  EXPECT_EQ(many[many.size() - 1].Last, huge.Last);
  EXPECT_EQ(many[many.size() - 1].First, int64_t(many.size() - 1) * 59);

  EXPECT_EQ(LineTop(0, 100), 20);
  EXPECT_EQ(LineTop(3, 100), 320);
}

TEST(PrintPages, FontCellAndLinesPerPage) {
  struct Case {
    int32_t w, h, columns, measured;
    int32_t cw, ch, lh, L;
  };
  const Case cases[] = {
      // A4 at 600 dpi (printable 4760 x 6779): 121 columns of 39 pixels, 60 lines of 112.
      {4760, 6779, 121, 112, 39, 112, 112, 60},
      {4760, 6779, 80, 112, 59, 112, 112, 60},
      // A measured line a pixel taller than the cell gives a line fewer per page.
      {4760, 6779, 80, 113, 59, 112, 113, 59},
      // Width below 1 counts as 80; no measurement keeps the cell height.
      {4760, 6779, 0, 0, 59, 112, 112, 60},
      {4760, 6779, -4, -1, 59, 112, 112, 60},
      // Pages smaller than the margins, or of no size at all, still give a cell of 1 pixel.
      {30, 30, 121, 0, 1, 1, 1, 1},
      {0, 0, 80, 0, 1, 1, 1, 1},
      {-100, -100, 80, 5, 1, 1, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " cols=" << c.columns);
    TVTPrintLayout l = FontCell(c.w, c.h, c.columns);
    EXPECT_EQ(l.ColumnWidth, c.cw);
    EXPECT_EQ(l.CharHeight, c.ch);
    SetLineHeight(l, c.h, c.measured);
    EXPECT_EQ(l.LineHeight, c.lh);
    EXPECT_EQ(l.LinesPerPage, c.L);
  }
}

}  // namespace

// The save dialog selects the type that matches the default extension, so a proposed
// "COMPILE.dat" is not turned into "COMPILE.dat.txt" by a first type of "*.txt".
TEST(SaveDialogs, TheFilterOfTheDefaultExtensionIsSelected) {
  const std::vector<vtcmd::TVTFileFilter> raw =
      vtcmd::ParseFilter(L"Text Files (*.txt)|*.txt|Data Files (*.dat)|*.dat|All Files (*.*)|*.*");
  const std::vector<vtcmd::TVTFileFilter> open = vtcmd::ParseFilter(L"XMIT files (*.xmi, *.xmit)|*.xmi; *.xmit");
  struct Case {
    const std::vector<vtcmd::TVTFileFilter>* filters;
    const wchar_t* ext;
    unsigned index;
  };
  const Case cases[] = {{&raw, L".dat", 2}, {&raw, L".txt", 1}, {&raw, L"DAT", 2},    {&raw, L".zip", 0},
                        {&raw, L"", 0},     {&open, L".xmit", 1}, {&open, L".xmi", 1}, {&open, L".xm", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    EXPECT_EQ(vtcmd::FilterIndexForExtension(*c.filters, c.ext), c.index);
  }
  EXPECT_EQ(vtcmd::FilterIndexForExtension(raw, vtcmd::SaveRawSetup(vtcmd::TVTNodeKind::nkMember, L"M", L"").DefaultExt), 2u);
}
