// Making XMIT files: libraries and sequential data sets read back by the project's reader,
// the unload's directory and track layout, and the refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/TempDir.h"
#include "support/XmitWriter.h"
#include "translate/VTTranslate.h"
#include "xmit/VTManifest.h"
#include "xmit/VTUnloadWriter.h"
#include "xmit/VTXMIExtract.h"
#include "xmit/VTXMITCreate.h"
#include "xmit/XmitTestUtil.h"

using vttest::Bytes;

namespace {

// Used both to create a file and to overwrite one: the text test later rewrites ansi.txt, and the
// refusal test plants "EARLIER" in the output path to see that it survives.
void WriteFile(const std::wstring& path, const std::string& bytes) {
  vtplatform::TVTFileStream out(path, vtplatform::TVTFileStream::TMode::Create);
  out.Write(bytes.data(), bytes.size());
  out.Close();
}

// Gathers everything WriteRawMemberData hands the callback into one string, so that two parsers'
// copies of a member compare with a single ==.
std::string RawMember(TVTXMIParser& p, const std::wstring& m) {
  std::string s;
  p.WriteRawMemberData(m, [&](const uint8_t* d, size_t n) { s.append(reinterpret_cast<const char*>(d), n); });
  return s;
}

// The lines come back as the parser gives them, and fixed-length ones keep their blanks: the ANSI
// member's lines are expected padded to 80, which is why other checks go through RTrim.
std::vector<std::wstring> Lines(TVTXMIParser& p, const std::wstring& m) {
  std::vector<std::wstring> l;
  p.GetMemberData(m, [&](const std::wstring& s) { l.push_back(s); }, false);
  return l;
}

// Strips only trailing spaces, so leading blanks (as in "  INDENTED") and other characters stay.
std::wstring RTrim(std::wstring s) {
  while (!s.empty() && s.back() == L' ') s.pop_back();
  return s;
}

std::wstring W(const std::string& s) { return vtplatform::FromUtf8(s); }

// Statistics that vary only by day, line count, mod level and user. The modification day is day +
// 1, and InitLines is two fewer than lines with zero as its floor, so 40 lines give 38 while 1 or
// 0 lines give 0 rather than an unsigned wrap.
vttest::TISPFStats Stats(unsigned day, uint32_t lines, uint8_t mod = 0, const char* user = "USER1") {
  vttest::TISPFStats s;
  s.Version = 2;
  s.Mod = mod;
  s.CreatedYear = 2019;
  s.CreatedDay = day;
  s.ModYear = 2024;
  s.ModDay = day + 1;
  s.ModHour = 13;
  s.ModMinute = 45;
  s.ModSecond = 17;
  s.Lines = lines;
  s.InitLines = lines > 2 ? lines - 2 : 0;
  s.ModLines = mod;
  s.UserId = user;
  return s;
}

// Variable members get one EBCDIC record per line, packed by BlockVariable up to blksize. Fixed
// members go through FixedRecords at lrecl and then BlockFixed. The mod level is day % 7, so day
// 20 gives 6, the value the alias below repeats.
vttest::TPDSMember TextMember(const std::string& name, const std::vector<std::string>& lines, uint32_t lrecl,
                              uint32_t blksize, bool variable, unsigned day) {
  vttest::TPDSMember m;
  m.Name = name;
  if (variable) {
    std::vector<Bytes> recs;
    for (const std::string& l : lines) recs.push_back(vttest::Ebcdic(l));
    m.Blocks = vttest::BlockVariable(recs, blksize);
  } else {
    m.Blocks = vttest::BlockFixed(vttest::FixedRecords(lines, lrecl), lrecl, blksize);
  }
  m.ISPF = Stats(day, static_cast<uint32_t>(lines.size()), static_cast<uint8_t>(day % 7));
  return m;
}

std::vector<std::string> NumberedLines(const std::string& tag, size_t n) {
  std::vector<std::string> l;
  for (size_t i = 0; i < n; ++i) l.push_back(tag + " LINE " + std::to_string(i + 1) + " OF " + std::to_string(n) + " *+-/()=");
  return l;
}

// One library to put through the extract-and-create round trip. RECFM is the 16-bit code the
// builder takes: the cases below pair 0x9000 with FB, 0x5000 with VB and 0xC000 with U.
struct TLibraryCase {
  const char* Label;
  uint16_t RECFM;
  uint32_t LRECL, BLKSIZE;
  bool Raw;  // extracted as host bytes and made again with Binary
  std::vector<vttest::TPDSMember> Members;
  std::vector<vttest::TPDSAlias> Aliases;
};

// Five libraries: fixed text with awkward names, many small members, variable text, fixed binary
// records and undefined-format binary. Only the last two set Raw.
std::vector<TLibraryCase> LibraryCases() {
  std::vector<TLibraryCase> cases;
  {
    // Names whose host order differs from ASCII order, a member without records, a member
    // that fills one 3390 track exactly (two half-track blocks), and an alias.
    TLibraryCase c{"fb80 text", 0x9000, 80, 27920, false, {}, {}};
    c.Members.push_back(TextMember("A1", NumberedLines("A1", 3), 80, 27920, false, 10));
    c.Members.push_back(TextMember("AB", NumberedLines("AB", 40), 80, 27920, false, 20));
    c.Members.push_back(TextMember("@X", {"AT SIGN MEMBER"}, 80, 27920, false, 30));
    c.Members.push_back(TextMember("#Y", {"HASH MEMBER", "", "  INDENTED"}, 80, 27920, false, 40));
    c.Members.push_back(TextMember("$Z", {"DOLLAR MEMBER"}, 80, 27920, false, 50));
    c.Members.push_back(TextMember("Z9", NumberedLines("Z9", 7), 80, 27920, false, 60));
    // 698 records of 80 bytes make 55840 bytes, exactly two blocks of 27920, which is the full
    // track the case comment speaks of.
    c.Members.push_back(TextMember("TRACK", NumberedLines("TRACK", 698), 80, 27920, false, 70));
    // No Blocks at all, only statistics for 0 lines, so the member has a directory entry but no
    // data.
    vttest::TPDSMember empty;
    empty.Name = "EMPTY";
    empty.ISPF = Stats(80, 0);
    c.Members.push_back(empty);
    // The alias's statistics repeat what TextMember gave AB (day 20, 40 lines, mod 20 % 7 = 6), so
    // the round trip can compare them like any other entry's.
    vttest::TPDSAlias a;
    a.Name = "ALIAS1";
    a.Main = "AB";
    a.ISPF = Stats(20, 40, 20 % 7);
    c.Aliases.push_back(a);
    cases.push_back(c);
  }
  {
    TLibraryCase c{"200 members", 0x9000, 80, 27920, false, {}, {}};
    // Names M0001 to M0200 with i % 5 + 1 lines each, so every member holds between 1 and 5 lines.
    for (int i = 1; i <= 200; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "M%04d", i);
      c.Members.push_back(TextMember(name, NumberedLines(name, static_cast<size_t>(i % 5 + 1)), 80, 27920, false,
                                     static_cast<unsigned>(i)));
    }
    cases.push_back(c);
  }
  {
    TLibraryCase c{"vb255 text", 0x5000, 255, 27998, false, {}, {}};
    // The 251 X's plus the 4-byte record descriptor come to 255, the LRECL itself, so the longest
    // allowed record is tested. The empty line tests a record with no data.
    c.Members.push_back(TextMember("SHORT", {"A", "", "LONGER LINE WITH TRAILING BLANKS   ", std::string(251, 'X')}, 255,
                                   27998, true, 5));
    c.Members.push_back(TextMember("MANY", NumberedLines("MANY", 3000), 255, 27998, true, 6));
    cases.push_back(c);
  }
  {
    TLibraryCase c{"fb80 binary", 0x9000, 80, 3120, true, {}, {}};
    std::vector<Bytes> recs;
    // Byte i of record r is (r * 80 + i) mod 256, so records differ and a shifted or reordered
    // record shows up. A 3120-byte block holds 39 of them, so the 100 records need more than one
    // block.
    for (int r = 0; r < 100; ++r) {
      Bytes rec(80);
      for (int i = 0; i < 80; ++i) rec[static_cast<size_t>(i)] = static_cast<uint8_t>(r * 80 + i);
      recs.push_back(rec);
    }
    vttest::TPDSMember m;
    m.Name = "BYTES";
    m.Blocks = vttest::BlockFixed(recs, 80, 3120);
    m.ISPF = Stats(3, 100);
    c.Members.push_back(m);
    cases.push_back(c);
  }
  {
    TLibraryCase c{"u binary", 0xC000, 0, 6144, true, {}, {}};
    for (int k = 0; k < 3; ++k) {
      // Sizes of 1, exactly one 6144-byte block, and 20000, which is more than three blocks hold
      // (18432). These members carry no ISPF statistics, so ExpectSameStats takes its null path.
      Bytes data(static_cast<size_t>(k == 0 ? 1 : k == 1 ? 6144 : 20000));
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(k));
      vttest::TPDSMember m;
      m.Name = "LOAD" + std::to_string(k);
      m.Blocks = vttest::BlockUndefined(data, 6144);
      c.Members.push_back(m);
    }
    cases.push_back(c);
  }
  return cases;
}

