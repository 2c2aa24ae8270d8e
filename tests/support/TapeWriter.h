// A small writer of AWS and HET tape images for tests: chunks, tapemarks, blocks (compressed
// as a whole with zlib or bzip2 for HET, cut into chunks), standard labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vttest {
namespace tapew {

using Bytes = std::vector<uint8_t>;

enum class TComp { None, Zlib, Bzip2 };

// Writes AWS chunks (HET when compressing): each block compressed as a whole, then cut into
// chunks of at most ChunkSize bytes. Bzip2 needs bzip2 in the build (VT_HAVE_BZIP2).
class TTapeWriter {
 public:
  explicit TTapeWriter(TComp comp = TComp::None, size_t chunkSize = 65535) : FComp(comp), FChunkSize(chunkSize) {}
  void Chunk(const uint8_t* p, size_t n, uint8_t flags1, uint8_t flags2 = 0);
  // Returns the bytes the block takes as stored (its chunks' data).
  size_t Block(const Bytes& data);
  void Tapemark() { Chunk(nullptr, 0, 0x40); }

  Bytes Out;

 private:
  TComp FComp;
  size_t FChunkSize;
  size_t FPrev = 0;
};

std::string Pad(const std::string& s, size_t w);
std::string Num(uint64_t v, size_t w);
// Labels as text of 80 characters; Encode makes them EBCDIC (or leaves them ASCII).
std::string Vol1(const std::string& volser);
std::string Hdr1(const std::string& id, const std::string& prefix, int seq);
std::string Hdr2(char recfm, uint32_t blk, uint32_t lrecl, char ctl, char attr);
Bytes Encode(const std::string& label, bool ascii = false);

struct TDataSet {
  std::string Name;  // the identifier as HDR1 has it (17 characters at most)
  char Recfm;
  uint32_t Blk, Lrecl;
  char Ctl, Attr;
  std::vector<Bytes> Blocks;
};

// VOL1, then per data set HDR1 HDR2 * data * EOF1 EOF2 *, and the final tapemark.
Bytes LabelledTape(const std::vector<TDataSet>& sets, TComp comp = TComp::None, size_t chunk = 65535,
                   std::vector<size_t>* stored = nullptr);

}  // namespace tapew
}  // namespace vttest
