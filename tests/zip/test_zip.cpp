// The ZIP reader on archives built here: listing, contents, data descriptors, ZIP64, names,
// damaged archives, the expansion limit, entries as byte sources, the bid; and one real archive.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/VTByteSource.h"
#include "platform/VTPlatform.h"
#include "support/XmitWriter.h"
#include "support/ZipWriter.h"
#include "zip/VTZipArchive.h"

namespace {

using namespace vttest::zipw;

using Bytes = std::vector<uint8_t>;


std::shared_ptr<vtplatform::TVTMemorySource> Source(const Bytes& b) {
  return std::make_shared<vtplatform::TVTMemorySource>(b);
}

// Collects every chunk that Extract passes to the callback into one string, so a test can compare
// a whole entry with its source text. The default limit of 2^30 bytes (1 GiB) is far above any
// entry built here, so only ExpansionLimit passes a limit that matters.
std::string ExtractAll(TVTZipArchive& a, size_t i, uint64_t maxBytes = uint64_t(1) << 30) {
  std::string out;
  a.Extract(i, [&out](const uint8_t* d, size_t n) { out.append(reinterpret_cast<const char*>(d), n); }, maxBytes);
  return out;
}

// Reads the whole source from offset 0 into a string sized by Size(). For a size of 0 no read is
// made. A failed read is reported as a test failure, but the zero-filled string is still returned,
// so the comparison that follows fails as well.
std::string ReadSource(vtplatform::TVTByteSource& s) {
  std::string out(static_cast<size_t>(s.Size()), '\0');
  if (!out.empty()) {
    EXPECT_TRUE(s.ReadFully(0, &out[0], out.size()));
  }
  return out;
}

// Text that deflates well but not trivially, n bytes.
std::string TextData(size_t n, unsigned seed = 1) {
  // rng() % 9 picks one of these nine words each time. The output repeats words, so it deflates
  // well, but in a random order, so not trivially. The fixed seed gives the same text on every
  // run, and resize cuts the last word so that exactly n bytes remain.
  static const char* words[] = {"DATASET ", "MEMBER ", "RECFM=FB ", "LRECL=80 ", "IEBCOPY ", "//SYSIN DD * ",
                                "0000010 ", "TRANSMIT ", "\n"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % 9];
  s.resize(n);
  return s;
}

// Each byte is the low 8 bits of one mt19937 output. The data is repeatable for a given seed and
// barely compresses, which makes deflated entries close to their stored size.
std::string Binary(size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// Runs f and returns the message of the EVTFormatError it raises ("" if none).
std::string ErrorOf(const std::function<void()>& f) {
  // Only EVTFormatError is caught. Any other exception escapes ErrorOf and fails the test, and the
  // fuzz test below relies on this.
  try {
    f();
  } catch (const EVTFormatError& e) {
    return e.what();
  }
  return "";
}

// Four entries: a stored file, a directory name ending in '/', deflated text and a deflated entry
// with the fifth field true. The listing test shows that this entry carries flag bit 3 (0x0008).
// The damage cases address entries 0, 2 and 3 by index.
std::vector<TSpec> SmallSet() {
  return {
      {"readme.txt", "Hello, ZIP.\n", 0},
      {"data/", "", 0},
      {"data/text.txt", TextData(5000), 8},
      {"data/late.bin", TextData(3000, 3), 8, 0, true},
  };
}

// ---------------------------------------------------------------------------------------------

TEST(ZipArchive, ListsEntriesWithNamesSizesAndMethods) {
  // The second argument is false here, as in the plain archives; the ZIP64 tests pass true. The
  // third argument is the archive comment.
  const TBuilt t = BuildZip(SmallSet(), false, "an archive comment");
  TVTZipArchive a(Source(t.Bytes_));
  const auto& e = a.Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].Name, L"readme.txt");
  EXPECT_EQ(e[0].Method, 0);
  // "Hello, ZIP.\n" is 12 bytes, and method 0 stores it, so its compressed size is also 12.
  EXPECT_EQ(e[0].Size, 12u);
  EXPECT_EQ(e[0].CompressedSize, 12u);
  EXPECT_EQ(e[0].CRC32, Crc("Hello, ZIP.\n"));
  EXPECT_FALSE(e[0].IsDirectory());
  EXPECT_EQ(e[1].Name, L"data/");
  EXPECT_TRUE(e[1].IsDirectory());
  EXPECT_EQ(e[2].Method, 8);
  EXPECT_EQ(e[2].Size, 5000u);
  EXPECT_LT(e[2].CompressedSize, 5000u);
  // LocalAt records where the writer put each local header, so the reader's offset can be checked
  // exactly.
  EXPECT_EQ(e[2].LocalHeaderOffset, t.LocalAt[2]);
  EXPECT_EQ(e[3].Flags & 0x0008, 0x0008);
  EXPECT_FALSE(e[3].Encrypted());
}