void ExpectSameStats(const TDirEntry& a, const TDirEntry& b, const std::wstring& name) {
  // An ASSERT inside a void helper returns only from the helper, so when one side lacks statistics
  // the field checks are skipped and the caller's loop goes on.
  ASSERT_EQ(a.ISPFStats != nullptr, b.ISPFStats != nullptr) << vtplatform::ToUtf8(name);
  if (!a.ISPFStats) return;
  const TISPFStats &x = *a.ISPFStats, &y = *b.ISPFStats;
  EXPECT_EQ(x.VV, y.VV) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.MM, y.MM) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.Created, y.Created) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.Modified, y.Modified) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.ModTime, y.ModTime) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.ModSecs, y.ModSecs) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.Lines, y.Lines) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.InitLines, y.InitLines) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.ModLines, y.ModLines) << vtplatform::ToUtf8(name);
  EXPECT_EQ(x.ModBy, y.ModBy) << vtplatform::ToUtf8(name);
}

// Keyed by name, so the two parsers' entries are compared whatever order each lists them in. The
// pointers point into p and are valid only while p lives.
std::map<std::wstring, const TDirEntry*> Entries(const TVTXMIParser& p) {
  std::map<std::wstring, const TDirEntry*> m;
  for (int32_t i = 0; i < p.MemberCount(); ++i) m[p.MemberName(i)] = &p.MemberEntry(i);
  return m;
}

}  // namespace

