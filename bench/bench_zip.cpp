// Inflating a ZIP entry against the floor: a ZIP of one deflated entry of text-like data
// (~200 MB unless --mb N says otherwise) is written to a temporary file, then the median of
// several runs of
//   zlib       a bare zlib inflate loop over the entry's compressed bytes, read from the same
//              file in the same chunks, the output discarded;
//   +crc       the same loop also computing the CRC-32 of the output (what any checked
//              extraction must do);
//   Extract    TVTZipArchive::Extract of the entry to a sink that discards it.
// The ratio is zlib time / Extract time (100% is as fast as the bare loop).
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "platform/VTByteSource.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "zip/VTZipArchive.h"

namespace {

using vtplatform::TVTFileStream;

volatile uint64_t gSum = 0;

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Lines of job-control-like text with numbers that change, so that deflate finds matches but
// not only long runs.
class TTextMaker {
 public:
  size_t Next(char* dst, size_t cap) {
    static const char* const kWords[] = {"//STEP01  EXEC PGM=IEBCOPY", "DSN=SYS1.MACLIB", "DISP=SHR",
                                         "SPACE=(TRK,(15,5))", "RECFM=FB,LRECL=80", "MEMBER", "COPY",
                                         "INDD=IN,OUTDD=OUT", "SELECT", "UNIT=SYSDA", "VOL=SER=WORK01"};
    size_t n = 0;
    while (n + 100 < cap) {
      char line[100];
      int k = std::snprintf(line, sizeof line, "%08u ", static_cast<unsigned>(FLine++ * 10));
      for (int w = 0; w < 4; ++w) {
        const char* word = kWords[FRng() % 11];
        k += std::snprintf(line + k, sizeof line - k, "%s ", word);
        if (k > 70) break;
      }
      while (k < 79) line[k++] = ' ';
      line[k++] = '\n';
      std::memcpy(dst + n, line, static_cast<size_t>(k));
      n += static_cast<size_t>(k);
    }
    return n;
  }

 private:
  std::mt19937 FRng{42};
  uint64_t FLine = 0;
};

struct TBuilt {
  uint64_t DataOffset = 0, Compressed = 0, Size = 0;
};

// Writes a ZIP of one deflated entry of about `bytes` bytes (a data descriptor carries its
// sizes, as a streaming writer does).
TBuilt WriteZip(const std::wstring& path, uint64_t bytes) {
  TVTFileStream out(path, TVTFileStream::TMode::Create);
  const std::string name = "bench.txt";
  std::vector<uint8_t> h;
  Put32(h, 0x04034b50);
  Put16(h, 20);
  Put16(h, 0x0008);
  Put16(h, 8);
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, 0);
  Put16(h, uint32_t(name.size()));
  Put16(h, 0);
  h.insert(h.end(), name.begin(), name.end());
  out.Write(h.data(), h.size());
  TBuilt b;
  b.DataOffset = h.size();

  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::vector<char> in(1 << 20);
  std::vector<uint8_t> buf(1 << 20);
  TTextMaker maker;
  uLong crc = crc32(0L, Z_NULL, 0);
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    size_t n = maker.Next(in.data(), in.size());
    if (b.Size + n >= bytes) {
      n = static_cast<size_t>(bytes - b.Size);
      flush = Z_FINISH;
    }
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(in.data()), n);
    b.Size += n;
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      const size_t k = buf.size() - z.avail_out;
      out.Write(buf.data(), k);
      b.Compressed += k;
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);

  std::vector<uint8_t> t;
  Put32(t, 0x08074b50);
  Put32(t, uint32_t(crc));
  Put32(t, uint32_t(b.Compressed));
  Put32(t, uint32_t(b.Size));
  const uint64_t dirAt = b.DataOffset + b.Compressed + 16;
  Put32(t, 0x02014b50);
  Put16(t, 20);
  Put16(t, 20);
  Put16(t, 0x0008);
  Put16(t, 8);
  Put32(t, 0);
  Put32(t, uint32_t(crc));
  Put32(t, uint32_t(b.Compressed));
  Put32(t, uint32_t(b.Size));
  Put16(t, uint32_t(name.size()));
  Put32(t, 0);  // extra, comment
  Put32(t, 0);  // disk, internal attributes
  Put32(t, 0);  // external attributes
  Put32(t, 0);  // local header offset
  t.insert(t.end(), name.begin(), name.end());
  const uint32_t dirSize = uint32_t(46 + name.size());
  Put32(t, 0x06054b50);
  Put32(t, 0);
  Put16(t, 1);
  Put16(t, 1);
  Put32(t, dirSize);
  Put32(t, uint32_t(dirAt));
  Put16(t, 0);
  out.Write(t.data(), t.size());
  out.Flush();
  return b;
}

