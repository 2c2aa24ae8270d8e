// The viewer's commands driven from outside under wine, as a user meets them: the platform's
// file dialogs answered by typing a name and pressing OK, what the commands write compared with
// what the reader writes for the same file in this process, the clipboard and the registry
// read back, the preferences and extract dialogs filled in and confirmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/XmitWriter.h"
#include "tests/viewer/DorvexTestSupport.h"
#include "tests/viewer/ViewerClient.h"
// After windows.h (by the client header), which it needs.
#include <winspool.h>

#include "viewer/DorvexIds.h"
#include "xmit/VTXMIExtract.h"
#include "xmit/VTXMILineSources.h"
#include "xmit/VTXMIParser.h"

namespace {

using namespace viewerclient;
using namespace dorvextest;
using vttest::Bytes;

const std::wstring kKey = L"Software\\Vantrel\\Dorvex";

// The run: a scratch folder, and what the registry key and the settings file held before (put
// back afterwards).
struct TCommandRun : TRun {
  std::map<std::wstring, TRegValue> SavedKey;
  bool HadKey = false;
};
TCommandRun* gCmd = nullptr;

// The viewer's registry key as it was before the run.
void RestoreKey() {
  RegDeleteKeyTree(kKey);
  for (const auto& v : gCmd->SavedKey) RegWriteValue(kKey, v.first, v.second);
}

class TCommandEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    gCmd = new TCommandRun();
    gCmd->Begin(L"dorvex-commands");
    for (const std::wstring& n : RegValueNames(kKey)) {
      gCmd->HadKey = true;
      if (const std::optional<TRegValue> v = RegReadValue(kKey, n)) gCmd->SavedKey[n] = *v;
    }
  }
  void TearDown() override {
    gCmd->End();
    RestoreKey();
    delete gCmd;
    gCmd = nullptr;
  }
};
testing::Environment* const gCmdEnv = testing::AddGlobalTestEnvironment(new TCommandEnvironment);

std::wstring FolderOf(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/"));
}

// A fresh folder of the run for one case's output.
std::wstring OutFolder(const std::wstring& name) {
  const std::wstring f = gCmd->Folder + L"\\" + name;
  RemoveTree(f);
  EXPECT_TRUE(MakeFolder(f)) << f;
  return f;
}

// The settings file's value of key; none when no line sets it.
std::optional<std::wstring> SettingValue(const std::wstring& key) {
  const std::optional<std::string> bytes = ReadFileBytes(SettingsFile());
  if (!bytes) return std::nullopt;
  size_t skip = bytes->rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  const std::wstring text = skip ? FromUtf8(bytes->substr(skip))
                                 : std::wstring(bytes->begin(), bytes->end());
  return dorvextest::SettingValue(SplitLines(text), key);
}

// Two byte strings: equal, else where they part.
testing::AssertionResult SameBytes(const std::string& want, const std::optional<std::string>& got) {
  if (!got) return testing::AssertionFailure() << "the file cannot be read";
  if (want == *got) return testing::AssertionSuccess();
  size_t i = 0;
  while (i < want.size() && i < got->size() && want[i] == (*got)[i]) ++i;
  return testing::AssertionFailure() << want.size() << " bytes wanted, " << got->size()
                                     << " written; they part at byte " << i;
}

// The file's bytes, waited for until they are want (the viewer writes a file once its dialog
// has closed, and may still be at it); otherwise the last bytes read, none when unreadable.
std::optional<std::string> WrittenBytes(const std::wstring& path, const std::string& want) {
  std::optional<std::string> got;
  WaitUntil([&] { return (got = ReadFileBytes(path)) == want; }, 5000);
  return got;
}

// Lines as a text file holds them: ANSI code page, CR LF after each.
std::string AnsiTextFile(const std::vector<std::wstring>& lines) {
  std::string out;
  for (const std::wstring& l : lines) {
    if (!l.empty()) {
      const int n = WideCharToMultiByte(CP_ACP, 0, l.data(), int(l.size()), nullptr, 0, nullptr,
                                        nullptr);
      std::string a(size_t(n > 0 ? n : 0), '\0');
      if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, l.data(), int(l.size()), &a[0], n, nullptr, nullptr);
      out += a;
    }
    out += "\r\n";
  }
  return out;
}

std::wstring Joined(const std::vector<std::wstring>& lines) {
  std::wstring s;
  for (const std::wstring& l : lines) s += l + L"\r\n";
  return s;
}

