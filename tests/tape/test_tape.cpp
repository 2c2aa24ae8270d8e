// Tests of the AWS/HET tape image reader: images built in code by a small writer (labelled and
// unlabelled, plain and compressed, blocks split over chunks), damaged copies of them, and the
// real tape of the shared corpus when it is there.
#include <gtest/gtest.h>
#include <zlib.h>

#ifdef VT_HAVE_BZIP2
#include <bzlib.h>
#endif

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/VTByteSource.h"
#include "platform/VTPlatform.h"
#include "support/TapeWriter.h"
#include "support/XmitWriter.h"
#include "tape/VTTapeImage.h"

namespace {

using vttest::Bytes;
using namespace vttest::tapew;

// Deterministic test data: every byte whose index is a multiple of 7 comes from a Mersenne twister
// seeded with seed, and every other byte is i % 251. So Pattern(800, 1) and Pattern(800, 2)
// differ, and because 251 is prime the pattern does not line up with 256-byte or chunk boundaries.
Bytes Pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 7 == 0 ? rng() : i % 251);
  return b;
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each test reads its image through an in-memory byte source shared with the reader.
std::unique_ptr<TVTTapeImage> Open(const Bytes& image) {
  return std::make_unique<TVTTapeImage>(std::make_shared<vtplatform::TVTMemorySource>(image));
}

// Copies every block while its callback runs. Returning true asks for the next block; test
// FilesLabelsAndBlocks shows that returning false stops the walk.
std::vector<Bytes> Blocks(TVTTapeImage& t, const TVTTapeFile& f) {
  std::vector<Bytes> out;
  t.ForEachBlock(f, [&](const uint8_t* p, size_t n) {
    out.emplace_back(p, p + n);
    return true;
  });
  return out;
}

// Same as Blocks, but through ForEachRecord, so each element is one logical record as the file's
// RECFM cuts the blocks.
std::vector<Bytes> Records(TVTTapeImage& t, const TVTTapeFile& f) {
  std::vector<Bytes> out;
  t.ForEachRecord(f, [&](const uint8_t* p, size_t n) {
    out.emplace_back(p, p + n);
    return true;
  });
  return out;
}

// The data sets of the listing test: blocked, variable, spanned, undefined with a block over
// 64 KiB, and one without blocks.
std::vector<TDataSet> SampleSets() {
  // Field order is name, record format letter, block size, record length, control character,
  // blocking letter, blocks. The three letters combine into the RECFM the listing test expects,
  // e.g. 'F', 'A', 'B' gives "FBA" and 'V', ' ', 'R' gives "VBS". BIG.BLOCKS holds blocks of 65535
  // and 65536 bytes, on either side of the 16-bit chunk length, and one of 200000 bytes that needs
  // several chunks.
  return {
      {"ER.LONG.NAME.TEST", 'F', 800, 80, 'A', 'B', {Pattern(800, 1), Pattern(800, 2), Pattern(240, 3)}},
      {"SYS1.MACLIB", 'V', 3120, 255, ' ', 'B', {Pattern(1000, 4)}},
      {"A.SPANNED", 'V', 6144, 32760, ' ', 'R', {Pattern(6144, 5)}},
      {"BIG.BLOCKS", 'U', 0, 0, 'M', ' ', {Pattern(200000, 6), Pattern(65535, 7), Pattern(65536, 8), Pattern(1, 9)}},
      {"EMPTY.SET", 'F', 80, 80, ' ', ' ', {}},
  };
}

// Parameters: the compression of the image and the largest chunk the writer emits, so blocks get
// split over many chunks.
class TapeListing : public ::testing::TestWithParam<std::tuple<TComp, size_t>> {};

