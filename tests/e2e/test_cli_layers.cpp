// unfurl on files in layers: the shared ZIP archives and tape images, libraries nested in
// members, the TERSE suite, paths into layers and errors that name the layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "CliTestUtil.h"
#include "JsonRead.h"
#include "support/FsLinks.h"
#include "support/XmitWriter.h"
#include "support/ZipWriter.h"
#include "xmit/VTManifest.h"

using clitest::TRun;
using clitest::Unfurl;

namespace {

std::wstring Corpus(const char* name) {
  return vtplatform::JoinPath(vtplatform::FromUtf8(VT_CORPUS_DIR), vtplatform::FromUtf8(name));
}

bool Has(const TRun& r, const std::wstring& s) {
  for (const std::wstring& l : r.Out.Lines)
    if (l.find(s) != std::wstring::npos) return true;
  return false;
}

// The data sets of a tree (JSON), as "path under the file" -> members or records.
void DataSets(const jsonread::TValue& node, const std::wstring& file, std::vector<std::pair<std::wstring, int64_t>>& out) {
  if (node.Has(L"error")) ADD_FAILURE() << clitest::Utf8(node[L"path"].String) << ": " << clitest::Utf8(node[L"error"].String);
  if (node.Has(L"data_set")) {
    const jsonread::TValue& d = node[L"data_set"];
    const int64_t n = d.Has(L"members") ? static_cast<int64_t>(d[L"members"].Number) : static_cast<int64_t>(d[L"records"].Number);
    out.emplace_back(node[L"path"].String.substr(file.size()), n);
  }
  for (const jsonread::TValue& c : node[L"children"].Items) DataSets(c, file, out);
}

TEST(CliLayers, TreeOfEverySharedArchiveAndTapeImage) {
  const struct {
    const char* File;
    size_t DataSets;
    const wchar_t* OnePath;  // one data set's path under the file, and its members
    int64_t Members;
  } cases[] = {
      {"tk4__TK4-.JUERGEN.CHECKMOD.ZIP", 1, L"/distlib.xmi", 3},
      {"tk4__TK4-.TOMMY.FSI120.ZIP", 5, L"/fsi120.aws/FSI.V1R2M0.ASMT", 38},
      {"tk4__TK4-.SOMITCW.TSSO-DDU.TSOUSER.ZIP", 6, L"/tsso.het/TSSO.SOURCE", 18},
      {"tk4__TK4-.TOM.ALGOLF21__ALGOLF.het", 5, L"/ALGOLF.LVL210.LIB", 71},
  };
  for (const auto& c : cases) {
    const std::wstring f = Corpus(c.File);
    if (!vtplatform::FileExists(f)) GTEST_SKIP() << "no corpus at " << VT_CORPUS_DIR;
    SCOPED_TRACE(c.File);
    const TRun tree = Unfurl({L"tree", f, L"--json"});
    ASSERT_EQ(tree.Rc, 0) << tree.Err.Data;
    std::vector<std::pair<std::wstring, int64_t>> sets;
    DataSets(jsonread::Parse(tree.Out.Data), f, sets);
    EXPECT_EQ(sets.size(), c.DataSets);
    bool found = false;
    for (const auto& s : sets) {
      EXPECT_GT(s.second, 0) << clitest::Utf8(s.first);
      found = found || (s.first == c.OnePath && s.second == c.Members);
      // Every data set lists by its path.
      const TRun list = Unfurl({L"list", f, s.first.substr(1)});
      EXPECT_EQ(list.Rc, 0) << list.Err.Data;
    }
    EXPECT_TRUE(found) << clitest::Utf8(c.OnePath);
    // The text tree: one line per layer, indented under its parent.
    const TRun text = Unfurl({L"tree", f});
    ASSERT_EQ(text.Rc, 0) << text.Err.Data;
    EXPECT_EQ(text.Out.Lines[0].rfind(f, 0), 0u);
    EXPECT_GT(text.Out.Lines.size(), c.DataSets);
  }
}

TEST(CliLayers, PathsSelectNestedLibraries) {
  const std::wstring kicks = Corpus("kicks__kicks-source.zip__kicks-source.xmi");
  if (!vtplatform::FileExists(kicks)) GTEST_SKIP() << "no corpus at " << VT_CORPUS_DIR;
  const TRun list = Unfurl({L"list", kicks, L"UTIL"});
  ASSERT_EQ(list.Rc, 0) << list.Err.Data;
  EXPECT_TRUE(Has(list, L"FB2VB"));
  // The same path joined to the file's name.
  const TRun joined = Unfurl({L"list", kicks + L"/UTIL"});
  EXPECT_EQ(joined.Out.Lines, list.Out.Lines);
  const TRun info = Unfurl({L"info", kicks, L"util"});
  ASSERT_EQ(info.Rc, 0) << info.Err.Data;
  EXPECT_TRUE(Has(info, L"Layer:         " + kicks + L"/UTIL"));
  EXPECT_TRUE(Has(info, L"Data set:      K.X.UTIL"));
  const TRun show = Unfurl({L"show", kicks, L"UTIL/FB2VB"});
  ASSERT_EQ(show.Rc, 0) << show.Err.Data;
  EXPECT_FALSE(show.Out.Lines.empty());
  // The member itself, without a path, is still the transmission it holds, as bytes.
  const TRun raw = Unfurl({L"show", kicks, L"UTIL", L"--raw"});
  ASSERT_EQ(raw.Rc, 0);
  EXPECT_EQ(raw.Out.Data.substr(2, 6), "\xC9\xD5\xD4\xD9\xF0\xF1");

  // A ZIP archive with one XMIT file: the path may leave the entry out.
  const std::wstring zip = Corpus("tk4__TK4-.JUERGEN.CHECKMOD.ZIP");
  const TRun viaZip = Unfurl({L"list", zip});
  ASSERT_EQ(viaZip.Rc, 0) << viaZip.Err.Data;
  EXPECT_EQ(viaZip.Out.Lines, Unfurl({L"list", zip, L"distlib.xmi"}).Out.Lines);
}

TEST(CliLayers, ExtractRecursiveGivesAFolderPerNestedLibrary) {
  const std::wstring kicks = Corpus("kicks__kicks-source.zip__kicks-source.xmi");
  if (!vtplatform::FileExists(kicks)) GTEST_SKIP() << "no corpus at " << VT_CORPUS_DIR;
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "text");
    TTempDir tmp;
    std::vector<std::wstring> args = {L"extract", kicks, tmp.Path(), L"--recursive"};
    if (raw) args.push_back(L"--raw");
    const TRun ex = Unfurl(args);
    ASSERT_EQ(ex.Rc, 0) << ex.Err.Data;
    EXPECT_EQ(ex.Out.Lines.size(), 17u);  // the file's library and its 16 nested ones
    size_t folders = 0, files = 0;
    for (const std::wstring& name : clitest::ListDir(tmp.Path())) {
      const std::wstring path = vtplatform::JoinPath(tmp.Path(), name);
      if (vtplatform::DirectoryExists(path)) {
        ++folders;
        EXPECT_EQ(name.rfind(L"K.X.", 0), 0u) << clitest::Utf8(name);
        EXPECT_FALSE(clitest::ListDir(path).empty());
      } else if (name != L"unfurl-manifest.json") {
        ++files;
        EXPECT_EQ(name.substr(name.size() - 4), raw ? L".bin" : L".txt");
      }
    }
    EXPECT_EQ(folders, 16u);
    EXPECT_EQ(files, 3u);
    // Every data set's folder tells what it was.
    EXPECT_TRUE(vtplatform::FileExists(vtplatform::JoinPath(tmp.Path(), L"unfurl-manifest.json")));
    EXPECT_TRUE(vtplatform::FileExists(vtplatform::JoinPath(vtplatform::JoinPath(tmp.Path(), L"K.X.UTIL"),
                                                            L"unfurl-manifest.json")));
    EXPECT_TRUE(vtplatform::FileExists(vtplatform::JoinPath(vtplatform::JoinPath(tmp.Path(), L"K.X.UTIL"),
                                                            raw ? L"FB2VB.bin" : L"FB2VB.txt")));
  }
}