TEST(ZipArchive, EmptyArchiveHasNoEntries) {
  TVTZipArchive a(Source(BuildZip({}).Bytes_));
  EXPECT_TRUE(a.Entries().empty());
}

TEST(ZipArchive, ExtractsStoredAndDeflatedContentsByteForByte) {
  // Entries of several chunks, so that both loops go round more than once.
  const std::vector<TSpec> specs = {
      {"empty-stored", "", 0},
      {"empty-deflate", "", 8},
      {"small", "abc", 8},
      {"big-text", TextData(900000), 8},
      {"big-binary", Binary(600000), 8},
      {"big-stored", Binary(700000, 9), 0},
      {"extra-in-local-header", "local extra", 0, 0, false, std::string("\x99\x99\x03\x00xyz", 7)},
  };
  // The two empty entries must give an empty string for both methods. The 600,000 to 900,000-byte
  // entries span several chunks.
  TVTZipArchive a(Source(BuildZip(specs).Bytes_));
  ASSERT_EQ(a.Entries().size(), specs.size());
  for (size_t i = 0; i < specs.size(); ++i) EXPECT_EQ(ExtractAll(a, i), specs[i].Data) << specs[i].Name;
}

// The CRC of every short length and of lengths around the read chunk: the reader's own CRC
// code must agree with zlib's, which the writer used.
TEST(ZipArchive, CrcCheckedAtEveryLengthAndChunkBoundary) {
  std::vector<TSpec> specs;
  const std::string bytes = Binary(700);
  // 301 stored entries of lengths 0 to 300, each cut from the same 700 bytes at offset n % 7, so
  // the starting bytes vary as well as the length.
  for (size_t n = 0; n <= 300; ++n) specs.emplace_back("s" + std::to_string(n), bytes.substr(n % 7, n), 0);
  // Lengths just below, at and above 262144 bytes, and 524288 + 77. Odd lengths are stored and
  // even ones deflated, so 262143, 262145 and 524365 are stored and 262144 is deflated.
  for (size_t n : {size_t(262143), size_t(262144), size_t(262145), size_t(524288 + 77)})
    specs.emplace_back("big" + std::to_string(n), Binary(n, unsigned(n)), uint16_t(n % 2 ? 0 : 8));
  TVTZipArchive a(Source(BuildZip(specs).Bytes_));
  for (size_t i = 0; i < specs.size(); ++i) EXPECT_EQ(ExtractAll(a, i), specs[i].Data) << specs[i].Name;
}

TEST(ZipArchive, DataDescriptorEntriesTakeTheirSizesFromTheCentralDirectory) {
  const std::vector<TSpec> specs = {
      {"a.txt", TextData(40000), 8, 0, true},
      {"b.txt", "stored after a descriptor", 0, 0, true},
  };
  // Both entries set the descriptor flag, so their local headers hold no usable sizes and the
  // reader must take them from the central directory.
  TVTZipArchive a(Source(BuildZip(specs).Bytes_));
  EXPECT_EQ(ExtractAll(a, 0), specs[0].Data);
  EXPECT_EQ(ExtractAll(a, 1), specs[1].Data);
}