TEST_P(TapeListing, FilesLabelsAndBlocks) {
  const TComp comp = std::get<0>(GetParam());
  const size_t chunk = std::get<1>(GetParam());
  const std::vector<TDataSet> sets = SampleSets();
  std::vector<size_t> stored;
  // Fills stored with the byte count the writer put down for each file, which must match the
  // reader's StoredBytes.
  const Bytes image = LabelledTape(sets, comp, chunk, &stored);
  auto t = Open(image);
  EXPECT_EQ(t->Format(), comp == TComp::None ? TVTTapeFormat::tfAWS : TVTTapeFormat::tfHET);
  EXPECT_TRUE(t->Labelled());
  EXPECT_EQ(t->Volser(), L"TAPE01");
  ASSERT_EQ(t->Files().size(), sets.size());
  const wchar_t* recfms[] = {L"FBA", L"VB", L"VBS", L"UM", L"F"};
  for (size_t i = 0; i < sets.size(); ++i) {
    const TVTTapeFile& f = t->Files()[i];
    SCOPED_TRACE(sets[i].Name);
    EXPECT_EQ(f.Number, static_cast<int>(i) + 1);
    EXPECT_TRUE(f.Label.Present);
    EXPECT_EQ(f.Label.DSName, std::wstring(sets[i].Name.begin(), sets[i].Name.end()));
    EXPECT_EQ(f.Label.RECFM, recfms[i]);
    EXPECT_EQ(f.Label.LRECL, sets[i].Lrecl);
    EXPECT_EQ(f.Label.BLKSIZE, sets[i].Blk);
    EXPECT_EQ(f.Label.FileSequence, static_cast<int>(i) + 1);
    EXPECT_EQ(f.Blocks, sets[i].Blocks.size());
    EXPECT_EQ(f.StoredBytes, stored[i]);
    // Offset is only checked for files with blocks. Chunk headers are 6 bytes with the flags at
    // byte 4, so the whole header must lie inside the image before it is indexed.
    if (f.Blocks) {
      ASSERT_LT(static_cast<size_t>(f.Offset) + 6, image.size());
      EXPECT_EQ(image[f.Offset + 4] & 0x80, 0x80) << "Offset names a block's first header";
    }
    EXPECT_EQ(Blocks(*t, f), sets[i].Blocks);
  }
  // A callback that says stop is not called again.
  int calls = 0;
  // Files()[3] is BIG.BLOCKS with four blocks. The callback returns true on the first call (1 < 2)
  // and false on the second, so exactly two calls happen.
  t->ForEachBlock(t->Files()[3], [&](const uint8_t*, size_t) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

// Chunk sizes of 65535, 4096, 512 and 300 force the 200000-byte block, and even the 800-byte
// blocks, to be split over several chunks. The bzip2 rows exist only when the build has bzip2.
INSTANTIATE_TEST_SUITE_P(Formats, TapeListing,
                         ::testing::Values(std::make_tuple(TComp::None, size_t(65535)),
                                           std::make_tuple(TComp::None, size_t(4096)),
                                           std::make_tuple(TComp::Zlib, size_t(65535)),
                                           std::make_tuple(TComp::Zlib, size_t(512))
#ifdef VT_HAVE_BZIP2
                                               ,
                                           std::make_tuple(TComp::Bzip2, size_t(65535)),
                                           std::make_tuple(TComp::Bzip2, size_t(300))
#endif
                                               ));

// Without labels every tapemark closes a file. The last block, with no tapemark after it, still
// forms a fourth file.
TEST(TapeImage, UnlabelledFilesAreNumberedBetweenTapemarks) {
  TTapeWriter w;
  const std::vector<std::vector<Bytes>> files = {{Pattern(100, 1), Pattern(80, 2)}, {Pattern(5000, 3)}, {Pattern(1, 4)}};
  for (const auto& f : files) {
    for (const Bytes& b : f) w.Block(b);
    w.Tapemark();
  }
  // The image just ends after the last file's blocks: no final tapemarks.
  w.Block(Pattern(70, 5));
  auto t = Open(w.Out);
  EXPECT_FALSE(t->Labelled());
  EXPECT_EQ(t->Volser(), L"");
  ASSERT_EQ(t->Files().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const TVTTapeFile& f = t->Files()[i];
    EXPECT_EQ(f.Number, static_cast<int>(i) + 1);
    EXPECT_FALSE(f.Label.Present);
    EXPECT_TRUE(f.Label.RECFM.empty());
    const std::vector<Bytes> want = i < 3 ? files[i] : std::vector<Bytes>{Pattern(70, 5)};
    EXPECT_EQ(Records(*t, f), want) << "each block is one record";
  }
}

// The six 0xFF bytes would be a bad chunk header if read. Two tapemarks in a row end the tape
// first, so only the single file before them is listed.
TEST(TapeImage, TwoTapemarksEndTheTape) {
  TTapeWriter w;
  w.Block(Pattern(10, 1));
  w.Tapemark();
  w.Tapemark();
  // Whatever follows the end of the tape is not read.
  w.Out.insert(w.Out.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  auto t = Open(w.Out);
  EXPECT_EQ(t->Files().size(), 1u);
}

// Labels are written in ASCII instead of EBCDIC. The HDR2 record format 'D' must come through as
// RECFM "D".
TEST(TapeImage, AsciiLabelsAndDRecords) {
  TTapeWriter w;
  w.Block(Encode(Vol1("ASCVOL"), true));
  w.Block(Encode(Hdr1("ISO.DATA", "HDR1", 1), true));
  w.Block(Encode(Hdr2('D', 2048, 100, ' ', ' '), true));
  w.Tapemark();
  // D records start with a four-digit ASCII length that counts itself: "0007abc" is three data
  // bytes, "0004" is an empty record, "0009xxxxx" is five bytes, and the trailing "^^^^" fills the
  // block and gives no record.
  const std::string b1 = "0007abc0004" + std::string("0009xxxxx") + "^^^^";
  w.Block(Bytes(b1.begin(), b1.end()));
  w.Tapemark();
  w.Block(Encode(Hdr1("ISO.DATA", "EOF1", 1), true));
  w.Tapemark();
  w.Tapemark();
  auto t = Open(w.Out);
  EXPECT_TRUE(t->Labelled());
  EXPECT_EQ(t->Volser(), L"ASCVOL");
  ASSERT_EQ(t->Files().size(), 1u);
  EXPECT_EQ(t->Files()[0].Label.DSName, L"ISO.DATA");
  EXPECT_EQ(t->Files()[0].Label.RECFM, L"D");
  const std::vector<Bytes> want = {{'a', 'b', 'c'}, {}, {'x', 'x', 'x', 'x', 'x'}};
  EXPECT_EQ(Records(*t, t->Files()[0]), want);
}

// ---------------------------------------------------------------------------------------------
// Records as the RECFM cuts them

// (Built by appending to a reserved vector: g++ 12 at -O3 warns, wrongly, of an insert
// behind a vector made from a list.)
Bytes Rdw(const Bytes& data, uint8_t segment = 0) {
  // Record descriptor: a 2-byte big-endian length of data + 4, the segment byte, then a zero byte.
  // The segment codes in these tests are 0 for a whole record, 1 for the first segment, 3 for a
  // middle one and 2 for the last.
  Bytes r;
  r.reserve(data.size() + 4);
  vttest::PutBE(r, data.size() + 4, 2);
  r.push_back(segment);
  r.push_back(0);
  vttest::Append(r, data);
  return r;
}
// The block descriptor length counts its own 4 bytes. Bdw({Rdw(a), Rdw(c)}) with 30- and 5-byte
// records gives 34 + 9 = 43 body bytes and a length of 47. The large form sets the top bit of a
// 4-byte big-endian length; the plain form is a 2-byte length and two zero bytes.
Bytes Bdw(const std::vector<Bytes>& rdws, bool large = false) {
  const Bytes body = Concat(rdws);
  const size_t n = body.size() + 4;
  Bytes b;
  b.reserve(n);
  if (large) {
    vttest::PutBE(b, 0x80000000u | n, 4);
  } else {
    vttest::PutBE(b, n, 2);
    vttest::PutBE(b, 0, 2);
  }
  vttest::Append(b, body);
  return b;
}

struct TRecordCase {
  const char* Name;
  char Recfm, Attr;
  uint32_t Lrecl;
  std::vector<Bytes> Blocks;
  std::vector<Bytes> Want;
};

// FB with LRECL 10 cuts the 25-byte block into 10, 10 and 5 and the 20-byte block into 10 and 10:
// records never cross blocks and a short tail is kept. The VBS record b is 70000 bytes, more than
// one descriptor can hold, and is rebuilt from 30000 + 30000 + 10000 byte segments. The VS case
// joins c and a into one 35-byte record.
TEST(TapeRecords, RecfmCutsTheBlocks) {
  const Bytes a = Pattern(30, 1), b = Pattern(70000, 2), c = Pattern(5, 3), d = Pattern(0, 4);
  const Bytes b1(b.begin(), b.begin() + 30000), b2(b.begin() + 30000, b.begin() + 60000), b3(b.begin() + 60000, b.end());
  const Bytes fb = Pattern(25, 5), fb2 = Pattern(20, 6);
  const std::vector<TRecordCase> cases = {
      {"FB with a short last piece", 'F', 'B', 10, {fb, fb2},
       {Bytes(fb.begin(), fb.begin() + 10), Bytes(fb.begin() + 10, fb.begin() + 20), Bytes(fb.begin() + 20, fb.end()),
        Bytes(fb2.begin(), fb2.begin() + 10), Bytes(fb2.begin() + 10, fb2.end())}},
      {"VB, an empty record and a large block descriptor", 'V', 'B', 255, {Bdw({Rdw(a), Rdw(c)}), Bdw({Rdw(d), Rdw(a)}, true)},
       {a, c, d, a}},
      {"VBS, a record spanning three blocks", 'V', 'R', 32760,
       {Bdw({Rdw(a), Rdw(b1, 1)}), Bdw({Rdw(b2, 3)}), Bdw({Rdw(b3, 2), Rdw(c)})}, {a, b, c}},
      {"VS, first and last segments", 'V', 'S', 32760, {Bdw({Rdw(c, 1)}), Bdw({Rdw(a, 2)})}, {Concat({c, a})}},
      {"U, a block per record", 'U', ' ', 0, {a, c, b1}, {a, c, b1}},
  };
  for (const TRecordCase& k : cases) {
    SCOPED_TRACE(k.Name);
    // Each case runs on both an AWS image and a zlib HET image, so record cutting does not depend
    // on how blocks are stored.
    for (TComp comp : {TComp::None, TComp::Zlib}) {
      auto t = Open(LabelledTape({{"REC.TEST", k.Recfm, 32760, k.Lrecl, ' ', k.Attr, k.Blocks}}, comp));
      ASSERT_EQ(t->Files().size(), 1u);
      EXPECT_EQ(Records(*t, t->Files()[0]), k.Want);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Damage

void ReadEverything(TVTTapeImage& t) {
  // Drives every file through both walks and drops the data, so only thrown errors count.
  for (const TVTTapeFile& f : t.Files()) {
    t.ForEachBlock(f, [](const uint8_t*, size_t) { return true; });
    t.ForEachRecord(f, [](const uint8_t*, size_t) { return true; });
  }
}

// Every prefix of the image, from empty to whole, must either read or throw EVTFormatError. Any
// other exception or a crash fails the test. A chunk size of 100 puts many cut points inside split
// blocks.
TEST(TapeDamage, TruncationGivesAFormatErrorOrAShorterTape) {
  const std::vector<TDataSet> sets = {
      {"SHORT.FB", 'F', 160, 80, ' ', 'B', {Pattern(160, 1), Pattern(80, 2)}},
      {"SHORT.VBS", 'V', 200, 300, ' ', 'R', {Bdw({Rdw(Pattern(50, 3), 1)}), Bdw({Rdw(Pattern(40, 4), 2)})}},
  };
  for (TComp comp : {TComp::None, TComp::Zlib}) {
    const Bytes image = LabelledTape(sets, comp, 100);
    for (size_t n = 0; n <= image.size(); ++n) {
      const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
      try {
        auto t = Open(cut);
        ReadEverything(*t);
      } catch (const EVTFormatError&) {
      }
    }
  }
}

struct TDamageCase {
  const char* Name;
  std::function<Bytes()> Make;
  // FailsOnOpen true means the constructor's walk over the chunk headers must throw. False means
  // the image opens and the error comes from ReadEverything.
  bool FailsOnOpen;   // else: fails when the blocks or records are read
  const char* Says;   // a part of the message
};

// Offset of the n-th chunk header (0-based) of an image.
size_t ChunkAt(const Bytes& image, size_t n) {
  // Steps over n headers by adding 6 plus the little-endian length in bytes 0-1 of each one.
  // Nothing is bounds-checked, so the image must hold at least n whole chunks.
  size_t pos = 0;
  for (size_t i = 0; i < n; ++i) pos += 6 + (image[pos] | (image[pos + 1] << 8));
  return pos;
}

TEST(TapeDamage, DamagedImagesNameWhatBrokeAndWhere) {
  const TDataSet plainFB = {"DAMAGE.FB", 'F', 800, 80, ' ', 'B', {Pattern(800, 1), Pattern(800, 2)}};
  const std::vector<TDamageCase> cases = {
      {"a previous-length field that does not match",
       [&] {
         Bytes img = LabelledTape({plainFB});
         // Flips the low bit of the previous-length field (bytes 2-3) of the third chunk, so it no
         // longer matches the chunk before it. The message must name the chunk's offset.
         img[ChunkAt(img, 2) + 2] ^= 0x01;
         return img;
       },
       true, "offset 172"},
      {"a chunk that continues a block never started",
       [&] {
         Bytes img = LabelledTape({plainFB});
         // Overwrites the fifth chunk's flags with 0x20, which drops the 0x80 start bit.
         img[ChunkAt(img, 4) + 4] = 0x20;
         return img;
       },
       true, "has no start"},
      {"a block that is not ended before the next",
       [&] {
         Bytes img = LabelledTape({plainFB});
         // Overwriting the same flags byte with 0x80 alone leaves a block open when the next one
         // starts.
         img[ChunkAt(img, 4) + 4] = 0x80;
         return img;
       },
       true, "has not ended"},
      {"a chunk reaching past the end",
       [&] {
         Bytes img = LabelledTape({plainFB});
         // Keeps only 100 bytes from the sixth chunk's header on, so its stated length runs past
         // the image.
         img.resize(ChunkAt(img, 5) + 100);
         return img;
       },
       true, "past the end"},
      {"corrupt zlib data",
       [&] {
         Bytes img = LabelledTape({plainFB}, TComp::Zlib);
         const size_t at = ChunkAt(img, 5);
         // Scrambles twelve bytes of the sixth chunk's compressed data, starting two bytes after
         // its header. Opening only walks the headers, so the failure shows up on reading.
         for (size_t i = at + 8; i < at + 20; ++i) img[i] ^= 0x5A;
         return img;
       },
       false, "zlib data"},
      {"a block over the limit",
       [&] {
         TTapeWriter w;
         w.Block(Bytes(TVTTapeImage::kMaxBlock + 1, 0x40));
         return w.Out;
       },
       false, "longer than"},
      {"a record descriptor outside its block",
       [&] {
         Bytes blk = Bdw({Rdw(Pattern(20, 1))});
         // Byte 5 is the low byte of the first record descriptor's length. A length of 200 cannot
         // fit in this 28-byte block.
         blk[5] = 200;
         return LabelledTape({{"DAMAGE.VB", 'V', 800, 100, ' ', 'B', {blk}}});
       },
       false, "Tape file 1 (DAMAGE.VB), block at offset"},
      {"a middle segment without a first",
       [&] { return LabelledTape({{"DAMAGE.VBS", 'V', 800, 100, ' ', 'R', {Bdw({Rdw(Pattern(20, 1), 3)})}}}); },
       false, "no first segment"},
      {"a spanned record that never ends",
       [&] { return LabelledTape({{"DAMAGE.VBS", 'V', 800, 100, ' ', 'R', {Bdw({Rdw(Pattern(20, 1), 1)})}}}); },
       false, "ends inside a spanned record"},
  };
  for (const TDamageCase& k : cases) {
    SCOPED_TRACE(k.Name);
    const Bytes img = k.Make();
    try {
      auto t = Open(img);
      // Reached only if the constructor did not throw; a case that should have failed on open is
      // reported here.
      EXPECT_FALSE(k.FailsOnOpen) << "the walk accepted the image";
      ReadEverything(*t);
      ADD_FAILURE() << "no error";
    } catch (const EVTFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(k.Says), std::string::npos) << e.what();
    }
  }
}

#ifndef VT_HAVE_BZIP2
// Compiled only without bzip2: the image is still recognised as HET and listed, and the refusal
// comes when the block is read.
TEST(TapeDamage, Bzip2BlocksAreRefusedWithoutBzip2) {
  TTapeWriter w;
  const uint8_t data[] = {'B', 'Z', 'h', '9', 1, 2, 3};
  w.Chunk(data, sizeof data, 0x80 | 0x20 | 0x02);
  auto t = Open(w.Out);
  EXPECT_EQ(t->Format(), TVTTapeFormat::tfHET);
  ASSERT_EQ(t->Files().size(), 1u);
  try {
    ReadEverything(*t);
    ADD_FAILURE() << "no error";
  } catch (const EVTFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("bzip2 is not supported in this build"), std::string::npos) << e.what();
  }
}
#endif

// ---------------------------------------------------------------------------------------------
// Recognition

TEST(TapeBid, TapeImagesAndOthers) {
  const Bytes aws = LabelledTape(SampleSets());
  const Bytes het = LabelledTape(SampleSets(), TComp::Zlib);
  TTapeWriter unl;
  unl.Block(Pattern(500, 1));
  unl.Block(Pattern(500, 2));
  // Bid scores from 0 to 100. A well-formed AWS chain earns the full score, and HET and unlabelled
  // images earn at least 80.
  EXPECT_EQ(TVTTapeImage::Bid(aws.data(), aws.size()), 100);
  EXPECT_GE(TVTTapeImage::Bid(het.data(), het.size()), 80);
  EXPECT_GE(TVTTapeImage::Bid(unl.Out.data(), unl.Out.size()), 80);
  EXPECT_GT(TVTTapeImage::Bid(het.data(), 6), 0) << "one header alone is some evidence";

  Bytes xmit = {0x50, 0xE0};
  vttest::Append(xmit, vttest::Ebcdic("INMR01"));
  xmit.resize(80, 0);
  Bytes zip = {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0};
  zip.resize(64, 0);
  Bytes noise(4096);
  std::mt19937 rng(7);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  Bytes badSecond = aws;
  // Changes the previous-length field of the second chunk, so the headers no longer chain and the
  // image must be refused.
  badSecond[ChunkAt(badSecond, 1) + 2] = 0x33;
  for (const Bytes* b : {&xmit, &zip, &noise, &badSecond}) EXPECT_EQ(TVTTapeImage::Bid(b->data(), b->size()), 0);
  // Fewer than the 6 bytes of one chunk header give no evidence at all.
  EXPECT_EQ(TVTTapeImage::Bid(aws.data(), 5), 0);
}

// ---------------------------------------------------------------------------------------------
// The corpus

TEST(TapeCorpus, AlgolHetListsAndReads) {
  const std::string path = std::string(VT_CORPUS_DIR) + "/tk4__TK4-.TOM.ALGOLF21__ALGOLF.het";
  // The corpus tape is optional; the test skips when it is absent.
  if (!vtplatform::FileExists(vtplatform::FromUtf8(path))) GTEST_SKIP() << "no corpus at " << path;
  TVTTapeImage t(std::make_shared<vtplatform::TVTFileSource>(vtplatform::FromUtf8(path)));
  EXPECT_EQ(t.Format(), TVTTapeFormat::tfHET);
  EXPECT_TRUE(t.Labelled());
  ASSERT_FALSE(t.Files().empty());
  for (const TVTTapeFile& f : t.Files()) {
    SCOPED_TRACE(f.Number);
    EXPECT_TRUE(f.Label.Present);
    EXPECT_FALSE(f.Label.DSName.empty());
    EXPECT_FALSE(f.Label.RECFM.empty());
    uint64_t blocks = 0, records = 0;
    t.ForEachBlock(f, [&](const uint8_t*, size_t n) {
      EXPECT_GT(n, 0u);
      ++blocks;
      return true;
    });
    t.ForEachRecord(f, [&](const uint8_t*, size_t) {
      ++records;
      return true;
    });
    EXPECT_EQ(blocks, f.Blocks);
    // A file with blocks must give at least one record, whatever its RECFM.
    EXPECT_GE(records, f.Blocks > 0 ? 1u : 0u);
  }
}

}  // namespace
