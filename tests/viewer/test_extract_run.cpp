// The viewer's extraction run: progress steps, the completion message passed through, and
// failures (a folder where a member's file must go, a file cut short after loading, a folder
// that cannot be made) turned into a message naming the member, the error and the files
// written before it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/VTStrUtils.h"
#include "platform/TempDir.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "viewer/VTExtractRun.h"
#include "xmit/XmitTestUtil.h"

using namespace vttest;

namespace {

// What the system says when a folder stands where a file is to be created.
#ifdef _WIN32
const wchar_t kFolderInTheWay[] = L": a folder of that name exists.";
#else
const wchar_t kFolderInTheWay[] = L": Is a directory.";
#endif

Bytes Text80(const std::string& ascii) {
  Bytes b(ascii.begin(), ascii.end());
  b.resize(80, ' ');
  return b;
}

// A library USER.SRC of three text members A, B, C (written in that order).
TPDSDataSet ThreeMembers() {
  return Library(0x9000, 80, {Member("A", {Text80("first")}), Member("B", {Text80("second")}),
                              Member("C", {Text80("third")})});
}

std::wstring Delimited(const std::wstring& dir) { return dir + vtplatform::PathDelimiter(); }

// Every step, unthrottled.
struct TRecorder {
  std::vector<TVTExtractStep> Steps;
  TExtractProgressFn Fn() {
    return [this](const TVTExtractStep& s) { Steps.push_back(s); };
  }
};

std::wstring Tail(int64_t written) {
  return written == 0 ? L"\r\n\r\nNo file was written before it."
                      : L"\r\n\r\n" + vtstr::FormatThousands(written) + L" file(s) were written before it.";
}

}  // namespace

TEST(ExtractRun, SuccessPassesTheCompletionMessageAndReportsEveryMember) {
  TLoaded f(TXmitBuilder().PDS(ThreeMembers()));
  TTempDir dir;
  for (bool subfolder : {false, true}) {
    SCOPED_TRACE(subfolder);
    const std::wstring out = dir.File(subfolder ? L"sub" : L"plain");
    TRecorder rec;
    const TExtractOutcome o = RunExtraction(f.P, out, subfolder, rec.Fn(), std::chrono::milliseconds(0));
    EXPECT_EQ(o.Result, TExtractResult::erExtracted);
    EXPECT_TRUE(o.Ok());
    const std::wstring F = subfolder ? Delimited(Delimited(out) + L"USER.SRC") : Delimited(out);
    EXPECT_EQ(o.Message, L"Extracted 3 member(s) to " + F);
    EXPECT_EQ(ReadFile(F + L"C.txt"), "third" + std::string(75, ' ') + "\r\n");
    ASSERT_EQ(rec.Steps.size(), 3u);
    const wchar_t* names[] = {L"A", L"B", L"C"};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rec.Steps[i].Index, static_cast<int64_t>(i));
      EXPECT_EQ(rec.Steps[i].Count, 3);
      EXPECT_EQ(rec.Steps[i].Member, names[i]);
      EXPECT_EQ(rec.Steps[i].Written, static_cast<int64_t>(i));
      EXPECT_FALSE(rec.Steps[i].DataSet);
    }
    EXPECT_EQ(ExtractProgressText(rec.Steps[1]), L"Extracting member 2 of 3: B");
  }
}

// With the default interval, a quick extraction reports only its first member; without a
// progress function it runs just the same.
TEST(ExtractRun, ProgressIsThrottled) {
  TLoaded f(TXmitBuilder().PDS(ThreeMembers()));
  TTempDir dir;
  TRecorder rec;
  EXPECT_TRUE(RunExtraction(f.P, dir.File(L"a"), false, rec.Fn(), std::chrono::hours(1)).Ok());
  ASSERT_EQ(rec.Steps.size(), 1u);
  EXPECT_EQ(rec.Steps[0].Member, L"A");
  const TExtractOutcome o = RunExtraction(f.P, dir.File(L"b"), false, nullptr);
  EXPECT_EQ(o.Message, L"Extracted 3 member(s) to " + Delimited(dir.File(L"b")));
}