// A library extracted (with its manifest) and made again holds the same members, bytes,
// statistics and aliases.
TEST(CreateLibrary, ExtractedLibrariesComeBackTheSame) {
  const TVTSBCSMap map;
  // Each case builds its data set in memory, extracts it with a manifest, creates an XMIT from the
  // folder, and compares the result with the original entry by entry.
  for (const TLibraryCase& c : LibraryCases()) {
    SCOPED_TRACE(c.Label);
    vttest::TPDSDataSet ds;
    ds.DSName = "USER.ROUND.TRIP";
    ds.RECFM = c.RECFM;
    ds.LRECL = c.LRECL;
    ds.BLKSIZE = c.BLKSIZE;
    ds.Members = c.Members;
    ds.Aliases = c.Aliases;
    vttest::TLoaded orig(vttest::TXmitBuilder().PDS(ds));
    TTempDir dir;
    const std::wstring folder = dir.File(L"members");
    TVTExtractOptions eo;
    eo.Raw = c.Raw;
    // The manifest is what carries names, aliases and statistics from the extracted folder back
    // into CreateXmitFile. Without it the files alone would decide them.
    eo.Manifest = true;
    ExtractAllMembers(orig.P, folder, eo);
    const TVTManifest manifest = ParseManifest(vttest::ReadFile(vtplatform::JoinPath(folder, kManifestFileName)));

    TVTCreateOptions o;
    // Binary mirrors Raw, so host bytes extracted raw go back in as they are instead of being read
    // as text.
    o.Binary = c.Raw;
    const std::wstring out = dir.File(L"made.xmi");
    const TVTCreateResult r = CreateXmitFile(folder, out, o, map, &manifest);
    EXPECT_EQ(r.DSName, L"USER.ROUND.TRIP");
    // r.Members counts only real members: the fb80 case's ALIAS1 is absent from c.Members, and
    // this must still match.
    EXPECT_EQ(r.Members, c.Members.size());

    TVTXMIParser made;
    made.LoadXMIFile(out);
    EXPECT_EQ(made.DSName(), L"USER.ROUND.TRIP");
    EXPECT_EQ(made.RecordFormat(), orig.P.RecordFormat());
    EXPECT_EQ(made.LRECL(), orig.P.LRECL());
    EXPECT_EQ(made.UnmatchedMemberCount(), 0);
    const auto a = Entries(orig.P), b = Entries(made);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, e] : a) {
      auto it = b.find(name);
      ASSERT_NE(it, b.end()) << vtplatform::ToUtf8(name);
      EXPECT_EQ(e->Alias, it->second->Alias) << vtplatform::ToUtf8(name);
      ExpectSameStats(*e, *it->second, name);
      EXPECT_EQ(RawMember(orig.P, name), RawMember(made, name)) << vtplatform::ToUtf8(name);
      EXPECT_EQ(orig.P.MemberHasData(name), made.MemberHasData(name)) << vtplatform::ToUtf8(name);
      // The test expects FindMember on an alias name to return the main member's entry. That entry
      // must not be an alias, and its TT and R must equal the alias's, so both point at the same
      // data.
      if (e->Alias) {
        // The alias shares its member's first block.
        const TDirEntry* main = made.FindMember(name);
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(main->Alias);
        EXPECT_EQ(main->TT, it->second->TT);
        EXPECT_EQ(main->R, it->second->R);
      }
    }
  }
}

namespace {

// The directory entries' names of an unload, in the order written, and the blocks' keys.
struct TDirectory {
  // Each name's TTR is kept as the track (first) and the record on it (second), as ReadDirectory
  // reads them from bytes 8 to 10 of the entry.
  std::vector<std::string> Names;
  std::vector<std::string> Keys;
  std::vector<std::pair<uint16_t, uint8_t>> TTR;
  size_t Blocks = 0;
  bool EndSeen = false;
};

// Host bytes go through the map, and the blank padding is dropped, so an 8-byte name such as "A1"
// followed by six blanks becomes "A1".
std::string Ascii(const uint8_t* p, size_t n, const TVTSBCSMap& map) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(map.HostToPC(p[i])));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Directory blocks are read from the third header record on, in 276-byte units: a 12-byte prefix,
// an 8-byte key and 256 data bytes.
TDirectory ReadDirectory(const std::vector<Bytes>& records, const TVTSBCSMap& map) {
  TDirectory d;
  // Stops at the record where the end marker turned up, so whatever follows the directory is never
  // parsed as entries.
  for (size_t r = 2; r < records.size() && !d.EndSeen; ++r) {
    const Bytes& rec = records[r];
    for (size_t b = 0; b + 276 <= rec.size(); b += 276) {
      const uint8_t* blk = rec.data() + b;
      ++d.Blocks;
      EXPECT_EQ(blk[9], 8);                       // key length
      EXPECT_EQ(blk[10] << 8 | blk[11], 256);     // data length
      d.Keys.push_back(blk[12] == 0xFF ? std::string("FF") : Ascii(blk + 12, 8, map));
      // The used count at data offset 0 includes its own two bytes, so entries run from offset 22
      // up to 20 + used.
      const size_t used = static_cast<size_t>(blk[20] << 8 | blk[21]);
      EXPECT_LE(used, 256u);
      size_t pos = 22;
      while (pos + 12 <= 20 + used) {
        if (blk[pos] == 0xFF) {
          d.EndSeen = true;
          break;
        }
        d.Names.push_back(Ascii(blk + pos, 8, map));
        d.TTR.emplace_back(static_cast<uint16_t>(blk[pos + 8] << 8 | blk[pos + 9]), blk[pos + 10]);
        // The low 5 bits of an entry's last fixed byte count halfwords of user data, so 30 bytes
        // of user data make an entry 12 + 2 * 15 = 42 bytes long.
        pos += 12 + 2 * (blk[pos + 11] & 0x1F);
      }
    }
  }
  return d;
}

}  // namespace

