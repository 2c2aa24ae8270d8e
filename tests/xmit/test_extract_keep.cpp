// What an extraction keeps beyond the member bytes: file times from the ISPF statistics or
// the transmission, line ends and text clean-up, and the manifest; plus the JSON reader the
// manifest is read back with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "support/FileTimes.h"
#include "XmitTestUtil.h"
#include "common/VTFormatError.h"
#include "common/VTJson.h"
#include "support/XmitWriter.h"
#include "xmit/VTManifest.h"
#include "xmit/VTXMIExtract.h"

using vttest::LocalTime;
using vttest::ModTime;

namespace {

using vttest::Bytes;

// An 80-byte record: text padded with blanks to 72 columns, then the sequence field.
std::string Card(const std::string& text, const std::string& seq) {
  // Resizing to 72 first cuts text longer than 72 columns, and the second resize pads a short or
  // empty seq out to 80; e.g. Card("LINE TWO", "") is LINE TWO, 64 blanks to column 72, then 8
  // blanks where the sequence field would be.
  std::string r = text;
  r.resize(72, ' ');
  r += seq;
  r.resize(80, ' ');
  return r;
}

// Converts each line to EBCDIC and packs the lines as fixed 80-byte records with a block size of
// 3120, which holds 39 such records; the member has no ISPF statistics until a caller sets them.
vttest::TPDSMember TextMember(const std::string& name, const std::vector<std::string>& lines) {
  vttest::TPDSMember m;
  m.Name = name;
  std::vector<Bytes> recs;
  for (const std::string& l : lines) recs.push_back(vttest::Ebcdic(l));
  m.Blocks = vttest::BlockFixed(recs, 80, 3120);
  return m;
}

// Only the change time varies between callers. The created date (2022, day 300), version 3,
// modification 7, the line counts 3, 2 and 1, and the user EDITOR stay fixed, and the manifest
// test expects these back, e.g. day 300 of 2022 as 2022-10-27.
vttest::TISPFStats Stats(unsigned year, unsigned day, unsigned h, unsigned mi, unsigned s) {
  vttest::TISPFStats st;
  st.Version = 3;
  st.Mod = 7;
  st.CreatedYear = 2022;
  st.CreatedDay = 300;
  st.ModYear = year;
  st.ModDay = day;
  st.ModHour = h;
  st.ModMinute = mi;
  st.ModSecond = s;
  st.Lines = 3;
  st.InitLines = 2;
  st.ModLines = 1;
  st.UserId = "EDITOR";
  return st;
}

// Lines of the members below, as they are on the host.
const std::vector<std::string> kNumbered = {Card("       IDENTIFICATION DIVISION.", "00010000"),
                                            Card("       PROGRAM-ID. HELLO.", "00020000"),
                                            Card("", "00030000")};
// The second record's sequence field is blank and the third ends in X, so not every record has a
// number. The line-end test expects this member to keep columns 73-80 even with Unnumber.
const std::vector<std::string> kPartly = {Card("LINE ONE", "00010000"), Card("LINE TWO", ""),
                                          Card("LINE THREE", "0003000X")};

// A library of FB 80 text members: NUMBERED (statistics: 2023 day 45, 10:20:30, alias
// ALIASN), PARTLY (one record without a number; statistics whose day is no day) and NOSTATS.
Bytes Library(const std::string& transmissionTime) {
  // The members are given as NUMBERED, PARTLY, NOSTATS, but the manifest test reads them back in
  // name order: NOSTATS, NUMBERED, PARTLY.
  vttest::TPDSDataSet ds;
  ds.DSName = "KEEP.TEST.LIB";
  ds.BLKSIZE = 3120;
  vttest::TPDSMember numbered = TextMember("NUMBERED", kNumbered);
  numbered.ISPF = Stats(2023, 45, 10, 20, 30);
  vttest::TPDSMember partly = TextMember("PARTLY", kPartly);
  // Day 0 is no day of the year, so the statistics exist but give no usable change time. The
  // file-times test expects PARTLY to take the transmission time instead, and the manifest gives
  // it an empty Changed.
  partly.ISPF = Stats(2023, 0, 9, 0, 0);
  ds.Members = {numbered, partly, TextMember("NOSTATS", {Card("PLAIN", "")})};
  vttest::TPDSAlias alias;
  alias.Name = "ALIASN";
  alias.Main = "NUMBERED";
  // The alias carries the same statistics as its main member, so ALIASN.txt must get the same time
  // as NUMBERED.txt.
  alias.ISPF = Stats(2023, 45, 10, 20, 30);
  ds.Aliases = {alias};
  vttest::TXmitOptions o;
  // This becomes the INMFTIME of the header. When it is empty or not a valid time, members without
  // usable statistics get the time of writing.
  o.Header.Time = transmissionTime;
  o.Header.FromNode = "HOSTA";
  o.Header.FromUser = "SENDER";
  o.Header.ToNode = "HOSTB";
  o.Header.ToUser = "TAKER";
  return vttest::TXmitBuilder(o).PDS(ds);
}

// Sizes the buffer from Size, then trims it to the count Read returns, so a short read gives a
// shorter string rather than trailing zero bytes.
std::string Read(const std::wstring& path) {
  vtplatform::TVTFileStream f(path, vtplatform::TVTFileStream::TMode::Read);
  std::string data(static_cast<size_t>(f.Size()), '\0');
  data.resize(f.Read(&data[0], data.size()));
  return data;
}

// Loads the transmission into a fresh parser and extracts every member into the directory with the
// given options. The tests ignore the returned report and inspect the written files.
std::string Extract(const Bytes& xmit, const TTempDir& dir, const TVTExtractOptions& o) {
  TVTXMIParser p;
  vttest::LoadBytes(p, xmit);
  return vtplatform::ToUtf8(ExtractAllMembers(p, dir.Path(), o));
}

TEST(ExtractKeep, FileTimesComeFromTheStatisticsElseTheTransmission) {
  // Taken before any extraction, so that files stamped with the time of writing can be checked to
  // be no older than this.
  const time_t start = std::time(nullptr);
  // Day 45 of 2023 is 14 February, so stats is NUMBERED's statistics time read as local time; sent
  // is the INMFTIME 20240115103000.
  const time_t stats = LocalTime(2023, 2, 14, 10, 20, 30), sent = LocalTime(2024, 1, 15, 10, 30, 0);
  const struct {
    const char* Name;
    std::string Time;  // INMFTIME
    bool FileTimes;
    time_t Numbered, Partly, NoStats;  // 0: the time of writing
  } cases[] = {
      {"stats and transmission", "20240115103000", true, stats, sent, sent},
      {"fractions of a second after the time", "20240115103000123456", true, stats, sent, sent},
      {"no transmission time", "", true, stats, 0, 0},
      {"a transmission time that is none", "20241315103000", true, stats, 0, 0},
      {"times off", "20240115103000", false, 0, 0, 0},
  };
  // The digits after the 14th are dropped, so the second case matches the first. A month of 13
  // makes the transmission time unusable, yet NUMBERED keeps its statistics time. With FileTimes
  // off, every file gets the time of writing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TVTExtractOptions o;
    o.FileTimes = c.FileTimes;
    Extract(Library(c.Time), dir, o);
    const struct {
      const wchar_t* File;
      time_t Want;
    } files[] = {{L"NUMBERED.txt", c.Numbered}, {L"ALIASN.txt", c.Numbered}, {L"PARTLY.txt", c.Partly},
                 {L"NOSTATS.txt", c.NoStats}};
    for (const auto& f : files) {
      SCOPED_TRACE(vtplatform::ToUtf8(f.File));
      const time_t t = ModTime(dir.File(f.File));
      if (f.Want != 0) {
        EXPECT_EQ(t, f.Want);
      } else {
        // A wanted time of 0 means the time of writing: the file may be at most 5 seconds older
        // than the start of the test.
        EXPECT_GE(t + 5, start);
      }
    }
  }
}

