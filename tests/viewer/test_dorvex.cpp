// Dorvex.exe driven from outside under wine, as a user meets it: started with a command line
// on a known settings file, its tree, text pane, status bar, information panel, message boxes,
// splash screen and about box read back and compared with what the reader gives for the same
// file. The cases share the viewer's settings file, so they run one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/VTStrUtils.h"
#include "support/XmitWriter.h"
#include "tests/viewer/DorvexTestSupport.h"
#include "tests/viewer/ViewerClient.h"
#include "viewer/DorvexIds.h"
#include "xmit/VTXMIParser.h"

namespace {

using namespace viewerclient;
using namespace dorvextest;
using vttest::Bytes;
using TContent = TVTXMIMemberContentType;

// Images of the tree nodes.
constexpr int kFileImage = 7, kMemberImage = 6, kPDSImage = 10, kPDSEImage = 11, kSeqImage = 12,
              kSeqVarImage = 13;

// The run: a scratch folder for fixtures, and the settings file found before the run (put back
// afterwards).
TRun* gRun = nullptr;

class TRunEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    gRun = new TRun();
    gRun->Begin(L"dorvex-test");
    ASSERT_TRUE(FileExists(ViewerExe())) << "the viewer is not built";
    // Without a display no window can be made: say so once instead of failing every case.
    const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(nullptr, probe) << "no display: the viewer's tests need one (scripts/test runs "
                                 "them under xvfb-run)";
    DestroyWindow(probe);
  }
  void TearDown() override {
    gRun->End();
    delete gRun;
    gRun = nullptr;
  }
};
testing::Environment* const gEnv = testing::AddGlobalTestEnvironment(new TRunEnvironment);

std::wstring FileNameOf(const std::wstring& path) {
  return path.substr(path.find_last_of(L"\\/") + 1);
}

std::vector<std::wstring> SettingsLines() {
  const std::optional<std::string> bytes = ReadFileBytes(SettingsFile());
  if (!bytes) return {};
  const std::wstring text(bytes->begin(), bytes->end());  // the tests write ASCII only
  std::vector<std::wstring> lines = SplitLines(text);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // after the last CR LF
  return lines;
}

std::wstring LineStatus(size_t count) {
  return count == 0 ? std::wstring()
                    : L"Line: 1 of " + vtstr::FormatThousands(static_cast<int64_t>(count));
}

// A quick start here writes no ReopenLast line: the viewer's default (re-open) holds.
class Dorvex : public TDorvexTest {
 protected:
  // The window holds no file: plain caption, empty tree, text pane and panel.
  void ExpectNothingOpen(const std::wstring& status0) {
    EXPECT_EQ(kTitle, WaitFor([&] { return V.Caption(); }, kTitle));
    EXPECT_TRUE(V.ReadTree().empty());
    EXPECT_EQ(L"", V.MemoText());
    EXPECT_EQ(status0, WaitFor([&] { return V.StatusText(0); }, status0));
    EXPECT_EQ(L"", V.StatusText(1));
    EXPECT_EQ(L"", V.StatusText(2));
    EXPECT_FALSE(V.InfoPanel().Visible);
  }

  // Selects the node and checks the view it shows: status panels 1 and 2 and the text.
  void SelectAndExpectView(const TTreeNode& node, const std::wstring& view,
                           const std::vector<std::wstring>& lines) {
    ASSERT_FALSE(lines.empty()) << "the reader gives no lines for " << node.Caption;
    ASSERT_TRUE(V.Select(node.Item)) << node.Caption;
    EXPECT_EQ(node.Item, V.SelectedItem());
    const std::wstring mode = L"View Mode: " + view;
    EXPECT_EQ(mode, WaitFor([&] { return V.StatusText(2); }, mode)) << node.Caption;
    EXPECT_TRUE(SameLines(lines, V.MemoLines())) << node.Caption;
    EXPECT_EQ(LineStatus(lines.size()), V.StatusText(1)) << node.Caption;
  }
};

// ---- Start-up ----