// The directory is in host collating order (national characters, then letters, then
// digits), keyed by each block's last name, as many blocks as it needs, and the members'
// blocks sit on 3390 tracks where the TTRs say.
TEST(UnloadWriter, DirectoryOrderBlocksAndTrackLayout) {
  const TVTSBCSMap map;
  // Data in this order: FILL leaves too little room on its track for a half-track block, so
  // TRACK starts the next track and fills it.
  const std::vector<std::string> names = {"FILL", "TRACK", "NEXT", "A1", "AB", "@X", "#Y", "$Z", "Z9"};
  std::vector<TVTUnloadEntry> entries;
  std::vector<std::vector<uint32_t>> blocks;
  std::vector<std::wstring> wnames;
  for (size_t i = 0; i < names.size(); ++i) {
    TVTUnloadEntry e;
    // The name goes into host code through the map, one byte per character.
    for (size_t k = 0; k < names[i].size(); ++k) e.Name[k] = static_cast<uint8_t>(map.A2E(static_cast<uint16_t>(names[i][k])));
    e.DisplayName = W(names[i]);
    e.Member = i;
    // 30 bytes of user data give the 42-byte entries, six to a block: 2 + 6 * 42 = 254 fits in
    // 256, and a seventh entry would need 296.
    e.UserData.assign(30, 0x01);
    entries.push_back(e);
    blocks.push_back(names[i] == "TRACK"  ? std::vector<uint32_t>{27920, 27920}
                     : names[i] == "FILL" ? std::vector<uint32_t>{27920}
                                          : std::vector<uint32_t>{800});
    wnames.push_back(W(names[i]));
  }
  TVTUnloadDataSet ds;
  std::vector<Bytes> records;
  auto sink = [&](const uint8_t* p, size_t n) { records.emplace_back(p, p + n); };
  // The members as they are written, then the header that says where they went.
  auto write = [&](TVTUnloadWriter& u, const std::vector<std::vector<uint32_t>>& b) {
    const Bytes block(27920, 0x40);
    size_t headerLen = 0;
    u.WriteHeader([&](const uint8_t*, size_t n) { headerLen += n; });
    std::vector<Bytes> data;
    for (size_t m = 0; m < b.size(); ++m) {
      for (uint32_t len : b[m]) u.Block(m, block.data(), len, [&](const uint8_t* p, size_t n) { data.emplace_back(p, p + n); });
      u.EndMember(m, [&](const uint8_t* p, size_t n) { data.emplace_back(p, p + n); });
    }
    records.clear();
    u.WriteHeader(sink);
    size_t finalLen = 0;
    for (const Bytes& r : records) finalLen += r.size();
    EXPECT_EQ(finalLen, headerLen);  // the room left for the header fits it
  };
  TVTUnloadWriter w(ds, entries, wnames);
  write(w, blocks);
  const TDirectory d = ReadDirectory(records, map);
  // Host order, not ASCII: $ (0x5B), # (0x7B) and @ (0x7C) come first, then letters, then digits,
  // which is why AB precedes A1 (B is 0xC2 and 1 is 0xF1).
  EXPECT_EQ(d.Names, (std::vector<std::string>{"$Z", "#Y", "@X", "AB", "A1", "FILL", "NEXT", "TRACK", "Z9"}));
  EXPECT_TRUE(d.EndSeen);
  // 42-byte entries, six to a block: two blocks, the first keyed by its last name.
  ASSERT_EQ(d.Keys.size(), 2u);
  // The nine names fill one block of six, whose key is its sixth name, FILL. The other three and
  // the end marker go in the second block, whose key reads as 0xFF bytes.
  EXPECT_EQ(d.Keys[0], "FILL");
  EXPECT_EQ(d.Keys[1], "FF");
  EXPECT_EQ(w.DirBlocksWritten(), 2u);

  // TRACK's two half-track blocks fill its track: its end marker and NEXT go to the next.
  std::map<std::string, std::pair<uint16_t, uint8_t>> ttr;
  for (size_t i = 0; i < d.Names.size(); ++i) ttr[d.Names[i]] = d.TTR[i];
  // TRACK begins the track after FILL's as record 1, since FILL's track has no room left for a
  // half-track block.
  EXPECT_EQ(ttr["TRACK"].first, ttr["FILL"].first + 1);
  EXPECT_EQ(ttr["TRACK"].second, 1);
  // NEXT lands on the track after TRACK as record 2, because TRACK's end marker takes record 1
  // there.
  EXPECT_EQ(ttr["NEXT"].first, ttr["TRACK"].first + 1);
  EXPECT_EQ(ttr["NEXT"].second, 2);
  // Two 27920-byte blocks come within the 1729 the test compares against, but adding a zero-length
  // record goes past it, so the end marker cannot share TRACK's track.
  EXPECT_LE(2 * TVTUnloadWriter::TrackCells3390(0, 27920), 1729u);
  EXPECT_GT(2 * TVTUnloadWriter::TrackCells3390(0, 27920) + TVTUnloadWriter::TrackCells3390(0, 0), 1729u);

  // Many entries: several blocks, each keyed by its last name, in order.
  std::vector<TVTUnloadEntry> many;
  std::vector<std::vector<uint32_t>> mb;
  std::vector<std::wstring> mn;
  for (int i = 0; i < 200; ++i) {
    char n[9];
    // Names are given in reverse, from M0200 down to M0001, so the sorted directory is the
    // opposite of the input order.
    std::snprintf(n, sizeof n, "M%04d", 200 - i);
    TVTUnloadEntry e;
    for (size_t k = 0; n[k]; ++k) e.Name[k] = static_cast<uint8_t>(map.A2E(static_cast<uint16_t>(n[k])));
    e.DisplayName = W(n);
    e.Member = static_cast<size_t>(i);
    e.UserData.assign(30, 0);
    many.push_back(e);
    mb.push_back({80});
    mn.push_back(W(n));
  }
  TVTUnloadWriter w2(ds, many, mn);
  write(w2, mb);
  const TDirectory d2 = ReadDirectory(records, map);
  ASSERT_EQ(d2.Names.size(), 200u);
  EXPECT_TRUE(std::is_sorted(d2.Names.begin(), d2.Names.end()));
  // 200 entries at six to a block make 33 full blocks plus one holding two entries and the end
  // marker: 34.
  EXPECT_EQ(d2.Blocks, 34u);
  EXPECT_EQ(w2.DirBlocksWritten(), 34u);
  // The first block's key is its last name, the sixth in sorted order.
  EXPECT_EQ(d2.Keys[0], d2.Names[5]);
  EXPECT_EQ(d2.Keys.back(), "FF");
}