// A sequential data set has no ISPF statistics, so its file gets the transmission time in both
// text and raw mode. The library part checks that a raw .bin member still takes its statistics
// time.
TEST(ExtractKeep, TimeOfASequentialDataSetAndOfRawFilesIsTheTransmissions) {
  vttest::TSeqDataSet seq;
  seq.Records = {vttest::Ebcdic(Card("DATA", ""))};
  vttest::TXmitOptions xo;
  xo.Header.Time = "19991231235959";
  const Bytes file = vttest::TXmitBuilder(xo).Sequential(seq);
  for (const bool raw : {false, true}) {
    TTempDir dir;
    TVTExtractOptions o;
    o.Raw = raw;
    Extract(file, dir, o);
    // The file is named after the data set, with .bin in raw mode and .txt otherwise; the name
    // comes from the builder's defaults.
    EXPECT_EQ(ModTime(dir.File(raw ? L"VANTREL.SAMPLE.DATA.bin" : L"VANTREL.SAMPLE.DATA.txt")),
              LocalTime(1999, 12, 31, 23, 59, 59));
  }
  TTempDir dir;
  TVTExtractOptions o;
  o.Raw = true;
  Extract(Library("20240115103000"), dir, o);
  EXPECT_EQ(ModTime(dir.File(L"NUMBERED.bin")), LocalTime(2023, 2, 14, 10, 20, 30));
}