TEST_F(Dorvex, FirstStartShowsTheSplashOpensNothingAndSavesTheDefaults) {
  ASSERT_TRUE(DeleteSettings());
  ASSERT_TRUE(V.Start(ViewerExe(), L"")) << V.Error();

  // Waited for until shown: the splash screen is made first and its label after it.
  const HWND splash = V.WaitTopWindow(DORVEX_SPLASH_CLASS, kStateTimeoutMs);
  const ULONGLONG seen = GetTickCount64();
  ASSERT_NE(nullptr, splash) << "no splash screen";
  const std::wstring version = L"Version: 1.0.0";
  EXPECT_EQ(version,
            WaitFor([&] { return WindowText(FindControl(splash, IDC_SPLASH_VERSION)); }, version,
                    1000));
  EXPECT_NE(0, GetWindowLongW(splash, GWL_EXSTYLE) & WS_EX_TOPMOST) << "not kept above others";
  // It stays for its 2.9 seconds, then closes itself.
  Sleep(500);
  EXPECT_TRUE(IsWindow(splash)) << "the splash closed within half a second";
  EXPECT_TRUE(V.WaitTopWindowGone(DORVEX_SPLASH_CLASS, 4500)) << "the splash did not close";
  const ULONGLONG shown = GetTickCount64() - seen;
  EXPECT_GE(shown, 1500u) << "the splash was shown for " << shown << " ms only";
  EXPECT_TRUE(V.Running());

  V.Settle();
  EXPECT_EQ(3, V.StatusPanelCount());
  ExpectNothingOpen(L"");

  CloseViewer();
  EXPECT_EQ(std::optional<std::string>("[Dorvex]\r\n"
                                       "BackColor=16777215\r\n"
                                       "FontColor=0\r\n"
                                       "ReopenLast=True\r\n"
                                       "ShowSplash=True\r\n"
                                       "FontName=Inconsolata\r\n"
                                       "FontSize=12\r\n"),
            ReadFileBytes(SettingsFile()));
}

// "/reset" in lower case restores the defaults and saves them, keeps LastFileName, opens
// nothing (not even the last file) and says the file is closed.
TEST_F(Dorvex, ResetRestoresTheDefaultsAndOpensNothing) {
  const std::wstring last = Sample("sample_pds_fb80.xmi");
  ASSERT_TRUE(WriteSettings({L"[Dorvex]", L"BackColor=255", L"ShowSplash=False",
                             L"LastFileName=" + last}));
  ASSERT_TRUE(Start(L"/reset"));
  // The defaults are back before start-up decides on the splash, so it shows.
  EXPECT_NE(nullptr, V.WaitTopWindow(DORVEX_SPLASH_CLASS, 5000)) << "no splash after the reset";
  ExpectNothingOpen(L"XMI File Closed");
  EXPECT_TRUE(V.TopWindows(L"#32770").empty()) << "a message box for /reset";
  // The text pane is white again, not the stored red (seen once the splash is gone).
  EXPECT_TRUE(V.WaitTopWindowGone(DORVEX_SPLASH_CLASS, 6000));
  const HWND memo = FindControl(V.Main(), IDC_MEMO, DORVEX_MEMO_CLASS);
  EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(memo) == RGB(255, 255, 255); }, 5000))
      << std::hex << "the text pane shows 0x" << ScreenPixel(memo);
  CloseViewer();
  // The store replaces the lines it has and appends the others.
  EXPECT_TRUE(SameLines({L"[Dorvex]", L"BackColor=16777215", L"ShowSplash=True",
                         L"LastFileName=" + last, L"FontColor=0", L"ReopenLast=True",
                         L"FontName=Inconsolata", L"FontSize=12"},
                        SettingsLines()));
}

// The stored colour (red in the low byte) paints the text pane.
TEST_F(Dorvex, TheTextPaneTakesTheStoredBackgroundColour) {
  QuickSettings({L"BackColor=255", L"FontColor=16777215"});
  ASSERT_TRUE(Start(L""));
  const HWND memo = FindControl(V.Main(), IDC_MEMO, DORVEX_MEMO_CLASS);
  ASSERT_NE(nullptr, memo);
  EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(memo) == RGB(255, 0, 0); }, 5000))
      << std::hex << "the text pane shows 0x" << ScreenPixel(memo);
  CloseViewer();
}

struct TReopenCase {
  const char* Name;
  std::vector<std::wstring> Settings;  // after [Dorvex] and ShowSplash=False
  std::wstring Args;
  std::wstring Opened;                 // the file open afterwards; empty: none
  std::wstring Status0;                // status panel 0 when nothing is open
};

TEST_F(Dorvex, StartReopensTheLastFileOnlyWhenAskedAndPresentAndTheArgumentWins) {
  const std::wstring pds = Sample("sample_pds_fb80.xmi");
  const std::wstring seq = Sample("sample_seq_fb80.xmi");
  const std::wstring gone = gRun->Folder + L"\\deleted.xmi";
  const std::vector<TReopenCase> cases = {
      {"reopen", {L"ReopenLast=True", L"LastFileName=" + pds}, L"", pds, L""},
      {"reopen off", {L"ReopenLast=False", L"LastFileName=" + pds}, L"", L"", L""},
      {"last file gone", {L"ReopenLast=True", L"LastFileName=" + gone}, L"", L"", L""},
      {"argument wins", {L"ReopenLast=True", L"LastFileName=" + pds}, Quote(seq), seq, L""},
      // A missing file named on the command line is ignored without a message.
      {"missing argument", {L"ReopenLast=True", L"LastFileName=" + pds}, Quote(gone), L"",
       L"XMI File Closed"},
      // Blanks around a quoted path are removed before opening.
      {"blanks", {L"ReopenLast=False"}, Quote(L"  " + seq + L"  "), seq, L""},
  };
  for (const TReopenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QuickSettings(c.Settings);
    ASSERT_TRUE(Start(c.Args));
    if (c.Opened.empty()) {
      ExpectNothingOpen(c.Status0);
    } else {
      ExpectOpen(c.Opened);
      const std::vector<TTreeNode> tree = V.ReadTree();
      ASSERT_EQ(1u, tree.size());
      EXPECT_EQ(FileNameOf(c.Opened), tree[0].Caption);
    }
    EXPECT_TRUE(V.TopWindows(L"#32770").empty()) << "a message box";
    CloseViewer();
  }
}

