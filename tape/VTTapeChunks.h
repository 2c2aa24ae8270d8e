// Inside the tape reader: the 6-byte chunk headers of AWS/HET images, a buffered reader of
// them, and the decompression of HET blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/VTByteSource.h"

namespace vttape {

// flags1 of a chunk header.
constexpr uint8_t kStartOfBlock = 0x80;
constexpr uint8_t kTapemark = 0x40;
constexpr uint8_t kEndOfBlock = 0x20;
constexpr uint8_t kCompressMask = 0x03;  // HET: how the block's data is compressed
constexpr uint8_t kZlib = 0x01;
constexpr uint8_t kBzip2 = 0x02;
constexpr size_t kHeaderSize = 6;

struct TChunk {
  int64_t Offset = 0;  // of the header
  uint32_t Len = 0;    // data bytes after the header
  uint32_t Prev = 0;   // the previous chunk's length, as the header says
  uint8_t Flags1 = 0, Flags2 = 0;
};

// Reads chunk headers front to back through a large buffer, so that a walk over the image
// costs about one sequential read. Every header is checked: its data must lie inside the
// image and its previous-length field must match the chunk before (when that one was read).
class TChunkReader {
 public:
  TChunkReader(vtplatform::TVTByteSource& src, int64_t pos, size_t bufSize = 256 * 1024);

  // For walks that need the headers and not the data: after a large chunk the next header is
  // read with a small window, so the data of large blocks is skipped rather than read.
  void SetSkipData(bool skip) { FSkipData = skip; }

  // The next chunk; false when the image ends exactly here.
  bool Next(TChunk& c);
  // Appends the data of c (the chunk Next just gave) to out.
  void AppendData(const TChunk& c, std::vector<uint8_t>& out);
  // The data of c where the buffer holds all of it (valid until the next call); else null.
  const uint8_t* BufferedData(const TChunk& c) const {
    const int64_t start = c.Offset + static_cast<int64_t>(kHeaderSize);
    if (start < FBufStart || start + c.Len > FBufStart + static_cast<int64_t>(FBufLen)) return nullptr;
    return FBuf.data() + (start - FBufStart);
  }
  int64_t Pos() const { return FPos; }

 private:
  void Fill(int64_t pos, size_t len);

  vtplatform::TVTByteSource& FSrc;
  int64_t FSize;
  int64_t FPos;
  std::vector<uint8_t> FBuf;
  int64_t FBufStart = 0;
  size_t FBufLen = 0;
  bool FSkipData = false;
  bool FHavePrev = false;
  uint32_t FPrevLen = 0;
};

// Decompresses a HET block (method kZlib or kBzip2) into out, which holds at most limit
// bytes. False, with the reason in why, for damaged data, data that decompresses to more than
// limit, or an unknown or unsupported method.
bool Decompress(uint8_t method, const uint8_t* in, size_t len, std::vector<uint8_t>& out, size_t limit,
                std::string& why);

std::string Hex(uint64_t v);

}  // namespace vttape