// Text files: LF or CR LF, ANSI or UTF-8 (by option or byte-order mark), lines padded for F;
// statistics from the file's time, its line count and the sender's user.
TEST(CreateLibrary, TextFilesLineEndsAndStatistics) {
  const TVTSBCSMap map;
  TTempDir dir;
  const std::wstring src = dir.File(L"src");
  vtplatform::ForceDirectories(src);
  // The é is written as the single byte 0xE9 and read as ANSI. The member name comes from the file
  // name, upper-cased and without its extension.
  WriteFile(vtplatform::JoinPath(src, L"ansi.txt"), "caf\xE9 CRLF\r\nsecond\r\n");
  // A UTF-8 byte-order mark makes the file UTF-8 without the option. A last line with no line end
  // still counts as a line.
  WriteFile(vtplatform::JoinPath(src, L"bom.txt"), "\xEF\xBB\xBF" "caf\xC3\xA9 BOM\nno final line end");
  WriteFile(vtplatform::JoinPath(src, L"empty.txt"), "");
  std::string big;
  for (int i = 0; i < 70000; ++i) big += "L\n";
  // 70000 lines is more than 65535, and for it the test expects the Extended form.
  WriteFile(vtplatform::JoinPath(src, L"big.txt"), big);  // its statistics need the long form
  vtplatform::SetFileTimeLocal(vtplatform::JoinPath(src, L"ansi.txt"), {2023, 5, 6, 7, 8, 9});
  TVTCreateOptions o;
  // "node1.me" is split at the dot and upper-cased into the node NODE1 and the user ME. ME is also
  // the ModBy of each member made here.
  o.From = L"node1.me";
  o.DSName = L"me.text";
  const std::wstring out = dir.File(L"t.xmi");
  const TVTCreateResult r = CreateXmitFile(src, out, o, map);
  EXPECT_EQ(r.DSName, L"ME.TEXT");
  // No BLKSIZE given for FB 80, and 27920 is what is expected.
  EXPECT_EQ(r.BLKSIZE, 27920u);
  EXPECT_EQ(r.Members, 4u);
  TVTXMIParser p;
  p.LoadXMIFile(out);
  // "café CRLF" is 9 characters, padded with 71 blanks to the LRECL of 80. "second" takes 74.
  EXPECT_EQ(Lines(p, L"ANSI"), (std::vector<std::wstring>{L"caf\u00E9 CRLF" + std::wstring(71, L' '), L"second" + std::wstring(74, L' ')}));
  const auto bom = Lines(p, L"BOM");
  ASSERT_EQ(bom.size(), 2u);
  EXPECT_EQ(RTrim(bom[0]), L"caf\u00E9 BOM");
  EXPECT_EQ(RTrim(bom[1]), L"no final line end");
  EXPECT_TRUE(Lines(p, L"EMPTY").empty());
  const TDirEntry* e = p.FindMember(L"ANSI");
  ASSERT_TRUE(e && e->ISPFStats);
  // Day 126 is 31 + 28 + 31 + 30 + 6 for 6 May, taken from the file time set above.
  EXPECT_EQ(e->ISPFStats->Created, 0x0123126Fu);  // 2023, day 126
  EXPECT_EQ(e->ISPFStats->Modified, 0x0123126Fu);
  // Hour 07 and minute 08 of the file time are stored as the hex digits 0708, and second 09 as 09.
  EXPECT_EQ(e->ISPFStats->ModTime, 0x0708);
  EXPECT_EQ(e->ISPFStats->ModSecs, 0x09);
  EXPECT_EQ(e->ISPFStats->Lines, 2u);
  // A member made from a plain file starts at version 1, modification 0.
  EXPECT_EQ(e->ISPFStats->VV, 1);
  EXPECT_EQ(e->ISPFStats->MM, 0);
  EXPECT_EQ(e->ISPFStats->ModBy, L"ME");
  const TDirEntry* b = p.FindMember(L"BIG");
  ASSERT_TRUE(b && b->ISPFStats);
  EXPECT_TRUE(b->ISPFStats->Extended);
  EXPECT_EQ(b->ISPFStats->Lines, 70000u);
  EXPECT_FALSE(e->ISPFStats->Extended);
  EXPECT_EQ(p.INMR01().FFNODE, L"NODE1");
  EXPECT_EQ(p.INMR01().FFUSER, L"ME");

  // UTF-8 without a mark, by option.
  WriteFile(vtplatform::JoinPath(src, L"ansi.txt"), "na\xC3\xAFve\n");
  // With Utf8 set, the two bytes C3 AF are decoded as one character, ï. Read as ANSI they would
  // give two characters.
  o.Utf8 = true;
  const std::wstring out2 = dir.File(L"t2.xmi");  // p still reads the first (Windows: no rename over it)
  CreateXmitFile(src, out2, o, map);
  TVTXMIParser q;
  q.LoadXMIFile(out2);
  EXPECT_EQ(RTrim(Lines(q, L"ANSI").at(0)), L"na\u00EFve");
}