TEST(ZipArchive, Zip64RecordsAndExtraFields) {
  // The first entry has all three values in its extra field, the second only its offset: the
  // reader must take just the fields whose 32-bit value is all ones, in order.
  const std::vector<TSpec> specs = {
      {"all.txt", TextData(20000), 8, 0, false, "", kZ64All},
      {"offset-only.txt", "only the offset", 0, 0, false, "", kZ64Offset},
      {"size-only.txt", TextData(3000, 5), 8, 0, true, "", kZ64Size},
  };
  // true asks for ZIP64 end records. Each spec's kZ64 value picks which fields go into its extra
  // field.
  const TBuilt t = BuildZip(specs, true);
  TVTZipArchive a(Source(t.Bytes_));
  ASSERT_EQ(a.Entries().size(), 3u);
  for (size_t i = 0; i < specs.size(); ++i) {
    const TVTZipEntry& e = a.Entries()[i];
    EXPECT_EQ(e.Size, specs[i].Data.size());
    EXPECT_EQ(e.LocalHeaderOffset, t.LocalAt[i]);
    EXPECT_EQ(ExtractAll(a, i), specs[i].Data) << specs[i].Name;
  }
  // Bid over the whole archive still scores above 90 with the ZIP64 records present.
  EXPECT_GT(TVTZipArchive::Bid(t.Bytes_.data(), t.Bytes_.size(), int64_t(t.Bytes_.size())), 90);
}

TEST(ZipArchive, NamesAreUtf8WithFlagBit11ElseCodePage437) {
  const std::vector<TSpec> specs = {
      {"\x80\x81\x9B\xE1\xFE.txt", "x", 0},                        // CP437: Ç ü ¢ ß ■
      {"\xC3\x87\xC3\xBC\xE2\x82\xAC.txt", "y", 0, 0x0800},          // UTF-8: Ç ü €
      {std::string("ctl\x01\x1B\x7F", 6), "z", 0},                   // control characters stay
  };
  TVTZipArchive a(Source(BuildZip(specs).Bytes_));
  // Without bit 11 each byte maps through code page 437, so 80 81 9B E1 FE become U+00C7 U+00FC
  // U+00A2 U+00DF U+25A0. With 0x0800 the same kind of bytes are decoded as UTF-8. Bytes 01, 1B
  // and 7F pass through unchanged.
  EXPECT_EQ(a.Entries()[0].Name, std::wstring(L"\u00C7\u00FC\u00A2\u00DF\u25A0.txt"));
  EXPECT_EQ(a.Entries()[1].Name, std::wstring(L"\u00C7\u00FC\u20AC.txt"));
  EXPECT_EQ(a.Entries()[2].Name, std::wstring(L"ctl\x01\x1B\x7F"));
}

TEST(ZipArchive, EndRecordFoundPastCommentsThatHoldItsSignature) {
  // Comments holding the end record's signature: followed by fields that point nowhere, and by
  // a copy of a whole valid-looking record of another archive. The real record still wins.
  Bytes fake;
  // A fake end record: signature, disk numbers 0 and 0, entry counts 3 and 3, a directory of 500
  // bytes at offset 0x7FFFFFF0, and an empty comment. Its fields point past any archive built
  // here.
  Put32(fake, 0x06054b50);
  Put16(fake, 0);
  Put16(fake, 0);
  Put16(fake, 3);
  Put16(fake, 3);
  Put32(fake, 500);
  Put32(fake, 0x7FFFFFF0);
  Put16(fake, 0);
  const std::string fakeText(fake.begin(), fake.end());
  // Three comments: the fake record alone, a bare signature, and the fake record inside other
  // text. In each case the reader must still find the real end record before the comment.
  for (const std::string& comment : {fakeText, std::string("PK\x05\x06", 4), "x" + fakeText + "tail"}) {
    TVTZipArchive a(Source(BuildZip(SmallSet(), false, comment).Bytes_));
    ASSERT_EQ(a.Entries().size(), 4u);
    EXPECT_EQ(ExtractAll(a, 0), "Hello, ZIP.\n");
  }
  // A comment of the longest length.
  TVTZipArchive a(Source(BuildZip(SmallSet(), true, std::string(0xFFFF, 'c')).Bytes_));
  EXPECT_EQ(a.Entries().size(), 4u);
}

