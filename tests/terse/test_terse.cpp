// Tests of the TERSE reader: the shared suite of files packed on z/OS against their binary
// downloads, small streams built here code by code, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/VTByteSource.h"
#include "platform/VTPlatform.h"
#include "terse/VTTerse.h"

namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

const fs::path kSuite = fs::path(VT_TERSE_DIR);

TBytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::shared_ptr<vtplatform::TVTByteSource> Mem(TBytes b) {
  return std::make_shared<vtplatform::TVTMemorySource>(std::move(b));
}

TBytes UnpackAll(const TBytes& file, uint64_t maxBytes = uint64_t(1) << 32) {
  TVTTerseReader r(Mem(file));
  TBytes out;
  r.UnpackBinary([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }, maxBytes);
  return out;
}

// A host header: PACK or SPACK, fixed or variable, the record length in the 16-bit field.
TBytes HostHeader(bool spack, bool variable, uint16_t lrecl) {
  return {static_cast<uint8_t>(spack ? 0x05 : 0x02), static_cast<uint8_t>(variable ? 1 : 0),
          static_cast<uint8_t>(lrecl >> 8), static_cast<uint8_t>(lrecl), 0x0C, 0x00, 0x6D, 0x5E, 0, 0, 0, 0};
}

// Appends 12-bit codes, two to three bytes, then the end code.
TBytes WithCodes(TBytes file, std::vector<unsigned> codes, bool endCode = true) {
  if (endCode) codes.push_back(0);
  for (size_t i = 0; i < codes.size(); i += 2) {
    const unsigned a = codes[i], b = i + 1 < codes.size() ? codes[i + 1] : 0;
    file.push_back(static_cast<uint8_t>(a >> 4));
    file.push_back(static_cast<uint8_t>(((a & 0x0F) << 4) | (b >> 8)));
    if (i + 1 < codes.size()) file.push_back(static_cast<uint8_t>(b));
  }
  return file;
}

// The symbol of a byte: its value + 1; 257 ends a variable record.
constexpr unsigned Sym(uint8_t b) { return b + 1u; }
constexpr unsigned kMark = 257;
constexpr uint8_t kA = 0xC1, kB = 0xC2, kBlank = 0x40;  // EBCDIC

// Expect an EVTFormatError whose message holds the given words.
template <class F>
void ExpectFormatError(F&& f, const std::string& words) {
  try {
    f();
    ADD_FAILURE() << "no error; expected one about: " << words;
  } catch (const EVTFormatError& e) {
    EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
  }
}

// Runs a damaged file to its end: success or EVTFormatError are both fine.
void RunDamaged(const TBytes& file) {
  try {
    TVTTerseReader r(Mem(file));
    r.UnpackBinary([](const uint8_t*, size_t) {}, 8u << 20);
  } catch (const EVTFormatError&) {
  }
}

// --- the shared suite -------------------------------------------------------------------

struct TSuiteCase {
  std::string Packed;    // file name under TERSED/
  std::string Expected;  // file name under ZOSBINARY/
};

std::vector<TSuiteCase> SuiteCases() {
  std::vector<TSuiteCase> cases;
  for (const auto& e : fs::directory_iterator(kSuite / "TERSED")) {
    const std::string name = e.path().filename().string();
    const size_t dot = name.find_last_of('.');
    cases.push_back({name, name.substr(0, dot)});
  }
  std::sort(cases.begin(), cases.end(), [](const TSuiteCase& a, const TSuiteCase& b) { return a.Packed < b.Packed; });
  return cases;
}

#define SKIP_WITHOUT_SUITE() \
  if (!fs::is_directory(kSuite / "TERSED")) GTEST_SKIP() << "no TERSE suite at " << kSuite