// ---- Files ----

TEST_F(Dorvex, ALibraryShowsItsMemberListAndTheTextOfEachMember) {
  const std::wstring file = Sample("sample_pds_fb80.xmi");
  TReader reader(file);
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);

  // File node, data set node, the members in the reader's order.
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  const TTreeNode& root = tree[0];
  EXPECT_EQ(L"sample_pds_fb80.xmi", root.Caption);
  EXPECT_EQ(kFileImage, root.Image);
  EXPECT_EQ(kFileImage, root.SelectedImage);
  ASSERT_EQ(1u, root.Children.size()) << "a file without a message has one child";
  const TTreeNode& dsn = root.Children[0];
  EXPECT_EQ(L"VANTREL.SAMPLE.JCL", dsn.Caption);
  EXPECT_EQ(kPDSImage, dsn.Image);
  EXPECT_EQ(kPDSImage, dsn.SelectedImage);
  EXPECT_EQ(reader.MemberNames(), Captions(dsn.Children));
  for (const TTreeNode& m : dsn.Children) {
    EXPECT_EQ(kMemberImage, m.Image) << m.Caption;
    EXPECT_EQ(kMemberImage, m.SelectedImage) << m.Caption;
    EXPECT_TRUE(m.Children.empty()) << m.Caption;
  }

  // The data set node is selected and shows the member list.
  EXPECT_EQ(dsn.Item, V.SelectedItem());
  EXPECT_EQ(L"View Mode: Member List", V.StatusText(2));
  EXPECT_EQ(L"XMI was created by USER1 at node NODE1. It contains an unloaded PDS RECFM=FB "
            L"LRECL=80 (6 Members)",
            V.StatusText(0));
  const std::vector<std::wstring> list = reader.MemberList();
  EXPECT_TRUE(SameLines(list, V.MemoLines()));
  EXPECT_EQ(LineStatus(list.size()), V.StatusText(1));
  EXPECT_FALSE(V.InfoPanel().Visible);

  // Every member is EBCDIC text, shown translated.
  for (const TTreeNode& m : dsn.Children) {
    ASSERT_EQ(int(TContent::ctEBCDICText), int(reader.Parser().GetContentType(m.Caption)))
        << m.Caption;
    SelectAndExpectView(m, L"Text (Translated)", reader.MemberData(m.Caption, true, false));
    EXPECT_FALSE(V.InfoPanel().Visible) << m.Caption;
  }

  // The file node keeps the view of the last member.
  const std::vector<std::wstring> before = V.MemoLines();
  ASSERT_TRUE(V.Select(root.Item));
  EXPECT_EQ(L"View Mode: Text (Translated)", V.StatusText(2));
  EXPECT_EQ(before, V.MemoLines());
  EXPECT_FALSE(V.InfoPanel().Visible);
  // And the data set node shows the member list again.
  SelectAndExpectView(dsn, L"Member List", list);

  CloseViewer();
  const std::vector<std::wstring> settings = SettingsLines();
  EXPECT_NE(settings.end(),
            std::find(settings.begin(), settings.end(), L"LastFileName=" + file));
}

struct TLibraryCase {
  const char* File;
  std::wstring DSName;
  int Image;
  std::wstring Status0;
  TContent MemberType;      // the content of the first member
  std::wstring MemberView;  // and its view
  bool Convert, Dump;       // how the reader makes that view
};