// Each damage is applied to the archive of SmallSet(); the error names what broke.
struct TDamage {
  const char* What;
  std::function<void(TBuilt&)> Apply;
  size_t Entry;          // the entry extracted afterwards (ignored when the archive cannot open)
  const char* Message;   // a part of the error's message
};

TEST(ZipArchive, DamagedArchivesGiveClearErrors) {
  // Offsets inside a central directory header, following the ZIP layout: CRC-32 at 16, compressed
  // size at 20, uncompressed size at 24 and local header offset at 42. The cases below also poke
  // the flags at 8 and the method at 10.
  const size_t kCentralCrc = 16, kCentralComp = 20, kCentralSize = 24, kCentralOffset = 42;
  const std::vector<TDamage> cases = {
      {"CRC mismatch", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[2] + kCentralCrc, 0x12345678); }, 2,
       "entry data/text.txt: CRC-32 of its data is 0x"},
      {"stored CRC mismatch", [&](TBuilt& t) { t.Bytes_[t.DataAt[0]] ^= 1; }, 0, "entry readme.txt: CRC-32"},
      {"size larger than the data", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[2] + kCentralSize, 5001); }, 2,
       "entry data/text.txt: 5000 bytes of data but a size of 5001 bytes"},
      {"size smaller than the data", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[2] + kCentralSize, 4000); }, 2,
       "entry data/text.txt: inflates to more than its size of 4000 bytes"},
      {"stored sizes disagree", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[0] + kCentralSize, 13); }, 0,
       "entry readme.txt: stored with 12 bytes of data but a size of 13 bytes"},
      {"encrypted", [&](TBuilt& t) { t.Bytes_[t.CentralAt[2] + 8] |= 1; }, 2, "entry data/text.txt is encrypted"},
      {"bzip2", [&](TBuilt& t) { Poke16(t.Bytes_, t.CentralAt[2] + 10, 12); }, 2,
       "entry data/text.txt uses compression method 12 (bzip2), which is not supported"},
      {"unknown method", [&](TBuilt& t) { Poke16(t.Bytes_, t.CentralAt[2] + 10, 77); }, 2,
       "entry data/text.txt uses compression method 77, which is not supported"},
      {"damaged deflate stream", [&](TBuilt& t) { t.Bytes_[t.DataAt[2]] = 0x07; }, 2,
       "entry data/text.txt: damaged deflate data (zlib: invalid block type)"},
      {"deflate stream cut short", [&](TBuilt& t) {
         // Halving the compressed size ends the deflate stream before its final block.
         Poke32(t.Bytes_, t.CentralAt[2] + kCentralComp, Peek32(t.Bytes_, t.CentralAt[2] + kCentralComp) / 2);
       }, 2, "entry data/text.txt: its deflate data ends early"},
      {"local header outside", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[2] + kCentralOffset, 0x7FFFFFFF); }, 2,
       "entry data/text.txt: its local header offset 2147483647 lies outside the archive"},
      {"local header missing", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[2] + kCentralOffset, 3); }, 2,
       "entry data/text.txt: no local header at offset 3"},
      {"local extra runs past the end", [&](TBuilt& t) { Poke16(t.Bytes_, t.LocalAt[3] + 28, 0xFFFF); }, 3,
       "entry data/late.bin: its data (offset"},
      {"compressed size past the end", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[2] + kCentralComp, 0x10000000); },
       2, "runs past the end of the archive"},
      {"directory outside the archive", [&](TBuilt& t) { Poke32(t.Bytes_, t.EndAt + 16, 0x40000000); }, 0,
       "the central directory (offset 1073741824"},
      {"directory size too large", [&](TBuilt& t) { Poke32(t.Bytes_, t.EndAt + 12, 0x10000); }, 0,
       "lies outside the archive before offset"},
      {"entry count too large", [&](TBuilt& t) {
         // End record offsets 8 and 10 hold this disk's entry count and the total entry count.
         // Setting both to 1000 keeps them equal, so the error concerns the directory's size and
         // not the disks. The next case changes only offset 8, so the counts disagree.
         Poke16(t.Bytes_, t.EndAt + 8, 1000);
         Poke16(t.Bytes_, t.EndAt + 10, 1000);
       }, 0, "cannot hold 1000 entries"},
      {"several disks", [&](TBuilt& t) { Poke16(t.Bytes_, t.EndAt + 8, 2); }, 0, "spans several disks"},
      {"directory offset one byte early", [&](TBuilt& t) { Poke32(t.Bytes_, t.EndAt + 16, uint32_t(t.DirAt - 1)); }, 0,
       "no central directory entry at offset"},
      {"second central entry broken", [&](TBuilt& t) { t.Bytes_[t.CentralAt[1]] = 'X'; }, 0,
       "Central directory entry 1 at offset"},
      {"comment longer than the file", [&](TBuilt& t) { Poke16(t.Bytes_, t.EndAt + 20, 500); }, 0,
       "its comment of 500 bytes runs past the end"},
      {"no end record", [&](TBuilt& t) { t.Bytes_[t.EndAt] = 'X'; }, 0, "no end of central directory record"},
      {"too short", [&](TBuilt& t) { t.Bytes_.resize(10); }, 0, "10 bytes are too few"},
  };
  // Each case starts from a fresh archive. If the damage raised no error, msg is empty and the
  // substring check fails, so damage that goes unnoticed is caught too.
  for (const TDamage& c : cases) {
    TBuilt t = BuildZip(SmallSet());
    c.Apply(t);
    const std::string msg = ErrorOf([&] {
      TVTZipArchive a(Source(t.Bytes_));
      ExtractAll(a, c.Entry);
    });
    EXPECT_NE(msg.find(c.Message), std::string::npos) << c.What << ": got \"" << msg << "\"";
  }
}