// The manifest gives names, aliases, statistics and the data set's attributes; options given
// explicitly win over it.
TEST(CreateLibrary, ManifestSuppliesNamesAliasesStatsAndDefaults) {
  const TVTSBCSMap map;
  TTempDir dir;
  const std::wstring src = dir.File(L"src");
  vtplatform::ForceDirectories(src);
  WriteFile(vtplatform::JoinPath(src, L"x.txt"), "ONE\nTWO\n");
  WriteFile(vtplatform::JoinPath(src, L"plain.txt"), "PLAIN\n");
  TVTManifest m;
  m.DSName = L"MAN.LIB";
  m.RECFM = L"FB";
  m.LRECL = 80;
  m.BLKSIZE = 3120;
  TVTManifestMember real;
  real.Name = L"REAL";
  real.File = L"x.txt";
  // REAL takes its data from x.txt and gets two aliases. NODATA below names no file and becomes a
  // member with no data. plain.txt is not in the manifest and is still stored, as PLAIN.
  real.Aliases = {L"OTHER", L"#2"};
  TVTManifestStats s;
  s.Version = 3;
  s.Modification = 12;
  s.Created = L"1999-12-31";
  s.Changed = L"2024-02-29T23:59:58";
  s.Lines = 70000;
  s.InitialLines = 5;
  s.ModifiedLines = 69999;
  s.User = L"OWNER";
  real.Stats = s;
  m.Members.push_back(real);
  TVTManifestMember nodata;
  nodata.Name = L"NODATA";
  m.Members.push_back(nodata);

  const std::wstring out = dir.File(L"m.xmi");
  // Default options, so the data set name, the FB format and BLKSIZE 3120 all come from the
  // manifest.
  const TVTCreateResult r = CreateXmitFile(src, out, TVTCreateOptions(), map, &m);
  EXPECT_EQ(r.DSName, L"MAN.LIB");
  EXPECT_EQ(r.BLKSIZE, 3120u);
  // Three members (REAL, NODATA, PLAIN). The two aliases are not counted here, though they are
  // among the five entries.
  EXPECT_EQ(r.Members, 3u);
  TVTXMIParser p;
  p.LoadXMIFile(out);
  const auto entries = Entries(p);
  EXPECT_EQ(entries.size(), 5u);  // REAL, OTHER, #2, NODATA, PLAIN
  ASSERT_TRUE(entries.count(L"OTHER") && entries.count(L"#2") && entries.count(L"PLAIN"));
  EXPECT_TRUE(entries.at(L"OTHER")->Alias);
  // An alias reads its main member's data, so OTHER's second line is x.txt's "TWO".
  EXPECT_EQ(RTrim(Lines(p, L"OTHER").at(1)), L"TWO");
  EXPECT_TRUE(Lines(p, L"NODATA").empty());
  const TDirEntry* e = p.FindMember(L"REAL");
  ASSERT_TRUE(e && e->ISPFStats);
  EXPECT_EQ(e->ISPFStats->VV, 3);
  EXPECT_EQ(e->ISPFStats->MM, 12);
  // 1999-12-31 gives century 00, year 99 and day 365. 2024-02-29 gives century 01, year 24 and day
  // 31 + 29 = 60.
  EXPECT_EQ(e->ISPFStats->Created, 0x0099365Fu);
  EXPECT_EQ(e->ISPFStats->Modified, 0x0124060Fu);
  EXPECT_EQ(e->ISPFStats->ModTime, 0x2359);
  EXPECT_EQ(e->ISPFStats->ModSecs, 0x58);
  EXPECT_TRUE(e->ISPFStats->Extended);
  EXPECT_EQ(e->ISPFStats->Lines, 70000u);
  EXPECT_EQ(e->ISPFStats->ModLines, 69999u);
  EXPECT_EQ(e->ISPFStats->ModBy, L"OWNER");

  TVTCreateOptions o;
  o.DSName = L"GIVEN.NAME";
  o.BLKSIZE = 800;
  // DSName and BLKSIZE given as options override the manifest's MAN.LIB and 3120.
  const TVTCreateResult r2 = CreateXmitFile(src, dir.File(L"m2.xmi"), o, map, &m);
  EXPECT_EQ(r2.DSName, L"GIVEN.NAME");
  EXPECT_EQ(r2.BLKSIZE, 800u);
}