// Every packed file unpacks to its binary download byte for byte, within a limit of exactly
// its size. The one-byte file packed with SPACK cannot: the packer wrote nothing but zeros
// after the header (z/OS itself unpacks it wrongly), in its fixed form and its variable one
// alike. Those must unpack to nothing.
TEST(TerseSuite, EveryFileUnpacksToItsBinaryDownload) {
  SKIP_WITHOUT_SUITE();
  const std::vector<TSuiteCase> cases = SuiteCases();
  ASSERT_FALSE(cases.empty());
  for (const TSuiteCase& c : cases) {
    SCOPED_TRACE(c.Packed);
    const TBytes packed = ReadFile(kSuite / "TERSED" / c.Packed);
    EXPECT_GT(TVTTerseReader::Bid(packed.data(), packed.size()), 0);
    if (c.Packed == "FB.A.TXT.SPACK" || c.Packed == "VB.A.TXT.SPACK") {
      EXPECT_TRUE(std::all_of(packed.begin() + 12, packed.end(), [](uint8_t b) { return b == 0; }));
      EXPECT_TRUE(UnpackAll(packed).empty());
      continue;
    }
    const TBytes expected = ReadFile(kSuite / "ZOSBINARY" / c.Expected);
    TVTTerseReader r(std::make_shared<vtplatform::TVTFileSource>(
        vtplatform::FromUtf8((kSuite / "TERSED" / c.Packed).string())));
    TBytes out;
    r.UnpackBinary([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }, expected.size());
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
  }
}