// A ZIP archive with folders, a plain file and a library that holds a library: files in the
// archive's folders, libraries as folders named after their data sets; a link planted where a
// folder goes stops the extraction, and nothing is written through it.
TEST(CliLayers, ExtractRecursiveOfAnArchiveKeepsItsFoldersAndNoLinkIsFollowed) {
  TTempDir tmp;
  vttest::TPDSDataSet inner;
  inner.DSName = "INNER.LIB";
  inner.Members.push_back({"HELLO", vttest::BlockFixed(vttest::FixedRecords({"HELLO"}, 80), 80, 3120), {}, {}, {}});
  const vttest::Bytes innerBytes = vttest::TXmitBuilder().PDS(inner);
  std::vector<vttest::Bytes> records;
  for (size_t p = 0; p < innerBytes.size(); p += 80)
    records.emplace_back(innerBytes.begin() + static_cast<std::ptrdiff_t>(p), innerBytes.begin() + static_cast<std::ptrdiff_t>(p + 80));
  vttest::TPDSDataSet outer;
  outer.DSName = "OUTER.LIB";
  outer.Members.push_back({"NESTED", vttest::BlockFixed(records, 80, 3120), {}, {}, {}});
  outer.Members.push_back({"README", vttest::BlockFixed(vttest::FixedRecords({"READ ME"}, 80), 80, 3120), {}, {}, {}});
  const vttest::Bytes lib = vttest::TXmitBuilder().PDS(outer);
  const std::wstring zip = vtplatform::JoinPath(tmp.Path(), L"dist.zip");
  vttest::WriteFile(vtplatform::NativePath(zip),
                    vttest::zipw::BuildZip({{"docs/read me.txt", "hello", 0},
                                            {"../up.txt", "not above the folder", 8},
                                            {"libs/outer.xmi", std::string(lib.begin(), lib.end()), 8}})
                        .Bytes_);
  const std::wstring out = vtplatform::JoinPath(tmp.Path(), L"out");
  const TRun ex = Unfurl({L"extract", zip, out, L"--recursive"});
  ASSERT_EQ(ex.Rc, 0) << ex.Err.Data;
  auto in = [&](std::initializer_list<const wchar_t*> parts) {
    std::wstring p = out;
    for (const wchar_t* s : parts) p = vtplatform::JoinPath(p, s);
    return p;
  };
  EXPECT_EQ(clitest::ReadBytes(in({L"docs", L"read me.txt"})), "hello");
  // show of an entry that is no layer gives its bytes; of a library's member, its text.
  EXPECT_EQ(Unfurl({L"show", zip, L"docs/read me.txt"}).Out.Data, "hello");
  const TRun nestedShow = Unfurl({L"show", zip, L"libs/outer.xmi/NESTED/HELLO"});
  ASSERT_EQ(nestedShow.Rc, 0) << nestedShow.Err.Data;
  EXPECT_EQ(nestedShow.Out.Lines.at(0).substr(0, 5), L"HELLO");
  EXPECT_TRUE(vtplatform::FileExists(in({L"__", L"up.txt"})));  // ".." is no way out
  EXPECT_TRUE(vtplatform::FileExists(in({L"libs", L"OUTER.LIB", L"README.txt"})));
  EXPECT_TRUE(vtplatform::FileExists(in({L"libs", L"OUTER.LIB", L"INNER.LIB", L"HELLO.txt"})));
  EXPECT_FALSE(vtplatform::FileExists(in({L"libs", L"OUTER.LIB", L"NESTED.xmi"})));
  // Each library's folder has its manifest; the nested library is a folder, no member's file.
  const TVTManifest outerMan = ParseManifest(clitest::ReadBytes(in({L"libs", L"OUTER.LIB", L"unfurl-manifest.json"})));
  ASSERT_EQ(outerMan.Members.size(), 2u);
  EXPECT_EQ(outerMan.Members[0].Name, L"NESTED");
  EXPECT_EQ(outerMan.Members[0].File, L"");
  EXPECT_EQ(outerMan.Members[1].File, L"README.txt");
  EXPECT_EQ(ParseManifest(clitest::ReadBytes(in({L"libs", L"OUTER.LIB", L"INNER.LIB", L"unfurl-manifest.json"})))
                .DSName, L"INNER.LIB");

  // Again into a fresh folder where the nested library's folder is a link to elsewhere.
  const std::wstring out2 = vtplatform::JoinPath(tmp.Path(), L"out2");
  const std::wstring elsewhere = vtplatform::JoinPath(tmp.Path(), L"elsewhere");
  vtplatform::ForceDirectories(elsewhere);
  vtplatform::ForceDirectories(vtplatform::JoinPath(vtplatform::JoinPath(out2, L"libs"), L"OUTER.LIB"));
  const std::wstring link = vtplatform::JoinPath(vtplatform::JoinPath(vtplatform::JoinPath(out2, L"libs"), L"OUTER.LIB"), L"INNER.LIB");
  const std::string made = vttest::MakeLink(elsewhere, link, vttest::TLinkKind::Folder);
  if (!made.empty()) GTEST_SKIP() << made;
  const TRun refused = Unfurl({L"extract", zip, out2, L"--recursive"});
  vttest::RemoveLink(link);
  EXPECT_EQ(refused.Rc, 1);
  EXPECT_NE(refused.Err.Data.find("it is a link"), std::string::npos) << refused.Err.Data;
  EXPECT_TRUE(clitest::ListDir(elsewhere).empty());
}

