#include "tests/viewer/DorvexTestSupport.h"

#include <cstddef>

#include "common/VTStrUtils.h"

namespace dorvextest {

using namespace viewerclient;

const std::wstring& ViewerExe() {
  static const std::wstring exe = WindowsPath(DORVEX_EXE_PATH);
  return exe;
}

void TRun::Begin(const std::wstring& folderName) {
  Folder = FreshTempFolder(folderName);
  SavedSettings = ReadFileBytes(SettingsFile());
}

void TRun::End() const {
  RemoveTree(Folder);
  if (SavedSettings)
    WriteFileBytes(SettingsFile(), *SavedSettings);
  else
    DeleteSettings();
}

std::wstring Sample(const char* name) {
  return WindowsPath(std::string(VT_SAMPLES_DIR) + "/" + name);
}

std::wstring WriteFixture(const std::wstring& folder, const std::wstring& name,
                          const vttest::Bytes& bytes) {
  const std::wstring path = folder + L"\\" + name;
  EXPECT_TRUE(WriteFileBytes(path, std::string(bytes.begin(), bytes.end()))) << path;
  return path;
}

std::wstring WaitFor(const std::function<std::wstring()>& read, const std::wstring& want,
                     DWORD timeoutMs) {
  std::wstring got;
  WaitUntil(
      [&] {
        got = read();
        return got == want;
      },
      timeoutMs);
  return got;
}

testing::AssertionResult SameLines(const std::vector<std::wstring>& want,
                                   const std::vector<std::wstring>& got) {
  for (size_t i = 0; i < want.size() && i < got.size(); ++i)
    if (want[i] != got[i])
      return testing::AssertionFailure()
             << "line " << i << " differs:\n  want: " << want[i] << "\n  got:  " << got[i];
  if (want.size() != got.size())
    return testing::AssertionFailure()
           << want.size() << " lines wanted, " << got.size() << " shown";
  return testing::AssertionSuccess();
}

std::optional<std::wstring> SettingValue(const std::vector<std::wstring>& lines,
                                         const std::wstring& key) {
  for (const std::wstring& l : lines)
    if (l.size() > key.size() && l.compare(0, key.size(), key) == 0 && l[key.size()] == L'=')
      return l.substr(key.size() + 1);
  return std::nullopt;
}

std::wstring TopLineStatus(int64_t top, int64_t count) {
  return L"Line: " + vtstr::FormatThousands(top + 1) + L" of " + vtstr::FormatThousands(count);
}

std::vector<std::wstring> Captions(const std::vector<viewerclient::TTreeNode>& nodes) {
  std::vector<std::wstring> c;
  for (const viewerclient::TTreeNode& n : nodes) c.push_back(n.Caption);
  return c;
}

const TTreeNode* FindNode(const std::vector<TTreeNode>& nodes, const std::wstring& caption) {
  for (const TTreeNode& n : nodes)
    if (n.Caption == caption) return &n;
  return nullptr;
}

vttest::TPDSMember RawMember(const std::string& name, vttest::Bytes data, uint8_t pad) {
  data.resize((data.size() + 79) / 80 * 80, pad);
  std::vector<vttest::Bytes> records;
  for (size_t p = 0; p < data.size(); p += 80)
    records.emplace_back(data.begin() + std::ptrdiff_t(p), data.begin() + std::ptrdiff_t(p + 80));
  vttest::TPDSMember m;
  m.Name = name;
  m.Blocks = vttest::BlockFixed(records, 80, 3120);
  return m;
}

// ---- TReader ----

TReader::TReader(const std::wstring& file, const std::wstring& table) {
  if (!table.empty()) FParser.LoadSBCSTable(table);
  FParser.LoadXMIFile(file);
}

std::vector<std::wstring> TReader::MemberNames() const {
  std::vector<std::wstring> names;
  for (int32_t i = 0; i < FParser.MemberCount(); ++i) names.push_back(FParser.MemberName(i));
  return names;
}

std::vector<std::wstring> TReader::MemberList() {
  TVTStringList sl;
  FParser.GetMemberList(sl);
  return sl.Lines();
}

std::vector<std::wstring> TReader::MemberData(const std::wstring& m, bool convert, bool dump) {
  TVTStringList sl;
  FParser.SetConvertData(convert);
  FParser.GetMemberData(m, sl, dump);
  return sl.Lines();
}

std::vector<std::wstring> TReader::RecordText() {
  TVTStringList sl;
  FParser.GetRecordText(sl, 0);
  return sl.Lines();
}

std::vector<std::wstring> TReader::RecordDump() {
  TVTStringList sl;
  FParser.GetRecordData(sl, 0);
  return sl.Lines();
}

std::vector<std::wstring> TReader::Message() const {
  TVTStringList sl;
  FParser.GetMessageLines(sl);
  return sl.Lines();
}

std::vector<std::wstring> TReader::LowLevel(bool convert) {
  TVTStringList sl;
  FParser.SetConvertData(convert);
  FParser.DumpXMIRecordData(sl, 32);
  return sl.Lines();
}

std::string TReader::RawBytes(const std::wstring& m) {
  std::string out;
  FParser.WriteRawMemberData(m, [&](const uint8_t* p, size_t n) {
    out.append(reinterpret_cast<const char*>(p), n);
  });
  return out;
}

// ---- TDorvexTest ----

void TDorvexTest::TearDown() { V.Kill(); }

void TDorvexTest::QuickSettings(const std::vector<std::wstring>& more) const {
  std::vector<std::wstring> lines = {L"[Dorvex]", L"ShowSplash=False"};
  lines.insert(lines.end(), FQuickStartLines.begin(), FQuickStartLines.end());
  lines.insert(lines.end(), more.begin(), more.end());
  ASSERT_TRUE(WriteSettings(lines));
}

testing::AssertionResult TDorvexTest::Start(const std::wstring& args) {
  if (!V.Start(ViewerExe(), args)) return testing::AssertionFailure() << V.Error();
  V.Settle();
  return testing::AssertionSuccess();
}

void TDorvexTest::CloseViewer() {
  const TViewer::TExit e = V.Close();
  EXPECT_TRUE(e.Exited) << "the viewer did not end after WM_CLOSE and was killed";
  EXPECT_EQ(0u, e.Code);
}

void TDorvexTest::ExpectOpen(const std::wstring& file) {
  const std::wstring want = kTitle + L" [" + file + L"]";
  EXPECT_EQ(want, WaitFor([&] { return V.Caption(); }, want));
}

}  // namespace dorvextest
