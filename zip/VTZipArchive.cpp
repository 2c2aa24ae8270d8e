#include "zip/VTZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "common/VTFormatError.h"
#include "platform/VTPlatform.h"

namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kSpanMarker = 0x08074b50;

constexpr size_t kEndLen = 22;
constexpr size_t kZip64EndLen = 56;
constexpr size_t kZip64LocatorLen = 20;
constexpr size_t kCentralLen = 46;
constexpr size_t kLocalLen = 30;
// The end record with the longest comment it can carry.
constexpr size_t kEndScan = kEndLen + 0xFFFF;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;

// Little-endian values at a fixed offset of a buffer already known to be long enough.
inline uint32_t LE16At(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t LE32At(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LE64At(const uint8_t* p) { return uint64_t(LE32At(p)) | (uint64_t(LE32At(p + 4)) << 32); }

// Code page 437, bytes 0x80..0xFF; the bytes below are ASCII and the control characters.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::wstring FromCp437(const uint8_t* p, size_t n) {
  std::wstring s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) s += p[i] < 0x80 ? wchar_t(p[i]) : wchar_t(kCp437High[p[i] - 0x80]);
  return s;
}

// What the method numbers that ZIP writers use stand for, to say what is not supported.
const char* MethodName(uint16_t method) {
  switch (method) {
    case 1: return "shrink";
    case 2: case 3: case 4: case 5: return "reduce";
    case 6: return "implode";
    case 9: return "deflate64";
    case 10: return "PKWARE DCL implode";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 18: return "IBM TERSE";
    case 19: return "IBM LZ77";
    case 20: case 93: return "Zstandard";
    case 95: return "xz";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES encryption";
    default: return nullptr;
  }
}

std::string Num(uint64_t v) { return std::to_string(v); }

std::string Hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

// CRC-32 of the ZIP format (zlib's crc32 convention: pass the previous result, 0 to start).
// Checking the CRC costs as much as a quarter of inflating with zlib's table-driven crc32, so on
// x86-64 processors with carry-less multiplication the bulk of the bytes is folded 64 at a time:
// each 128-bit lane is multiplied forward by x^512 (mod the polynomial) onto the next 64 bytes,
// the four lanes and any further 16-byte blocks are folded into one by x^128, and the 16 bytes
// left, taken as a message of their own, have the CRC of everything folded into them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VT_ZIP_FOLDED_CRC 1

// x^(n) mod P, bit-reflected and shifted left by one, for the lane halves: the first 8 bytes of
// a lane are moved forward by x^(d+32), the last 8 by x^(d-32), for d = 512 and d = 128.
constexpr long long kFold512Lo = 0x154442bd4, kFold512Hi = 0x1c6e41596;
constexpr long long kFold128Lo = 0x1751997d0, kFold128Hi = 0x0ccaa009e;

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse2"))) uint32_t FoldedCrc32(uint32_t crc, const uint8_t* p, size_t n) {
  auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  n -= 64;
  __m128i k = _mm_set_epi64x(kFold512Hi, kFold512Lo);
  for (; n >= 64; p += 64, n -= 64) {
    x0 = Fold(x0, k, load(p));
    x1 = Fold(x1, k, load(p + 16));
    x2 = Fold(x2, k, load(p + 32));
    x3 = Fold(x3, k, load(p + 48));
  }
  k = _mm_set_epi64x(kFold128Hi, kFold128Lo);
  __m128i x = Fold(Fold(Fold(x0, k, x1), k, x2), k, x3);
  for (; n >= 16; p += 16, n -= 16) x = Fold(x, k, load(p));
  uint8_t rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
  // The 16 bytes hold the state with the leading inversion already applied: start from ~0.
  const uLong folded = crc32_z(0xFFFFFFFFul, rest, sizeof rest);
  return static_cast<uint32_t>(crc32_z(folded, p, n));
}
#endif

uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n) {
#ifdef VT_ZIP_FOLDED_CRC
  if (n >= 64 && __builtin_cpu_supports("pclmul")) return FoldedCrc32(crc, p, n);
#endif
  return static_cast<uint32_t>(crc32_z(crc, p, n));
}