TEST(ZipArchive, DamagedZip64RecordsGiveClearErrors) {
  const std::vector<TSpec> specs = {{"a.txt", "zip64 text", 0, 0, false, "", kZ64Offset}};
  // The ZIP64 end locator is 20 bytes and sits just before the end record. The ZIP64 record's
  // offset is at locator + 8, and the 56-byte ZIP64 end record starts before the locator, so EndAt
  // - 20 - 56 is its signature.
  const size_t kLocatorAt = 20, kCentralComp = 20;
  const std::vector<TDamage> cases = {
      {"locator points outside", [&](TBuilt& t) { Poke32(t.Bytes_, t.EndAt - kLocatorAt + 8, 0x7FFFFFFF); }, 0,
       "ZIP64 end of central directory record at offset 2147483647 lies outside"},
      {"end record signature", [&](TBuilt& t) { t.Bytes_[t.EndAt - kLocatorAt - 56] = 'X'; }, 0, "is not valid"},
      {"extra field lacks a value", [&](TBuilt& t) { Poke32(t.Bytes_, t.CentralAt[0] + kCentralComp, 0xFFFFFFFF); }, 0,
       "entry a.txt: its ZIP64 extra field has no local header offset"},
  };
  for (const TDamage& c : cases) {
    TBuilt t = BuildZip(specs, true);
    c.Apply(t);
    const std::string msg = ErrorOf([&] {
      TVTZipArchive a(Source(t.Bytes_));
      ExtractAll(a, c.Entry);
    });
    EXPECT_NE(msg.find(c.Message), std::string::npos) << c.What << ": got \"" << msg << "\"";
  }
}