TEST_F(Dorvex, LibrariesOfEachKindShowTheirImageInformationAndMemberView) {
  const std::vector<TLibraryCase> cases = {
      {"sample_loadlib.xmi", L"VANTREL.SAMPLE.LOAD", kPDSImage,
       L"XMI was created by USER1 at node NODE1. It contains an unloaded PDS RECFM=U "
       L"(4 Members)",
       TContent::ctLoadMember, L"Hex Dump (Translated)", true, true},
      {"sample_pdse.xmi", L"VANTREL.SAMPLE.PDSE.JCL", kPDSEImage,
       L"XMI was created by USER1 at node NODE1. It contains an unloaded PDSE RECFM=FB "
       L"LRECL=80 (3 Members)",
       TContent::ctEBCDICText, L"Text (Translated)", true, false},
      {"sample_pds_vb.xmi", L"VANTREL.SAMPLE.CLIST", kPDSImage,
       L"XMI was created by USER1 at node NODE1. It contains an unloaded PDS RECFM=VB "
       L"LRECL=255 (3 Members)",
       TContent::ctEBCDICText, L"Text (Translated)", true, false},
  };
  QuickSettings();
  for (const TLibraryCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::wstring file = Sample(c.File);
    TReader reader(file);
    ASSERT_TRUE(Start(Quote(file)));
    ExpectOpen(file);
    const std::vector<TTreeNode> tree = V.ReadTree();
    ASSERT_EQ(1u, tree.size());
    ASSERT_EQ(1u, tree[0].Children.size());
    const TTreeNode& dsn = tree[0].Children[0];
    EXPECT_EQ(c.DSName, dsn.Caption);
    EXPECT_EQ(c.Image, dsn.Image);
    EXPECT_EQ(reader.MemberNames(), Captions(dsn.Children));
    EXPECT_EQ(L"View Mode: Member List", V.StatusText(2));
    EXPECT_EQ(c.Status0, V.StatusText(0));
    EXPECT_TRUE(SameLines(reader.MemberList(), V.MemoLines()));
    ASSERT_FALSE(dsn.Children.empty());
    const TTreeNode& first = dsn.Children[0];
    ASSERT_EQ(int(c.MemberType), int(reader.Parser().GetContentType(first.Caption)));
    SelectAndExpectView(first, c.MemberView, reader.MemberData(first.Caption, c.Convert, c.Dump));
    EXPECT_FALSE(V.InfoPanel().Visible);
    CloseViewer();
  }
}

struct TSeqCase {
  std::wstring File;
  std::wstring DSName;
  int Image;
  std::wstring View;
  std::wstring Status0;
};

// Sequential data sets: EBCDIC text shorter than 150 as record text, anything else as a
// record dump.
TEST_F(Dorvex, SequentialDataSetsShowTheirRecordsAsTextOrDump) {
  vttest::TXmitBuilder builder;
  vttest::TSeqDataSet wide;  // EBCDIC text, but records of 255
  wide.DSName = "VANTREL.WIDE.TEXT";
  wide.RECFM = 0x5000;  // VB
  wide.LRECL = 255;
  wide.BLKSIZE = 6233;
  for (int i = 0; i < 12; ++i)
    wide.Records.push_back(vttest::Ebcdic("LINE " + std::to_string(i) + " OF A WIDE REPORT " +
                                          std::string(size_t(i) * 9, '=')));
  vttest::TSeqDataSet binary;  // records of 80 that are no text
  binary.DSName = "VANTREL.BINARY.DATA";
  for (int r = 0; r < 5; ++r) {
    Bytes rec(80);
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = uint8_t((i * 7 + size_t(r) * 31) & 0x3F);
    binary.Records.push_back(rec);
  }
  const std::vector<TSeqCase> cases = {
      {Sample("sample_seq_fb80.xmi"), L"VANTREL.SAMPLE.DATA", kSeqImage, L"Records (Text Mode)",
       L"XMI was created by USER1 at node NODE1. It contains an unloaded Sequential File "
       L"RECFM=FB LRECL=80 (33 Records)"},
      {WriteFixture(gRun->Folder, L"wide.xmi", builder.Sequential(wide)), L"VANTREL.WIDE.TEXT",
       kSeqVarImage, L"Records (Hex Dump)",
       L"XMI was created by USER1 at node NODE1. It contains an unloaded Sequential File "
       L"RECFM=VB LRECL=255 (12 Records)"},
      {WriteFixture(gRun->Folder, L"binary.xmi", builder.Sequential(binary)),
       L"VANTREL.BINARY.DATA", kSeqImage, L"Records (Hex Dump)",
       L"XMI was created by USER1 at node NODE1. It contains an unloaded Sequential File "
       L"RECFM=FB LRECL=80 (5 Records)"},
  };
  QuickSettings();
  for (const TSeqCase& c : cases) {
    SCOPED_TRACE(FileNameOf(c.File));
    TReader reader(c.File);
    ASSERT_TRUE(Start(Quote(c.File)));
    ExpectOpen(c.File);
    const std::vector<TTreeNode> tree = V.ReadTree();
    ASSERT_EQ(1u, tree.size());
    ASSERT_EQ(1u, tree[0].Children.size());
    const TTreeNode& dsn = tree[0].Children[0];
    EXPECT_EQ(c.DSName, dsn.Caption);
    EXPECT_EQ(c.Image, dsn.Image);
    EXPECT_TRUE(dsn.Children.empty());
    EXPECT_EQ(dsn.Item, V.SelectedItem());
    EXPECT_EQ(L"View Mode: " + c.View, V.StatusText(2));
    EXPECT_EQ(c.Status0, V.StatusText(0));
    const std::vector<std::wstring> lines =
        c.View == L"Records (Text Mode)" ? reader.RecordText() : reader.RecordDump();
    EXPECT_TRUE(SameLines(lines, V.MemoLines()));
    EXPECT_EQ(LineStatus(lines.size()), V.StatusText(1));
    CloseViewer();
  }
}

