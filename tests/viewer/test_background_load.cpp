// A file loaded on a thread of its own: the tree known from a library's directory while the
// rest loads, the end of the load, and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "layers/VTLayer.h"
#include "viewer/VTBackgroundLoad.h"
#include "xmit/XmitTestUtil.h"

namespace {

using namespace vttest;

// A library of many members, in the host's order (letters before digits), big enough that
// the members' data takes a while after the directory.
Bytes ManyMembers() {
  std::vector<TPDSMember> members;
  for (const char* name : {"MA", "MB"})
    members.push_back(Member(name, BlockFixed(FixedRecords({"LETTERS"}, 80), 80, 800)));
  for (int i = 0; i < 1500; ++i)
    members.push_back(Member("M" + std::to_string(1000 + i),
                             BlockFixed(FixedRecords(std::vector<std::string>(40, "A LINE OF TEXT"), 80), 80, 3120)));
  return TXmitBuilder().PDS(Library(0x9000, 80, std::move(members)));
}

TEST(BackgroundLoad, ALibrarysTreeIsKnownBeforeTheLoadEndsAndIsThatOfTheLoadedFile) {
  TTempXmit f(ManyMembers());
  for (int run = 0; run < 3; ++run) {
    TVTXMIParser p;
    TVTBackgroundLoad load(p, f.Path());
    const vtview::TTreeFacts* early = load.WaitForTree();
    ASSERT_NE(nullptr, early);
    const vtview::TTreeFacts seen = *early;
    load.Finish();
    EXPECT_FALSE(load.Loading());
    const vtview::TTreeFacts loaded = vtview::TreeFactsOf(p);
    EXPECT_TRUE(seen == loaded);
    ASSERT_EQ(1502u, loaded.Members.size());
    EXPECT_EQ(L"M1000", loaded.Members.front());
    EXPECT_EQ(L"MB", loaded.Members.back());
  }
}

// The member list the load gives from a library's directory, compared with the loaded
// file's: the same lines, or none where the list needs the members' data. False when the file
// does not load.
bool CheckEarlyMemberList(const std::wstring& path, int& earlyLists) {
  TVTXMIParser p;
  TVTBackgroundLoad load(p, path);
  const vtview::TTreeFacts* tree = load.WaitForTree();
  std::optional<std::vector<std::wstring>> early;
  if (tree) {
    if (const TVTStringList* list = load.EarlyMemberList()) early = list->Lines();
  }
  try {
    load.Finish();
  } catch (const std::exception&) {
    return false;
  }
  if (!tree) return true;
  if (p.MemberListNeedsData()) {
    EXPECT_FALSE(early.has_value());
    return true;
  }
  TVTStringList loaded;
  p.GetMemberList(loaded);
  EXPECT_TRUE(early.has_value());
  if (early) {
    EXPECT_TRUE(*early == loaded.Lines());
  }
  ++earlyLists;
  return true;
}

TEST(BackgroundLoad, ALibrarysMemberListFromItsDirectoryIsThatOfTheLoadedFile) {
  int earlyLists = 0;
  // ISPF statistics on every member, whose directory is in the host's order (letters before
  // digits): the list must already be in the loaded file's order.
  {
    std::vector<TPDSMember> members;
    for (const char* name : {"MA", "MB"}) members.push_back(Member(name, BlockFixed(FixedRecords({"X"}, 80), 80, 800)));
    for (int i = 0; i < 300; ++i)
      members.push_back(Member("M" + std::to_string(1000 + i),
                               BlockFixed(FixedRecords(std::vector<std::string>(40, "TEXT"), 80), 80, 3120)));
    for (size_t i = 0; i < members.size(); ++i) {
      vttest::TISPFStats st;
      st.Mod = static_cast<uint8_t>(i % 100);
      st.Lines = static_cast<uint32_t>(i);
      st.UserId = "U" + std::to_string(i);
      members[i].ISPF = st;
    }
    TTempXmit f(TXmitBuilder().PDS(Library(0x9000, 80, members)));
    for (int run = 0; run < 3; ++run) {
      earlyLists = 0;
      ASSERT_TRUE(CheckEarlyMemberList(f.Path(), earlyLists));
      EXPECT_EQ(1, earlyLists);
    }
  }
  // Without statistics the list shows record counts: none before the end.
  {
    TTempXmit f(ManyMembers());
    earlyLists = 0;
    ASSERT_TRUE(CheckEarlyMemberList(f.Path(), earlyLists));
    EXPECT_EQ(0, earlyLists);
  }
  // Every sample and corpus file: libraries with ISPF statistics, load libraries, others.
  earlyLists = 0;
  std::vector<std::filesystem::path> files;
  for (const char* dir : {VT_SAMPLES_DIR, VT_CORPUS_DIR}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    CheckEarlyMemberList(file.wstring(), earlyLists);
  }
  EXPECT_GT(earlyLists, 0);
}

TEST(BackgroundLoad, FilesWithoutALibraryAndFilesThatDoNotLoad) {
  // A sequential data set: no tree before the end.
  {
    TVTXMIParser p;
    TVTBackgroundLoad load(p, vtplatform::FromUtf8(VT_SAMPLES_DIR "/sample_seq_fb80.xmi"));
    EXPECT_EQ(nullptr, load.WaitForTree());
    load.Finish();
    EXPECT_EQ(33, p.SeqRecordCount());
  }
  // No XMIT file, and a library cut off after its directory: the wait ends, and Finish
  // raises the load's error.
  const Bytes lib = ManyMembers();
  struct TCase {
    const char* what;
    Bytes bytes;
  };
  const TCase cases[] = {{"text", Bytes(5000, 'x')}, {"cut library", Bytes(lib.begin(), lib.begin() + lib.size() / 2)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempXmit f(c.bytes);
    TVTXMIParser p;
    TVTBackgroundLoad load(p, f.Path());
    load.WaitForTree();
    EXPECT_ANY_THROW(load.Finish());
    EXPECT_FALSE(load.Loading());
  }
  // A missing file.
  TVTXMIParser p;
  TVTBackgroundLoad load(p, L"no-such-file.xmi");
  EXPECT_EQ(nullptr, load.WaitForTree());
  EXPECT_ANY_THROW(load.Finish());
}

// As the viewer loads a file: through a layer tree whose node makes the parser, watched while
// it loads. A library cut short fails after its directory was read, and the node lets go of
// its parser; the load must not touch it afterwards (the sanitizers see it when it does).
TEST(BackgroundLoad, ALoadThatFailsLetsGoOfTheParserItWatched) {
  const Bytes lib = ManyMembers();
  TTempXmit f(Bytes(lib.begin(), lib.begin() + lib.size() / 2));
  for (int run = 0; run < 3; ++run) {
    TVTLayerTree tree(f.Path());
    TVTBackgroundLoad* watching = nullptr;
    tree.SetParserSetup([&watching](TVTXMIParser& p) {
      if (watching) watching->Watch(p);
    });
    {
      TVTBackgroundLoad load([&](TVTBackgroundLoad& self) {
        watching = &self;
        tree.Root().DataSet();
      });
      EXPECT_NE(nullptr, load.WaitForTree());  // the directory was read before the cut
      EXPECT_ANY_THROW(load.Finish());
    }
    // The same tree loads again (a salvage load, say) with the handler gone.
    watching = nullptr;
    tree.SetParserSetup([](TVTXMIParser& p) { p.SetSalvage(true); });
    EXPECT_FALSE(tree.Root().DataSet().Damage().empty());
  }
}

TEST(BackgroundLoad, GivenUpBeforeTheEndWaitsForTheThread) {
  TTempXmit f(ManyMembers());
  for (int run = 0; run < 3; ++run) {
    TVTXMIParser p;
    {
      TVTBackgroundLoad load(p, f.Path());
      if (run == 1) load.WaitForTree();
    }
    // The parser is the caller's again: it loads as ever.
    p.LoadXMIFile(f.Path());
    EXPECT_EQ(1502, p.MemberCount());
  }
}

}  // namespace