// A zlib raw-deflate stream, ended with its owner.
class TInflater {
 public:
  TInflater() {
    FStream.zalloc = Z_NULL;
    FStream.zfree = Z_NULL;
    FStream.opaque = Z_NULL;
    FStream.next_in = Z_NULL;
    FStream.avail_in = 0;
    FOk = inflateInit2(&FStream, -MAX_WBITS) == Z_OK;
  }
  ~TInflater() {
    if (FOk) inflateEnd(&FStream);
  }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  bool Ok() const { return FOk; }
  z_stream& Stream() { return FStream; }

 private:
  z_stream FStream{};
  bool FOk = false;
};

}  // namespace

bool TVTZipEntry::IsDirectory() const { return !Name.empty() && Name.back() == L'/'; }

bool TVTZipEntry::Encrypted() const { return (Flags & kFlagEncrypted) != 0; }

int TVTZipArchive::Bid(const uint8_t* head, size_t n, int64_t fileSize) {
  if (!head || n < 4) return 0;
  const uint64_t size = fileSize < 0 ? UINT64_MAX : static_cast<uint64_t>(fileSize);
  uint32_t sig = LE32At(head);
  // A split archive of one piece starts with the spanning marker, then the first entry.
  if (sig == kSpanMarker && n >= 8 && LE32At(head + 4) == kLocalSig) {
    head += 4;
    n -= 4;
    sig = kLocalSig;
  }
  if (sig == kLocalSig) {
    if (n < kLocalLen) return 50;
    const uint32_t version = LE16At(head + 4) & 0xFF;
    const uint32_t method = LE16At(head + 8);
    const uint64_t nameLen = LE16At(head + 26), extraLen = LE16At(head + 28);
    if (nameLen == 0 || kLocalLen + nameLen + extraLen > size) return 0;
    // Versions needed so far run up to 6.3; methods up to 99.
    if (version > 70 || method > 99) return 10;
    return method == 0 || method == 8 || MethodName(static_cast<uint16_t>(method)) ? 100 : 60;
  }
  // An empty archive is its end record alone.
  if (sig == kEndSig && n >= kEndLen) {
    const bool empty = LE16At(head + 8) == 0 && LE16At(head + 10) == 0 && LE32At(head + 12) == 0 &&
                       LE32At(head + 16) == 0;
    return empty && kEndLen + LE16At(head + 20) == size ? 80 : 0;
  }
  return 0;
}

TVTZipArchive::TVTZipArchive(vtplatform::TVTByteSourcePtr src) : FSrc(std::move(src)) {
  if (!FSrc) throw std::invalid_argument("TVTZipArchive: no source");
  FSize = FSrc->Size();
  if (FSize < static_cast<int64_t>(kEndLen))
    throw EVTFormatError("Not a ZIP archive: " + Num(static_cast<uint64_t>(std::max<int64_t>(FSize, 0))) +
                         " bytes are too few for an end of central directory record");

  // The end record sits at the end, followed only by its comment (up to 64 KiB), which may itself
  // hold the signature: the last candidate whose fields agree with the archive wins.
  const size_t tailLen = static_cast<size_t>(std::min<int64_t>(FSize, static_cast<int64_t>(kEndScan)));
  const int64_t tailPos = FSize - static_cast<int64_t>(tailLen);
  std::vector<uint8_t> tail(tailLen);
  if (!FSrc->ReadFully(tailPos, tail.data(), tailLen))
    throw EVTFormatError("Cannot read the last " + Num(tailLen) + " bytes of the archive");
  std::string firstWhy;
  for (size_t p = tailLen - kEndLen + 1; p-- > 0;) {
    if (LE32At(tail.data() + p) != kEndSig) continue;
    TDirectory dir;
    std::string why;
    if (TryEndRecord(tailPos + static_cast<int64_t>(p), tail.data() + p, dir, why)) {
      ReadDirectory(dir);
      return;
    }
    if (firstWhy.empty()) firstWhy = why;
  }
  if (!firstWhy.empty()) throw EVTFormatError(firstWhy);
  throw EVTFormatError("Not a ZIP archive: no end of central directory record in its last " + Num(tailLen) +
                       " bytes");
}