TEST_F(Dorvex, AMessageIsAFirstNodeOfItsOwn) {
  const std::wstring file = Sample("sample_msg.xmi");
  TReader reader(file);
  ASSERT_TRUE(reader.Parser().HasMessage());
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  ASSERT_EQ((std::vector<std::wstring>{L"Message", L"VANTREL.SAMPLE.JCL"}),
            Captions(tree[0].Children));
  const TTreeNode& message = tree[0].Children[0];
  const TTreeNode& dsn = tree[0].Children[1];
  EXPECT_TRUE(message.Children.empty());
  EXPECT_EQ(reader.MemberNames(), Captions(dsn.Children));
  // Opening selects the data set, as for a file without a message.
  EXPECT_EQ(dsn.Item, V.SelectedItem());
  EXPECT_EQ(L"View Mode: Member List", V.StatusText(2));
  EXPECT_EQ(L"XMI was created by USER1 at node NODE1. It contains an unloaded PDS RECFM=FB "
            L"LRECL=80 (2 Members)",
            V.StatusText(0));

  const std::vector<std::wstring> lines = reader.Message();
  ASSERT_EQ(7u, lines.size());
  SelectAndExpectView(message, L"Message", lines);
  EXPECT_FALSE(V.InfoPanel().Visible);
  ASSERT_FALSE(dsn.Children.empty());
  const TTreeNode& member = dsn.Children[0];
  SelectAndExpectView(member, L"Text (Translated)", reader.MemberData(member.Caption, true, false));
  CloseViewer();
}

TEST_F(Dorvex, AFileThatIsNoXmitFileIsReportedAndLeavesTheWindowClosed) {
  const std::string text = "This is a text file,\r\nnot a transmission.\r\n";
  const std::wstring file =
      WriteFixture(gRun->Folder, L"notes.xmi", Bytes(text.begin(), text.end()));
  QuickSettings();
  ASSERT_TRUE(V.Start(ViewerExe(), Quote(file))) << V.Error();
  const std::optional<TMessageBox> box = V.WaitMessageBox(kStateTimeoutMs);
  ASSERT_TRUE(box.has_value()) << "no message box";
  EXPECT_EQ(L"The selected file:\r\n\r\n" + file +
                L"\r\n\r\ndoes not appear to be a valid XMI format.\r\n\r\n"
                L"Please check that the file was download correctly\r\n"
                L"(i.e. Binary format without CR/LFs)",
            box->Text);
  EXPECT_FALSE(box->Title.empty());
  ASSERT_TRUE(V.AnswerMessageBox(*box)) << "the box did not close on OK";
  V.Settle();
  ExpectNothingOpen(L"XMI File Closed");
  CloseViewer();
  // A file that failed to load is not remembered as the last file.
  for (const std::wstring& l : SettingsLines())
    EXPECT_NE(0u, l.rfind(L"LastFileName=", 0)) << l;
}

// A member whose data were cut from the file while the viewer held it open, as another
// program may do: selecting it fails after the file was opened. The error's own message is
// shown, the window carries on with the file, and the settings stay as the user had them.
TEST_F(Dorvex, AReadErrorAfterOpeningIsShownAndLeavesTheSettingsAlone) {
  vttest::TPDSDataSet ds;
  ds.DSName = "VANTREL.LARGE.LIB";
  ds.BLKSIZE = 3120;
  std::vector<std::string> text;
  for (int i = 1; i <= 5000; ++i)
    text.push_back("RECORD " + std::to_string(i) + " OF A LARGE MEMBER");
  vttest::TPDSMember large;
  large.Name = "LARGE";
  large.Blocks = vttest::BlockFixed(vttest::FixedRecords(text, 80), 80, 3120);
  vttest::TPDSMember small;
  small.Name = "SMALL";
  small.Blocks = vttest::BlockFixed(vttest::FixedRecords({"A SMALL MEMBER"}, 80), 80, 3120);
  ds.Members = {large, small};
  vttest::TPDSLayout layout;
  const std::wstring file =
      WriteFixture(gRun->Folder, L"cut.xmi", vttest::TXmitBuilder().PDS(ds, &layout));
  const vttest::TMemberLayout* first = layout.Find("LARGE");
  ASSERT_NE(nullptr, first);
  // The data come first, far from the end of the file where loading stopped reading, so
  // selecting the member must read the file again.
  ASSERT_EQ(first, &layout.Members.front());

  const std::vector<std::wstring> settings = {L"[Dorvex]", L"ShowSplash=False",
                                              L"BackColor=255", L"FontName=Courier New",
                                              L"ReopenLast=False"};
  ASSERT_TRUE(WriteSettings(settings));
  TReader reader(file);
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  ASSERT_EQ(1u, tree[0].Children.size());
  const std::vector<TTreeNode>& members = tree[0].Children[0].Children;
  ASSERT_EQ((std::vector<std::wstring>{L"LARGE", L"SMALL"}), Captions(members));

  // Everything from the first member's data on is gone: the directory stays.
  ASSERT_TRUE(SetFileSize(file, first->Offset));
  ASSERT_EQ(std::optional<uint64_t>(first->Offset), FileSize(file));
  std::wstring message;
  try {
    reader.Parser().GetContentType(L"LARGE");
  } catch (const std::exception& e) {
    message = FromUtf8(e.what());
  }
  ASSERT_FALSE(message.empty()) << "the reader still reads the member from the cut file";

  // The selection's handler waits in the message box, so the selection is posted.
  ASSERT_TRUE(V.PostSelect(members[0].Item));
  const std::optional<TMessageBox> box = V.WaitMessageBox(kStateTimeoutMs);
  ASSERT_TRUE(box.has_value()) << "no message box";
  EXPECT_EQ(L"Dorvex", box->Title);
  EXPECT_EQ(message, box->Text);
  ASSERT_TRUE(V.AnswerMessageBox(*box)) << "the box did not close on OK";

  // The window goes on with the file open.
  V.Settle();
  EXPECT_TRUE(V.Running());
  ExpectOpen(file);
  EXPECT_EQ(Captions(members), Captions(V.ReadTree().at(0).Children.at(0).Children));
  EXPECT_TRUE(V.TopWindows(L"#32770").empty()) << "a further message box";
  CloseViewer();

  // Nothing went back to its default; the open file is remembered.
  const std::vector<std::wstring> saved = SettingsLines();
  for (size_t i = 1; i < settings.size(); ++i) {
    const std::wstring key = settings[i].substr(0, settings[i].find(L'='));
    EXPECT_EQ(std::optional<std::wstring>(settings[i].substr(key.size() + 1)),
              SettingValue(saved, key))
        << key;
  }
  EXPECT_EQ(std::optional<std::wstring>(file), SettingValue(saved, L"LastFileName"));
}

