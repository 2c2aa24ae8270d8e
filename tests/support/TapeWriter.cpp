/*
 * Builds tape images in memory as chunks, each a six-byte header plus its data, appended to the
 * public Out buffer. Block compresses a whole block when a mode is set and then cuts it into
 * chunks. Chunk keeps each length so that the next header can carry it as the previous length.
 * LabelledTape puts label blocks, data blocks and tapemarks in the order its comment gives.
 */
#include "support/TapeWriter.h"

#include <zlib.h>

#ifdef VT_HAVE_BZIP2
#include <bzlib.h>
#endif

#include <algorithm>
#include <stdexcept>

#include "support/XmitWriter.h"

namespace vttest {
namespace tapew {

// The header holds this chunk's length, then the previous chunk's length, each as two
// little-endian bytes, then both flag bytes. Only 16 bits of n are kept, so n must stay at most
// 65535, the default chunk size.
void TTapeWriter::Chunk(const uint8_t* p, size_t n, uint8_t flags1, uint8_t flags2) {
  Out.push_back(static_cast<uint8_t>(n & 0xFF));
  Out.push_back(static_cast<uint8_t>(n >> 8));
  Out.push_back(static_cast<uint8_t>(FPrev & 0xFF));
  Out.push_back(static_cast<uint8_t>(FPrev >> 8));
  Out.push_back(flags1);
  Out.push_back(flags2);
  if (n) Out.insert(Out.end(), p, p + n);
  FPrev = n;
}

size_t TTapeWriter::Block(const Bytes& data) {
  Bytes stored = data;
  uint8_t cf = 0;
  // Compressed output replaces the copy in stored, and cf is the flag bit that every chunk of a
  // zlib block (0x01) or a bzip2 block (0x02) carries.
  if (FComp == TComp::Zlib) {
    uLongf len = compressBound(static_cast<uLong>(data.size()));
    stored.resize(len);
    if (compress2(stored.data(), &len, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK)
      throw std::runtime_error("compress2 failed");
    stored.resize(len);
    cf = 0x01;
  }
#ifdef VT_HAVE_BZIP2
  if (FComp == TComp::Bzip2) {
    // Leaves room for the input plus a hundredth plus 600 bytes, since compression can grow data;
    // len comes back as the real size.
    unsigned len = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
    stored.resize(len);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(stored.data()), &len,
                                 const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                 static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK)
      throw std::runtime_error("bzip2 compression failed");
    stored.resize(len);
    cf = 0x02;
  }
#endif
  size_t pos = 0;
  // A do-while, so an empty block still writes one zero-length chunk flagged both 0x80 and 0x20.
  // For example, 150000 stored bytes at chunk size 65535 give chunks of 65535, 65535 and 18930,
  // flagged 0x80, 0 and 0x20, each with cf.
  do {
    const size_t n = std::min(FChunkSize, stored.size() - pos);
    uint8_t f = cf;
    if (pos == 0) f |= 0x80;
    if (pos + n == stored.size()) f |= 0x20;
    Chunk(stored.data() + pos, n, f);
    pos += n;
  } while (pos < stored.size());
  return stored.size();
}

std::string Pad(const std::string& s, size_t w) { return s.size() >= w ? s.substr(0, w) : s + std::string(w - s.size(), ' '); }
// Pads with zeros on the left but never cuts, so Num(7, 4) is "0007" and Num(12345, 4) stays
// "12345".
std::string Num(uint64_t v, size_t w) {
  std::string s = std::to_string(v);
  return std::string(w > s.size() ? w - s.size() : 0, '0') + s;
}

std::string Vol1(const std::string& volser) { return Pad("VOL1" + Pad(volser, 6), 80); }
std::string Hdr1(const std::string& id, const std::string& prefix, int seq) {
  return Pad(prefix + Pad(id, 17) + "TAPE01" + "0001" + Num(seq, 4), 80);
}
std::string Hdr2(char recfm, uint32_t blk, uint32_t lrecl, char ctl, char attr) {
  std::string s = "HDR2" + std::string(1, recfm) + Num(blk, 5) + Num(lrecl, 5) + "30" + Pad("JOB/STEP", 17) + "  ";
  s += ctl;
  s += ' ';
  s += attr;
  return Pad(s, 80);
}
Bytes Encode(const std::string& label, bool ascii) {
  return ascii ? Bytes(label.begin(), label.end()) : vttest::EbcdicPadded(label, 80);
}



// VOL1, then per data set HDR1 HDR2 * data * EOF1 EOF2 *, and the final tapemark.
Bytes LabelledTape(const std::vector<TDataSet>& sets, TComp comp, size_t chunk, std::vector<size_t>* stored) {
  TTapeWriter w(comp, chunk);
  w.Block(Encode(Vol1("TAPE01")));
  int seq = 1;
  for (const TDataSet& d : sets) {
    w.Block(Encode(Hdr1(d.Name, "HDR1", seq)));
    w.Block(Encode(Hdr2(d.Recfm, d.Blk, d.Lrecl, d.Ctl, d.Attr)));
    w.Tapemark();
    // Sums the stored sizes, which are compressed when a mode is set, so stored gets one total per
    // data set, in order.
    size_t total = 0;
    for (const Bytes& b : d.Blocks) total += w.Block(b);
    if (stored) stored->push_back(total);
    w.Tapemark();
    w.Block(Encode(Hdr1(d.Name, "EOF1", seq)));
    w.Block(Encode(Hdr2(d.Recfm, d.Blk, d.Lrecl, d.Ctl, d.Attr).replace(0, 4, "EOF2")));
    w.Tapemark();
    ++seq;
  }
  // Along with the tapemark that closes the last data set, this leaves two in a row; with no data
  // sets, it follows VOL1 alone.
  w.Tapemark();
  return w.Out;
}

}  // namespace tapew
}  // namespace vttest