// Reads the end record at pos (and the ZIP64 records before it when there are); false, with
// the reason in why, when its fields do not fit the archive.
bool TVTZipArchive::TryEndRecord(int64_t pos, const uint8_t* rec, TDirectory& dir, std::string& why) {
  const uint64_t at = static_cast<uint64_t>(pos);
  const uint64_t size = static_cast<uint64_t>(FSize);
  const std::string where = "End of central directory record at offset " + Num(at);
  const uint32_t commentLen = LE16At(rec + 20);
  if (at + kEndLen + commentLen > size) {
    why = where + ": its comment of " + Num(commentLen) + " bytes runs past the end of the archive (" +
          Num(size) + " bytes)";
    return false;
  }
  uint64_t onDisk = LE16At(rec + 8), total = LE16At(rec + 10);
  dir.Size = LE32At(rec + 12);
  dir.Offset = LE32At(rec + 16);
  // Where the central directory must end: before the end record, or before the ZIP64 end record.
  uint64_t limit = at;

  uint8_t loc[kZip64LocatorLen];
  if (at >= kZip64LocatorLen && FSrc->ReadFully(pos - int64_t(kZip64LocatorLen), loc, sizeof loc) &&
      LE32At(loc) == kZip64LocatorSig) {
    const uint64_t locAt = at - kZip64LocatorLen;
    const uint64_t endAt = LE64At(loc + 8);
    const std::string where64 = "ZIP64 end of central directory record at offset " + Num(endAt);
    if (endAt > locAt || locAt - endAt < kZip64EndLen) {
      why = where64 + " lies outside the archive before its locator at offset " + Num(locAt);
      return false;
    }
    uint8_t end64[kZip64EndLen];
    if (!FSrc->ReadFully(static_cast<int64_t>(endAt), end64, sizeof end64)) {
      why = where64 + " cannot be read";
      return false;
    }
    const uint64_t recLen = LE64At(end64 + 4);
    if (LE32At(end64) != kZip64EndSig || recLen < kZip64EndLen - 12 || recLen > locAt - endAt - 12) {
      why = where64 + " is not valid (signature or length)";
      return false;
    }
    onDisk = LE64At(end64 + 24);
    total = LE64At(end64 + 32);
    dir.Size = LE64At(end64 + 40);
    dir.Offset = LE64At(end64 + 48);
    limit = endAt;
  }

  if (onDisk != total) {
    why = where + ": the archive spans several disks (" + Num(onDisk) + " of " + Num(total) +
          " entries on this one), which is not supported";
    return false;
  }
  if (dir.Offset > limit || dir.Size > limit - dir.Offset) {
    why = where + ": the central directory (offset " + Num(dir.Offset) + ", " + Num(dir.Size) +
          " bytes) lies outside the archive before offset " + Num(limit);
    return false;
  }
  if (total > dir.Size / kCentralLen) {
    why = where + ": a central directory of " + Num(dir.Size) + " bytes cannot hold " + Num(total) + " entries";
    return false;
  }
  if (total > 0) {
    uint8_t sig[4];
    if (!FSrc->ReadFully(static_cast<int64_t>(dir.Offset), sig, sizeof sig) || LE32At(sig) != kCentralSig) {
      why = where + ": no central directory entry at offset " + Num(dir.Offset);
      return false;
    }
  }
  dir.Count = total;
  return true;
}