// A path that the ANSI code page cannot hold: the viewer opens it, keeps it in the settings
// file in UTF-8 (the file then starts with a byte-order mark) and opens it from there again.
TEST_F(Dorvex, APathOutsideTheAnsiCodePageIsKeptInUtf8AndReopened) {
  const std::wstring folder = gRun->Folder + L"\\\u03a9\u03bc\u03ad\u03b3\u03b1";
  const std::wstring file = folder + L"\\\u6f22\u5b57.xmi";
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, file.c_str(), -1, nullptr, 0, nullptr,
                      &lost);
  if (!lost) GTEST_SKIP() << "the ANSI code page holds every character of the path";
  ASSERT_TRUE(MakeFolder(folder));
  const std::optional<std::string> sample = ReadFileBytes(Sample("sample_seq_fb80.xmi"));
  ASSERT_TRUE(sample.has_value());
  ASSERT_TRUE(WriteFileBytes(file, *sample));

  QuickSettings({L"ReopenLast=True"});
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  EXPECT_EQ(L"\u6f22\u5b57.xmi", tree[0].Caption);
  CloseViewer();

  const std::optional<std::string> saved = ReadFileBytes(SettingsFile());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(0u, saved->rfind("\xEF\xBB\xBF[Dorvex]\r\nShowSplash=False\r\nReopenLast=True\r\n", 0))
      << "no byte-order mark, or the lines that were there changed";
  EXPECT_NE(std::string::npos, saved->find("\r\nLastFileName=" + ToUtf8(file) + "\r\n"))
      << "the path is not there in UTF-8";

  // The next start finds it there.
  ASSERT_TRUE(Start(L""));
  ExpectOpen(file);
  EXPECT_TRUE(V.TopWindows(L"#32770").empty()) << "a message box";
  CloseViewer();
}

// ---- Members by content ----

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct TContentCase {
  std::string Member;
  TContent Type;
  std::wstring Line1, Line2;  // the panel's texts; empty: the panel is hidden
  bool Launch;
  bool Open;  // the member's first bytes are a layer (opened in place below it)
  std::wstring View;
  bool Convert, Dump;  // how the reader makes the view
};