// The files below a folder (relative path -> bytes), subfolders included.
void ReadTree(const std::wstring& root, const std::wstring& rel,
              std::map<std::wstring, std::string>& out) {
  WIN32_FIND_DATAW fd;
  const std::wstring dir = rel.empty() ? root : root + L"\\" + rel;
  const HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring n = fd.cFileName;
    if (n == L"." || n == L"..") continue;
    const std::wstring r = rel.empty() ? n : rel + L"\\" + n;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ReadTree(root, r, out);
    else
      out[r] = ReadFileBytes(root + L"\\" + r).value_or("<unreadable>");
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

testing::AssertionResult SameTrees(const std::wstring& want, const std::wstring& got) {
  std::map<std::wstring, std::string> a, b;
  ReadTree(want, L"", a);
  ReadTree(got, L"", b);
  if (a.empty()) return testing::AssertionFailure() << "the reader wrote nothing";
  for (const auto& f : a) {
    const auto g = b.find(f.first);
    if (g == b.end()) return testing::AssertionFailure() << "missing: " << f.first;
    if (g->second != f.second) return testing::AssertionFailure() << "differs: " << f.first;
  }
  for (const auto& f : b)
    if (!a.count(f.first)) return testing::AssertionFailure() << "extra: " << f.first;
  return testing::AssertionSuccess();
}

// The launch files of the viewer in the temporary folder ("VT_" names).
std::set<std::wstring> LaunchFiles() {
  wchar_t tmp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH, tmp);
  std::wstring dir(tmp, n <= MAX_PATH ? n : 0);
  if (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  std::set<std::wstring> out;
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((dir + L"\\VT_*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do out.insert(dir + L"\\" + fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// The names of the files below a folder, for a failure's message.
std::string FilesIn(const std::wstring& folder) {
  std::map<std::wstring, std::string> files;
  ReadTree(folder, L"", files);
  std::string out = "files there:";
  for (const auto& f : files) out += " " + ToUtf8(f.first);
  return out;
}

bool EndsWith(const std::wstring& s, const std::wstring& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A library with an embedded transmission, a ZIP archive and a text member.
std::wstring EmbeddedFixture() {
  vttest::TPDSDataSet ds;
  ds.DSName = "VANTREL.EMBED.LIB";
  ds.BLKSIZE = 3120;
  vttest::TSeqDataSet inner;
  inner.Records = vttest::FixedRecords({"AN INNER TRANSMISSION"}, 80);
  ds.Members.push_back(RawMember("NESTED", vttest::TXmitBuilder().Sequential(inner), 0x40));
  Bytes zip = {'P', 'K', 3, 4};
  for (int i = 0; i < 400; ++i) zip.push_back(uint8_t(i * 37 + 11));
  ds.Members.push_back(RawMember("ARCHIVE", zip, 0));
  vttest::TPDSMember readme;
  readme.Name = "README";
  readme.Blocks = vttest::BlockFixed(
      vttest::FixedRecords({"THIS LIBRARY HOLDS EMBEDDED FILES.", "THE END."}, 80), 80, 3120);
  ds.Members.push_back(readme);
  return WriteFixture(gCmd->Folder, L"embedded.xmi", vttest::TXmitBuilder().PDS(ds));
}

// A quick start here also writes "ReopenLast=False": no file is re-opened.
class DorvexCommands : public TDorvexTest {
 protected:
  DorvexCommands() : TDorvexTest({L"ReopenLast=False"}) {}

  // A viewer still running after a failure is killed; the window placement and recent files
  // a case left behind do not reach the next one.
  void TearDown() override {
    TDorvexTest::TearDown();
    RestoreKey();
  }

  // The members of the open file's data set, as the tree shows them.
  std::vector<TTreeNode> Members() const {
    const std::vector<TTreeNode> tree = V.ReadTree();
    if (tree.empty()) return {};
    const TTreeNode& root = tree[0];
    return root.Children.empty() ? std::vector<TTreeNode>() : root.Children.back().Children;
  }

  // Selects the member and waits for its view.
  void SelectMember(const std::wstring& name, const std::wstring& view) {
    const std::vector<TTreeNode> members = Members();
    const TTreeNode* node = FindNode(members, name);
    ASSERT_NE(nullptr, node) << name;
    ASSERT_TRUE(V.Select(node->Item)) << name;
    const std::wstring mode = L"View Mode: " + view;
    ASSERT_EQ(mode, WaitFor([&] { return V.StatusText(2); }, mode)) << name;
  }

  // Runs a command that opens a file dialog owned by the main window: checks its title (when
  // one is given) and its proposed name (when one is given), then answers it with path.
  void AnswerDialogOf(UINT command, const std::wstring& title, const std::wstring& proposed,
                      const std::wstring& path, bool* asked = nullptr) {
    ASSERT_TRUE(V.PostCommand(command));
    ASSERT_NO_FATAL_FAILURE(AnswerOpenDialog(title, proposed, path, asked));
  }
  void AnswerOpenDialog(const std::wstring& title, const std::wstring& proposed,
                        const std::wstring& path, bool* asked = nullptr) {
    const HWND dlg = V.WaitOwnedDialog(V.Main(), kStateTimeoutMs);
    ASSERT_NE(nullptr, dlg) << "no dialog";
    if (!title.empty()) {
      EXPECT_EQ(title, WindowText(dlg));
    }
    if (!proposed.empty()) {
      EXPECT_EQ(proposed, WindowText(FileDialogNameBox(dlg))) << "the proposed name";
    }
    ASSERT_EQ(int(TFileDialogResult::Accepted), int(AnswerFileDialog(dlg, path, true, asked)))
        << "the dialog did not take " << path;
    V.Settle();
  }

  // Clicks a check box of a dialog when its state is not on already, as a user does; true
  // when it shows on.
  bool SetBox(HWND box, bool on) const {
    const auto state = [&] {
      LRESULT checked = 0;
      return SendTo(box, BM_GETCHECK, 0, 0, &checked) && checked == BST_CHECKED;
    };
    if (state() == on) return true;
    return V.ClickButton(box) && WaitUntil([&] { return state() == on; }, 5000);
  }

  // Starts the viewer (a quick start) on the file and switches to the file's low-level view.
  void OpenInLowLevelView(const std::wstring& file) {
    QuickSettings();
    ASSERT_TRUE(Start(Quote(file)));
    ExpectOpen(file);
    ASSERT_TRUE(V.PostCommand(IDM_VIEWSTRUCTURE));
    ASSERT_EQ(L"View Mode:  XMI Low Level",
              WaitFor([&] { return V.StatusText(2); }, L"View Mode:  XMI Low Level"));
  }
};

// ---- Open, copy, views ----

// Open through the dialog (the name typed, OK), Copy All of a member's text, the native and
// translated views of the same member, the low-level structure, and the toggle doing nothing
// where it has no other view.
TEST_F(DorvexCommands, OpenThroughTheDialogThenCopyAllToggleAndStructure) {
  const std::wstring file = Sample("sample_pds_fb80.xmi");
  TReader reader(file);
  QuickSettings();
  ASSERT_TRUE(Start(L""));
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_OPEN, L"Open", L"", file));
  ExpectOpen(file);
  const std::vector<TTreeNode> members = Members();
  ASSERT_FALSE(members.empty());
  const std::wstring member = members[0].Caption;

  // In the member list the toggle changes nothing.
  EXPECT_EQ(L"View Mode: Member List", V.StatusText(2));
  const std::vector<std::wstring> list = V.MemoLines();
  ASSERT_TRUE(V.PostCommand(IDM_TOGGLENATIVE));
  V.Settle();
  EXPECT_EQ(L"View Mode: Member List", V.StatusText(2));
  EXPECT_EQ(list, V.MemoLines());

  ASSERT_NO_FATAL_FAILURE(SelectMember(member, L"Text (Translated)"));
  const std::vector<std::wstring> translated = reader.MemberData(member, true, false);
  EXPECT_TRUE(SameLines(translated, V.MemoLines()));

  ASSERT_TRUE(SetClipboardText(L"before the copy"));
  ASSERT_TRUE(V.PostCommand(IDM_COPYALL));
  V.Settle();
  const std::wstring want = Joined(translated);
  std::optional<std::wstring> clip;
  WaitUntil([&] { return (clip = ClipboardText()) == want; }, 5000);
  EXPECT_EQ(std::optional<std::wstring>(want), clip) << "Copy All Data";

  // Native and back.
  ASSERT_TRUE(V.PostCommand(IDM_TOGGLENATIVE));
  EXPECT_EQ(L"View Mode: Text (Native)",
            WaitFor([&] { return V.StatusText(2); }, L"View Mode: Text (Native)"));
  EXPECT_TRUE(SameLines(reader.MemberData(member, false, false), V.MemoLines()));
  ASSERT_TRUE(V.PostCommand(IDM_TOGGLENATIVE));
  EXPECT_EQ(L"View Mode: Text (Translated)",
            WaitFor([&] { return V.StatusText(2); }, L"View Mode: Text (Translated)"));
  EXPECT_TRUE(SameLines(translated, V.MemoLines()));

  // The structure of the whole file, whatever node is selected; the toggle leaves it.
  ASSERT_TRUE(V.PostCommand(IDM_VIEWSTRUCTURE));
  EXPECT_EQ(L"View Mode:  XMI Low Level",
            WaitFor([&] { return V.StatusText(2); }, L"View Mode:  XMI Low Level"));
  // Its text column is translated as the last view was.
  const std::vector<std::wstring> lowLevel = reader.LowLevel(true);
  EXPECT_TRUE(SameLines(lowLevel, V.MemoLines()));
  ASSERT_TRUE(V.PostCommand(IDM_TOGGLENATIVE));
  V.Settle();
  EXPECT_EQ(L"View Mode:  XMI Low Level", V.StatusText(2));
  CloseViewer();
}

// ---- Saving ----

// Save Current Data writes the pane's lines (ANSI, CR LF); Save Current Native Data the
// member's host bytes, proposing the member's name with ".txt" and ".dat" in the file's folder;
// saving over an existing file asks first.
TEST_F(DorvexCommands, SaveCurrentDataAndNativeDataWriteTheViewAndTheHostBytes) {
  const std::wstring file = Sample("sample_pds_fb80.xmi");
  TReader reader(file);
  const std::wstring out = OutFolder(L"save");
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> members = Members();
  ASSERT_GE(members.size(), 2u);
  const std::wstring member = members[1].Caption;
  ASSERT_NO_FATAL_FAILURE(SelectMember(member, L"Text (Translated)"));

  const std::wstring text = out + L"\\" + member + L".txt";
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_SAVEDATA, L"", member + L".txt", text));
  const std::string translatedFile = AnsiTextFile(reader.MemberData(member, true, false));
  EXPECT_TRUE(SameBytes(translatedFile, WrittenBytes(text, translatedFile)));

  // The native view saved over the same file: asked first, then replaced.
  ASSERT_TRUE(V.PostCommand(IDM_TOGGLENATIVE));
  ASSERT_EQ(L"View Mode: Text (Native)",
            WaitFor([&] { return V.StatusText(2); }, L"View Mode: Text (Native)"));
  bool asked = false;
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_SAVEDATA, L"", L"", text, &asked));
  EXPECT_TRUE(asked) << "no question before replacing the file";
  const std::string nativeFile = AnsiTextFile(reader.MemberData(member, false, false));
  EXPECT_TRUE(SameBytes(nativeFile, WrittenBytes(text, nativeFile)));

  // The data set node proposes the data set's name and saves the member list.
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  ASSERT_EQ(1u, tree[0].Children.size());
  const TTreeNode& dsn = tree[0].Children[0];
  ASSERT_TRUE(V.Select(dsn.Item));
  ASSERT_EQ(L"View Mode: Member List",
            WaitFor([&] { return V.StatusText(2); }, L"View Mode: Member List"));
  const std::wstring list = out + L"\\list.txt";
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_SAVEDATA, L"", dsn.Caption + L".txt", list));
  const std::string listFile = AnsiTextFile(reader.MemberList());
  EXPECT_TRUE(SameBytes(listFile, WrittenBytes(list, listFile)));

  ASSERT_NO_FATAL_FAILURE(SelectMember(member, L"Text (Translated)"));
  const std::wstring raw = out + L"\\" + member + L".dat";
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_SAVERAW, L"", member + L".dat", raw));
  const std::string rawFile = reader.RawBytes(member);
  EXPECT_TRUE(SameBytes(rawFile, WrittenBytes(raw, rawFile))) << FilesIn(out);
  EXPECT_TRUE(V.TopWindows(L"#32770").empty()) << "a message box after saving";
  CloseViewer();
}

