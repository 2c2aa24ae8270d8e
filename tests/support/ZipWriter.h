// A small ZIP writer for tests: stored and deflated entries, data descriptors, ZIP64 records,
// with the offsets of what it wrote so that tests can damage them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vttest {
namespace zipw {

using Bytes = std::vector<uint8_t>;

enum : unsigned { kZ64Size = 1, kZ64Comp = 2, kZ64Offset = 4, kZ64All = 7 };

struct TSpec {
  TSpec(std::string name, std::string data, uint16_t method = 8, uint16_t flags = 0, bool descriptor = false,
        std::string localExtra = "", unsigned zip64Fields = 0)
      : Name(std::move(name)), Data(std::move(data)), Method(method), Flags(flags), Descriptor(descriptor),
        LocalExtra(std::move(localExtra)), Zip64Fields(zip64Fields) {}
  std::string Name;
  std::string Data;
  uint16_t Method;
  uint16_t Flags;
  bool Descriptor;            // sizes and CRC after the data (flag bit 3), zero in the local header
  std::string LocalExtra;     // an extra field in the local header only
  unsigned Zip64Fields;       // which central values move to a ZIP64 extra field
};

// Where the writer put things, so that tests can damage them.
struct TBuilt {
  Bytes Bytes_;
  std::vector<size_t> LocalAt, DataAt, CentralAt;
  size_t DirAt = 0, EndAt = 0;
};

// Little-endian numbers.
void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);
void Put64(Bytes& b, uint64_t v);
void Poke16(Bytes& b, size_t at, uint32_t v);
void Poke32(Bytes& b, size_t at, uint32_t v);
uint32_t Peek32(const Bytes& b, size_t at);
void PutStr(Bytes& b, const std::string& s);
// Raw deflate of in (zlib, level 6).
std::string Deflate(const std::string& in);
uint32_t Crc(const std::string& s);

// An archive of the entries, with ZIP64 end records when zip64End, and a comment.
TBuilt BuildZip(const std::vector<TSpec>& specs, bool zip64End = false, const std::string& comment = "");

}  // namespace zipw
}  // namespace vttest