// The bare loop: compressed bytes from the file in chunks, inflated into one chunk-sized
// buffer, nothing kept. Returns the bytes inflated.
uint64_t PlainInflate(vtplatform::TVTByteSource& src, const TBuilt& b, bool withCrc) {
  const size_t chunk = TVTZipArchive::kChunkSize;
  std::vector<uint8_t> in(chunk), out(chunk);
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  uint64_t pos = 0, total = 0;
  uLong crc = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END && pos < b.Compressed) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, b.Compressed - pos));
    src.ReadAt(static_cast<int64_t>(b.DataOffset + pos), in.data(), n);
    pos += n;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(chunk);
      rc = inflate(&z, Z_NO_FLUSH);
      const size_t k = chunk - z.avail_out;
      if (withCrc) crc = crc32_z(crc, out.data(), k);
      total += k;
    } while (z.avail_out == 0 && rc != Z_STREAM_END);
  }
  inflateEnd(&z);
  gSum = gSum + crc + out[0];
  return total;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Run(uint64_t mb, int runs) {
  const std::wstring path = vtplatform::TempFileName(L"vtbenchzip");
  struct TRemove {
    std::wstring P;
    ~TRemove() { vtplatform::RemoveFile(P); }
  } remove{path};

  auto t0 = vtbench::Clock::now();
  const TBuilt b = WriteZip(path, mb * 1000000);
  std::printf("archive: %.1f MB of text deflated to %.1f MB (%.1f s to write)\n", b.Size / 1e6,
              b.Compressed / 1e6, vtbench::Seconds(t0, vtbench::Clock::now()));

  auto src = std::make_shared<vtplatform::TVTFileSource>(path);
  TVTZipArchive zip(src);
  PlainInflate(*src, b, false);  // warms the page cache
  std::vector<double> plain, withCrc, extract;
  for (int r = 0; r < runs; ++r) {
    auto a = vtbench::Clock::now();
    if (PlainInflate(*src, b, false) != b.Size) throw std::runtime_error("the bare loop inflated a wrong size");
    auto c = vtbench::Clock::now();
    PlainInflate(*src, b, true);
    auto d = vtbench::Clock::now();
    uint64_t seen = 0;
    zip.Extract(0, [&seen](const uint8_t*, size_t n) { seen += n; }, UINT64_MAX);
    auto e = vtbench::Clock::now();
    if (seen != b.Size) throw std::runtime_error("Extract delivered a wrong size");
    plain.push_back(vtbench::Seconds(a, c));
    withCrc.push_back(vtbench::Seconds(c, d));
    extract.push_back(vtbench::Seconds(d, e));
  }
  const double mbOut = b.Size / 1e6, tp = Median(plain), tc = Median(withCrc), te = Median(extract);
  std::printf("%-10s %12s %10s   (median of %d runs, MB of output per second)\n", "", "MB/s", "ratio", runs);
  std::printf("%-10s %12.1f %9.0f%%\n", "zlib", mbOut / tp, 100.0);
  std::printf("%-10s %12.1f %9.0f%%\n", "+crc", mbOut / tc, 100.0 * tp / tc);
  std::printf("%-10s %12.1f %9.0f%%\n", "Extract", mbOut / te, 100.0 * tp / te);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mb = 200;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--mb" && i + 1 < argc) {
      mb = std::max(1, std::atoi(argv[++i]));
    } else if (s == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_zip [--mb N] [--runs N]\n");
      return 2;
    }
  }
  try {
    return Run(mb, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_zip: %s\n", e.what());
    return 1;
  }
}