// The lines joined, each cut to n characters (0: whole), trailing blanks dropped when strip.
std::string Text(const std::vector<std::string>& lines, size_t cut, bool strip, const char* eol) {
  // With cut 72 and strip, Card("       PROGRAM-ID. HELLO.", "00020000") becomes the text without
  // its trailing blanks, followed by eol. For an all-blank line, find_last_not_of returns npos,
  // and npos + 1 wraps to 0, so the whole line is erased.
  std::string out;
  for (std::string l : lines) {
    if (cut) l.resize(cut);
    if (strip) l.erase(l.find_last_not_of(' ') + 1);
    out += l + eol;
  }
  return out;
}

// Each case extracts into a fresh directory and compares both text files with Text's shaping. It
// then extracts again in raw mode with the same options and compares NUMBERED.bin with the host
// bytes.
TEST(ExtractKeep, LineEndsStripAndUnnumberShapeTextFilesOnly) {
  const Bytes lib = Library("20240115103000");
  const struct {
    const char* Name;
    TVTLineEnd Eol;
    bool Strip, Unnum, Utf8;
  } cases[] = {
      {"defaults", TVTLineEnd::leCRLF, false, false, false},
      {"lf", TVTLineEnd::leLF, false, false, false},
      {"strip", TVTLineEnd::leLF, true, false, false},
      {"unnum", TVTLineEnd::leCRLF, false, true, false},
      {"unnum and strip", TVTLineEnd::leLF, true, true, false},
      {"unnum and strip in UTF-8", TVTLineEnd::leCRLF, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TVTExtractOptions o;
    o.LineEnd = c.Eol;
    o.StripBlanks = c.Strip;
    o.Unnumber = c.Unnum;
    o.Utf8 = c.Utf8;
    Extract(lib, dir, o);
    const char* eol = c.Eol == TVTLineEnd::leLF ? "\n" : "\r\n";
    // Every record of NUMBERED has digits in columns 73-80, so Unnumber cuts it to 72 columns. The
    // lines are plain ASCII, so the expected text is the same with or without Utf8.
    EXPECT_EQ(Read(dir.File(L"NUMBERED.txt")), Text(kNumbered, c.Unnum ? 72 : 0, c.Strip, eol));
    // One record has no number: the member keeps its columns 73-80.
    EXPECT_EQ(Read(dir.File(L"PARTLY.txt")), Text(kPartly, 0, c.Strip, eol));
    // Raw output is the host bytes whatever the options.
    o.Raw = true;
    // Raw is set on top of this case's other options, so the raw check covers every combination of
    // line end, strip, unnumber and UTF-8.
    TTempDir raw;
    Extract(lib, raw, o);
    std::string host;
    // The expected host bytes are the three EBCDIC records back to back, 3 × 80 = 240 bytes, with
    // no line ends.
    for (const std::string& l : kNumbered) {
      const Bytes b = vttest::Ebcdic(l);
      host.append(b.begin(), b.end());
    }
    EXPECT_EQ(Read(raw.File(L"NUMBERED.bin")), host);
  }
}

TEST(ExtractKeep, UnnumberLeavesOtherRecordLengthsAlone) {
  // Digits in the last 8 columns of 88-byte records are data, not ISPF's numbers.
  vttest::TPDSDataSet ds;
  ds.LRECL = 88;
  vttest::TPDSMember m;
  m.Name = "WIDE";
  const std::string rec = Card("WIDE RECORD", "00010000") + "12345678";
  // The record is the Card's 80 bytes, including its own 00010000, then 12345678, so it is 88
  // bytes; a block size of 880 holds ten such records.
  m.Blocks = vttest::BlockFixed({vttest::Ebcdic(rec)}, 88, 880);
  ds.Members = {m};
  TTempDir dir;
  TVTExtractOptions o;
  o.Unnumber = true;
  Extract(vttest::TXmitBuilder().PDS(ds), dir, o);
  // Default options give CRLF and no stripping, so the expected text is the whole record plus
  // \r\n.
  EXPECT_EQ(Read(dir.File(L"WIDE.txt")), rec + "\r\n");
}

TEST(ExtractKeep, ManifestTellsWhatTheLibraryKnows) {
  TTempDir dir;
  TVTExtractOptions o;
  o.Manifest = true;
  o.Subfolder = true;
  // With Subfolder, the members go into a folder named after the data set, and the manifest is
  // written there beside them.
  Extract(Library("20240115103000"), dir, o);
  // Beside the members, in the data set's folder; the alias keeps its file as before.
  const std::wstring folder = dir.File(L"KEEP.TEST.LIB");
  EXPECT_TRUE(vtplatform::FileExists(vtplatform::JoinPath(folder, L"ALIASN.txt")));
  const TVTManifest m = ParseManifest(Read(vtplatform::JoinPath(folder, kManifestFileName)));
  EXPECT_EQ(m.DSName, L"KEEP.TEST.LIB");
  EXPECT_EQ(m.DSORG, L"PO");
  EXPECT_EQ(m.RECFM, L"FB");
  EXPECT_EQ(m.LRECL, 80u);
  EXPECT_EQ(m.BLKSIZE, 3120u);
  EXPECT_EQ(m.Unload, L"PDS");
  EXPECT_EQ(m.FromNode, L"HOSTA");
  EXPECT_EQ(m.FromUser, L"SENDER");
  EXPECT_EQ(m.ToNode, L"HOSTB");
  EXPECT_EQ(m.ToUser, L"TAKER");
  // The 14-digit INMFTIME comes back in ISO form with a T between date and time.
  EXPECT_EQ(m.Time, L"2024-01-15T10:30:00");
  // A library leaves File empty; the sequential case in the next test shows it filled.
  EXPECT_TRUE(m.File.empty());
  ASSERT_EQ(m.Members.size(), 3u);  // the alias is no member of its own
  const TVTManifestMember& nostats = m.Members[0];
  EXPECT_EQ(nostats.Name, L"NOSTATS");
  EXPECT_EQ(nostats.File, L"NOSTATS.txt");
  EXPECT_FALSE(nostats.Stats.has_value());
  const TVTManifestMember& numbered = m.Members[1];
  EXPECT_EQ(numbered.Name, L"NUMBERED");
  EXPECT_EQ(numbered.File, L"NUMBERED.txt");
  EXPECT_EQ(numbered.Aliases, std::vector<std::wstring>{L"ALIASN"});
  ASSERT_TRUE(numbered.Stats.has_value());
  EXPECT_EQ(numbered.Stats->Version, 3);
  EXPECT_EQ(numbered.Stats->Modification, 7);
  // Day 300 of 2022 gives 2022-10-27, and day 45 of 2023 at 10:20:30 gives 2023-02-14T10:20:30.
  EXPECT_EQ(numbered.Stats->Created, L"2022-10-27");
  EXPECT_EQ(numbered.Stats->Changed, L"2023-02-14T10:20:30");
  EXPECT_EQ(numbered.Stats->Lines, 3u);
  EXPECT_EQ(numbered.Stats->InitialLines, 2u);
  EXPECT_EQ(numbered.Stats->ModifiedLines, 1u);
  EXPECT_EQ(numbered.Stats->User, L"EDITOR");
  const TVTManifestMember& partly = m.Members[2];
  EXPECT_EQ(partly.Name, L"PARTLY");
  ASSERT_TRUE(partly.Stats.has_value());
  EXPECT_EQ(partly.Stats->Changed, L"");  // its day is no day
}

TEST(ExtractKeep, ManifestOfALoadLibraryKeepsTheUserDataAndOfASequentialDataSetItsFile) {
  vttest::TPDSDataSet ds;
  // This RECFM with LRECL 0 reads back as U in the manifest; the single member is one 300-byte
  // block.
  ds.RECFM = 0xC000;
  ds.LRECL = 0;
  ds.BLKSIZE = 6144;
  vttest::TPDSMember m;
  m.Name = "PROG";
  m.Blocks = vttest::BlockUndefined(Bytes(300, 0x47), 6144);
  vttest::TLoadModuleAttrs attrs;
  attrs.Stor = 0x000300;
  attrs.EPA = 0x000010;
  m.Load = attrs;
  m.AutoTTRT = false;
  ds.Members = {m};
  vttest::TPDSAlias alias;
  alias.Name = "PROGA";
  alias.Main = "PROG";
  ds.Aliases = {alias};
  TTempDir dir;
  TVTExtractOptions o;
  o.Manifest = true;
  Extract(vttest::TXmitBuilder().PDS(ds), dir, o);
  const TVTManifest man = ParseManifest(Read(dir.File(kManifestFileName)));
  EXPECT_EQ(man.RECFM, L"U");
  ASSERT_EQ(man.Members.size(), 1u);
  EXPECT_EQ(man.Members[0].Aliases, std::vector<std::wstring>{L"PROGA"});
  // The directory keeps the user data padded to whole halfwords.
  Bytes ud = attrs.Encode(false);
  // E.g. a 7-byte encoding gains one zero byte and becomes 8 bytes, so the manifest holds 16 hex
  // digits.
  if (ud.size() % 2) ud.push_back(0);
  std::wstring hex;
  // Each byte becomes two uppercase hex digits, high nibble first, e.g. 0x0A gives 0A.
  for (uint8_t b : ud) {
    const wchar_t* d = L"0123456789ABCDEF";
    hex += d[b >> 4];
    hex += d[b & 15];
  }
  EXPECT_EQ(man.Members[0].LoadUserData, hex);

  vttest::TSeqDataSet seq;
  seq.Records = {vttest::Ebcdic(Card("DATA", ""))};
  TTempDir sdir;
  // The options are reused with Manifest still on and Subfolder off, so the manifest lands
  // directly in the directory.
  Extract(vttest::TXmitBuilder().Sequential(seq), sdir, o);
  const TVTManifest sm = ParseManifest(Read(sdir.File(kManifestFileName)));
  EXPECT_EQ(sm.DSORG, L"PS");
  EXPECT_EQ(sm.Unload, L"SEQ");
  // A sequential data set names its one output file in File and lists no members.
  EXPECT_EQ(sm.File, L"VANTREL.SAMPLE.DATA.txt");
  EXPECT_TRUE(sm.Members.empty());
}

// Compares field by field. The four node and user names and the time are joined so that one check
// covers all five. The ASSERT on the member count returns only from this helper, so the caller
// goes on.
void ExpectSame(const TVTManifest& a, const TVTManifest& b) {
  EXPECT_EQ(a.DSName, b.DSName);
  EXPECT_EQ(a.DSORG, b.DSORG);
  EXPECT_EQ(a.RECFM, b.RECFM);
  EXPECT_EQ(a.LRECL, b.LRECL);
  EXPECT_EQ(a.BLKSIZE, b.BLKSIZE);
  EXPECT_EQ(a.Unload, b.Unload);
  EXPECT_EQ(a.FromNode + a.FromUser + a.ToNode + a.ToUser + a.Time,
            b.FromNode + b.FromUser + b.ToNode + b.ToUser + b.Time);
  EXPECT_EQ(a.File, b.File);
  ASSERT_EQ(a.Members.size(), b.Members.size());
  for (size_t i = 0; i < a.Members.size(); ++i) {
    const TVTManifestMember &x = a.Members[i], &y = b.Members[i];
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.File, y.File);
    EXPECT_EQ(x.Aliases, y.Aliases);
    EXPECT_EQ(x.LoadUserData, y.LoadUserData);
    ASSERT_EQ(x.Stats.has_value(), y.Stats.has_value());
    if (!x.Stats) continue;
    EXPECT_EQ(x.Stats->Version, y.Stats->Version);
    EXPECT_EQ(x.Stats->Modification, y.Stats->Modification);
    EXPECT_EQ(x.Stats->Created, y.Stats->Created);
    EXPECT_EQ(x.Stats->Changed, y.Stats->Changed);
    EXPECT_EQ(x.Stats->Lines, y.Stats->Lines);
    EXPECT_EQ(x.Stats->InitialLines, y.Stats->InitialLines);
    EXPECT_EQ(x.Stats->ModifiedLines, y.Stats->ModifiedLines);
    EXPECT_EQ(x.Stats->User, y.Stats->User);
  }
}

