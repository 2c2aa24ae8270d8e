// Libraries made by create, loaded onto a 3390 disk image by Hercules' dasdload (a reader of
// XMIT files that is not ours) and unloaded again by its dasdpdsu: every member comes back
// with the bytes of its source file. Skipped when the tools are not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "create/Spawn.h"
#include "platform/TempDir.h"
#include "translate/VTTranslate.h"
#include "xmit/VTManifest.h"
#include "xmit/VTXMITCreate.h"
#include "xmit/XmitTestUtil.h"

namespace {

// Writes the bytes as given, replacing any file of that name; every source file and the dasdload
// control file go through it.
void WriteFile(const std::wstring& path, const std::string& bytes) {
  vtplatform::TVTFileStream out(path, vtplatform::TVTFileStream::TMode::Create);
  out.Write(bytes.data(), bytes.size());
  out.Close();
}

// Name is the member name the test expects. Its source file is that name in lower case plus .txt,
// and dasdpdsu's output file is the lower-case name plus .mac. Each line must be at most 80
// characters, since the binary expectation pads with 80 - size.
struct TSourceMember {
  std::string Name;                // member name
  std::vector<std::string> Lines;  // ASCII text
};

// BLKSIZE goes straight into TVTCreateOptions; Label only names the library in failure traces.
struct TLibrary {
  const char* Label;
  uint32_t BLKSIZE;                // 0: the default
  std::vector<TSourceMember> Members;
};

// Builds n distinct lines: the tag left-justified to 8, a blank, the 1-based number in six digits,
// two blanks and a fixed text of punctuation (the doubled % prints one). Numbered("AB", 2) gives
// "AB       000001  SOME TEXT..." and then the same with 000002. Each line is 59 characters,
// within the 80 the expectation pads to and within the 96-byte buffer.
std::vector<std::string> Numbered(const std::string& tag, size_t n) {
  std::vector<std::string> l;
  for (size_t i = 0; i < n; ++i) {
    char b[96];
    std::snprintf(b, sizeof b, "%-8s %06zu  SOME TEXT, WITH PUNCTUATION: ()+*=-/.;'\"&%%", tag.c_str(), i + 1);
    l.push_back(b);
  }
  return l;
}

std::vector<TLibrary> Libraries() {
  std::vector<TLibrary> libs;
  libs.push_back({"names in host order, an empty member, a one-track member", 0,
                  {{"A1", Numbered("A1", 3)},
                   {"AB", Numbered("AB", 12)},
                   {"@X", {"AT"}},
                   {"#Y", {"HASH", "", "   TRAILING BLANKS   "}},
                   {"$Z", {"DOLLAR"}},
                   {"Z9", Numbered("Z9", 1)},
                   {"EMPTY", {}},
                   {"TRACK", Numbered("TRACK", 698)},
                   {"AFTER", Numbered("AFTER", 2)}}});
  // Names are MEM plus i * 37 % 1000 in five digits: i = 27 gives MEM00999 and i = 28 gives
  // MEM00036. The 200 names are distinct, because 37 shares no factor with 1000, but they are not
  // in ascending order; members have 1 to 9 lines in turn.
  TLibrary many{"200 members: many directory blocks", 0, {}};
  for (int i = 0; i < 200; ++i) {
    char n[9];
    std::snprintf(n, sizeof n, "MEM%05d", i * 37 % 1000);
    many.Members.push_back({n, Numbered(n, static_cast<size_t>(i % 9 + 1))});
  }
  libs.push_back(many);
  // With 80-byte records an 800-byte block holds 10 records, so BIG's 5000 lines need 500 blocks.
  libs.push_back({"small blocks over several tracks", 800,
                  {{"BIG", Numbered("BIG", 5000)}, {"SMALL", Numbered("SMALL", 11)}}});
  return libs;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TEST(CreateHercules, DasdloadAndDasdpdsuGiveBackEveryMember) {
  if (!vttest::ProgramInPath("dasdload") || !vttest::ProgramInPath("dasdpdsu"))
    GTEST_SKIP() << "Hercules' dasdload and dasdpdsu are not installed";
  // One map serves both CreateXmitFile and the expected EBCDIC bytes, so both sides translate
  // alike.
  const TVTSBCSMap map;
  for (const TLibrary& lib : Libraries()) {
    SCOPED_TRACE(lib.Label);
    TTempDir dir;
    const std::wstring src = dir.File(L"src");
    vtplatform::ForceDirectories(src);
    for (const TSourceMember& m : lib.Members) {
      std::string text;
      // Each line ends in CR LF, so the comparison also needs create to drop that line end from
      // every record.
      for (const std::string& l : m.Lines) text += l + "\r\n";
      WriteFile(vtplatform::JoinPath(src, vtplatform::FromUtf8(Lower(m.Name) + ".txt")), text);
    }
    TVTCreateOptions o;
    o.DSName = L"USER.CREATE.LIB";
    o.BLKSIZE = lib.BLKSIZE;
    const std::wstring xmi = dir.File(L"lib.xmi");
    CreateXmitFile(src, xmi, o, map);

    const std::wstring ctl = dir.File(L"vol.ctl");
    // The control file names the volume and its device, then loads the XMIT file as
    // USER.CREATE.LIB, so a second reader takes in what create wrote.
    WriteFile(ctl, "CRT001 3390-3 30\nUSER.CREATE.LIB XMIT " + vtplatform::ToUtf8(xmi) + "\n");
    const std::wstring image = dir.File(L"vol.3390");
    const std::wstring loadLog = dir.File(L"dasdload.log");
    const int rc = vttest::RunProgram({L"dasdload", ctl, image, L"2"}, dir.Path(), loadLog);
    const std::string log = vttest::ReadFile(loadLog);
    ASSERT_EQ(rc, 0) << log;
    // Its error messages end their number with "E" (HHCDLnnnE).
    for (size_t at = log.find("HHCDL"); at != std::string::npos; at = log.find("HHCDL", at + 1))
      EXPECT_NE(log.compare(at + 8, 1, "E"), 0) << log.substr(at, 120);

    for (const bool ascii : {false, true}) {
      SCOPED_TRACE(ascii ? "ascii" : "binary");
      const std::wstring unload = dir.File(ascii ? L"ascii" : L"binary");
      vtplatform::ForceDirectories(unload);
      std::vector<std::wstring> args = {L"dasdpdsu", image, L"USER.CREATE.LIB"};
      if (ascii) args.push_back(L"ascii");
      const std::wstring pdsuLog = dir.File(L"dasdpdsu.log");
      // dasdpdsu runs in the unload folder, which is where its member files are then looked for.
      ASSERT_EQ(vttest::RunProgram(args, unload, pdsuLog), 0) << vttest::ReadFile(pdsuLog);
      std::set<std::string> seen;
      for (const auto& e : TTempDir::Names(unload)) seen.insert(e);
      for (const TSourceMember& m : lib.Members) {
        SCOPED_TRACE(m.Name);
        const std::string file = Lower(m.Name) + ".mac";
        // Its exact bytes: the host records (each line in EBCDIC, blank-padded to 80); in
        // ascii mode each line with its trailing blanks removed and a line end.
        std::string expected;
        // Binary mode: each character goes through the same SBCS map create was given, then EBCDIC
        // blanks (0x40) fill up to 80, and an empty member expects no bytes. Ascii mode: "
        // TRAILING BLANKS   " comes back as "   TRAILING BLANKS\n" and the empty line as "\n".
        for (const std::string& l : m.Lines) {
          if (ascii) {
            std::string t = l;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            expected += t + "\n";
          } else {
            for (char c : l) expected.push_back(static_cast<char>(map.A2E(static_cast<uint8_t>(c))));
            expected.append(80 - l.size(), '\x40');
          }
        }
        ASSERT_TRUE(seen.count(file)) << file;
        EXPECT_EQ(vttest::ReadFile(vtplatform::JoinPath(unload, vtplatform::FromUtf8(file))), expected);
      }
      // The reverse check: every file dasdpdsu wrote must be one of the members, so extra output
      // fails too.
      std::set<std::string> names;
      for (const TSourceMember& m : lib.Members) names.insert(Lower(m.Name) + ".mac");
      for (const std::string& f : seen) EXPECT_TRUE(names.count(f)) << "unexpected " << f;
    }
  }
}