void TVTZipArchive::ReadDirectory(const TDirectory& dir) {
  // Count is capped by the directory's size (46 bytes an entry), itself within the archive; the
  // list still grows only as entries are read.
  FEntries.reserve(static_cast<size_t>(std::min<uint64_t>(dir.Count, 65536)));
  const uint64_t end = dir.Offset + dir.Size;
  uint64_t pos = dir.Offset;
  uint8_t fixed[kCentralLen];
  std::vector<uint8_t> var;
  for (uint64_t k = 0; k < dir.Count; ++k) {
    const std::string where = "Central directory entry " + Num(k) + " at offset " + Num(pos);
    if (end - pos < kCentralLen || !FSrc->ReadFully(static_cast<int64_t>(pos), fixed, sizeof fixed))
      throw EVTFormatError(where + " runs past the end of the central directory");
    if (LE32At(fixed) != kCentralSig) throw EVTFormatError(where + " has no central directory signature");
    const size_t nameLen = LE16At(fixed + 28), extraLen = LE16At(fixed + 30), commentLen = LE16At(fixed + 32);
    const uint64_t total = kCentralLen + uint64_t(nameLen) + extraLen + commentLen;
    if (end - pos < total) throw EVTFormatError(where + ": its name, extra field and comment run past the end of the central directory");
    var.resize(nameLen + extraLen);
    if (!var.empty() && !FSrc->ReadFully(static_cast<int64_t>(pos + kCentralLen), var.data(), var.size()))
      throw EVTFormatError(where + " cannot be read");

    TVTZipEntry e;
    e.Flags = static_cast<uint16_t>(LE16At(fixed + 8));
    e.Method = static_cast<uint16_t>(LE16At(fixed + 10));
    e.CRC32 = LE32At(fixed + 16);
    e.CompressedSize = LE32At(fixed + 20);
    e.Size = LE32At(fixed + 24);
    e.LocalHeaderOffset = LE32At(fixed + 42);
    if (e.Flags & kFlagUtf8) {
      e.Name = vtplatform::FromUtf8(std::string(var.begin(), var.begin() + static_cast<ptrdiff_t>(nameLen)));
    } else {
      e.Name = FromCp437(var.data(), nameLen);
    }

    // The ZIP64 extra field holds, in this order, those of the four values whose 32-bit (or
    // 16-bit) field is all ones.
    const uint8_t* x = var.data() + nameLen;
    size_t left = extraLen;
    while (left >= 4) {
      const uint32_t id = LE16At(x), len = LE16At(x + 2);
      if (len > left - 4) break;  // a damaged extra field tells nothing more
      if (id == 0x0001) {
        const uint8_t* v = x + 4;
        size_t vLeft = len;
        auto take = [&](uint64_t& field, const char* what) {
          if (vLeft < 8)
            throw EVTFormatError("entry " + vtplatform::ToUtf8(e.Name) + ": its ZIP64 extra field has no " + what);
          field = LE64At(v);
          v += 8;
          vLeft -= 8;
        };
        if (e.Size == 0xFFFFFFFFu) take(e.Size, "size");
        if (e.CompressedSize == 0xFFFFFFFFu) take(e.CompressedSize, "compressed size");
        if (e.LocalHeaderOffset == 0xFFFFFFFFu) take(e.LocalHeaderOffset, "local header offset");
        break;
      }
      x += 4 + len;
      left -= 4 + len;
    }
    FEntries.push_back(std::move(e));
    pos += total;
  }
}

std::string TVTZipArchive::EntryText(size_t i) const { return "entry " + vtplatform::ToUtf8(FEntries[i].Name); }

TVTZipArchive::TDataRange TVTZipArchive::Locate(size_t i, uint64_t maxBytes) {
  if (i >= FEntries.size()) throw std::out_of_range("ZIP entry index out of range");
  const TVTZipEntry& e = FEntries[i];
  const std::string name = EntryText(i);
  if (e.Encrypted()) throw EVTFormatError(name + " is encrypted");
  if (e.Method != 0 && e.Method != 8) {
    const char* m = MethodName(e.Method);
    throw EVTFormatError(name + " uses compression method " + Num(e.Method) + (m ? std::string(" (") + m + ")" : "") +
                         ", which is not supported");
  }
  if (e.Size > maxBytes) throw EVTFormatError(name + " expands beyond " + Num(maxBytes) + " bytes");
  if (e.Method == 0 && e.CompressedSize != e.Size)
    throw EVTFormatError(name + ": stored with " + Num(e.CompressedSize) + " bytes of data but a size of " +
                         Num(e.Size) + " bytes");

  // The data follows the local header, whose name and extra field may differ in length from
  // the central directory's.
  const uint64_t size = static_cast<uint64_t>(FSize);
  uint8_t local[kLocalLen];
  if (e.LocalHeaderOffset > size || size - e.LocalHeaderOffset < kLocalLen)
    throw EVTFormatError(name + ": its local header offset " + Num(e.LocalHeaderOffset) +
                         " lies outside the archive (" + Num(size) + " bytes)");
  if (!FSrc->ReadFully(static_cast<int64_t>(e.LocalHeaderOffset), local, sizeof local) ||
      LE32At(local) != kLocalSig)
    throw EVTFormatError(name + ": no local header at offset " + Num(e.LocalHeaderOffset));
  TDataRange r;
  r.Offset = e.LocalHeaderOffset + kLocalLen + LE16At(local + 26) + LE16At(local + 28);
  r.Length = e.CompressedSize;
  if (r.Offset > size || r.Length > size - r.Offset)
    throw EVTFormatError(name + ": its data (offset " + Num(r.Offset) + ", " + Num(r.Length) +
                         " bytes) runs past the end of the archive (" + Num(size) + " bytes)");
  return r;
}