TEST_F(Dorvex, MembersShowTheInformationPanelAndViewOfTheirContent) {
  vttest::TPDSDataSet ds;
  ds.DSName = "VANTREL.MIXED.LIB";
  ds.BLKSIZE = 3120;
  vttest::TSeqDataSet inner;
  inner.Records = vttest::FixedRecords({"AN INNER TRANSMISSION"}, 80);
  ds.Members.push_back(RawMember("NESTED", vttest::TXmitBuilder().Sequential(inner), 0x40));
  Bytes zip = Ascii("PK\x03\x04");
  zip.resize(300, 0x11);
  ds.Members.push_back(RawMember("ARCHIVE", zip, 0));
  ds.Members.push_back(RawMember("MANUAL", Ascii("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n"), 0x20));
  ds.Members.push_back(RawMember("TAPE", Bytes{0x50, 0, 0, 0, 0xA0, 0, 0xC8, 0xC5}, 0));
  ds.Members.push_back(RawMember("PROGRAM", Ascii("MZ\x90"), 0));
  Bytes binary;
  for (int i = 0; i < 160; ++i) binary.push_back(uint8_t(i & 0x3F));
  ds.Members.push_back(RawMember("BINARY", binary, 0));
  ds.Members.push_back(RawMember("ASCII", Ascii("Plain ASCII text, as a PC wrote it."), ' '));
  vttest::TPDSMember readme;
  readme.Name = "README";
  readme.Blocks = vttest::BlockFixed(
      vttest::FixedRecords({"THIS LIBRARY HOLDS ONE MEMBER OF EACH KIND.", "THE END."}, 80), 80,
      3120);
  ds.Members.push_back(readme);
  const std::wstring file =
      WriteFixture(gRun->Folder, L"mixed.xmi", vttest::TXmitBuilder().PDS(ds));

  const std::wstring saveOnly = L"Click \"Save\" to export the data to a new file.";
  const std::wstring launch = L"Click \"Save\" to export the data to a new file.  Click "
                              L"\"Launch\" to open the data in a new ";
  // Members whose first bytes are an XMIT file, a ZIP archive or a tape image also offer to
  // open them in place (the archive and tape here are no more than their first bytes).
  const std::wstring open = L"Click \"Open\" to show its contents below this member.  ";
  // Panel and plain members alternate, so each row also shows the panel hidden again.
  const std::vector<TContentCase> cases = {
      {"NESTED", TContent::ctXMI, L"This data appears to be an embedded XMI/XMIT file.",
       open + launch + L"Dorvex window", true, true, L"Hex Dump (Translated)", true, true},
      {"README", TContent::ctEBCDICText, L"", L"", false, false, L"Text (Translated)", true, false},
      {"ARCHIVE", TContent::ctZIP, L"This data appears to be an embedded ZIP file.",
       open + launch + L"ZIP window", true, true, L"Hex Dump (Native)", false, true},
      {"ASCII", TContent::ctASCIIText, L"", L"", false, false, L"Text (Native)", false, false},
      {"MANUAL", TContent::ctPDF, L"This data appears to be an embedded Adobe PDF file.",
       launch + L"Adobe PDF reader window", true, false, L"Hex Dump (Native)", false, true},
      {"BINARY", TContent::ctBinary, L"", L"", false, false, L"Hex Dump (Translated)", true, true},
      {"TAPE", TContent::ctAWS, L"This data appears to be an embedded AWSTAPE file.", open + saveOnly,
       false, true, L"Hex Dump (Translated)", true, true},
      {"PROGRAM", TContent::ctEXE, L"This data appears to be an embedded Executable File.",
       saveOnly, false, false, L"Hex Dump (Native)", false, true},
      {"README", TContent::ctEBCDICText, L"", L"", false, false, L"Text (Translated)", true, false},
  };

  TReader reader(file);
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  ASSERT_EQ(1u, tree[0].Children.size());
  const std::vector<TTreeNode>& members = tree[0].Children[0].Children;
  EXPECT_EQ(reader.MemberNames(), Captions(members));
  for (const TContentCase& c : cases) {
    SCOPED_TRACE(c.Member);
    const std::wstring name(c.Member.begin(), c.Member.end());
    ASSERT_EQ(int(c.Type), int(reader.Parser().GetContentType(name))) << "the fixture is wrong";
    const TTreeNode* node = FindNode(members, name);
    ASSERT_NE(nullptr, node);
    SelectAndExpectView(*node, c.View, reader.MemberData(name, c.Convert, c.Dump));
    const TInfoPanel panel = V.InfoPanel();
    EXPECT_EQ(!c.Line1.empty(), panel.Visible);
    if (!c.Line1.empty()) {
      EXPECT_EQ(c.Line1, panel.Line1);
      EXPECT_EQ(c.Line2, panel.Line2);
      EXPECT_EQ(c.Launch, panel.LaunchVisible);
      EXPECT_EQ(c.Open, panel.OpenVisible);
      EXPECT_TRUE(panel.SaveVisible);
    }
  }
  CloseViewer();
}

// ---- Text pane ----

