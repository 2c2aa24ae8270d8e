// Tape image walk against the I/O floor: generates a labelled AWS image (one FB 80 data set in
// 27920-byte blocks, about 1 GB unless --mb says otherwise) in a temporary file, then times,
// median of several runs, (a) a plain read of the file in 256 KiB pieces and (b) opening the
// image, the walk that lists its files. Also reports one pass over every record, for scale.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "platform/VTByteSource.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "tape/VTTapeImage.h"

namespace {

constexpr size_t kLrecl = 80;
constexpr size_t kBlock = 27920;

// EBCDIC (code page 037) of the upper-case letters, digits, blank and '.', '/' that labels use.
uint8_t Ebcdic(char c) {
  if (c >= 'A' && c <= 'I') return static_cast<uint8_t>(0xC1 + (c - 'A'));
  if (c >= 'J' && c <= 'R') return static_cast<uint8_t>(0xD1 + (c - 'J'));
  if (c >= 'S' && c <= 'Z') return static_cast<uint8_t>(0xE2 + (c - 'S'));
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(0xF0 + (c - '0'));
  if (c == '.') return 0x4B;
  if (c == '/') return 0x61;
  return 0x40;
}

std::vector<uint8_t> Label(const std::string& text) {
  std::vector<uint8_t> b(80, 0x40);
  for (size_t i = 0; i < text.size() && i < 80; ++i) b[i] = Ebcdic(text[i]);
  return b;
}

class TWriter {
 public:
  explicit TWriter(const std::wstring& path) : FOut(path, vtplatform::TVTFileStream::TMode::Create) {}
  void Chunk(const uint8_t* p, size_t n, uint8_t flags) {
    const uint8_t h[6] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(FPrev),
                          static_cast<uint8_t>(FPrev >> 8), flags, 0};
    FOut.Write(h, 6);
    if (n) FOut.Write(p, n);
    FPrev = n;
    FSize += 6 + n;
  }
  void Block(const std::vector<uint8_t>& b) { Chunk(b.data(), b.size(), 0xA0); }
  void Tapemark() { Chunk(nullptr, 0, 0x40); }
  void Close() { FOut.Close(); }
  uint64_t Size() const { return FSize; }

 private:
  vtplatform::TVTFileStream FOut;
  size_t FPrev = 0;
  uint64_t FSize = 0;
};

void Generate(const std::wstring& path, uint64_t targetBytes) {
  TWriter w(path);
  w.Block(Label("VOL1BENCH1"));
  w.Block(Label("HDR1BENCH.TAPE.DATA  BENCH100010001"));
  // Record format, block and record length, then at 38 the block attribute.
  std::string hdr2 = "HDR2F2792000080" + std::string("30") + "BENCH/STEP       " + "    B";
  w.Block(Label(hdr2));
  w.Tapemark();
  std::vector<uint8_t> block(kBlock);
  uint64_t n = 0;
  while (w.Size() < targetBytes) {
    for (size_t r = 0; r < kBlock / kLrecl; ++r) {
      char line[kLrecl + 1];
      std::memset(line, ' ', sizeof line);
      const int k = std::snprintf(line, sizeof line, "RECORD %012llu OF THE BENCHMARK TAPE", static_cast<unsigned long long>(n++));
      if (k >= 0 && static_cast<size_t>(k) < kLrecl) line[k] = ' ';
      for (size_t i = 0; i < kLrecl; ++i) block[r * kLrecl + i] = Ebcdic(line[i]);
    }
    w.Block(block);
  }
  w.Tapemark();
  w.Block(Label("EOF1BENCH.TAPE.DATA"));
  w.Block(Label("EOF2" + hdr2.substr(4)));
  w.Tapemark();
  w.Tapemark();
  w.Close();
}

volatile uint64_t gSum = 0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mb = 1024;
  int runs = 3;
  std::string keep;  // write the image there and keep it (for timing the command line on it)
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mb" && i + 1 < argc) {
      mb = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_tape [--mb N] [--runs N] [--keep IMAGE]\n");
      return 2;
    }
  }
  const std::wstring path = keep.empty() ? vtplatform::TempFileName(L"vtt") : vtplatform::FromUtf8(keep);
  try {
    auto g0 = vtbench::Clock::now();
    if (keep.empty() || !vtplatform::FileExists(path)) Generate(path, mb << 20);
    auto g1 = vtbench::Clock::now();
    const double size = static_cast<double>(vtbench::PlainRead(path, 256 * 1024)) / 1e6;  // also warms the page cache
    std::printf("image: %.1f MB, FB 80 in %zu-byte blocks, generated in %.2f s\n", size, kBlock, vtbench::Seconds(g0, g1));

    std::vector<double> reads, walks;
    size_t files = 0;
    uint64_t blocks = 0;
    for (int r = 0; r < runs; ++r) {
      auto t0 = vtbench::Clock::now();
      vtbench::PlainRead(path, 256 * 1024);
      auto t1 = vtbench::Clock::now();
      TVTTapeImage tape(std::make_shared<vtplatform::TVTFileSource>(path));
      auto t2 = vtbench::Clock::now();
      files = tape.Files().size();
      blocks = files ? tape.Files()[0].Blocks : 0;
      reads.push_back(vtbench::Seconds(t0, t1));
      walks.push_back(vtbench::Seconds(t1, t2));
    }
    const double read = Median(reads), walk = Median(walks);
    std::printf("%-28s %10.1f MB/s  %8.3f s\n", "plain read (256 KiB)", size / read, read);
    std::printf("%-28s %10.1f MB/s  %8.3f s  (%zu file, %llu blocks)\n", "walk (open the image)", size / walk, walk, files,
                static_cast<unsigned long long>(blocks));
    std::printf("walk / read time ratio: %.2fx (median of %d)\n", walk / read, runs);

    // One pass over every record of the data set, for scale.
    TVTTapeImage tape(std::make_shared<vtplatform::TVTFileSource>(path));
    uint64_t records = 0, sum = 0;
    auto t0 = vtbench::Clock::now();
    for (const TVTTapeFile& f : tape.Files())
      tape.ForEachRecord(f, [&](const uint8_t* p, size_t n) {
        ++records;
        sum += n ? p[n - 1] : 0;
        return true;
      });
    auto t1 = vtbench::Clock::now();
    gSum = gSum + sum;
    std::printf("%-28s %10.1f MB/s  %8.3f s  (%llu records)\n", "every record", size / vtbench::Seconds(t0, t1),
                vtbench::Seconds(t0, t1), static_cast<unsigned long long>(records));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_tape: %s\n", e.what());
    if (keep.empty()) vtplatform::RemoveFile(path);
    return 1;
  }
  if (keep.empty()) vtplatform::RemoveFile(path);
  return 0;
}