// Every packed file of the TERSE suite, extracted as host bytes, gives what unpacking on the
// host gives. Two cases cannot: the one-character files packed with SPACK hold nothing but
// zeros after their header (the suite's known exception, and its variable-length twin).
TEST(CliLayers, TerseSuiteExtractsToItsExpectedBytes) {
  const std::wstring dir = vtplatform::FromUtf8(VT_TERSE_DIR);
  const std::wstring packed = vtplatform::JoinPath(dir, L"TERSED");
  if (!vtplatform::DirectoryExists(packed)) GTEST_SKIP() << "no TERSE suite at " << VT_TERSE_DIR;
  size_t checked = 0;
  for (const std::wstring& name : clitest::ListDir(packed)) {
    if (name == L"FB.A.TXT.SPACK" || name == L"VB.A.TXT.SPACK") continue;
    SCOPED_TRACE(clitest::Utf8(name));
    TTempDir tmp;
    const TRun ex = Unfurl({L"extract", vtplatform::JoinPath(packed, name), tmp.Path(), L"--raw"});
    ASSERT_EQ(ex.Rc, 0) << ex.Err.Data;
    const std::vector<std::wstring> out = clitest::ListDir(tmp.Path());
    ASSERT_EQ(out.size(), 1u);
    const std::wstring expected = vtplatform::JoinPath(vtplatform::JoinPath(dir, L"ZOSBINARY"), name.substr(0, name.rfind(L'.')));
    EXPECT_TRUE(clitest::ReadBytes(vtplatform::JoinPath(tmp.Path(), out[0])) == clitest::ReadBytes(expected));
    ++checked;
  }
  EXPECT_EQ(checked, 58u);
}