// Save Current Native Data on a sequential data set's node writes its records' host bytes
// (rather than nothing at all, without a word).
TEST_F(DorvexCommands, NativeDataOfASequentialDataSetAreItsRecordsHostBytes) {
  const std::wstring file = Sample("sample_seq_fb80.xmi");
  TReader reader(file);
  std::string expected;
  reader.Parser().WriteRawRecords(
      [&](const uint8_t* p, size_t n) { expected.append(reinterpret_cast<const char*>(p), n); });
  ASSERT_EQ(33u * 80u, expected.size());
  const std::wstring out = OutFolder(L"seqraw");
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  ASSERT_EQ(L"View Mode: Records (Text Mode)",
            WaitFor([&] { return V.StatusText(2); }, L"View Mode: Records (Text Mode)"));
  const std::wstring raw = out + L"\\VANTREL.SAMPLE.DATA.dat";
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_SAVERAW, L"", L"VANTREL.SAMPLE.DATA.dat", raw));
  EXPECT_TRUE(SameBytes(expected, WrittenBytes(raw, expected))) << FilesIn(out);
  CloseViewer();
}

// A file that cannot be written (another program holds it open without sharing) is reported
// in a message box naming it; the settings stay as they were.
TEST_F(DorvexCommands, ASaveThatCannotBeWrittenIsReportedAndLeavesTheSettingsAlone) {
  const std::wstring file = Sample("sample_pds_fb80.xmi");
  const std::wstring taken = OutFolder(L"taken") + L"\\taken.txt";
  ASSERT_TRUE(WriteFileBytes(taken, "held by another program\r\n"));
  QuickSettings({L"BackColor=255", L"FontName=Courier New"});
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> members = Members();
  ASSERT_FALSE(members.empty());
  ASSERT_NO_FATAL_FAILURE(SelectMember(members[0].Caption, L"Text (Translated)"));
  {
    const HANDLE held = CreateFileW(taken.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    bool asked = false;
    ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_SAVEDATA, L"", L"", taken, &asked));
    EXPECT_TRUE(asked);
    const std::optional<TMessageBox> box = V.WaitOwnedMessageBox(V.Main(), kStateTimeoutMs);
    CloseHandle(held);
    ASSERT_TRUE(box.has_value()) << "the failed save was not reported";
    EXPECT_NE(std::wstring::npos, box->Text.find(L"taken.txt")) << box->Text;
    ASSERT_TRUE(V.AnswerMessageBox(*box));
  }
  EXPECT_EQ(std::optional<std::string>("held by another program\r\n"), ReadFileBytes(taken));
  V.Settle();
  EXPECT_TRUE(V.Running());
  CloseViewer();
  EXPECT_EQ(std::optional<std::wstring>(L"255"), SettingValue(L"BackColor"));
  EXPECT_EQ(std::optional<std::wstring>(L"Courier New"), SettingValue(L"FontName"));
}

// Without a printer, Print and Print Setup say so in a message box; the window goes on and the
// settings stay as they were.
TEST_F(DorvexCommands, PrintWithoutAPrinterSaysSo) {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed,
                &count);
  if (needed > 0) GTEST_SKIP() << "this system has a printer";
  const std::wstring file = Sample("sample_seq_fb80.xmi");
  QuickSettings({L"BackColor=255"});
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  for (UINT command : {UINT(IDM_PRINT), UINT(IDM_PRINTSETUP)}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(V.PostCommand(command));
    const std::optional<TMessageBox> box = V.WaitOwnedMessageBox(V.Main(), kStateTimeoutMs);
    ASSERT_TRUE(box.has_value()) << "nothing said that no printer is there";
    EXPECT_EQ(L"No printer is installed", box->Text);
    ASSERT_TRUE(V.AnswerMessageBox(*box));
    V.Settle();
    EXPECT_TRUE(V.OwnedDialogs(V.Main()).empty()) << "a further dialog";
  }
  CloseViewer();
  EXPECT_EQ(std::optional<std::wstring>(L"255"), SettingValue(L"BackColor"));
}