// The values sit at edges: quotes and a backslash in the name, the largest 32-bit LRECL, a zero
// BLKSIZE, a leap day, a member with no file and one with load user data.
TEST(Manifest, JsonRoundTripKeepsEveryField) {
  TVTManifest m;
  m.DSName = L"A.\"Q\\UOTED\".LIB";
  m.RECFM = L"VBA";
  m.LRECL = 4294967295u;
  m.BLKSIZE = 0;
  m.Unload = L"PDSE";
  m.FromNode = L"N\u00e9";  // a character beyond ASCII, written as an escape
  m.Time = L"2000-02-29T23:59:59";
  TVTManifestMember a;
  a.Name = L"A";
  a.File = L"A~2.txt";
  a.Aliases = {L"B", L"C$#@"};
  TVTManifestStats s;
  s.Version = 99;
  s.Modification = 0;
  s.Created = L"1999-12-31";
  s.Changed = L"2024-02-29T00:00:01";
  s.Lines = 70000;
  s.User = L"IBMUSER";
  a.Stats = s;
  TVTManifestMember b;
  b.Name = L"NODATA";  // no file was written
  TVTManifestMember c;
  c.Name = L"LOAD";
  c.File = L"LOAD.load";
  c.LoadUserData = L"00000A0B0C";
  m.Members = {a, b, c};
  const std::string json = ManifestJson(m);
  EXPECT_EQ(json.back(), '\n');
  for (char ch : json) EXPECT_TRUE(static_cast<unsigned char>(ch) < 0x80);
  ExpectSame(ParseManifest(json), m);
  // And again: the text is stable.
  EXPECT_EQ(ManifestJson(ParseManifest(json)), json);
}

