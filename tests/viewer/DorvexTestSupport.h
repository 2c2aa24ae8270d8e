// What the end-to-end tests of Dorvex.exe share: the viewer's path, a run's scratch folder and
// saved settings file, fixture files, the settings of a quick start, waiting for a state,
// comparing lines, what the reader gives for a file, and the test fixture that starts and
// closes the viewer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/XmitWriter.h"
#include "tests/viewer/ViewerClient.h"
#include "xmit/VTXMIParser.h"

namespace dorvextest {

inline const std::wstring kTitle = L"Vantrel Dorvex (v1.0.0)";
// How long the viewer may take to reach a state (start-up under wine is slow the first time).
constexpr DWORD kStateTimeoutMs = 20000;

// The viewer under test.
const std::wstring& ViewerExe();

// A run of cases: a fresh scratch folder for fixtures and the settings file found before the
// run, put back by End().
struct TRun {
  std::wstring Folder;
  std::optional<std::string> SavedSettings;

  // Makes the scratch folder (a fresh temporary folder of this name) and keeps the settings.
  void Begin(const std::wstring& folderName);
  // Removes the scratch folder and puts the settings file back as it was (none: deleted).
  void End() const;
};

// A file of the samples folder.
std::wstring Sample(const char* name);

// A fixture file written into the folder.
std::wstring WriteFixture(const std::wstring& folder, const std::wstring& name,
                          const vttest::Bytes& bytes);

// Polls read() until it gives want or the time is up; returns the last value read.
std::wstring WaitFor(const std::function<std::wstring()>& read, const std::wstring& want,
                     DWORD timeoutMs = kStateTimeoutMs);

// Two lists of lines: the same count and the same lines, else the first difference.
testing::AssertionResult SameLines(const std::vector<std::wstring>& want,
                                   const std::vector<std::wstring>& got);

// The value the settings file's lines give a key; none when no line sets it.
std::optional<std::wstring> SettingValue(const std::vector<std::wstring>& lines,
                                         const std::wstring& key);

// Status panel 1 for a top line (0-based) of a text of count lines.
std::wstring TopLineStatus(int64_t top, int64_t count);

const viewerclient::TTreeNode* FindNode(const std::vector<viewerclient::TTreeNode>& nodes,
                                        const std::wstring& caption);
// The nodes' captions, in order.
std::vector<std::wstring> Captions(const std::vector<viewerclient::TTreeNode>& nodes);

// A member of an FB 80 library holding the bytes as they are, padded to whole records.
vttest::TPDSMember RawMember(const std::string& name, vttest::Bytes data, uint8_t pad);

// What the reader gives for a file (read with the translation table, when one is named): the
// expected contents of the views and of what the commands write.
class TReader {
 public:
  explicit TReader(const std::wstring& file, const std::wstring& table = L"");
  TVTXMIParser& Parser() { return FParser; }

  std::vector<std::wstring> MemberNames() const;
  std::vector<std::wstring> MemberList();
  std::vector<std::wstring> MemberData(const std::wstring& m, bool convert, bool dump);
  std::vector<std::wstring> RecordText();
  std::vector<std::wstring> RecordDump();
  std::vector<std::wstring> Message() const;
  std::vector<std::wstring> LowLevel(bool convert);
  std::string RawBytes(const std::wstring& m);

 private:
  TVTXMIParser FParser;
};

// A case that drives the viewer. A quick start writes "[Dorvex]", "ShowSplash=False", the
// fixture's own lines and then the case's.
class TDorvexTest : public testing::Test {
 protected:
  explicit TDorvexTest(std::vector<std::wstring> quickStartLines = {})
      : FQuickStartLines(std::move(quickStartLines)) {}

  // A viewer still running after a failure is killed here, so no case waits on another.
  void TearDown() override;

  // The settings file of a quick start, with the given lines last.
  void QuickSettings(const std::vector<std::wstring>& more = {}) const;

  // Starts the viewer with the argument text and waits until it has done its start-up.
  testing::AssertionResult Start(const std::wstring& args);

  // Closes the viewer: it must end by itself, with exit code 0.
  void CloseViewer();

  // The caption of an open file, waited for (the file opens during start-up).
  void ExpectOpen(const std::wstring& file);

  viewerclient::TViewer V;

 private:
  std::vector<std::wstring> FQuickStartLines;
};

}  // namespace dorvextest