// A file becomes a sequential data set; a message goes ahead of it.
TEST(CreateSequential, RecordsAndMessage) {
  const TVTSBCSMap map;
  TTempDir dir;
  const std::wstring src = dir.File(L"data.txt");
  // CR LF and bare LF are mixed on purpose, and an empty line sits between them: all three must
  // become records.
  WriteFile(src, "FIRST\r\n\r\nTHIRD LINE\n");
  const std::wstring msg = dir.File(L"note.txt");
  WriteFile(msg, "HELLO THERE\nSECOND NOTE LINE\n");
  struct TCase {
    const wchar_t* RECFM;
    uint32_t LRECL;
    std::vector<std::string> Expected;  // each record's bytes as ASCII
  } cases[] = {
      {L"FB", 80, {"FIRST" + std::string(75, ' '), std::string(80, ' '), "THIRD LINE" + std::string(70, ' ')}},
      {L"VB", 255, {"FIRST", "", "THIRD LINE"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vtplatform::ToUtf8(c.RECFM));
    TVTCreateOptions o;
    o.RECFM = c.RECFM;
    o.DSName = L"USER.SEQ";
    o.MessageFile = msg;
    // The same output path is reused for both formats, so the VB case overwrites the FB one.
    const std::wstring out = dir.File(L"s.xmi");
    const TVTCreateResult r = CreateXmitFile(src, out, o, map);
    EXPECT_EQ(r.DSORG, L"PS");
    EXPECT_EQ(r.Records, 3u);
    EXPECT_EQ(r.Bytes % 80, 0u);
    TVTXMIParser p;
    p.LoadXMIFile(out);
    EXPECT_EQ(p.UnloadType(), TVTUnloadType::utSeq);
    EXPECT_EQ(p.DSName(), L"USER.SEQ");
    ASSERT_TRUE(p.HasMessage());
    TVTStringList ml;
    p.GetMessageLines(ml);
    ASSERT_GE(ml.Count(), 2u);
    EXPECT_EQ(RTrim(ml[0]), L"HELLO THERE");
    EXPECT_EQ(RTrim(ml[1]), L"SECOND NOTE LINE");
    std::vector<std::string> recs;
    std::string all;
    p.WriteRawRecords([&](const uint8_t* d, size_t n) { all.append(reinterpret_cast<const char*>(d), n); });
    std::string expected;
    for (const std::string& e : c.Expected) {
      // LRECL 255 marks the VB case. Each record there is preceded by its descriptor, length + 4
      // as two big-endian bytes and then two zero bytes: "FIRST" gets 00 09 00 00, and the empty
      // line gets 00 04 00 00 alone.
      if (c.LRECL == 255) {
        expected.push_back(static_cast<char>((e.size() + 4) >> 8));
        expected.push_back(static_cast<char>(e.size() + 4));
        expected.append(2, '\0');
      }
      for (char ch : e) expected.push_back(static_cast<char>(map.A2E(static_cast<uint16_t>(ch))));
    }
    EXPECT_EQ(all, expected);
  }
}

// What cannot be stored is refused by name, and nothing is written: an earlier output stays
// as it was and no temporary file is left.
TEST(CreateRefusals, NothingWritten) {
  const TVTSBCSMap map;
  struct TCase {
    const char* Label;
    std::vector<std::pair<std::wstring, std::string>> Files;
    TVTCreateOptions Options;
    const char* Message;
  };
  auto opts = [](const wchar_t* dsn, bool binary = false, bool utf8 = false) {
    TVTCreateOptions o;
    o.DSName = dsn;
    o.Binary = binary;
    o.Utf8 = utf8;
    return o;
  };
  // Each case is meant to trip exactly one rule.
  const std::vector<TCase> cases = {
      {"name too long", {{L"longmembername.txt", "X\n"}}, opts(L"A.B"), "'LONGMEMBERNAME' is no member name"},
      {"name starts with a digit", {{L"1abc.txt", "X\n"}}, opts(L"A.B"), "'1ABC' is no member name"},
      {"name with a hyphen", {{L"a-b.txt", "X\n"}}, opts(L"A.B"), "'A-B' is no member name"},
      {"two files, one name", {{L"dup.txt", "X\n"}, {L"DUP.cbl", "Y\n"}}, opts(L"A.B"), "both give member DUP"},
      {"line too long", {{L"long.txt", "OK\n" + std::string(81, 'L') + "\n"}}, opts(L"A.B"),
       "member LONG (long.txt) line 2: 81 characters, longer than the 80"},
      {"unmappable character", {{L"cjk.txt", "OK\nA\xE4\xB8\x80Z\n"}}, opts(L"A.B", false, true),
       "member CJK (cjk.txt) line 2: character U+4E00 has no byte"},
      {"not UTF-8", {{L"bad.txt", "\xFF\xFE\n"}}, opts(L"A.B", false, true), "member BAD (bad.txt) line 1: is not UTF-8"},
      {"binary not whole records", {{L"bin.dat", std::string(81, 'B')}}, opts(L"A.B", true), "not a multiple of LRECL 80"},
      {"data set name qualifier starts with a digit", {{L"a.txt", "X\n"}}, opts(L"USER.1SRC"), "is no data set name"},
      {"data set name qualifier too long", {{L"a.txt", "X\n"}}, opts(L"USER.ABCDEFGHI"), "is no data set name"},
      {"data set name too long", {{L"a.txt", "X\n"}}, opts(L"AAAAAAAA.BBBBBBBB.CCCCCCCC.DDDDDDDD.EEEEEEEE.F"), "is no data set name"},
  };
  // Each case gets a fresh folder. The output already holds "EARLIER", so a refusal must leave it
  // as it was and leave no other file beside it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTempDir dir;
    const std::wstring src = dir.File(L"src");
    const std::wstring outDir = dir.File(L"out");
    vtplatform::ForceDirectories(src);
    vtplatform::ForceDirectories(outDir);
    for (const auto& f : c.Files) WriteFile(vtplatform::JoinPath(src, f.first), f.second);
    const std::wstring out = vtplatform::JoinPath(outDir, L"o.xmi");
    WriteFile(out, "EARLIER");
    try {
      CreateXmitFile(src, out, c.Options, map);
      // Reached only when nothing was thrown. The refusal is checked by a substring of the error
      // message, not by the whole text.
      ADD_FAILURE() << "not refused";
    } catch (const EVTFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    EXPECT_EQ(vttest::ReadFile(out), "EARLIER");
    EXPECT_EQ(TTempDir::Names(outDir), (std::set<std::string>{"o.xmi"}));
  }
}

// --truncate and --substitute store what would be refused.
TEST(CreateRefusals, TruncateAndSubstitute) {
  const TVTSBCSMap map;
  TTempDir dir;
  const std::wstring src = dir.File(L"src");
  vtplatform::ForceDirectories(src);
  // An 85-character line and a line with U+4E00 would each be refused without the two options.
  WriteFile(vtplatform::JoinPath(src, L"long.txt"), std::string(85, 'L') + "\nA\xE4\xB8\x80Z\n");
  TVTCreateOptions o;
  o.DSName = L"A.B";
  o.Utf8 = true;
  o.Truncate = true;
  o.Substitute = true;
  const std::wstring out = dir.File(L"o.xmi");
  CreateXmitFile(src, out, o, map);
  TVTXMIParser p;
  p.LoadXMIFile(out);
  const auto l = Lines(p, L"LONG");
  ASSERT_EQ(l.size(), 2u);
  // Truncate cuts the first line to the LRECL of 80.
  EXPECT_EQ(l[0], std::wstring(80, L'L'));
  // Substitute turns the three UTF-8 bytes of U+4E00 into the single character "?".
  EXPECT_EQ(RTrim(l[1]), L"A?Z");
}

// A sequential data set extracted as its records' bytes (with its manifest) comes back the same.
TEST(CreateSequential, RawExtractionComesBackTheSame) {
  const TVTSBCSMap map;
  const std::vector<std::string> lines = {"FIRST RECORD", "", "THIRD, A LITTLE LONGER THAN THE OTHERS", "4"};
  // FB (0x9000, 80/3120) and VB (0x5000, 255/3000). Fixed records go through FixedRecords, and
  // variable ones are the EBCDIC lines as they are.
  for (const uint16_t recfm : {uint16_t(0x9000), uint16_t(0x5000)}) {
    SCOPED_TRACE(recfm);
    vttest::TSeqDataSet ds;
    ds.DSName = "USER.SEQ.DATA";
    ds.RECFM = recfm;
    ds.LRECL = recfm == 0x9000 ? 80 : 255;
    ds.BLKSIZE = recfm == 0x9000 ? 3120 : 3000;
    if (recfm == 0x9000) {
      ds.Records = vttest::FixedRecords(lines, 80);
    } else {
      for (const std::string& l : lines) ds.Records.push_back(vttest::Ebcdic(l));
    }
    vttest::TLoaded orig(vttest::TXmitBuilder().Sequential(ds));
    TTempDir dir;
    const std::wstring folder = dir.File(L"seq");
    TVTExtractOptions eo;
    eo.Raw = true;
    eo.Manifest = true;
    ExtractAllMembers(orig.P, folder, eo);
    const TVTManifest manifest = ParseManifest(vttest::ReadFile(vtplatform::JoinPath(folder, kManifestFileName)));
    const std::wstring out = dir.File(L"seq.xmi");
    // Default options: the raw extraction's manifest alone must carry the name, the format and the
    // attributes, and the records are compared byte for byte below.
    const TVTCreateResult r = CreateXmitFile(folder, out, TVTCreateOptions(), map, &manifest);
    EXPECT_EQ(r.DSORG, L"PS");
    TVTXMIParser made;
    made.LoadXMIFile(out);
    EXPECT_EQ(made.DSName(), L"USER.SEQ.DATA");
    EXPECT_EQ(made.RecordFormat(), orig.P.RecordFormat());
    std::string a, b;
    orig.P.WriteRawRecords([&](const uint8_t* d, size_t n) { a.append(reinterpret_cast<const char*>(d), n); });
    made.WriteRawRecords([&](const uint8_t* d, size_t n) { b.append(reinterpret_cast<const char*>(d), n); });
    EXPECT_EQ(a, b);
  }
}