// The panel's Save writes an embedded member's host bytes, proposing the member's name with
// the embedded file's extension; Save Current Native Data does the same while the panel shows.
// Launch writes a VT_*.tmp.xmi file that lives until the viewer ends.
TEST_F(DorvexCommands, EmbeddedFilesAreSavedAndLaunchedFromTemporaryFiles) {
  const std::wstring file = EmbeddedFixture();
  TReader reader(file);
  const std::wstring out = OutFolder(L"embedded");
  const std::set<std::wstring> launchBefore = LaunchFiles();
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);

  ASSERT_NO_FATAL_FAILURE(SelectMember(L"ARCHIVE", L"Hex Dump (Native)"));
  ASSERT_TRUE(V.InfoPanel().SaveVisible);
  const HWND panel = FindControl(V.Main(), IDC_PANEL, DORVEX_PANEL_CLASS);
  ASSERT_TRUE(V.ClickButton(FindControl(panel, IDC_SAVE)));
  const std::wstring zip = out + L"\\ARCHIVE.zip";
  ASSERT_NO_FATAL_FAILURE(AnswerOpenDialog(L"Save Embedded Data", L"ARCHIVE.zip", zip));
  const std::string archive = reader.RawBytes(L"ARCHIVE");
  EXPECT_TRUE(SameBytes(archive, WrittenBytes(zip, archive)));

  // Launch: whatever program the system has for .xmi (under wine perhaps none, and a message
  // box saying so), the file is written and stays while the viewer runs.
  ASSERT_NO_FATAL_FAILURE(SelectMember(L"NESTED", L"Hex Dump (Translated)"));
  ASSERT_TRUE(V.InfoPanel().LaunchVisible);
  ASSERT_TRUE(V.ClickButton(FindControl(panel, IDC_LAUNCH)));
  std::vector<std::wstring> launched;
  WaitUntil(
      [&] {
        launched.clear();
        for (const std::wstring& f : LaunchFiles())
          if (!launchBefore.count(f) && EndsWith(f, L".tmp.xmi")) launched.push_back(f);
        return !launched.empty();
      },
      kStateTimeoutMs);
  ASSERT_EQ(1u, launched.size()) << "no VT_*.tmp.xmi file in the temporary folder";
  if (const std::optional<TMessageBox> box = V.WaitOwnedMessageBox(V.Main(), 3000)) {
    ASSERT_TRUE(V.AnswerMessageBox(*box)) << box->Text;
  }
  V.Settle();
  const std::optional<std::string> nested(reader.RawBytes(L"NESTED"));
  EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(launched[0]) == nested; }, 5000))
      << "the launched file does not hold the member's bytes";
  EXPECT_TRUE(V.Running());

  // Save Current Native Data while the panel shows is the panel's Save.
  ASSERT_NO_FATAL_FAILURE(SelectMember(L"ARCHIVE", L"Hex Dump (Native)"));
  const std::wstring zip2 = out + L"\\again.zip";
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_SAVERAW, L"Save Embedded Data", L"ARCHIVE.zip", zip2));
  EXPECT_TRUE(SameBytes(archive, WrittenBytes(zip2, archive)));
  CloseViewer();
  EXPECT_FALSE(FileExists(launched[0])) << "the launched file outlived the viewer";
  std::set<std::wstring> left;
  for (const std::wstring& f : LaunchFiles())
    if (!launchBefore.count(f)) left.insert(f);
  EXPECT_TRUE(left.empty()) << "files left in the temporary folder: " << left.size();
}

// ---- Recent files and placement ----

const std::wstring kMRU = L"TfrmMain_MRUList";
const std::wstring kCoords = L"TfrmMain_WinCoordinates";

std::string RectBytes(const RECT& r) {
  const int32_t v[4] = {r.left, r.top, r.right, r.bottom};
  return std::string(reinterpret_cast<const char*>(v), sizeof(v));
}

RECT WindowRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

std::wstring RectText(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
         std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
}

// After two files were opened the registry lists both, most recent first, and the window's
// rectangle and state; the recent-files command opens the older one; files that are gone are
// dropped and the values above the list's count removed when it is saved.
TEST_F(DorvexCommands, RecentFilesAndThePlacementAreKeptInTheRegistry) {
  ASSERT_TRUE(RegDeleteKeyTree(kKey));
  const std::wstring first = Sample("sample_pds_fb80.xmi");
  const std::wstring second = Sample("sample_seq_fb80.xmi");
  QuickSettings();
  ASSERT_TRUE(Start(Quote(first)));
  ExpectOpen(first);
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_OPEN, L"Open", L"", second));
  ExpectOpen(second);
  EXPECT_EQ(std::optional<std::wstring>(second), RegReadString(kKey, kMRU + L"1"))
      << "the list is saved after every change";
  // The second item is the older file.
  ASSERT_TRUE(V.PostCommand(IDM_MRU_FIRST + 1));
  ExpectOpen(first);
  const RECT shown = WindowRect(V.Main());
  CloseViewer();

  EXPECT_EQ(std::optional<std::wstring>(first), RegReadString(kKey, kMRU + L"1"));
  EXPECT_EQ(std::optional<std::wstring>(second), RegReadString(kKey, kMRU + L"2"));
  EXPECT_FALSE(RegReadValue(kKey, kMRU + L"3").has_value());
  const std::optional<TRegValue> coords = RegReadValue(kKey, kCoords);
  ASSERT_TRUE(coords.has_value()) << "no window rectangle";
  EXPECT_EQ(DWORD(REG_BINARY), coords->Type);
  EXPECT_EQ(RectBytes(shown), coords->Data) << "the window was at " << RectText(shown).c_str();
  EXPECT_EQ(std::optional<DWORD>(0), RegReadDword(kKey, kCoords + L"-POS"));

  // A list of six of which three files are gone: the three left keep their order (blanks
  // around a path removed) and the values 4 to 6 go. A path with "&" opens as written.
  const std::wstring gone = gCmd->Folder + L"\\gone.xmi";
  const std::wstring amp = OutFolder(L"R&D") + L"\\A&B.xmi";
  ASSERT_TRUE(WriteFileBytes(amp, ReadFileBytes(second).value_or("")));
  ASSERT_TRUE(RegWriteString(kKey, kMRU + L"1", gone + L"1"));
  ASSERT_TRUE(RegWriteString(kKey, kMRU + L"2", L"  " + amp + L"  "));
  ASSERT_TRUE(RegWriteString(kKey, kMRU + L"3", gone + L"3"));
  ASSERT_TRUE(RegWriteString(kKey, kMRU + L"4", second));
  ASSERT_TRUE(RegWriteString(kKey, kMRU + L"5", gone + L"5"));
  ASSERT_TRUE(RegWriteString(kKey, kMRU + L"6", first));
  ASSERT_TRUE(Start(L""));
  ASSERT_TRUE(V.PostCommand(IDM_MRU_FIRST));
  ExpectOpen(amp);
  ASSERT_TRUE(V.PostCommand(IDM_MRU_FIRST + 2));
  ExpectOpen(first);
  CloseViewer();
  std::vector<std::wstring> names;
  for (const std::wstring& n : RegValueNames(kKey))
    if (n.rfind(kMRU, 0) == 0) names.push_back(n);
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::wstring>{kMRU + L"1", kMRU + L"2", kMRU + L"3"}), names);
  EXPECT_EQ(std::optional<std::wstring>(first), RegReadString(kKey, kMRU + L"1"));
  EXPECT_EQ(std::optional<std::wstring>(amp), RegReadString(kKey, kMRU + L"2"));
  EXPECT_EQ(std::optional<std::wstring>(second), RegReadString(kKey, kMRU + L"3"));
}