TEST(ExtractRun, FolderWhereAMembersFileMustGo) {
  TLoaded f(TXmitBuilder().PDS(ThreeMembers()));
  TTempDir dir;
  const std::wstring out = dir.File(L"out");
  const std::wstring blocker = Delimited(out) + L"B.txt";
  vtplatform::CreateFolders(blocker);
  const TExtractOutcome o = RunExtraction(f.P, out, false, nullptr);
  EXPECT_EQ(o.Result, TExtractResult::erFailed);
  EXPECT_FALSE(o.Ok());
  EXPECT_EQ(o.Written, 1);
  EXPECT_EQ(o.Message, L"Extraction stopped at member B: Cannot create file " + blocker +
                           kFolderInTheWay + Tail(1));
  // What was written before stays; nothing after the failure is written.
  EXPECT_TRUE(vtplatform::FileExists(Delimited(out) + L"A.txt"));
  EXPECT_FALSE(vtplatform::FileExists(Delimited(out) + L"C.txt"));
}

// An entry without data (an alias whose main member is missing) gives no file and is not
// counted among the files written.
TEST(ExtractRun, EntriesWithoutDataAreNotCounted) {
  TPDSDataSet load = Library(0xC000, 0, {Member("AAA", {Bytes(100, 0x07)}), Member("PGM", {Bytes(100, 0x07)})});
  for (TPDSMember& m : load.Members) m.Load = TLoadModuleAttrs();
  TLoadModuleAttrs orphan;
  orphan.MainName = "GONE";
  load.Aliases = {{"BBB", "PGM", {}, orphan, {}}};
  TLoaded f(TXmitBuilder().PDS(load));
  TTempDir dir;
  const std::wstring out = dir.File(L"out");
  const std::wstring blocker = Delimited(out) + L"PGM.load";
  vtplatform::CreateFolders(blocker);
  TRecorder rec;
  const TExtractOutcome o = RunExtraction(f.P, out, false, rec.Fn(), std::chrono::milliseconds(0));
  EXPECT_EQ(o.Message, L"Extraction stopped at member PGM: Cannot create file " + blocker + kFolderInTheWay + Tail(1));
  ASSERT_EQ(rec.Steps.size(), 3u);
  EXPECT_EQ(rec.Steps[1].Member, L"BBB");
  EXPECT_EQ(rec.Steps[2].Written, 1);
}

// The input cut short after it was loaded: reading member B fails with the reader's own
// error, after A was written. A is larger than the reader's buffer, so B is read from the file
// again after the cut.
TEST(ExtractRun, InputCutShortWhileExtracting) {
  TPDSLayout layout;
  TPDSDataSet ds = ThreeMembers();
  ds.Members[0].Blocks = BlockFixed(FixedRecords(std::vector<std::string>(5000, "LINE"), 80), 80, 27920);
  const Bytes bytes = TXmitBuilder().PDS(ds, &layout);
  TLoaded f(bytes);
  const TMemberLayout* b = layout.Find("B");
  ASSERT_NE(b, nullptr);
  std::error_code ec;
  std::filesystem::resize_file(std::filesystem::path(vtplatform::NativePath(f.File.Path())), b->Offset + 4, ec);
  if (ec) GTEST_SKIP() << "cannot cut the open file short here: " << ec.message();
  TTempDir dir;
  const TExtractOutcome o = RunExtraction(f.P, dir.File(L"out"), false, nullptr);
  ASSERT_EQ(o.Result, TExtractResult::erFailed) << vtplatform::ToUtf8(o.Message);
  EXPECT_EQ(o.Written, 1);
  const std::wstring head = L"Extraction stopped at member B: ";
  EXPECT_EQ(o.Message.substr(0, head.size()), head) << vtplatform::ToUtf8(o.Message);
  // The reader's own error follows.
  EXPECT_EQ(o.Message.compare(head.size(), 22, L"Unexpected end of file"), 0) << vtplatform::ToUtf8(o.Message);
  EXPECT_EQ(o.Message.substr(o.Message.size() - Tail(1).size()), Tail(1));
}