// Cut at every length, and every byte changed: the reader opens and extracts, or raises
// EVTFormatError; nothing else comes out (and the sanitizers see no bad access).
TEST(ZipArchive, TruncatedOrAlteredArchivesOnlyEverGiveFormatErrors) {
  const std::vector<TSpec> specs = {
      {"s.txt", "stored text", 0},
      {"d.txt", TextData(600), 8},
      {"late.txt", TextData(300, 2), 8, 0, true},
  };
  const Bytes full = BuildZip(specs).Bytes_;
  const Bytes full64 = BuildZip({{"z.txt", TextData(200), 8, 0, false, "", kZ64All}}, true).Bytes_;
  // Format errors are swallowed per entry and for the whole archive, so only other exceptions or
  // crashes reach EXPECT_NO_THROW. Both Extract and Open run with a limit of 1 MiB (1 << 20).
  auto tryAll = [](const Bytes& b) {
    try {
      TVTZipArchive a(Source(b));
      for (size_t i = 0; i < a.Entries().size(); ++i) {
        try {
          a.Extract(i, [](const uint8_t*, size_t) {}, 1 << 20);
          a.Open(i, 1 << 20);
        } catch (const EVTFormatError&) {
        }
      }
    } catch (const EVTFormatError&) {
    }
  };
  for (const Bytes* src : {&full, &full64}) {
    for (size_t len = 0; len < src->size(); ++len) {
      const Bytes cut(src->begin(), src->begin() + static_cast<ptrdiff_t>(len));
      const std::string msg = ErrorOf([&] { TVTZipArchive a(Source(cut)); });
      EXPECT_FALSE(msg.empty()) << "cut at " << len;  // the end record is gone
      EXPECT_NO_THROW(tryAll(cut)) << "cut at " << len;
    }
    // Every byte is flipped with three masks: all bits, the top bit and the low bit. That makes
    // three loads per byte of each archive.
    for (size_t at = 0; at < src->size(); ++at) {
      for (uint8_t x : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
        Bytes b = *src;
        b[at] ^= x;
        EXPECT_NO_THROW(tryAll(b)) << "byte " << at << " ^ " << int(x);
      }
    }
  }
}

TEST(ZipArchive, ExpansionLimit) {
  // 2 << 20 is 2 MiB of zero bytes, which deflates to a small fraction of that size.
  const std::string zeros(2 << 20, '\0');
  TBuilt t = BuildZip({{"bomb.bin", zeros, 8}});
  {
    TVTZipArchive a(Source(t.Bytes_));
    // A limit of 1000 is below the declared size of 2097152, so Extract and Open both refuse with
    // the same message. A limit equal to the size then succeeds.
    EXPECT_EQ(ErrorOf([&] { ExtractAll(a, 0, 1000); }), "entry bomb.bin expands beyond 1000 bytes");
    EXPECT_EQ(ErrorOf([&] { a.Open(0, 1000); }), "entry bomb.bin expands beyond 1000 bytes");
    EXPECT_EQ(ExtractAll(a, 0, 2 << 20), zeros);
  }
  // A directory that understates the size: the limit stops the output as it flows.
  Poke32(t.Bytes_, t.CentralAt[0] + 24, 1 << 20);
  TVTZipArchive a(Source(t.Bytes_));
  uint64_t seen = 0;
  const std::string msg = ErrorOf([&] { a.Extract(0, [&](const uint8_t*, size_t n) { seen += n; }, 1 << 20); });
  EXPECT_EQ(msg, "entry bomb.bin expands beyond 1048576 bytes");
  EXPECT_LE(seen, uint64_t(1) << 20);
}