struct TPlacementCase {
  const char* Name;
  RECT Stored;
  DWORD State;
  std::optional<RECT> Shown;  // none: the stored rectangle is not used
  bool Maximised;
};

TEST_F(DorvexCommands, AStoredRectangleIsAppliedClampedOrIgnoredAtTheNextStart) {
  const int dw = GetSystemMetrics(SM_CXVIRTUALSCREEN), dh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  ASSERT_GT(dw, 900);
  ASSERT_GT(dh, 700);
  const std::vector<TPlacementCase> cases = {
      {"as stored", {100, 80, 700, 580}, 0, RECT{100, 80, 700, 580}, false},
      // Partly below the desktop: moved up until its bottom meets the desktop's.
      {"below the desktop", {50, dh - 200, 650, dh + 300}, 0, RECT{50, dh - 500, 650, dh}, false},
      {"too narrow", {100, 80, 250, 680}, 0, std::nullopt, false},
      {"state out of range", {120, 90, 720, 590}, 7, RECT{120, 90, 720, 590}, false},
      {"maximised", {120, 90, 720, 590}, 2, std::nullopt, true},
  };
  QuickSettings();
  for (const TPlacementCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(RegDeleteKeyTree(kKey));
    ASSERT_TRUE(RegWriteValue(kKey, kCoords, TRegValue{REG_BINARY, RectBytes(c.Stored)}));
    ASSERT_TRUE(RegWriteDword(kKey, kCoords + L"-POS", c.State));
    ASSERT_TRUE(Start(L""));
    const RECT got = WindowRect(V.Main());
    if (c.Shown) {
      EXPECT_EQ(RectText(*c.Shown), RectText(got));
    } else if (!c.Maximised) {
      EXPECT_NE(RectText(c.Stored), RectText(got));
    }
    EXPECT_EQ(c.Maximised, IsZoomed(V.Main()) != FALSE);
    CloseViewer();
    if (c.Maximised) {
      // The restored rectangle is kept under a maximised window, and the state with it.
      const std::optional<TRegValue> coords = RegReadValue(kKey, kCoords);
      ASSERT_TRUE(coords.has_value());
      EXPECT_EQ(RectBytes(c.Stored), coords->Data);
      EXPECT_EQ(std::optional<DWORD>(2), RegReadDword(kKey, kCoords + L"-POS"));
    }
  }
}

// ---- Preferences ----

// The preferences dialog, its controls set as a user sets them, closed with OK or Cancel.
class TPreferences {
 public:
  explicit TPreferences(const TViewer& v) : FViewer(v) {}
  bool Open() {
    if (!FViewer.PostCommand(IDM_PREFERENCES)) return false;
    FDialog = FViewer.WaitTopWindow(DORVEX_PREFERENCES_CLASS, kStateTimeoutMs);
    return FDialog != nullptr;
  }
  HWND Dialog() const { return FDialog; }
  HWND Control(int id) const { return FindControl(FDialog, id); }
  bool Checked(int id) const {
    LRESULT r = 0;
    return SendTo(Control(id), BM_GETCHECK, 0, 0, &r) && r == BST_CHECKED;
  }
  // Clicks a check box and waits until its state flipped.
  bool Toggle(int id) const {
    const bool before = Checked(id);
    return FViewer.ClickButton(Control(id)) &&
           WaitUntil([&] { return Checked(id) != before; }, 5000);
  }
  bool SetText(int id, const std::wstring& text) const {
    return SendTo(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  bool Press(int id) const { return FViewer.ClickButton(GetDlgItem(FDialog, id)); }
  bool WaitClosed() const {
    return FViewer.WaitTopWindowGone(DORVEX_PREFERENCES_CLASS, kStateTimeoutMs);
  }

 private:
  const TViewer& FViewer;
  HWND FDialog = nullptr;
};

// OK keeps what was ticked; Cancel keeps nothing; the system's colour and font dialogs closed
// with OK at their preset values change nothing.
TEST_F(DorvexCommands, PreferencesOkSavesTheBoxesAndCancelChangesNothing) {
  QuickSettings({L"BackColor=16777215", L"FontColor=0", L"FontName=Inconsolata"});
  ASSERT_TRUE(Start(L""));
  {
    TPreferences p(V);
    ASSERT_TRUE(p.Open()) << "no preferences dialog";
    EXPECT_EQ(L"Vantrel Dorvex Preferences", WindowText(p.Dialog()));
    EXPECT_FALSE(p.Checked(IDC_PREF_SPLASH));
    EXPECT_FALSE(p.Checked(IDC_PREF_REOPEN));
    ASSERT_TRUE(p.Toggle(IDC_PREF_SPLASH));
    ASSERT_TRUE(p.Toggle(IDC_PREF_REOPEN));
    // The colour dialogs and the font dialog, OK at once.
    for (int id : {IDC_PREF_FONTCOLOR, IDC_PREF_BACKCOLOR, IDC_PREF_FONT}) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(p.Press(id));
      const HWND sys = V.WaitOwnedDialog(p.Dialog(), kStateTimeoutMs);
      ASSERT_NE(nullptr, sys) << "no system dialog";
      HWND ok = nullptr;
      ASSERT_TRUE(WaitUntil([&] { return (ok = GetDlgItem(sys, IDOK)) != nullptr; }, 5000));
      ASSERT_TRUE(V.ClickButton(ok));
      ASSERT_TRUE(WaitUntil([&] { return !IsWindow(sys); }, 10000));
    }
    ASSERT_TRUE(p.Press(IDOK));
    ASSERT_TRUE(p.WaitClosed());
  }
  EXPECT_TRUE(V.TopWindows(L"#32770").empty()) << "a message box without a table change";
  {
    TPreferences p(V);
    ASSERT_TRUE(p.Open());
    EXPECT_TRUE(p.Checked(IDC_PREF_SPLASH));
    EXPECT_TRUE(p.Checked(IDC_PREF_REOPEN));
    ASSERT_TRUE(p.Toggle(IDC_PREF_SPLASH));
    ASSERT_TRUE(p.SetText(IDC_PREF_CODEPAGE, L"C:\\nowhere\\table.ilm"));
    ASSERT_TRUE(p.Press(IDCANCEL));
    ASSERT_TRUE(p.WaitClosed());
  }
  EXPECT_TRUE(V.TopWindows(L"#32770").empty()) << "a message box after Cancel";
  CloseViewer();
  EXPECT_EQ(std::optional<std::wstring>(L"True"), SettingValue(L"ShowSplash"));
  EXPECT_EQ(std::optional<std::wstring>(L"True"), SettingValue(L"ReopenLast"));
  EXPECT_EQ(std::optional<std::wstring>(L"16777215"), SettingValue(L"BackColor"));
  EXPECT_EQ(std::optional<std::wstring>(L"0"), SettingValue(L"FontColor"));
  EXPECT_EQ(std::optional<std::wstring>(L"Inconsolata"), SettingValue(L"FontName"));
  const std::optional<std::wstring> table = SettingValue(L"SBCSTranslate");
  EXPECT_TRUE(!table || table->empty()) << "Cancel kept the table path";
}

// A translation table chosen in the preferences says when it takes effect and does so with
// the next file opened: the German sample's umlauts.
TEST_F(DorvexCommands, ATranslationTableTakesEffectWithTheNextFileOpened) {
  const std::wstring file = Sample("sample_pds_de273.xmi");
  const std::wstring table =
      WindowsPath(std::string(VT_SAMPLES_DIR) + "/../translate/tables/cp273.ilm");
  ASSERT_TRUE(FileExists(table)) << "no table " << table;
  TReader plain(file);
  TReader german(file, table);
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  const std::vector<TTreeNode> members = Members();
  ASSERT_FALSE(members.empty());
  const std::wstring member = members[0].Caption;
  const std::vector<std::wstring> withGerman = german.MemberData(member, true, false);
  ASSERT_NE(plain.MemberData(member, true, false), withGerman) << "the sample shows no difference";
  bool umlaut = false;
  for (const std::wstring& l : withGerman)
    umlaut = umlaut ||
             l.find_first_of(L"\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df") != std::wstring::npos;
  ASSERT_TRUE(umlaut) << "the table gives no umlaut";

  {
    TPreferences p(V);
    ASSERT_TRUE(p.Open());
    ASSERT_TRUE(p.SetText(IDC_PREF_CODEPAGE, table));
    ASSERT_TRUE(p.Press(IDOK));
    const std::optional<TMessageBox> box = V.WaitOwnedMessageBox(p.Dialog(), kStateTimeoutMs);
    ASSERT_TRUE(box.has_value()) << "no message about the code page";
    EXPECT_EQ(L"Changes to the Code Page will take effect when you open the next XMI file",
              box->Text);
    ASSERT_TRUE(V.AnswerMessageBox(*box));
    ASSERT_TRUE(p.WaitClosed());
  }
  // The open file keeps its map.
  ASSERT_NO_FATAL_FAILURE(SelectMember(member, L"Text (Translated)"));
  EXPECT_TRUE(SameLines(plain.MemberData(member, true, false), V.MemoLines()));
  // Opened again, it shows the table's letters.
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_OPEN, L"Open", L"", file));
  ExpectOpen(file);
  ASSERT_NO_FATAL_FAILURE(SelectMember(member, L"Text (Translated)"));
  EXPECT_TRUE(SameLines(withGerman, V.MemoLines()));
  CloseViewer();
  EXPECT_EQ(std::optional<std::wstring>(table), SettingValue(L"SBCSTranslate"));
}