// Keys and the wheel move the text pane's top line: PgDn and PgUp by the rows that fit, Down
// and a wheel notch by lines, Ctrl+End to the last page (which ends with one empty row) and
// Ctrl+Home back to the top; End without Ctrl and the wheel with Ctrl do nothing. Status panel
// 1 follows each move.
TEST_F(Dorvex, KeysAndTheWheelScrollTheTextPane) {
  constexpr int64_t kCount = 400;
  vttest::TSeqDataSet ds;
  ds.DSName = "VANTREL.LONG.LIST";
  std::vector<std::string> text;
  for (int64_t i = 1; i <= kCount; ++i) text.push_back("LINE " + std::to_string(i));
  ds.Records = vttest::FixedRecords(text, 80);
  const std::wstring file =
      WriteFixture(gRun->Folder, L"long.xmi", vttest::TXmitBuilder().Sequential(ds));
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  EXPECT_EQ(L"View Mode: Records (Text Mode)", V.StatusText(2));
  ASSERT_EQ(TopLineStatus(0, kCount), V.StatusText(1));
  const HWND memo = FindControl(V.Main(), IDC_MEMO, DORVEX_MEMO_CLASS);
  ASSERT_NE(nullptr, memo);
  // Sent, so the pane has scrolled and repainted when the call returns.
  const auto key = [&](UINT vk) { return SendTo(memo, WM_KEYDOWN, vk, 1); };
  const auto wheel = [&](int delta, WORD keys) {
    return SendTo(memo, WM_MOUSEWHEEL, MAKEWPARAM(keys, WORD(short(delta))), 0);
  };

  // A page is the rows that fit, whatever the window's and the font's size: the first PgDn
  // tells it.
  ASSERT_TRUE(key(VK_NEXT));
  std::wstring shown;
  WaitUntil([&] { return (shown = V.StatusText(1)) != TopLineStatus(0, kCount); }, 5000);
  const std::wstring head = L"Line: ", tail = L" of " + std::to_wstring(kCount);
  ASSERT_TRUE(shown.size() > head.size() + tail.size() &&
              shown.compare(0, head.size(), head) == 0 &&
              shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0)
      << "after PgDn: " << shown;
  const int64_t page =
      std::stoll(shown.substr(head.size(), shown.size() - head.size() - tail.size())) - 1;
  ASSERT_GE(page, 2) << shown;
  ASSERT_LE(page * 3, kCount) << "a page of " << page << " rows leaves too little to scroll";

  int64_t top = page;
  const auto expectTop = [&](const char* after) {
    const std::wstring want = TopLineStatus(top, kCount);
    EXPECT_EQ(want, WaitFor([&] { return V.StatusText(1); }, want)) << "after " << after;
  };
  ASSERT_TRUE(key(VK_NEXT));
  top += page;
  expectTop("a second PgDn");
  ASSERT_TRUE(key(VK_DOWN));
  top += 1;
  expectTop("Down");
  ASSERT_TRUE(key(VK_PRIOR));
  top -= page;
  expectTop("PgUp");

  UINT notch = 3;
  if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &notch, 0)) notch = 3;
  ASSERT_NE(0u, notch) << "wheel scrolling is turned off in this system";
  const int64_t perNotch = notch == WHEEL_PAGESCROLL ? page : int64_t(notch);
  ASSERT_TRUE(wheel(-WHEEL_DELTA, 0));
  top += perNotch;
  expectTop("a wheel notch towards the user");
  ASSERT_TRUE(wheel(2 * WHEEL_DELTA, 0));
  top -= 2 * perNotch;
  expectTop("two wheel notches away from the user");
  ASSERT_TRUE(wheel(-WHEEL_DELTA, MK_CONTROL));
  expectTop("a wheel notch with Ctrl");
  ASSERT_TRUE(key(VK_END));
  expectTop("End without Ctrl");

  // With Ctrl held as a user holds it: typed into the focused pane.
  ASSERT_TRUE(V.FocusControl(memo)) << "the text pane did not take the keyboard focus";
  expectTop("a click into the pane");
  ASSERT_TRUE(TypeChord({VK_CONTROL, VK_END}));
  top = kCount - page + 1;
  expectTop("Ctrl+End");
  ASSERT_TRUE(TypeChord({VK_CONTROL, VK_HOME}));
  top = 0;
  expectTop("Ctrl+Home");
  CloseViewer();
}

// ---- About box ----

TEST_F(Dorvex, TheAboutBoxShowsTheVersionAndClosesWithItsButton) {
  QuickSettings();
  ASSERT_TRUE(Start(L""));
  ASSERT_TRUE(V.PostCommand(IDM_ABOUT));
  const HWND about = V.WaitTopWindow(DORVEX_ABOUT_CLASS, kStateTimeoutMs);
  ASSERT_NE(nullptr, about) << "no about box";
  EXPECT_EQ(L"About Vantrel Dorvex", WaitFor([&] { return WindowText(about); },
                                             L"About Vantrel Dorvex"));
  EXPECT_EQ(L"Version:1.0.0", WindowText(FindControl(about, IDC_ABOUT_VERSION)));
  const HWND close = FindControl(about, IDC_ABOUT_CLOSE, L"Button");
  ASSERT_NE(nullptr, close);
  EXPECT_EQ(L"&Close", WindowText(close));
  ASSERT_TRUE(V.ClickButton(close));
  EXPECT_TRUE(V.WaitTopWindowGone(DORVEX_ABOUT_CLASS, 10000)) << "the about box stayed";
  // The main window is usable again.
  V.Settle();
  EXPECT_EQ(kTitle, V.Caption());
  CloseViewer();
}

}  // namespace