TEST(TerseSuite, HeaderFields) {
  SKIP_WITHOUT_SUITE();
  struct TCase {
    const char* Name;
    bool Spack, Variable;
    uint32_t Lrecl;
    const wchar_t* Recfm;
  } const cases[] = {
      {"FB.ALICE29.TXT.PACK", false, false, 80, L"FB"},
      {"FB.CP.HTML.SPACK", true, false, 180, L"FB"},
      {"VB.BIBLE.TXT.SPACK", true, true, 996, L"VB"},
      {"VB.A.TXT.PACK", false, true, 1, L"VB"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVTTerseReader r(Mem(ReadFile(kSuite / "TERSED" / c.Name)));
    EXPECT_EQ(r.Header().Spack, c.Spack);
    EXPECT_EQ(r.Header().Variable, c.Variable);
    EXPECT_EQ(r.Header().RecordLength, c.Lrecl);
    EXPECT_EQ(r.Header().RECFM, c.Recfm);
  }
}

// Record by record: fixed records have the LRECL, variable ones rebuilt with their RDWs give
// the binary download, and returning false stops at once.
TEST(TerseSuite, RecordsOneByOne) {
  SKIP_WITHOUT_SUITE();
  for (const char* name : {"FB.CP.HTML.PACK", "VB.CP.HTML.SPACK"}) {
    SCOPED_TRACE(name);
    const std::string packed = name;
    const TBytes expected = ReadFile(kSuite / "ZOSBINARY" / packed.substr(0, packed.find_last_of('.')));
    TVTTerseReader r(Mem(ReadFile(kSuite / "TERSED" / packed)));
    TBytes rebuilt;
    size_t count = 0;
    r.Unpack(
        [&](const uint8_t* p, size_t n) {
          ++count;
          if (r.Header().Variable) {
            rebuilt.push_back(static_cast<uint8_t>((n + 4) >> 8));
            rebuilt.push_back(static_cast<uint8_t>(n + 4));
            rebuilt.insert(rebuilt.end(), 2, 0);
          } else {
            EXPECT_EQ(n, r.Header().RecordLength);
          }
          rebuilt.insert(rebuilt.end(), p, p + n);
          return true;
        },
        64u << 20);
    EXPECT_GT(count, 100u);
    EXPECT_TRUE(rebuilt == expected);

    size_t seen = 0;
    r.Unpack([&](const uint8_t*, size_t) { return ++seen < 3; }, 64u << 20);
    EXPECT_EQ(seen, 3u);
  }
}

// Cutting a packed file anywhere ends in success or a clear error, never worse.
TEST(TerseSuite, TruncatedFilesFailCleanly) {
  SKIP_WITHOUT_SUITE();
  for (const char* name : {"FB.XARGS.PACK", "VB.XARGS.SPACK", "VB.GRAMMAR.LSP.PACK", "FB.GRAMMAR.LSP.SPACK"}) {
    SCOPED_TRACE(name);
    const TBytes packed = ReadFile(kSuite / "TERSED" / name);
    for (size_t cut = 0; cut < packed.size(); cut += (cut < 64 ? 1 : 5))
      RunDamaged(TBytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  // A cut inside a fixed record is reported as such.
  const TBytes packed = ReadFile(kSuite / "TERSED" / "FB.XARGS.PACK");
  ExpectFormatError([&] { UnpackAll(TBytes(packed.begin(), packed.begin() + 1001)); }, "ends inside a record");
}

// Bytes changed anywhere end in success or a clear error.
TEST(TerseSuite, CorruptedBytesFailCleanly) {
  SKIP_WITHOUT_SUITE();
  for (const char* name : {"FB.FIELDS.C.PACK", "VB.FIELDS.C.SPACK", "FB.SUM.SPACK", "VB.CP.HTML.PACK"}) {
    SCOPED_TRACE(name);
    const TBytes packed = ReadFile(kSuite / "TERSED" / name);
    for (size_t at = 12; at < packed.size(); at += 211) {
      for (uint8_t mask : {0xFF, 0x10, 0x01}) {
        TBytes bad = packed;
        bad[at] ^= mask;
        RunDamaged(bad);
      }
    }
  }
}

// --- streams built here ---------------------------------------------------------------------

TEST(TerseStream, PackBuildsStringsFromRecentCodes) {
  struct TCase {
    const char* What;
    std::vector<unsigned> Codes;
    TBytes Expected;
  } const cases[] = {
      // The dictionary starts with runs of blanks: 258 is two, each later entry one more.
      {"initial entries", {Sym(kA), 258, 259}, {kA, kBlank, kBlank, kBlank, kBlank, kBlank}},
      // The oldest entry (4095) becomes "A" + the first byte of the next string.
      {"built entry", {Sym(kA), Sym(kB), 4095}, {kA, kB, kA, kB}},
      // A code may name the entry its own string completes.
      {"entry used as it is built", {Sym(kA), 4095}, {kA, kA, kA}},
      // Entries built from built entries: 4095 = AB, 4094 = B + A, 4093 = AB + A.
      {"longer strings", {Sym(kA), Sym(kB), 4095, 4093}, {kA, kB, kA, kB, kA, kB, kA}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(UnpackAll(WithCodes(HostHeader(false, false, 1), c.Codes)), c.Expected);
  }
}

TEST(TerseStream, SpackPairsTheCodeBeforeWithEachCode) {
  struct TCase {
    const char* What;
    std::vector<unsigned> Codes;
    TBytes Expected;
  } const cases[] = {
      {"bytes only", {Sym(kA), Sym(kB)}, {kA, kB}},
      // 258 = (A, B) is built on reading B; 259 = (B, 258).
      {"first node", {Sym(kA), Sym(kB), 258}, {kA, kB, kA, kB}},
      {"node of nodes", {Sym(kA), Sym(kB), 258, 259}, {kA, kB, kA, kB, kB, kA, kB}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(UnpackAll(WithCodes(HostHeader(true, false, 1), c.Codes)), c.Expected);
  }
}

// A SPACK node whose halves grow like Fibonacci numbers: 60 codes stand for far more bytes
// than any limit; the limit stops it, as does the record-length cap for variable records.
TEST(TerseStream, ExpansionStopsAtTheLimits) {
  std::vector<unsigned> bomb = {Sym(kA), Sym(kA)};
  for (unsigned code = 258; code < 318; ++code) bomb.push_back(code);
  ExpectFormatError([&] { UnpackAll(WithCodes(HostHeader(true, false, 1), bomb), 1u << 20); },
                    "unpacks beyond 1048576 bytes");
  ExpectFormatError([&] { UnpackAll(WithCodes(HostHeader(true, true, 100), bomb), 64u << 20); },
                    "longer than 1048576 bytes");
  // Record marks of a fixed file are dropped, yet count against the limit.
  std::vector<unsigned> marks = {kMark, kMark};
  for (unsigned code = 258; code < 318; ++code) marks.push_back(code);
  ExpectFormatError([&] { UnpackAll(WithCodes(HostHeader(true, false, 1), marks), 1u << 20); }, "unpacks beyond");

  // The limit itself: exactly the output passes, one byte less does not.
  const TBytes run = WithCodes(HostHeader(false, false, 1), {4094});  // 3,838 blanks
  EXPECT_EQ(UnpackAll(run, 3838).size(), 3838u);
  ExpectFormatError([&] { UnpackAll(run, 3837); }, "unpacks beyond 3837 bytes");
  // Variable records count with their descriptors.
  const TBytes two = WithCodes(HostHeader(false, true, 10), {Sym(kA), kMark, Sym(kB), kMark});
  EXPECT_EQ(UnpackAll(two, 10).size(), 10u);
  ExpectFormatError([&] { UnpackAll(two, 9); }, "unpacks beyond 9 bytes");
}

TEST(TerseStream, VariableRecordsEndAtTheirMarks) {
  for (bool spack : {false, true}) {
    SCOPED_TRACE(spack ? "SPACK" : "PACK");
    const TBytes file = WithCodes(HostHeader(spack, true, 10), {Sym(kA), kMark, kMark, Sym(kB), Sym(kA), kMark});
    EXPECT_EQ(UnpackAll(file), (TBytes{0, 5, 0, 0, kA, 0, 4, 0, 0, 0, 6, 0, 0, kB, kA}));
    std::vector<size_t> lengths;
    TVTTerseReader r(Mem(file));
    r.Unpack([&](const uint8_t*, size_t n) { return lengths.push_back(n), true; }, 1000);
    EXPECT_EQ(lengths, (std::vector<size_t>{1, 0, 2}));
    // The last record needs no mark.
    EXPECT_EQ(UnpackAll(WithCodes(HostHeader(spack, true, 10), {Sym(kA), kMark, Sym(kB)})),
              (TBytes{0, 5, 0, 0, kA, 0, 5, 0, 0, kB}));
  }
}

// Fixed records are cut at the LRECL; record marks in them are dropped.
TEST(TerseStream, FixedRecordsAreCutAtTheRecordLength) {
  const TBytes file = WithCodes(HostHeader(false, false, 2), {Sym(kA), Sym(kB), kMark, Sym(kB), Sym(kA)});
  std::vector<TBytes> records;
  TVTTerseReader r(Mem(file));
  r.Unpack([&](const uint8_t* p, size_t n) { return records.emplace_back(p, p + n), true; }, 1000);
  EXPECT_EQ(records, (std::vector<TBytes>{{kA, kB}, {kB, kA}}));
}

// The PC form: a 6-byte header, SPACK codes, bytes without records.
TEST(TerseStream, NativeHeader) {
  const TBytes file = WithCodes({0x01, 0x89, 0x69, 0xA5, 0x00, 0x00}, {Sym('h'), Sym('i'), 258});
  TVTTerseReader r(Mem(file));
  EXPECT_EQ(r.Header().RECFM, L"U");
  EXPECT_TRUE(r.Header().Spack);
  EXPECT_EQ(UnpackAll(file), (TBytes{'h', 'i', 'h', 'i'}));
  EXPECT_GT(TVTTerseReader::Bid(file.data(), file.size()), 0);
}

TEST(TerseStream, DamagedStreamsNameTheirOffset) {
  struct TCase {
    const char* What;
    TBytes File;
    const char* Words;
  } const cases[] = {
      {"SPACK code naming no node", WithCodes(HostHeader(true, false, 1), {Sym(kA), 300}),
       "code 0x12C at offset 13 names no string"},
      {"SPACK first code a node", WithCodes(HostHeader(true, false, 1), {258}), "code 0x102 at offset 12"},
      {"PACK code naming the entry being replaced", WithCodes(HostHeader(false, false, 1), {Sym(kA), 4094}),
       "code 0xFFE at offset 13 names the entry that is being replaced"},
      {"fixed record cut short", WithCodes(HostHeader(false, false, 3), {Sym(kA), Sym(kB)}),
       "ends inside a record (2 of 3 bytes)"},
      {"half a code", [] { TBytes f = HostHeader(false, false, 1); f.push_back(0x0C); return f; }(),
       "ends inside a code at offset 12"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ExpectFormatError([&] { UnpackAll(c.File); }, c.Words);
  }
}

TEST(TerseHeader, BadHeadersAreRefused) {
  auto with = [](size_t at, std::vector<uint8_t> bytes) {
    TBytes h = HostHeader(false, false, 80);
    std::copy(bytes.begin(), bytes.end(), h.begin() + static_cast<std::ptrdiff_t>(at));
    return h;
  };
  struct TCase {
    TBytes File;
    const char* Words;
  } const cases[] = {
      {{}, "empty"},
      {[] { TBytes h = HostHeader(false, false, 80); h.resize(8); return h; }(), "ends inside its 12-byte header"},
      {with(0, {0x03}), "unknown version byte 0x03"},
      {with(1, {0x02}), "record format byte 0x02 at offset 1"},
      {with(2, {0, 0}), "record length is 0"},
      {with(8, {0, 0, 0, 81}), "record lengths disagree (80 at offset 2, 81 at offset 8)"},
      {with(4, {0x00}), "not packed on MVS"},
      {with(4, {0x8C}), "undefined bit"},
      {with(2, {0, 0, 0x0C, 0, 0, 0, 0x00, 0x20, 0x00, 0x00}), "record length 2097152 exceeds"},
      {{0x07, 0x89, 0x69, 0xA6, 0, 0}, "check bytes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Words);
    ExpectFormatError([&] { TVTTerseReader r(Mem(c.File)); }, c.Words);
    EXPECT_EQ(TVTTerseReader::Bid(c.File.data(), c.File.size()), 0);
  }
}

TEST(TerseHeader, BidRefusesOtherFormats) {
  const TBytes others[] = {
      {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0x5A, 0x7B, 0x21, 0x56, 0, 0},   // ZIP
      {0x50, 0xE0, 0xC9, 0xD5, 0xD4, 0xD9, 0xF0, 0xF1},                     // XMIT: INMR01
      {0x50, 0xE0, 0xC9, 0xD5, 0xD4, 0xD9, 0xF0, 0xF1, 0, 0x0A, 0, 1, 0, 1, 0, 0},
      {0x50, 0x00, 0x00, 0x00, 0xA0, 0x00},                                 // AWS tape
      {0x50, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
  };
  for (const TBytes& b : others) EXPECT_EQ(TVTTerseReader::Bid(b.data(), b.size()), 0);
  std::mt19937 rng(12345);
  for (int i = 0; i < 2000; ++i) {
    TBytes b(64);
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    EXPECT_EQ(TVTTerseReader::Bid(b.data(), b.size()), 0) << "buffer " << i;
  }
  const TBytes good = WithCodes(HostHeader(true, true, 80), {Sym(kA), kMark});
  EXPECT_EQ(TVTTerseReader::Bid(good.data(), good.size()), 100);
  EXPECT_EQ(TVTTerseReader::Bid(good.data(), 11), 0);
  EXPECT_EQ(TVTTerseReader::Bid(nullptr, 0), 0);
}

}  // namespace