// ---- Extract ----

struct TExtractCase {
  const char* Name;
  bool Subfolder;
};

// The extract dialog proposes the file's folder; with the box ticked or not, the files equal
// those the reader's extraction writes, and the completion message names the count and folder.
TEST_F(DorvexCommands, ExtractWritesWhatTheReaderWritesWithAndWithoutTheSubfolder) {
  const std::wstring file = Sample("sample_pds_fb80.xmi");
  QuickSettings();
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  for (const TExtractCase& c : {TExtractCase{"subfolder", true}, TExtractCase{"flat", false}}) {
    SCOPED_TRACE(c.Name);
    const std::wstring name(c.Name, c.Name + strlen(c.Name));
    const std::wstring mine = OutFolder(L"extract-" + name);
    const std::wstring theirs = OutFolder(L"reader-" + name);
    TVTXMIParser parser;
    parser.LoadXMIFile(file);
    ExtractAllMembers(parser, theirs, c.Subfolder);

    ASSERT_TRUE(V.PostCommand(IDM_EXTRACT));
    const HWND dlg = V.WaitTopWindow(DORVEX_EXTRACT_CLASS, kStateTimeoutMs);
    ASSERT_NE(nullptr, dlg) << "no extract dialog";
    EXPECT_EQ(L"Extract All Data From XMI", WindowText(dlg));
    const HWND path = FindControl(dlg, IDC_EXTRACT_PATH);
    EXPECT_EQ(FolderOf(file) + L"\\", WindowText(path));
    ASSERT_TRUE(SendTo(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(mine.c_str())));
    ASSERT_TRUE(SetBox(FindControl(dlg, IDC_EXTRACT_SUBDIR), c.Subfolder));
    ASSERT_TRUE(V.ClickButton(GetDlgItem(dlg, IDOK)));
    const std::optional<TMessageBox> done = V.WaitOwnedMessageBox(V.Main(), 60000);
    ASSERT_TRUE(done.has_value()) << "no completion message";
    const std::wstring target = c.Subfolder ? mine + L"\\VANTREL.SAMPLE.JCL\\" : mine + L"\\";
    EXPECT_EQ(L"Extracted 6 member(s) to " + target, done->Text);
    ASSERT_TRUE(V.AnswerMessageBox(*done));
    EXPECT_TRUE(SameTrees(theirs, mine));
  }
  CloseViewer();
}

// An extraction that stops names the member, the error and the files written before it; the
// settings stay as they were.
TEST_F(DorvexCommands, AnExtractionThatStopsIsReportedWithWhatWasWritten) {
  const std::wstring file = Sample("sample_pds_fb80.xmi");
  TVTXMIParser parser;
  parser.LoadXMIFile(file);
  ASSERT_GE(parser.MemberCount(), 2);
  const std::wstring second = parser.MemberName(1);
  const std::wstring out = OutFolder(L"extract-stops");
  // A folder in the place of the second member's file.
  ASSERT_TRUE(MakeFolder(out + L"\\" + second + L".txt"));
  ASSERT_EQ(int(TVTXMIMemberContentType::ctEBCDICText), int(parser.GetContentType(second)));
  QuickSettings({L"BackColor=255"});
  ASSERT_TRUE(Start(Quote(file)));
  ExpectOpen(file);
  ASSERT_TRUE(V.PostCommand(IDM_EXTRACT));
  const HWND dlg = V.WaitTopWindow(DORVEX_EXTRACT_CLASS, kStateTimeoutMs);
  ASSERT_NE(nullptr, dlg) << "no extract dialog";
  ASSERT_TRUE(SendTo(FindControl(dlg, IDC_EXTRACT_PATH), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(out.c_str())));
  ASSERT_TRUE(SetBox(FindControl(dlg, IDC_EXTRACT_SUBDIR), false));
  ASSERT_TRUE(V.ClickButton(GetDlgItem(dlg, IDOK)));
  const std::optional<TMessageBox> msg = V.WaitOwnedMessageBox(V.Main(), 60000);
  ASSERT_TRUE(msg.has_value()) << "the stopped extraction was not reported";
  // The member, the path that failed, and the one file written before it.
  EXPECT_NE(std::wstring::npos, msg->Text.find(L" " + second + L":")) << msg->Text;
  EXPECT_NE(std::wstring::npos, msg->Text.find(second + L".txt")) << msg->Text;
  EXPECT_TRUE(EndsWith(msg->Text, L"1 file(s) were written before it.")) << msg->Text;
  ASSERT_TRUE(V.AnswerMessageBox(*msg));
  EXPECT_TRUE(FileExists(out + L"\\" + parser.MemberName(0) + L".txt"))
      << "the file written before the error is gone";
  CloseViewer();
  EXPECT_EQ(std::optional<std::wstring>(L"255"), SettingValue(L"BackColor"));
}

}  // namespace