TEST(Manifest, TextThatIsNoManifestIsRefusedSayingWhere) {
  // An empty TVTManifest's text is the base for every case, and the edits below depend on keys it
  // holds, such as "dsorg": "PO", "lrecl": 80 and "time": "".
  const std::string good = ManifestJson(TVTManifest());
  // Replaces the first match of from. If from is missing, the lambda records a failure and returns
  // the text unchanged, which then parses and adds the accepted failure too.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const std::string member = "[{\"name\": \"M\", \"file\": ";
  const struct {
    std::string Text, Message;
  } cases[] = {
      {with("\"manifest\": 1", "\"manifest\": 2"), "version 2 is not known"},
      {with("\"dsorg\": \"PO\"", "\"dsorg\": \"DA\""), "\"dsorg\" is neither"},
      {with("\"lrecl\": 80", "\"lrecl\": -1"), "\"lrecl\" is outside"},
      {with("\"lrecl\": 80", "\"lrecl\": \"80\""), "\"lrecl\" is not an integer"},
      {with("\"unload\": \"PDS\"", "\"unload\": \"SEQ\""), "does not fit \"dsorg\""},
      {with("\"dsname\"", "\"dsnam\""), "unknown key \"dsnam\""},
      {with("\"members\": []", "\"members\": {}"), "\"members\" is not an array"},
      {with("\"members\": []", "\"members\": " + member + "\"../x.txt\"}]"), "member 1 (M): \"file\" is not a plain"},
      {with("\"members\": []", "\"members\": " + member + "\"a/b\"}]"), "not a plain file name"},
      {with("\"members\": []", "\"members\": [{\"name\": \"TOOLONGNM\"}]"), "longer than 8"},
      {with("\"members\": []", "\"members\": [{\"name\": \"M\"}, {\"name\": \"M\"}]"), "member 2 (M): the name is given twice"},
      {with("\"members\": []", "\"members\": [{\"name\": \"M\", \"load_user_data\": \"ABC\"}]"), "odd number"},
      {with("\"members\": []",
            "\"members\": [{\"name\": \"M\", \"ispf\": {\"version\": \"01.00\", \"created\": \"2023-02-29\", "
            "\"changed\": \"\", \"lines\": 0, \"initial\": 0, \"modified\": 0, \"user\": \"\"}}]"),
       "\"created\" is not a day"},
      {with("\"time\": \"\"", "\"time\": \"2024-01-15 10:30:00\""), "\"time\" is not a time"},
      {"[]", "an object expected"},
      {"{\"manifest\": 1", "JSON: ',' or '}' expected, the text ends"},
  };
  // Messages are matched as substrings, so each case gives only the words that name the fault;
  // every manifest refusal must also carry " at byte ".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      ParseManifest(c.Text);
      // Reached only when ParseManifest returns. An exception other than EVTFormatError leaves the
      // test and fails it.
      ADD_FAILURE() << "accepted";
    } catch (const EVTFormatError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(c.Message), std::string::npos) << msg;
      EXPECT_NE(msg.find(" at byte "), std::string::npos) << msg;
    }
  }
}