// A folder that cannot be made fails before any member; a sequential data set fails at the
// data set and succeeds with the core's message.
TEST(ExtractRun, FolderErrorsAndSequentialDataSets) {
  TTempDir dir;
  const std::wstring plain = dir.File(L"regular.txt");
  { vtplatform::TVTFileStream p(plain, vtplatform::TVTFileStream::TMode::Create); }
  TLoaded lib(TXmitBuilder().PDS(ThreeMembers()));
  TRecorder rec;
  const TExtractOutcome o = RunExtraction(lib.P, vtplatform::JoinPath(plain, L"x"), false, rec.Fn(),
                                          std::chrono::milliseconds(0));
  EXPECT_EQ(o.Result, TExtractResult::erFailed);
  EXPECT_TRUE(rec.Steps.empty());
  const std::wstring head = L"Extraction stopped: Cannot create folder ";
  EXPECT_EQ(o.Message.substr(0, head.size()), head) << vtplatform::ToUtf8(o.Message);
  EXPECT_EQ(o.Message.substr(o.Message.size() - Tail(0).size()), Tail(0));

  TSeqDataSet seq;
  seq.DSName = "USER.DATA";
  seq.Records = {Bytes(10, 0x40)};
  TLoaded s(TXmitBuilder().Sequential(seq));
  const std::wstring out = dir.File(L"seq");
  const std::wstring file = Delimited(out) + L"USER.DATA.txt";
  vtplatform::CreateFolders(file);
  const TExtractOutcome bad = RunExtraction(s.P, out, false, rec.Fn(), std::chrono::milliseconds(0));
  EXPECT_EQ(bad.Message, L"Extraction stopped at data set USER.DATA: Cannot create file " + file +
                             kFolderInTheWay + Tail(0));
  ASSERT_EQ(rec.Steps.size(), 1u);
  EXPECT_TRUE(rec.Steps[0].DataSet);
  EXPECT_EQ(ExtractProgressText(rec.Steps[0]), L"Extracting data set USER.DATA");

  std::filesystem::remove(std::filesystem::path(vtplatform::NativePath(file)));
  const TExtractOutcome good = RunExtraction(s.P, out, true, nullptr);
  EXPECT_EQ(good.Result, TExtractResult::erExtracted);
  EXPECT_EQ(good.Message, L"Extracted " + file);
}

TEST(ExtractRun, Texts) {
  TVTExtractStep step;
  step.Index = 1499;
  step.Count = 1500;
  step.Member = L"PAYROLL";
  EXPECT_EQ(ExtractProgressText(step), L"Extracting member 1,500 of 1,500: PAYROLL");

  const struct {
    const TVTExtractStep* step;
    int64_t written;
    const wchar_t* error;
    const wchar_t* message;
  } cases[] = {
      {&step, 3, L"Cannot create file X: Access denied", L"Extraction stopped at member PAYROLL: Cannot create file X: Access denied.\r\n\r\n3 file(s) were written before it."},
      {&step, 1234, L"Disk full.\r\n", L"Extraction stopped at member PAYROLL: Disk full.\r\n\r\n1,234 file(s) were written before it."},
      {&step, 0, L"", L"Extraction stopped at member PAYROLL: Unexpected error.\r\n\r\nNo file was written before it."},
      {nullptr, 0, L"Cannot create folder Y: Not a directory", L"Extraction stopped: Cannot create folder Y: Not a directory.\r\n\r\nNo file was written before it."},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFailureText(c.step, c.written, c.error), c.message);
}