// ---- Find ----

namespace {

// The first match of text (case-blind, ASCII) at or after (line, column), as the viewer finds
// it; line -1 when there is none.
std::pair<int64_t, size_t> FirstMatch(const std::vector<std::wstring>& lines, const std::wstring& text,
                                      size_t line, size_t column) {
  auto lower = [](std::wstring s) {
    for (wchar_t& c : s)
      if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
    return s;
  };
  const std::wstring want = lower(text);
  for (size_t i = line; i < lines.size(); ++i) {
    const size_t at = lower(lines[i]).find(want, i == line ? column : 0);
    if (at != std::wstring::npos) return {int64_t(i), at};
  }
  return {-1, 0};
}

}  // namespace

// Find through the find box marks the match (the status shows its line, Copy gives its text),
// F3 and Shift+F3 go to the next and back, and a text that is not there is reported.
TEST_F(DorvexCommands, FindMarksTheMatchAndReportsAMiss) {
  const std::wstring file = Sample("sample_pds_fb80.xmi");
  TReader reader(file);
  ASSERT_NO_FATAL_FAILURE(OpenInLowLevelView(file));
  const std::vector<std::wstring> lines = reader.LowLevel(true);
  ASSERT_GT(lines.size(), 200u) << "the view should be longer than a page";
  // A piece of ten characters with a capital letter that occurs twice in the first half of the
  // view (so the viewer can make each match's line the top line), searched in small letters.
  std::wstring needle;
  std::pair<int64_t, size_t> first{-1, 0}, second{-1, 0};
  for (size_t i = lines.size() / 4; i < lines.size() / 2 && needle.empty(); ++i) {
    for (size_t col = 0; col + 10 <= lines[i].size() && needle.empty(); ++col) {
      const std::wstring piece = lines[i].substr(col, 10);
      if (std::none_of(piece.begin(), piece.end(), [](wchar_t c) { return c >= L'A' && c <= L'Z'; })) continue;
      const auto a = FirstMatch(lines, piece, 0, 0);
      const auto b = FirstMatch(lines, piece, size_t(a.first), a.second + 1);
      if (a.first > 0 && b.first > a.first && b.first < int64_t(lines.size() / 2)) {
        needle = piece;
        first = a;
        second = b;
      }
    }
  }
  ASSERT_FALSE(needle.empty()) << "no piece that occurs twice";
  for (wchar_t& c : needle)
    if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);

  ASSERT_TRUE(V.PostCommand(IDM_FIND));
  const HWND box = V.WaitTopWindow(DORVEX_FIND_CLASS, kStateTimeoutMs);
  ASSERT_NE(nullptr, box);
  const HWND edit = FindControl(box, IDC_FIND_TEXT, L"Edit");
  ASSERT_NE(nullptr, edit);
  ASSERT_TRUE(SendTo(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(needle.c_str())));
  ASSERT_TRUE(V.ClickButton(FindControl(box, IDOK, L"Button")));

  // The match: its line on top, its text the selected block.
  auto expectMatch = [&](const std::pair<int64_t, size_t>& m, const char* what) {
    const std::wstring status = TopLineStatus(m.first, int64_t(lines.size()));
    EXPECT_EQ(status, WaitFor([&] { return V.StatusText(1); }, status)) << what;
    ASSERT_TRUE(SetClipboardText(L"before the copy"));
    ASSERT_TRUE(V.PostCommand(IDM_COPY));
    V.Settle();
    const std::wstring want = lines[size_t(m.first)].substr(m.second, needle.size()) + L"\r\n";
    std::optional<std::wstring> clip;
    WaitUntil([&] { return (clip = ClipboardText()) == want; }, 5000);
    EXPECT_EQ(std::optional<std::wstring>(want), clip) << what;
  };
  ASSERT_NO_FATAL_FAILURE(expectMatch(first, "Find Next"));
  ASSERT_TRUE(V.PostCommand(IDM_FINDNEXT));
  ASSERT_NO_FATAL_FAILURE(expectMatch(second, "F3"));
  ASSERT_TRUE(V.PostCommand(IDM_FINDPREV));
  ASSERT_NO_FATAL_FAILURE(expectMatch(first, "Shift+F3"));
  // The pane still shows the whole view.
  EXPECT_TRUE(SameLines(lines, V.MemoLines()));

  // A miss says so and leaves the block where it was.
  const std::wstring missing = L"no such text in this file";
  ASSERT_TRUE(SendTo(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(missing.c_str())));
  ASSERT_TRUE(V.ClickButton(FindControl(box, IDOK, L"Button")));
  const std::optional<TMessageBox> mb = V.WaitMessageBox(kStateTimeoutMs);
  ASSERT_TRUE(mb.has_value()) << "no message for a text that is not there";
  EXPECT_EQ(L"Cannot find \"" + missing + L"\"", mb->Text);
  EXPECT_TRUE(V.AnswerMessageBox(*mb));
  EXPECT_EQ(TopLineStatus(first.first, int64_t(lines.size())), V.StatusText(1));
  CloseViewer();
}

TEST_F(DorvexCommands, CopyAllOfAViewTooLargeForTheClipboardSaysSo) {
  // A million records of one byte: a 3 MB file whose low-level view (a title, the dump's title
  // line, a data line and a blank line per record) holds about 300 million characters.
  vttest::TSeqDataSet ds;
  ds.DSName = "VANTREL.TINY.RECORDS";
  ds.Records.assign(1100000, Bytes{0xC1});
  const std::wstring file =
      WriteFixture(gCmd->Folder, L"tiny-records.xmi", vttest::TXmitBuilder().Sequential(ds));
  ASSERT_NO_FATAL_FAILURE(OpenInLowLevelView(file));
  TVTXMIParser reader;
  reader.LoadXMIFile(file);
  const int64_t count = MakeLowLevelSource(reader)->Count();
  ASSERT_GT(count, 4400000);  // four lines per record
  const std::wstring status = TopLineStatus(0, count);
  ASSERT_EQ(status, WaitFor([&] { return V.StatusText(1); }, status));

  ASSERT_TRUE(SetClipboardText(L"before the copy"));
  ASSERT_TRUE(V.PostCommand(IDM_COPYALL));
  const std::optional<TMessageBox> mb = V.WaitMessageBox(60000);
  ASSERT_TRUE(mb.has_value()) << "no message for a view too large for the clipboard";
  EXPECT_EQ(L"This view is too large for the clipboard. Use Save Current Data to write it to a file instead.",
            mb->Text);
  EXPECT_TRUE(V.AnswerMessageBox(*mb));
  EXPECT_EQ(std::optional<std::wstring>(L"before the copy"), ClipboardText());
  // Nor does the pane hand its text to another program in one piece.
  DWORD_PTR length = 1;
  ASSERT_TRUE(SendMessageTimeoutW(FindControl(V.Main(), IDC_MEMO), WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 60000,
                                  &length));
  EXPECT_EQ(0u, length);
  CloseViewer();
}