TEST(Json, ReaderRefusesWhatIsNotStrictJsonNamingTheOffset) {
  // deep opens 65 arrays, one past the limit of 64, so the error falls at byte 64, the 65th '['.
  // deepOk opens and closes exactly 64 and must parse.
  const std::string deep(65, '['), deepOk = std::string(64, '[') + std::string(64, ']');
  const struct {
    std::string Text, Message;
  } cases[] = {
      {"{\"a\": [1, 2", "',' or ']' expected, the text ends at byte 11"},
      {"\"abc", "string not closed, the text ends at byte 4"},
      {"\"a\\x\"", "an unknown escape at byte 2"},
      {"\"\\u12G4\"", "a hex digit expected in a \\u escape at byte 5"},
      {"\"\\ud800\"", "an unpaired high surrogate at byte 1"},
      {"\"\\ud800\\u0041\"", "an unpaired high surrogate at byte 1"},
      {"\"\\udc00\"", "an unpaired low surrogate at byte 1"},
      {deep + std::string(65, ']'), "nesting deeper than 64 levels at byte 64"},
      {"{} x", "text after the value at byte 3"},
      {"[1,]", "a value expected at byte 3"},
      {"{\"a\": 1, \"a\": 2}", "key given twice at byte 9"},
      {"[01]", "a number with a leading zero at byte 1"},
      {"[1.5]", "a number that is not an integer at byte 1"},
      {"[9223372036854775808]", "an integer beyond 64 bits at byte 1"},
      {"[\"a\tb\"]", "a control character in a string at byte 3"},
      {"[\"\xC3\"]", "a UTF-8 sequence cut short at byte 2"},
      {"[\"\xC0\x80\"]", "not UTF-8 at byte 2"},
      {"[tru]", "unknown word at byte 1"},
      {"", "a value expected, the text ends at byte 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      // Offsets count bytes from 0, e.g. in "{} x" the x stands at byte 3, after the closing brace
      // and a blank.
      ParseJson(c.Text);
      ADD_FAILURE() << "accepted";
    } catch (const EVTFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(ParseJson(deepOk));
  TVTJsonLimits small;
  // A MaxBytes of 4 makes the 6-byte text "[1, 2]" too long, so it is refused even though it is
  // valid JSON.
  small.MaxBytes = 4;
  EXPECT_THROW(ParseJson("[1, 2]", small), EVTFormatError);
}

TEST(Json, ReaderGivesBackWhatTheWriterWrote) {
  std::wstring s = L"plain \"quoted\" back\\slash\ttab\x01 \u00e9\u20ac";
  // Besides this last character, s holds a quote, a backslash, a tab, the control character 0x01
  // and two characters beyond ASCII, which the writer must escape or encode and the reader must
  // turn back.
  if (sizeof(wchar_t) == 4) {
    s += static_cast<wchar_t>(0x1F600);  // one unit here, a surrogate pair in the text
  } else {
    s += static_cast<wchar_t>(0xD83D);
    s += static_cast<wchar_t>(0xDE00);
  }
  TJsonWriter w;
  w.BeginObject();
  w.Field(L"s", s);
  // INT64_MIN is spelled as -9223372036854775807 - 1 because 9223372036854775808 does not fit a
  // signed 64-bit literal.
  w.Field(L"n", static_cast<int64_t>(-9223372036854775807 - 1));
  w.FieldBool(L"b", true);
  w.Key(L"z");
  w.Null();
  w.Key(L"a");
  w.BeginArray();
  w.EndArray();
  w.EndObject();
  const TVTJsonValue v = ParseJson(w.Text());
  ASSERT_EQ(v.Kind, TVTJsonValue::TKind::jkObject);
  EXPECT_EQ(v.Find(L"s")->String, s);
  EXPECT_EQ(v.Find(L"n")->Integer, INT64_MIN);
  EXPECT_TRUE(v.Find(L"b")->Bool);
  EXPECT_EQ(v.Find(L"z")->Kind, TVTJsonValue::TKind::jkNull);
  EXPECT_TRUE(v.Find(L"a")->Items.empty());
  // Find returns null for an absent key rather than throwing.
  EXPECT_EQ(v.Find(L"missing"), nullptr);
  // Raw UTF-8 reads as the same characters as their escapes.
  EXPECT_EQ(ParseJson("\"\xC3\xA9\xE2\x82\xAC\"").String, L"\u00e9\u20ac");
}

}  // namespace