void TVTZipArchive::Extract(size_t i, const TVTZipSink& sink, uint64_t maxBytes) {
  const TDataRange r = Locate(i, maxBytes);
  const TVTZipEntry& e = FEntries[i];
  const std::string name = EntryText(i);
  std::vector<uint8_t> in(static_cast<size_t>(std::min<uint64_t>(kChunkSize, std::max<uint64_t>(r.Length, 1))));
  uint32_t crc = 0;
  uint64_t produced = 0;
  uint64_t inPos = 0;
  auto readIn = [&]() -> size_t {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(in.size(), r.Length - inPos));
    if (!FSrc->ReadFully(static_cast<int64_t>(r.Offset + inPos), in.data(), k))
      throw EVTFormatError(name + ": the archive ends inside its data");
    inPos += k;
    return k;
  };

  if (e.Method == 0) {
    while (inPos < r.Length) {
      const size_t k = readIn();
      crc = Crc32(crc, in.data(), k);
      sink(in.data(), k);
    }
    produced = r.Length;
  } else {
    TInflater z;
    if (!z.Ok()) throw EVTFormatError(name + ": zlib could not start inflating");
    z_stream& s = z.Stream();
    std::vector<uint8_t> out(kChunkSize);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (inPos >= r.Length)
        throw EVTFormatError(name + ": its deflate data ends early (" + Num(r.Length) + " bytes, no final block)");
      s.next_in = in.data();
      s.avail_in = static_cast<uInt>(readIn());
      // Inflate stops when its input is used up or its output full; a full output may hide more.
      do {
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
          throw EVTFormatError(name + ": damaged deflate data (zlib: " + (s.msg ? s.msg : zError(rc)) +
                               ") after " + Num(inPos - s.avail_in) + " compressed bytes");
        const size_t k = out.size() - s.avail_out;
        if (k) {
          produced += k;
          if (produced > maxBytes) throw EVTFormatError(name + " expands beyond " + Num(maxBytes) + " bytes");
          if (produced > e.Size)
            throw EVTFormatError(name + ": inflates to more than its size of " + Num(e.Size) + " bytes");
          crc = Crc32(crc, out.data(), k);
          sink(out.data(), k);
        }
      } while (s.avail_out == 0 && rc != Z_STREAM_END);
    }
  }
  if (produced != e.Size)
    throw EVTFormatError(name + ": " + Num(produced) + " bytes of data but a size of " + Num(e.Size) + " bytes");
  if (crc != e.CRC32)
    throw EVTFormatError(name + ": CRC-32 of its data is " + Hex32(crc) +
                         " but the directory says " + Hex32(e.CRC32));
}

vtplatform::TVTByteSourcePtr TVTZipArchive::Open(size_t i, uint64_t maxBytes) {
  const TDataRange r = Locate(i, maxBytes);
  if (FEntries[i].Method == 0) {
    Extract(i, [](const uint8_t*, size_t) {}, maxBytes);
    return std::make_shared<vtplatform::TVTRangeSource>(FSrc, static_cast<int64_t>(r.Offset),
                                                        static_cast<int64_t>(r.Length));
  }
  vtplatform::TVTSpill spill;
  Extract(i, [&spill](const uint8_t* d, size_t n) { spill.Write(d, n); }, maxBytes);
  return spill.Finish();
}