TEST(ZipArchive, OpenGivesTheSameBytesAsExtract) {
  const std::vector<TSpec> specs = {
      {"stored.bin", Binary(300000), 0},
      {"deflated.txt", TextData(700000), 8},
      {"late.txt", TextData(1000, 4), 8, 0, true},
  };
  TVTZipArchive a(Source(BuildZip(specs).Bytes_));
  for (size_t i = 0; i < specs.size(); ++i) {
    // Open returns the entry's decoded bytes as a byte source, with a limit of 16 MiB (1 << 24).
    // The source is read twice below, so it must support repeated reads and reads at any offset.
    vtplatform::TVTByteSourcePtr s = a.Open(i, 1 << 24);
    ASSERT_EQ(s->Size(), int64_t(specs[i].Data.size()));
    EXPECT_EQ(ReadSource(*s), ExtractAll(a, i)) << specs[i].Name;
    EXPECT_EQ(ReadSource(*s), specs[i].Data) << specs[i].Name;
    // A read in the middle, as a nested layer would make.
    char buf[100];
    ASSERT_TRUE(s->ReadFully(500, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, sizeof buf), specs[i].Data.substr(500, 100));
  }
  // A stored entry's CRC is checked before its range is handed out.
  TBuilt t = BuildZip(specs);
  // Flipping one byte of the stored entry's data must make Open fail on the CRC, not hand out a
  // range of bad data.
  t.Bytes_[t.DataAt[0] + 1000] ^= 0x55;
  TVTZipArchive bad(Source(t.Bytes_));
  EXPECT_NE(ErrorOf([&] { bad.Open(0, 1 << 24); }).find("entry stored.bin: CRC-32"), std::string::npos);
}

TEST(ZipArchive, BidRecognisesArchivesOnly) {
  const Bytes zip = BuildZip(SmallSet()).Bytes_;
  // 64 bytes from the start of a normal archive, with its true size, get the highest score of 100.
  EXPECT_EQ(TVTZipArchive::Bid(zip.data(), 64, int64_t(zip.size())), 100);
  const Bytes empty = BuildZip({}).Bytes_;
  // An empty archive is only an end record, with no local header at the start, so the test asks
  // only for a positive score.
  EXPECT_GT(TVTZipArchive::Bid(empty.data(), empty.size(), int64_t(empty.size())), 0);
  // A local header whose name would run past the end of the file is not an archive's start.
  EXPECT_EQ(TVTZipArchive::Bid(zip.data(), 64, 31), 0);

  vttest::TSeqDataSet ds;
  ds.Records.push_back(vttest::Ebcdic(std::string(80, 'A')));
  const Bytes xmit = vttest::TXmitBuilder().Sequential(ds);
  EXPECT_EQ(TVTZipArchive::Bid(xmit.data(), std::min<size_t>(xmit.size(), 512), int64_t(xmit.size())), 0);
  const std::string noise = Binary(4096, 11);
  const auto* p = reinterpret_cast<const uint8_t*>(noise.data());
  EXPECT_EQ(TVTZipArchive::Bid(p, noise.size(), int64_t(noise.size())), 0);
  // Three bytes are too few to hold a 4-byte signature.
  EXPECT_EQ(TVTZipArchive::Bid(zip.data(), 3, int64_t(zip.size())), 0);
}

TEST(ZipArchive, RealArchiveFromTheCorpus) {
  // The corpus path is converted from UTF-8 to a wide string for the platform calls. The test is
  // skipped when the file is absent.
  const std::wstring path = vtplatform::FromUtf8(std::string(VT_CORPUS_DIR) + "/tk4__TK4-.JUERGEN.CHECKMOD.ZIP");
  if (!vtplatform::FileExists(path)) GTEST_SKIP() << "corpus archive absent";
  auto src = std::make_shared<vtplatform::TVTFileSource>(path);
  uint8_t head[64];
  ASSERT_TRUE(src->ReadFully(0, head, sizeof head));
  EXPECT_GE(TVTZipArchive::Bid(head, sizeof head, src->Size()), 90);
  TVTZipArchive a(src);
  bool found = false;
  for (size_t i = 0; i < a.Entries().size(); ++i) {
    const TVTZipEntry& e = a.Entries()[i];
    if (e.Name == L"distlib.xmi") found = true;
    uint64_t n = 0;
    // Each entry is extracted with a 1 GiB limit, and the bytes counted must equal the size the
    // directory lists.
    EXPECT_NO_THROW(a.Extract(i, [&n](const uint8_t*, size_t k) { n += k; }, uint64_t(1) << 30)) << i;
    EXPECT_EQ(n, e.Size);
  }
  EXPECT_TRUE(found);
}

}  // namespace