TEST(CliLayers, ErrorsNameTheLayer) {
  TTempDir tmp;
  // A library whose member holds the first 400 bytes of a transmission: cut short.
  vttest::TPDSDataSet inner;
  inner.DSName = "INNER.LIB";
  inner.Members.push_back({"HELLO", vttest::BlockFixed(vttest::FixedRecords({"HELLO"}, 80), 80, 3120), {}, {}, {}});
  vttest::Bytes cut = vttest::TXmitBuilder().PDS(inner);
  cut.resize(400);
  vttest::TPDSDataSet outer;
  outer.DSName = "OUTER.LIB";
  std::vector<vttest::Bytes> records;
  for (size_t p = 0; p < cut.size(); p += 80) records.emplace_back(cut.begin() + static_cast<std::ptrdiff_t>(p), cut.begin() + static_cast<std::ptrdiff_t>(p + 80));
  outer.Members.push_back({"BROKEN", vttest::BlockFixed(records, 80, 3120), {}, {}, {}});
  const std::wstring f = vtplatform::JoinPath(tmp.Path(), L"outer.xmi");
  vttest::WriteFile(vtplatform::NativePath(f), vttest::TXmitBuilder().PDS(outer));

  const TRun list = Unfurl({L"list", f, L"BROKEN"});
  clitest::ExpectOneLineFailure(list, f + L"/BROKEN");
  // The outer library still reads, and its tree shows the damage on the member's line.
  EXPECT_EQ(Unfurl({L"list", f}).Rc, 0);
  const TRun tree = Unfurl({L"tree", f});
  EXPECT_EQ(tree.Rc, 1);
  ASSERT_EQ(tree.Out.Lines.size(), 2u);
  EXPECT_NE(tree.Out.Lines[1].find(L"error: "), std::wstring::npos);

  const std::wstring junk = vtplatform::JoinPath(tmp.Path(), L"junk.bin");
  vttest::WriteFile(vtplatform::NativePath(junk), vttest::Bytes{'j', 'u', 'n', 'k', '\n'});
  const TRun r = Unfurl({L"info", junk});
  clitest::ExpectOneLineFailure(r, junk);
  EXPECT_NE(r.Err.Lines[0].find(L"not an XMIT file, ZIP archive, tape image or TERSE file"), std::wstring::npos);

  // A ZIP archive of two transmissions names neither by itself.
  const vttest::Bytes lib = vttest::TXmitBuilder().PDS(inner);
  const std::string libText(lib.begin(), lib.end());
  const std::wstring two = vtplatform::JoinPath(tmp.Path(), L"two.zip");
  vttest::WriteFile(vtplatform::NativePath(two), vttest::zipw::BuildZip({{"a.xmi", libText}, {"b.xmi", libText}}).Bytes_);
  const TRun which = Unfurl({L"list", two});
  clitest::ExpectOneLineFailure(which, two);
  EXPECT_NE(which.Err.Lines[0].find(L"name one of them"), std::wstring::npos);
  EXPECT_EQ(Unfurl({L"list", two, L"b.xmi"}).Rc, 0);
}

}  // namespace