TEST_F(DorvexCommands, ABigLibrarysMemberListShowsWhileItsMembersLoadAndStaysWhereItWasScrolled) {
  // 400 members of 1 MB with ISPF statistics: the member list comes from the directory at the
  // file's start, well before the 400 MB of members' data has loaded. The window shows it then
  // and keeps it as the loaded file's view, so a scroll made meanwhile stays.
  vttest::TPDSDataSet ds;
  ds.DSName = "VANTREL.BIG.MEMBERS";
  for (int i = 0; i < 400; ++i) {
    vttest::TPDSMember m = RawMember("B" + std::to_string(1000 + i), Bytes(1000 * 1000, 0xC1 + i % 9), 0x40);
    vttest::TISPFStats st;
    st.Mod = static_cast<uint8_t>(i % 100);
    st.Lines = 12500;
    st.InitLines = 12500;
    m.ISPF = st;
    ds.Members.push_back(std::move(m));
  }
  const std::wstring big = WriteFixture(gCmd->Folder, L"big-members.xmi", vttest::TXmitBuilder().PDS(ds));
  TReader reader(big);
  const std::vector<std::wstring> list = reader.MemberList();
  ASSERT_EQ(402u, list.size());
  const int64_t count = int64_t(list.size());

  QuickSettings();
  ASSERT_TRUE(Start(Quote(big)));
  ExpectOpen(big);
  // The loaded file answers: a member's view.
  const std::vector<TTreeNode> members = Members();
  const TTreeNode* last = FindNode(members, L"B1399");
  ASSERT_NE(nullptr, last);
  ASSERT_TRUE(V.Select(last->Item));
  const std::wstring text = L"View Mode: Text (Translated)";
  ASSERT_EQ(text, WaitFor([&] { return V.StatusText(2); }, text));
  EXPECT_TRUE(SameLines(reader.MemberData(L"B1399", true, false), V.MemoLines()));

  // Opened again from the recent files: the member list is the first thing shown.
  ASSERT_TRUE(V.PostCommand(IDM_MRU_FIRST));
  const std::wstring mode = L"View Mode: Member List";
  ASSERT_TRUE(WaitUntil([&] { return V.StatusText(2) == mode; }, kStateTimeoutMs, 1));
  const bool beforeTheEnd = V.Caption() != kTitle + L" [" + big + L"]";
  // Where the file has not loaded yet, the window answers and the pane scrolls.
  const std::wstring info =
      L"XMI was created by USER1 at node NODE1. It contains an unloaded PDS RECFM=FB LRECL=80 (400 Members)";
  EXPECT_EQ(info, V.StatusText(0));
  ASSERT_TRUE(SendTo(FindControl(V.Main(), IDC_MEMO), WM_VSCROLL, SB_BOTTOM, 0));
  const std::wstring bottom = V.StatusText(1);
  ExpectOpen(big);
  std::printf("the member list was shown before the load ended: %s\n", beforeTheEnd ? "yes" : "no");

  EXPECT_EQ(mode, V.StatusText(2));
  EXPECT_EQ(info, V.StatusText(0));
  EXPECT_TRUE(SameLines(list, V.MemoLines()));
  EXPECT_NE(TopLineStatus(0, count), bottom);
  EXPECT_EQ(bottom, V.StatusText(1));
  CloseViewer();
}

TEST_F(DorvexCommands, ALargeLibraryShowsItsOwnTreeAfterAnotherFileAndWhenOpenedAgain) {
  // 2,600 members, their directory in the host's order (letters before digits) where the
  // loaded file orders digits first: the tree the window builds while the file loads must
  // take the loaded file's order. And more members than a tree is emptied of item by item.
  vttest::TPDSDataSet ds;
  ds.DSName = "VANTREL.MANY.MEMBERS";
  ds.BLKSIZE = 3120;
  const std::vector<std::string> lettered = {"MA", "MB", "MZ"};
  for (const std::string& name : lettered)
    ds.Members.push_back(RawMember(name, Bytes(80, 0xC1 + (name[1] - 'A') % 9), 0x40));
  for (int i = 0; i < 2597; ++i) {
    const std::string name = "M" + std::to_string(1000 + i);
    ds.Members.push_back(RawMember(name, Bytes(80, 0xF0 + i % 10), 0x40));
  }
  const std::wstring big = WriteFixture(gCmd->Folder, L"many-members.xmi", vttest::TXmitBuilder().PDS(ds));
  const std::wstring small = Sample("sample_seq_fb80.xmi");
  TReader reader(big);
  const std::vector<std::wstring> names = reader.MemberNames();
  ASSERT_EQ(2600u, names.size());
  ASSERT_EQ(L"M1000", names.front());
  ASSERT_EQ(L"MZ", names.back());

  QuickSettings();
  ASSERT_TRUE(Start(Quote(big)));
  ExpectOpen(big);
  auto expectLibrary = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::vector<TTreeNode> members = Members();
    EXPECT_EQ(names, Captions(members));
    EXPECT_EQ(L"View Mode: Member List", V.StatusText(2));
    // A member's node shows that member (the node's place in the loaded file's list).
    for (const std::wstring name : {L"MB", L"M3596", L"M1000"}) {
      const TTreeNode* node = FindNode(members, name);
      ASSERT_NE(nullptr, node) << name;
      ASSERT_TRUE(V.Select(node->Item)) << name;
      const std::wstring mode = L"View Mode: Text (Translated)";
      EXPECT_EQ(mode, WaitFor([&] { return V.StatusText(2); }, mode)) << name;
      EXPECT_TRUE(SameLines(reader.MemberData(name, true, false), V.MemoLines())) << name;
    }
  };
  expectLibrary("opened");

  // The tree control a close replaced (hidden at once) is destroyed once the window is idle.
  auto oneTreeControlLeft = [&] {
    return WaitUntil(
        [&] {
          int trees = 0;
          EnumChildWindows(
              V.Main(),
              [](HWND w, LPARAM count) {
                wchar_t cls[64] = {};
                GetClassNameW(w, cls, 64);
                if (lstrcmpiW(cls, WC_TREEVIEWW) == 0) ++*reinterpret_cast<int*>(count);
                return TRUE;
              },
              reinterpret_cast<LPARAM>(&trees));
          return trees == 1;
        },
        kStateTimeoutMs);
  };

  // Another file: the tree holds that file alone.
  ASSERT_NO_FATAL_FAILURE(AnswerDialogOf(IDM_OPEN, L"Open", L"", small));
  ExpectOpen(small);
  const std::vector<TTreeNode> tree = V.ReadTree();
  ASSERT_EQ(1u, tree.size());
  EXPECT_EQ(L"sample_seq_fb80.xmi", tree[0].Caption);
  ASSERT_EQ(1u, tree[0].Children.size());
  EXPECT_TRUE(tree[0].Children[0].Children.empty());
  EXPECT_TRUE(oneTreeControlLeft());

  // The library again, from the recent files (the second of them), then closed.
  ASSERT_TRUE(V.PostCommand(IDM_MRU_FIRST + 1));
  ExpectOpen(big);
  expectLibrary("opened again");
  ASSERT_TRUE(V.PostCommand(IDM_CLOSE));
  EXPECT_EQ(L"XMI File Closed", WaitFor([&] { return V.StatusText(0); }, L"XMI File Closed"));
  EXPECT_TRUE(V.ReadTree().empty());
  EXPECT_TRUE(oneTreeControlLeft());
  CloseViewer();
}
