#include "platform/VTReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/VTFileStream.h"

using vtplatform::TVTFileStream;
using vtplatform::TVTReadAhead;
using TMode = vtplatform::TVTFileStream::TMode;

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + i / 241);
  return v;
}

// A reader over a vector that hands out at most `step` bytes a call and raises once it has
// handed out `failAt` bytes.
struct TVectorReader {
  const std::vector<uint8_t>* Data;
  size_t Step;
  size_t FailAt;
  size_t Pos = 0;
  size_t operator()(uint8_t* dst, size_t n) {
    if (Pos >= FailAt) throw std::runtime_error("disk gone");
    n = std::min({n, Step, Data->size() - Pos, FailAt - Pos});
    std::copy(Data->begin() + static_cast<ptrdiff_t>(Pos), Data->begin() + static_cast<ptrdiff_t>(Pos + n), dst);
    Pos += n;
    return n;
  }
};

std::vector<uint8_t> Drain(TVTReadAhead& ahead) {
  std::vector<uint8_t> got;
  const uint8_t* p = nullptr;
  while (size_t n = ahead.Next(p)) got.insert(got.end(), p, p + n);
  return got;
}

}  // namespace

// Blocks come back in order whatever the sizes of the ring, its blocks and the reads.
TEST(VTReadAhead, HandsOutTheBytesInOrderThenEndsForGood) {
  const std::vector<uint8_t> data = Pattern(100000);
  struct TCase {
    size_t block, blocks, step;
  };
  const TCase cases[] = {{1, 2, 1}, {7, 3, 5}, {4096, 8, 100000}, {1000, 2, 333}, {65536, 4, 65536}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.block) + " x " + std::to_string(c.blocks) + ", reads of " + std::to_string(c.step));
    TVTReadAhead ahead(TVectorReader{&data, c.step, SIZE_MAX}, c.block, c.blocks);
    EXPECT_EQ(Drain(ahead), data);
    const uint8_t* p = nullptr;
    EXPECT_EQ(ahead.Next(p), 0u);
    EXPECT_EQ(ahead.Next(p), 0u);
  }
  std::vector<uint8_t> none;
  TVTReadAhead empty(TVectorReader{&none, 10, SIZE_MAX}, 16, 4);
  EXPECT_TRUE(Drain(empty).empty());
}

// The reader's error arrives after the bytes read before it, and again on every later call.
TEST(VTReadAhead, AnErrorOfTheReaderReachesTheCallerInItsPlace) {
  const std::vector<uint8_t> data = Pattern(5000);
  TVTReadAhead ahead(TVectorReader{&data, 100, 2500}, 64, 4);
  std::vector<uint8_t> got;
  const uint8_t* p = nullptr;
  try {
    while (size_t n = ahead.Next(p)) got.insert(got.end(), p, p + n);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk gone");
  }
  EXPECT_EQ(got, std::vector<uint8_t>(data.begin(), data.begin() + 2500));
  EXPECT_THROW(ahead.Next(p), std::runtime_error);
}

// Ending early, with the ring full and the reader waiting for room, neither hangs nor leaks.
TEST(VTReadAhead, StopsWhileTheRingIsFull) {
  const std::vector<uint8_t> data = Pattern(1 << 20);
  for (int taken : {0, 1, 5}) {
    TVTReadAhead ahead(TVectorReader{&data, 1 << 20, SIZE_MAX}, 4096, 3);
    const uint8_t* p = nullptr;
    for (int i = 0; i < taken; ++i) ASSERT_EQ(ahead.Next(p), 4096u);
  }
}

// A file stream with a read-ahead reads what it reads without one, through every way of
// reading, and goes on reading after a seek or a stop.
TEST(VTReadAhead, FileStreamReadsTheSameWithAReadAhead) {
  TTempDir dir;
  const std::wstring path = dir.File(L"ahead.bin");
  const std::vector<uint8_t> data = Pattern(200000);
  {
    TVTFileStream out(path, TMode::Create);
    out.Write(data.data(), data.size());
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> chunk(0, 3000);
  for (size_t block : {size_t(1), size_t(97), size_t(4096), size_t(65536)}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    TVTFileStream f(path, TMode::Read, 512);
    // A few bytes through the stream's own buffer first: the read-ahead goes on after them.
    uint8_t head[10];
    ASSERT_EQ(f.Read(head, 10), 10u);
    f.StartReadAhead(block, 4);
    std::vector<uint8_t> got(head, head + 10);
    std::vector<uint8_t> tmp(3000);
    for (int turn = 0;; ++turn) {
      size_t n;
      if (turn % 3 == 0) {
        // In place, as the record reader parses.
        const uint8_t* p = nullptr;
        n = std::min(f.Buffered(p), chunk(rng));
        got.insert(got.end(), p, p + n);
        f.Consume(n);
        if (n == 0 && f.Read(tmp.data(), 1) == 1) {
          got.push_back(tmp[0]);
          n = 1;
        }
      } else {
        const size_t want = chunk(rng);
        n = f.Read(tmp.data(), want);
        got.insert(got.end(), tmp.begin(), tmp.begin() + static_cast<ptrdiff_t>(n));
        if (n < want) break;
      }
      ASSERT_EQ(f.Position(), static_cast<int64_t>(got.size()));
      if (got.size() == data.size() && f.Read(tmp.data(), 1) == 0) break;
    }
    ASSERT_EQ(got, data);

    // A seek back ends the read-ahead; the stream then reads as before. So does a stop.
    f.Seek(1234);
    ASSERT_EQ(f.Read(tmp.data(), 100), 100u);
    EXPECT_TRUE(std::equal(tmp.begin(), tmp.begin() + 100, data.begin() + 1234));
    f.StartReadAhead(block, 2);
    ASSERT_EQ(f.Read(tmp.data(), 1000), 1000u);
    EXPECT_TRUE(std::equal(tmp.begin(), tmp.begin() + 1000, data.begin() + 1334));
    f.StopReadAhead();
    EXPECT_EQ(f.Position(), 2334);
    ASSERT_EQ(f.Read(tmp.data(), 3000), 3000u);
    EXPECT_TRUE(std::equal(tmp.begin(), tmp.end(), data.begin() + 2334));
    f.StartReadAhead(block, 3);
    f.Seek(199990);
    EXPECT_EQ(f.Read(tmp.data(), 100), 10u);
    // Closing with a read-ahead under way.
    f.Seek(0);
    f.StartReadAhead(block, 3);
    ASSERT_EQ(f.Read(tmp.data(), 5), 5u);
    f.Close();
  }
}
