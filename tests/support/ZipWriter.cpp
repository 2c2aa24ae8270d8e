/*
 * Writes ZIP archives byte by byte into a vector, with little-endian helpers to append and patch
 * numbers. BuildZip works in two passes. The first writes each entry's local header, data and
 * optional descriptor, and saves its CRC, sizes and offset. The second writes the central
 * directory from those saved values, then the optional ZIP64 end record and locator and the plain
 * end record. Each offset goes into TBuilt.
 */
#include "support/ZipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace vttest {
namespace zipw {

void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Put64(Bytes& b, uint64_t v) {
  Put32(b, uint32_t(v));
  Put32(b, uint32_t(v >> 32));
}
void Poke16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Poke32(Bytes& b, size_t at, uint32_t v) {
  Poke16(b, at, v & 0xFFFF);
  Poke16(b, at + 2, v >> 16);
}
uint32_t Peek32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void PutStr(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

std::string Deflate(const std::string& in) {
  z_stream z{};
  // A negative window size gives raw deflate with no zlib header or trailer, which is what a
  // method 8 entry holds.
  if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2 failed");
  // deflateBound plus slack lets a single Z_FINISH call end the stream; any result other than
  // Z_STREAM_END throws.
  std::string out(deflateBound(&z, in.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

uint32_t Crc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// ZIP64 records: the end record, its locator, and a plain end record whose fields say "see ZIP64".
TBuilt BuildZip(const std::vector<TSpec>& specs, bool zip64End, const std::string& comment) {
  TBuilt t;
  Bytes& b = t.Bytes_;
  struct TDone { uint32_t Crc; uint64_t Comp, Size, Offset; };
  std::vector<TDone> done;
  for (const TSpec& s : specs) {
    // Method 8 is deflated, and any other method stores the data unchanged; the CRC is taken from
    // the uncompressed data.
    const std::string data = s.Method == 8 ? Deflate(s.Data) : s.Data;
    const uint16_t flags = uint16_t(s.Flags | (s.Descriptor ? 0x0008 : 0));
    const uint32_t crc = Crc(s.Data);
    t.LocalAt.push_back(b.size());
    done.push_back({crc, data.size(), s.Data.size(), b.size()});
    std::string extra = s.LocalExtra;
    const bool z64Local = (s.Zip64Fields & (kZ64Size | kZ64Comp)) != 0;
    // If either size is flagged, the local header gets a 16-byte field with tag 1 holding the
    // original size and then the compressed size, and its 32-bit sizes become 0xFFFFFFFF. With a
    // descriptor, the 64-bit values and the 32-bit fields are all zero, because Descriptor is
    // tested first.
    if (z64Local) {
      Bytes x;
      Put16(x, 1);
      Put16(x, 16);
      Put64(x, s.Descriptor ? 0 : s.Data.size());
      Put64(x, s.Descriptor ? 0 : data.size());
      extra.append(x.begin(), x.end());
    }
    Put32(b, 0x04034b50);
    Put16(b, z64Local ? 45 : 20);
    Put16(b, flags);
    Put16(b, s.Method);
    Put32(b, 0);  // time, date
    Put32(b, s.Descriptor ? 0 : crc);
    Put32(b, s.Descriptor ? 0 : z64Local ? 0xFFFFFFFF : uint32_t(data.size()));
    Put32(b, s.Descriptor ? 0 : z64Local ? 0xFFFFFFFF : uint32_t(s.Data.size()));
    Put16(b, uint32_t(s.Name.size()));
    Put16(b, uint32_t(extra.size()));
    PutStr(b, s.Name);
    PutStr(b, extra);
    t.DataAt.push_back(b.size());
    PutStr(b, data);
    // The descriptor repeats the CRC and the sizes after the data, with 32-bit sizes even for
    // ZIP64 entries.
    if (s.Descriptor) {
      Put32(b, 0x08074b50);
      Put32(b, crc);
      Put32(b, uint32_t(data.size()));
      Put32(b, uint32_t(s.Data.size()));
    }
  }
  t.DirAt = b.size();
  for (size_t i = 0; i < specs.size(); ++i) {
    const TSpec& s = specs[i];
    const TDone& d = done[i];
    Bytes extra;
    // Only the flagged values go in, in the order size, compressed size, offset. With all three
    // flagged, v is 24 bytes and extra is 9 + 4 + 24 = 37 bytes.
    if (s.Zip64Fields) {
      Bytes v;
      if (s.Zip64Fields & kZ64Size) Put64(v, d.Size);
      if (s.Zip64Fields & kZ64Comp) Put64(v, d.Comp);
      if (s.Zip64Fields & kZ64Offset) Put64(v, d.Offset);
      Put16(extra, 0x5455);  // another field first: the reader must walk past it
      Put16(extra, 5);
      PutStr(extra, std::string(5, 'x'));
      Put16(extra, 1);
      Put16(extra, uint32_t(v.size()));
      extra.insert(extra.end(), v.begin(), v.end());
    }
    t.CentralAt.push_back(b.size());
    Put32(b, 0x02014b50);
    Put16(b, 0x031E);
    Put16(b, s.Zip64Fields ? 45 : 20);
    Put16(b, uint16_t(s.Flags | (s.Descriptor ? 0x0008 : 0)));
    Put16(b, s.Method);
    Put32(b, 0);
    Put32(b, d.Crc);
    Put32(b, s.Zip64Fields & kZ64Comp ? 0xFFFFFFFF : uint32_t(d.Comp));
    Put32(b, s.Zip64Fields & kZ64Size ? 0xFFFFFFFF : uint32_t(d.Size));
    Put16(b, uint32_t(s.Name.size()));
    Put16(b, uint32_t(extra.size()));
    Put16(b, 0);  // comment
    Put16(b, 0);  // disk
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, s.Zip64Fields & kZ64Offset ? 0xFFFFFFFF : uint32_t(d.Offset));
    PutStr(b, s.Name);
    b.insert(b.end(), extra.begin(), extra.end());
  }
  const size_t dirSize = b.size() - t.DirAt;
  if (zip64End) {
    // Size 44 counts the record after its signature and size field. The locator that follows
    // points back to end64At and gives one disk.
    const size_t end64At = b.size();
    Put32(b, 0x06064b50);
    Put64(b, 44);
    Put16(b, 45);
    Put16(b, 45);
    Put32(b, 0);
    Put32(b, 0);
    Put64(b, specs.size());
    Put64(b, specs.size());
    Put64(b, dirSize);
    Put64(b, t.DirAt);
    Put32(b, 0x07064b50);
    Put32(b, 0);
    Put64(b, end64At);
    Put32(b, 1);
  }
  t.EndAt = b.size();
  Put32(b, 0x06054b50);
  Put16(b, 0);
  Put16(b, 0);
  // With ZIP64 end records, each count, size and offset here is all ones, and the real values sit
  // in the ZIP64 record.
  Put16(b, zip64End ? 0xFFFF : uint32_t(specs.size()));
  Put16(b, zip64End ? 0xFFFF : uint32_t(specs.size()));
  Put32(b, zip64End ? 0xFFFFFFFF : uint32_t(dirSize));
  Put32(b, zip64End ? 0xFFFFFFFF : uint32_t(t.DirAt));
  Put16(b, uint32_t(comment.size()));
  PutStr(b, comment);
  return t;
}

}  // namespace zipw
}  // namespace vttest
