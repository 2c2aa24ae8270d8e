// The chunk reader and the decompression of HET blocks.
#include "tape/VTTapeChunks.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#ifdef VT_HAVE_BZIP2
#include <bzlib.h>
#endif

#include "common/VTFormatError.h"

namespace vttape {

// Upper-case hexadecimal with a 0x prefix, padded with a leading zero to an even number of digits:
// 3 gives "0x03", 0x123 gives "0x0123", and 0 gives "0x00" because the do-while emits one digit
// before it tests.
std::string Hex(uint64_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v);
  if (s.size() & 1) s.insert(s.begin(), '0');
  return "0x" + s;
}

// The walk starts at pos. The buffer is bufSize bytes, shrunk to what remains after pos but never
// below kHeaderSize, so a header always fits even when pos is at or past the end and left is 0.
TChunkReader::TChunkReader(vtplatform::TVTByteSource& src, int64_t pos, size_t bufSize)
    : FSrc(src), FSize(src.Size()), FPos(pos) {
  // No larger than what is left of the image: small images get small buffers.
  const int64_t left = FSize > pos ? FSize - pos : 0;
  FBuf.resize(static_cast<size_t>(std::max<int64_t>(std::min<int64_t>(left, static_cast<int64_t>(bufSize)),
                                                    static_cast<int64_t>(kHeaderSize))));
}

// Refills the buffer from pos: a window shorter than the buffer goes through ReadAtDirect, the
// full buffer through ReadAt. FBufLen takes the count returned, which Next checks before it uses a
// header.
void TChunkReader::Fill(int64_t pos, size_t len) {
  FBufStart = pos;
  FBufLen = len < FBuf.size() ? FSrc.ReadAtDirect(pos, FBuf.data(), len) : FSrc.ReadAt(pos, FBuf.data(), FBuf.size());
}

// Reads the header at FPos, checks it and moves FPos past its data; the data itself is read only
// later, through AppendData or BufferedData. It returns false only when FPos is at or beyond the
// image size; a partial header throws instead, as when FSize is 100 and pos is 97, which leaves 3
// bytes.
bool TChunkReader::Next(TChunk& c) {
  const int64_t pos = FPos;
  if (pos >= FSize) return false;
  if (FSize - pos < static_cast<int64_t>(kHeaderSize))
    throw EVTFormatError("Tape image: the chunk header at offset " + std::to_string(pos) + " is cut short (the image ends " +
                         std::to_string(FSize - pos) + " bytes after it starts)");
  // The buffer is refilled only when the six header bytes do not lie wholly inside it, so a run of
  // small chunks is served from one read.
  if (pos < FBufStart || pos + static_cast<int64_t>(kHeaderSize) > FBufStart + static_cast<int64_t>(FBufLen)) {
    // Skipping the data of large blocks: a window that holds the header and a label's bytes.
    // Among small chunks the whole buffer, so that many headers come with one read.
    constexpr size_t kSkipWindow = 1024;
    Fill(pos, FSkipData && FHavePrev && FPrevLen >= kSkipWindow ? kSkipWindow : FBuf.size());
    if (FBufLen < kHeaderSize)
      throw EVTFormatError("Tape image: the chunk header at offset " + std::to_string(pos) + " cannot be read");
  }
  const uint8_t* h = FBuf.data() + (pos - FBufStart);
  c.Offset = pos;
  // Both lengths are 16-bit little-endian: bytes 0x10 0x02 give 0x0210, which is 528 data bytes.
  c.Len = uint32_t(h[0]) | (uint32_t(h[1]) << 8);
  c.Prev = uint32_t(h[2]) | (uint32_t(h[3]) << 8);
  c.Flags1 = h[4];
  c.Flags2 = h[5];
  // Each header repeats its predecessor's length, so a mismatch shows a misplaced or damaged
  // header. The first chunk this reader sees is not checked, because FHavePrev starts false.
  if (FHavePrev && c.Prev != FPrevLen)
    throw EVTFormatError("Tape image: the chunk at offset " + std::to_string(pos) + " gives " + std::to_string(c.Prev) +
                         " as the previous chunk's length, but that chunk has " + std::to_string(FPrevLen) + " bytes");
  const int64_t end = pos + static_cast<int64_t>(kHeaderSize) + c.Len;
  if (end > FSize)
    throw EVTFormatError("Tape image: the chunk at offset " + std::to_string(pos) + " has " + std::to_string(c.Len) +
                         " bytes of data, which reach past the end of the image at " + std::to_string(FSize));
  // State changes only after every check has passed, so a throw leaves FPos at the failing header.
  FHavePrev = true;
  FPrevLen = c.Len;
  FPos = end;
  return true;
}

// out grows by c.Len first. The bytes come from the buffer when all of them lie in it; otherwise
// they are read straight from the source, as after a skip window or for a chunk larger than the
// buffer.
void TChunkReader::AppendData(const TChunk& c, std::vector<uint8_t>& out) {
  const int64_t start = c.Offset + static_cast<int64_t>(kHeaderSize);
  const size_t old = out.size();
  out.resize(old + c.Len);
  if (c.Len == 0) return;
  if (start >= FBufStart && start + c.Len <= FBufStart + static_cast<int64_t>(FBufLen)) {
    std::memcpy(out.data() + old, FBuf.data() + (start - FBufStart), c.Len);
    return;
  }
  if (!FSrc.ReadFully(start, out.data() + old, c.Len))
    throw EVTFormatError("Tape image: the data of the chunk at offset " + std::to_string(c.Offset) + " cannot be read");
}

namespace {

// Grows out towards limit + 1 bytes (one more than allowed shows an overflow); false at that.
bool Grow(std::vector<uint8_t>& out, size_t limit) {
  // If out is already past limit, the caller holds its overflow byte. Otherwise out doubles, to at
  // least 64 KiB but never beyond limit + 1: with limit 80 it grows to 81, and the next call
  // returns false.
  if (out.size() > limit) return false;
  size_t next = std::max<size_t>(out.size() * 2, 64 * 1024);
  next = std::min(next, limit + 1);
  out.resize(next);
  return true;
}

// Inflates one zlib stream into out, growing out as it fills, while done counts the bytes
// produced. It succeeds only at Z_STREAM_END with done at most limit; on every failure out is
// emptied and why is set.
bool Inflate(const uint8_t* in, size_t len, std::vector<uint8_t>& out, size_t limit, std::string& why) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) {
    why = "zlib cannot start";
    return false;
  }
  // The first guess is four times the input, at least 4 KiB, but no more than limit + 1 bytes; for
  // a label (limit 80) that is 81.
  out.resize(std::min(limit + 1, std::max<size_t>(len * 4, 4096)));
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(len);
  size_t done = 0;
  bool ok = false;
  for (;;) {
    if (done == out.size() && !Grow(out, limit)) {
      why = "the data decompresses to more than " + std::to_string(limit) + " bytes";
      break;
    }
    z.next_out = out.data() + done;
    // zlib's avail_out is 32-bit, so a larger free space is offered in pieces of UINT_MAX.
    z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - done, UINT_MAX));
    const uInt before = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    done += before - z.avail_out;
    if (rc == Z_STREAM_END) {
      ok = done <= limit;
      if (!ok) why = "the data decompresses to more than " + std::to_string(limit) + " bytes";
      break;
    }
    if (rc == Z_OK) continue;
    // Z_BUF_ERROR with output room left means no progress for lack of input: the block ended
    // mid-stream. With no room left it only means out is full, and the next pass grows it.
    if (rc == Z_BUF_ERROR && z.avail_out != 0) {
      why = "the zlib data ends before its stream does";
      break;
    }
    if (rc == Z_BUF_ERROR) continue;
    why = std::string("the zlib data is damaged") + (z.msg ? std::string(" (") + z.msg + ")" : std::string());
    break;
  }
  inflateEnd(&z);
  out.resize(ok ? done : 0);
  return ok;
}

#ifdef VT_HAVE_BZIP2
// Follows the scheme of Inflate for bzip2, with verbosity and small-memory mode both off in the
// init call.
bool Bunzip(const uint8_t* in, size_t len, std::vector<uint8_t>& out, size_t limit, std::string& why) {
  bz_stream s;
  std::memset(&s, 0, sizeof s);
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) {
    why = "bzip2 cannot start";
    return false;
  }
  out.resize(std::min(limit + 1, std::max<size_t>(len * 4, 4096)));
  s.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
  s.avail_in = static_cast<unsigned>(len);
  size_t done = 0;
  bool ok = false;
  for (;;) {
    if (done == out.size() && !Grow(out, limit)) {
      why = "the data decompresses to more than " + std::to_string(limit) + " bytes";
      break;
    }
    s.next_out = reinterpret_cast<char*>(out.data() + done);
    s.avail_out = static_cast<unsigned>(std::min<size_t>(out.size() - done, UINT_MAX));
    const unsigned before = s.avail_out;
    const int rc = BZ2_bzDecompress(&s);
    done += before - s.avail_out;
    if (rc == BZ_STREAM_END) {
      ok = done <= limit;
      if (!ok) why = "the data decompresses to more than " + std::to_string(limit) + " bytes";
      break;
    }
    if (rc == BZ_OK) {
      // All input taken and room left for output: the stream needs more than the block has.
      if (s.avail_in == 0 && s.avail_out != 0) {
        why = "the bzip2 data ends before its stream does";
        break;
      }
      continue;
    }
    // Every other return code ends the loop and is reported by its number.
    why = "the bzip2 data is damaged (code " + std::to_string(rc) + ")";
    break;
  }
  BZ2_bzDecompressEnd(&s);
  out.resize(ok ? done : 0);
  return ok;
}
#endif

}  // namespace

// Any method other than kZlib or kBzip2, such as 0 or 0x03, is refused with its value in hex, for
// example "unknown compression (flags 0x03)".
bool Decompress(uint8_t method, const uint8_t* in, size_t len, std::vector<uint8_t>& out, size_t limit,
                std::string& why) {
  if (method == kZlib) return Inflate(in, len, out, limit, why);
  if (method == kBzip2) {
#ifdef VT_HAVE_BZIP2
    return Bunzip(in, len, out, limit, why);
#else
    why = "the block is bzip2-compressed, and bzip2 is not supported in this build";
    return false;
#endif
  }
  why = "unknown compression (flags " + Hex(method) + ")";
  return false;
}

}  // namespace vttape
