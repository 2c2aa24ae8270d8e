/*
 * Turns a folder (a library, one file per member, optionally described by a manifest) or one file
 * (a sequential data set) into a transmission file of control records and segmented data.
 * DecideFormat fixes RECFM, LRECL and BLKSIZE. TRecordReader makes each file into logical records
 * through a THostTable built from the code page map, TBlocker groups the records into blocks, and
 * for a library an unload writer wraps those blocks with its header and directory. TControl
 * encodes the control records' text units. Output goes to a TSafeOutput temporary file. A
 * library's header is first written as a placeholder of its final length and then rebuilt with the
 * real sizes and patched in before Commit renames the file. A sequential file is read twice, first
 * counted and then written.
 */
#include "xmit/VTXMITCreate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "translate/VTTranslate.h"
#include "xmit/VTUnloadWriter.h"
#include "xmit/VTXMITWriter.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;
// CreateXmitFile skips a file of this name when it lists a folder's members, so the manifest never
// becomes a member.
const char* const kManifestName = "unfurl-manifest.json";

std::string U8(const std::wstring& s) { return vtplatform::ToUtf8(s); }

fs::path FsPath(const std::wstring& p) {
#ifdef _WIN32
  return fs::path(p);
#else
  return fs::path(vtplatform::NativePath(p));
#endif
}
std::wstring FromFsPath(const fs::path& p) {
#ifdef _WIN32
  return p.wstring();
#else
  return vtplatform::FromUtf8(p.string());
#endif
}

// Only ASCII a-z are changed; any other character passes through unchanged.
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
  return s;
}

// Upper case only, so callers uppercase a name before testing it with this.
bool NameChar(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'@' || c == L'#' || c == L'$'; }

// ---- the record format ----

struct TFormat {
  // 0x90 is the Fixed and Blocked bits together, which Text() shows as FB.
  uint8_t Byte = 0x90;  // DCB RECFM
  uint32_t LRECL = 80, BLKSIZE = 27920;
  bool Fixed() const { return (Byte & 0xC0) == 0x80; }
  bool Variable() const { return (Byte & 0xC0) == 0x40; }
  bool Undefined() const { return (Byte & 0xC0) == 0xC0; }
  bool Blocked() const { return (Byte & 0x10) != 0; }
  std::wstring Text() const {
    std::wstring t = Undefined() ? L"U" : Fixed() ? L"F" : L"V";
    if (Blocked()) t += L'B';
    if (Byte & 0x04) t += L'A';
    if (Byte & 0x02) t += L'M';
    return t;
  }
};

// Builds the RECFM byte from F or V plus optional B, then at most one of A or M, or from U alone.
// "VBA" gives 0x40|0x10|0x04 = 0x54, "FBM" gives 0x92, and "B" or "FBX" throws.
uint8_t ParseRecfm(const std::wstring& r0) {
  const std::wstring r = Upper(r0);
  if (r == L"U") return 0xC0;
  uint8_t b = 0;
  size_t i = 0;
  if (r.size() > i && r[i] == L'F') b = 0x80;
  else if (r.size() > i && r[i] == L'V') b = 0x40;
  else throw EVTFormatError("record format '" + U8(r0) + "' is none of F, FB, V, VB, U");
  ++i;
  if (i < r.size() && r[i] == L'B') { b |= 0x10; ++i; }
  if (i < r.size() && r[i] == L'A') { b |= 0x04; ++i; }
  else if (i < r.size() && r[i] == L'M') { b |= 0x02; ++i; }
  if (i != r.size()) throw EVTFormatError("record format '" + U8(r0) + "' is none of F, FB, V, VB, U");
  return b;
}

// The RECFM comes from the options, else the manifest, else FB. LRECL comes from the options, else
// the manifest's (when its RECFM parses to the same byte), else 80 for F, 255 for V, or 0 for U.
// BLKSIZE is taken from the manifest only when the LRECL was not changed here.
TFormat DecideFormat(const TVTCreateOptions& o, const TVTManifest* m) {
  TFormat f;
  const bool explicitRecfm = !o.RECFM.empty();
  f.Byte = ParseRecfm(explicitRecfm ? o.RECFM : m ? m->RECFM : std::wstring(L"FB"));
  // The manifest's sizes belong to its record format; a format given here brings its own.
  const bool manifestSizes = m && (!explicitRecfm || ParseRecfm(m->RECFM) == f.Byte);
  uint32_t lrecl = o.LRECL ? o.LRECL : manifestSizes ? m->LRECL : f.Fixed() ? 80 : f.Variable() ? 255 : 0;
  uint32_t blk = o.BLKSIZE ? o.BLKSIZE : manifestSizes && (!o.LRECL || o.LRECL == m->LRECL) ? m->BLKSIZE : 0;
  if (f.Undefined()) lrecl = 0;
  if (f.Fixed()) {
    if (lrecl < 1 || lrecl > 32760) throw EVTFormatError("LRECL " + std::to_string(lrecl) + " is not 1 to 32760");
    // For a blocked F format the largest multiple of LRECL up to 27998 is used: LRECL 80 gives
    // 27998/80 = 349 records, so 27920; LRECL 133 gives 27930.
    if (!blk) blk = !f.Blocked() ? lrecl : std::max<uint32_t>(lrecl, 27998 / lrecl * lrecl);
    if (blk > 32760 || blk % lrecl || (!f.Blocked() && blk != lrecl))
      throw EVTFormatError("BLKSIZE " + std::to_string(blk) + " does not suit RECFM " + U8(f.Text()) +
                           " LRECL " + std::to_string(lrecl) + " (a multiple of LRECL, 32760 at most)");
  } else if (f.Variable()) {
    if (lrecl < 5 || lrecl > 32756) throw EVTFormatError("LRECL " + std::to_string(lrecl) + " is not 5 to 32756");
    // V counts the 4-byte descriptor in the block: VB gets at least 27998, while unblocked V with
    // LRECL 255 gets 259.
    if (!blk) blk = f.Blocked() ? std::max<uint32_t>(27998, lrecl + 4) : lrecl + 4;
    if (blk < lrecl + 4 || blk > 32760)
      throw EVTFormatError("BLKSIZE " + std::to_string(blk) + " does not suit RECFM " + U8(f.Text()) +
                           " LRECL " + std::to_string(lrecl) + " (LRECL + 4 to 32760)");
  } else {
    if (!blk) blk = 27998;
    if (blk < 1 || blk > 32760) throw EVTFormatError("BLKSIZE " + std::to_string(blk) + " is not 1 to 32760");
  }
  f.LRECL = lrecl;
  f.BLKSIZE = blk;
  return f;
}

// ---- text and records ----

// Character -> host byte as the table in use reads back: the inverse of its host-to-PC
// direction first (so that what is written shows as it was), then its own PC-to-host entries.
class THostTable {
 public:
  // Fills the table in three passes, each filling only entries still -1. The first pass takes
  // characters that round-trip (A2E then E2A back to the same character). The second takes, for
  // each host byte, the character it reads back as, with the lowest byte winning. The third takes
  // the remaining one-way A2E entries. Text written this way shows as written when read back
  // through the same map.
  explicit THostTable(const TVTSBCSMap& map) : FTab(65536, -1) {
    for (uint32_t c = 0; c < 65536; ++c) {
      const int32_t h = map.A2E(static_cast<uint16_t>(c));
      if (h >= 0 && h <= 0xFF && map.E2A(static_cast<uint8_t>(h)) == static_cast<int32_t>(c)) FTab[c] = h;
    }
    for (int b = 0; b < 256; ++b) {
      const int32_t c = map.E2A(static_cast<uint8_t>(b));
      if (c >= 0 && c < 65536 && FTab[static_cast<size_t>(c)] < 0) FTab[static_cast<size_t>(c)] = b;
    }
    for (uint32_t c = 0; c < 65536; ++c) {
      const int32_t h = map.A2E(static_cast<uint16_t>(c));
      if (FTab[c] < 0 && h >= 0 && h <= 0xFF) FTab[c] = h;
    }
  }
  // The host byte, or -1.
  int32_t operator()(uint32_t ch) const { return ch < 65536 ? FTab[ch] : -1; }

 private:
  std::vector<int32_t> FTab;
};

// Turns one file into logical records: lines translated to host bytes, or the file's bytes
// cut as the record format says. Errors name the file and, for text, the line.
class TRecordReader {
 public:
  TRecordReader(const TVTCreateOptions& o, const TVTSBCSMap& map, const THostTable& host, const TFormat& f)
      : FOpt(o), FMap(map), FHost(host), FFmt(f) {
    // When the table has no byte for '?' or ' ', these fixed host bytes are used instead: FSub for
    // substituted characters and FBlank for padding F records.
    FSub = host(L'?') >= 0 ? static_cast<uint8_t>(host(L'?')) : 0x6F;
    FBlank = host(L' ') >= 0 ? static_cast<uint8_t>(host(L' ')) : 0x40;
    // The ANSI code page byte by byte when every byte is one character.
    FAnsiSingle = true;
    for (int b = 0; b < 256; ++b) {
      // Byte 0 is set to NUL directly instead of being converted; any byte that does not convert
      // to exactly one character turns off the byte-by-byte fast path in Line.
      const std::wstring w = b == 0 ? std::wstring(1, L'\0') : vtplatform::FromAnsi(std::string(1, static_cast<char>(b)));
      if (w.size() != 1) FAnsiSingle = false;
      FAnsi[b] = w.empty() ? -1 : host(static_cast<uint32_t>(w[0]) & 0xFFFF);
      FAnsiHost[b] = FAnsi[b] < 0 ? 0 : static_cast<uint8_t>(FAnsi[b]);
      FAnsiNone[b] = FAnsi[b] < 0 ? 1 : 0;
    }
  }

  using TOnRecord = std::function<void(const uint8_t* rec, size_t len)>;

  // what: how errors name the file ("member ABC (abc.txt)"). Returns the records read.
  uint64_t Read(const std::wstring& path, const std::string& what, bool binary, size_t maxRecord,
                const TOnRecord& onRecord) {
    vtplatform::TVTFileStream in(path, vtplatform::TVTFileStream::TMode::Read, 64 * 1024);
    FWhat = &what;
    FOnRecord = &onRecord;
    FRecords = 0;
    FMax = maxRecord;
    uint8_t buf[65536];
    if (binary) {
      ReadBinary(in, buf, sizeof buf);
    } else {
      FLine.clear();
      FLineNo = 0;
      bool first = true;
      bool utf8 = FOpt.Utf8;
      for (;;) {
        size_t n = in.Read(buf, sizeof buf);
        if (n == 0) break;
        size_t start = 0;
        // A UTF-8 byte order mark is looked for only at the start of the first buffer; it switches
        // this read to UTF-8 even without --utf8 and is not part of the first line.
        if (first && n >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF) {
          utf8 = true;
          start = 3;
        }
        first = false;
        // Lines are taken from the buffer where they lie whole, else gathered in FLine.
        for (size_t i = start; i < n;) {
          const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(buf + i, '\n', n - i));
          const size_t end = nl ? static_cast<size_t>(nl - buf) : n;
          // A line lying whole in the buffer is passed without copying; a line split across two
          // reads is gathered in FLine until its newline arrives.
          if (nl && FLine.empty()) {
            Line(buf + i, end - i, utf8);
          } else {
            FLine.insert(FLine.end(), buf + i, buf + end);
            if (nl) {
              Line(FLine.data(), FLine.size(), utf8);
              FLine.clear();
            }
          }
          i = end + (nl ? 1 : 0);
        }
      }
      // A last line with no newline still makes a record; a file ending in a newline makes no
      // extra empty record, and an empty file makes none.
      if (!FLine.empty()) Line(FLine.data(), FLine.size(), utf8);
    }
    return FRecords;
  }

 private:
  [[noreturn]] void Fail(const std::string& msg) const {
    throw EVTFormatError(*FWhat + (FLineNo ? " line " + std::to_string(FLineNo) : std::string()) + ": " + msg);
  }

  void Emit(const uint8_t* p, size_t n) {
    ++FRecords;
    (*FOnRecord)(p, n);
  }

  // Returns the host byte of a character; without one it gives FSub under --substitute, else
  // throws and names the code point, for example U+20AC.
  uint8_t Host(uint32_t ch) {
    const int32_t h = FHost(ch);
    if (h >= 0) return static_cast<uint8_t>(h);
    if (FOpt.Substitute) return FSub;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    Fail(std::string("character ") + code + " has no byte in " +
         (FMap.Name().empty() ? std::string("the built-in code page") : "code page " + U8(FMap.Name())) +
         " (--substitute writes '?' instead)");
  }

  // Only complains; the caller cuts the record to FMax when --truncate lets this return.
  void TooLong(size_t chars) {
    if (!FOpt.Truncate)
      Fail(std::to_string(chars) + " characters, longer than the " + std::to_string(FMax) +
           " a record holds (--truncate cuts it)");
  }

  // One line (its line end not included) made a record.
  void Line(const uint8_t* p, size_t n, bool utf8) {
    ++FLineNo;
    // A CR before the LF is dropped, so CRLF and LF files give the same records.
    if (n && p[n - 1] == '\r') --n;
    if (!utf8 && FAnsiSingle) {
      // One character a byte: the common case, translated straight into the record.
      if (n > FMax) {
        TooLong(n);
        n = FMax;
      }
      // For F the record is sized to LRECL and the tail after n is blank-filled; for V and U it is
      // exactly n bytes.
      FRec.resize(FFmt.Fixed() ? FFmt.LRECL : n);
      uint8_t* out = FRec.data();
      const uint8_t* tab = FAnsiHost;
      const uint8_t* none = FAnsiNone;
      uint8_t missing = 0;
      for (size_t i = 0; i < n; ++i) {
        out[i] = tab[p[i]];
        // Missing characters are only noted in this loop; the rarer second pass below then either
        // substitutes them or fails on the first one.
        missing |= none[p[i]];
      }
      if (missing)  // a byte the code page lacks: refused, or substituted
        for (size_t i = 0; i < n; ++i)
          if (FAnsi[p[i]] < 0) out[i] = Host(vtplatform::FromAnsi(std::string(1, static_cast<char>(p[i])))[0]);
      if (FRec.size() > n) std::memset(out + n, FBlank, FRec.size() - n);
      Emit(FRec.data(), FRec.size());
      return;
    }
    FRec.clear();
    if (utf8) {
      size_t i = 0;
      while (i < n) {
        const uint8_t c = p[i];
        uint32_t cp;
        size_t len;
        // The lead byte gives the sequence length and its payload bits; each following byte must
        // be 10xxxxxx and adds 6 bits. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { len = 0; cp = 0; }
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
          ok = (p[i + k] & 0xC0) == 0x80;
          cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms (such as C0 80 for NUL) and values above U+10FFFF are refused, and so is
        // a sequence cut by the line end; the error gives the 1-based byte within the line.
        if (!ok || (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
          Fail("is not UTF-8 (byte " + std::to_string(i + 1) + ")");
        FRec.push_back(Host(cp));
        i += len;
      }
    } else {
      const std::wstring w = vtplatform::FromAnsi(std::string(p, p + n));
      for (wchar_t ch : w) FRec.push_back(Host(static_cast<uint32_t>(ch) & 0xFFFF));
    }
    // Here the limit counts host bytes after translation, one per character.
    if (FRec.size() > FMax) {
      TooLong(FRec.size());
      FRec.resize(FMax);
    }
    if (FFmt.Fixed()) FRec.resize(FFmt.LRECL, FBlank);
    Emit(FRec.data(), FRec.size());
  }

  void ReadBinary(vtplatform::TVTFileStream& in, uint8_t* buf, size_t cap) {
    if (FFmt.Undefined()) {
      // Blocks of BLKSIZE bytes; the last one shorter.
      FRec.resize(FFmt.BLKSIZE);
      size_t have = 0;
      for (;;) {
        size_t n = in.Read(FRec.data() + have, FFmt.BLKSIZE - have);
        have += n;
        if (have == FFmt.BLKSIZE) {
          Emit(FRec.data(), have);
          have = 0;
        }
        if (n == 0) break;
      }
      if (have) Emit(FRec.data(), have);
      return;
    }
    if (FFmt.Fixed()) {
      FRec.resize(FFmt.LRECL);
      size_t have = 0;
      uint64_t offset = 0;
      for (;;) {
        size_t n = in.Read(FRec.data() + have, FFmt.LRECL - have);
        have += n;
        offset += n;
        if (have == FFmt.LRECL) {
          Emit(FRec.data(), have);
          have = 0;
        }
        if (n == 0) break;
      }
      // For LRECL 80, a 170-byte file gives two records and 10 bytes left over. That fails unless
      // --truncate is set, and then a third record is padded with 70 zero bytes.
      if (have) {
        if (!FOpt.Truncate)
          Fail("holds " + std::to_string(offset) + " bytes, not a multiple of LRECL " + std::to_string(FFmt.LRECL) +
               " (--truncate pads the last record with zeros)");
        std::fill(FRec.begin() + static_cast<std::ptrdiff_t>(have), FRec.end(), 0);
        Emit(FRec.data(), FRec.size());
      }
      return;
    }
    // Variable: each record a 4-byte descriptor (length with the descriptor, 2 zero bytes) and data.
    (void)buf;
    (void)cap;
    uint64_t offset = 0;
    for (;;) {
      uint8_t rdw[4];
      const size_t n = in.Read(rdw, 4);
      if (n == 0) break;
      // The descriptor's first two bytes are a big-endian length that counts itself. 00 54 00 00
      // gives 84, so 80 data bytes follow; a length of 4 gives an empty record.
      const size_t len = n == 4 ? (size_t(rdw[0]) << 8 | rdw[1]) : 0;
      if (n < 4 || len < 4 || len - 4 > FMax)
        Fail("byte " + std::to_string(offset) + ": no record descriptor of a record of 0 to " +
             std::to_string(FMax) + " bytes (a variable-length binary file holds RDW + data)");
      FRec.resize(len - 4);
      if (in.Read(FRec.data(), len - 4) != len - 4)
        Fail("byte " + std::to_string(offset) + ": the record runs past the end of the file");
      Emit(FRec.data(), FRec.size());
      offset += len;
    }
  }

  const TVTCreateOptions& FOpt;
  const TVTSBCSMap& FMap;
  const THostTable& FHost;
  TFormat FFmt;
  uint8_t FSub, FBlank;
  bool FAnsiSingle;
  // Filled in the constructor; used by the fast path of Line, which needs FAnsiSingle.
  int32_t FAnsi[256];  // ANSI byte -> host byte, -1 when it has none
  uint8_t FAnsiHost[256], FAnsiNone[256];  // the same as bytes, and 1 where it has none
  const std::string* FWhat = nullptr;
  const TOnRecord* FOnRecord = nullptr;
  uint64_t FRecords = 0, FLineNo = 0;
  size_t FMax = 0;
  TBytes FLine, FRec;
};

// Groups logical records into the blocks of the record format.
class TBlocker {
 public:
  using TOnBlock = std::function<void(const uint8_t* data, size_t len)>;
  TBlocker(const TFormat& f, TOnBlock onBlock) : FFmt(f), FOnBlock(std::move(onBlock)) {}
  // The caller must call Flush after the last record, or the last F or V block is never passed on.
  void Add(const uint8_t* rec, size_t len) {
    if (FFmt.Undefined()) {
      FOnBlock(rec, len);
    } else if (FFmt.Fixed()) {
      // The BLKSIZE is a multiple of LRECL, so FB blocks fill exactly: LRECL 80 and BLKSIZE 27920
      // give 349 records a block. Unblocked F passes each record on alone.
      if (FBlock.size() + len > FFmt.BLKSIZE) Flush();
      FBlock.insert(FBlock.end(), rec, rec + len);
      if (!FFmt.Blocked()) Flush();
    } else {
      // A V block starts with a 4-byte block descriptor, filled in by Flush, and each record gets
      // a descriptor of length+4. With VB BLKSIZE 27998 and 100-byte records, 269 fit (4 + 269 ×
      // 104 = 27980).
      if (!FBlock.empty() && (FBlock.size() + 4 + len > FFmt.BLKSIZE || !FFmt.Blocked())) Flush();
      if (FBlock.empty()) FBlock.assign(4, 0);
      const size_t rl = len + 4;
      const uint8_t rdw[4] = {static_cast<uint8_t>(rl >> 8), static_cast<uint8_t>(rl), 0, 0};
      FBlock.insert(FBlock.end(), rdw, rdw + 4);
      FBlock.insert(FBlock.end(), rec, rec + len);
    }
  }
  void Flush() {
    if (FBlock.empty()) return;
    if (FFmt.Variable()) {
      // Writes the block's total length, its own 4 bytes included, big-endian into the block
      // descriptor.
      FBlock[0] = static_cast<uint8_t>(FBlock.size() >> 8);
      FBlock[1] = static_cast<uint8_t>(FBlock.size());
    }
    FOnBlock(FBlock.data(), FBlock.size());
    FBlock.clear();
  }

 private:
  TFormat FFmt;
  TOnBlock FOnBlock;
  TBytes FBlock;
};

// ---- control records ----

void PutBE(TBytes& b, uint64_t v, unsigned width) {
  for (unsigned i = width; i > 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * (i - 1))));
}

class TControl {
 public:
  explicit TControl(const THostTable& host) : FHost(host) {}
  TBytes Host(const std::wstring& s) const {
    TBytes b;
    for (wchar_t c : s) {
      const int32_t h = FHost(static_cast<uint32_t>(c));
      // Characters the table lacks become a fixed byte here, not an error as in TRecordReader.
      b.push_back(h >= 0 ? static_cast<uint8_t>(h) : 0x6F);
    }
    return b;
  }
  // Takes exactly six characters, so name must hold at least six.
  TBytes Record(const char* name) const { return Host(std::wstring(name, name + 6)); }
  // A text unit is a 2-byte key, a 2-byte item count, then each item as a 2-byte length and its
  // bytes. Number(r, kINMLRECL, 80, 1) appends 00 42 00 01 00 01 50.
  void Unit(TBytes& r, uint16_t key, const std::vector<TBytes>& items) const {
    PutBE(r, key, 2);
    PutBE(r, items.size(), 2);
    for (const TBytes& it : items) {
      PutBE(r, it.size(), 2);
      r.insert(r.end(), it.begin(), it.end());
    }
  }
  void Text(TBytes& r, uint16_t key, const std::wstring& s) const { Unit(r, key, {Host(s)}); }
  void Number(TBytes& r, uint16_t key, uint64_t v, unsigned width) const {
    TBytes it;
    PutBE(it, v, width);
    Unit(r, key, {it});
  }
  // Each qualifier becomes one item of key 0x0002: "A.BC" gives two items, of one and two bytes.
  void DSName(TBytes& r, const std::wstring& dsn) const {
    std::vector<TBytes> q;
    size_t start = 0;
    for (;;) {
      const size_t dot = dsn.find(L'.', start);
      q.push_back(Host(dsn.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start)));
      if (dot == std::wstring::npos) break;
      start = dot + 1;
    }
    Unit(r, 0x0002, q);
  }

 private:
  const THostTable& FHost;
};

constexpr uint16_t kINMDIR = 0x000C, kINMTERM = 0x0028, kINMBLKSZ = 0x0030, kINMDSORG = 0x003C,
                   kINMLRECL = 0x0042, kINMRECFM = 0x0049, kINMTNODE = 0x1001, kINMTUID = 0x1002,
                   kINMFNODE = 0x1011, kINMFUID = 0x1012, kINMFTIME = 0x1024, kINMUTILN = 0x1028,
                   kINMSIZE = 0x102C, kINMNUMF = 0x102F;

// ---- the output file ----

// A temporary file beside the output, renamed over it by Commit; removed when not committed.
class TSafeOutput {
 public:
  // The temporary file is named with a random number in the output's folder, so that the rename in
  // Commit stays on one file system.
  explicit TSafeOutput(const std::wstring& out) : FOut(out) {
    std::wstring dir = vtplatform::ExtractFileDir(out);
    std::random_device rd;
    const std::wstring name = L".unfurl-create-" + std::to_wstring(rd()) + L".tmp";
    FTemp = dir.empty() ? name : vtplatform::JoinPath(dir, name);
    FStream = std::make_unique<vtplatform::TVTFileStream>(FTemp, vtplatform::TVTFileStream::TMode::Create);
  }
  // Errors from Close are swallowed here, since a destructor may run while another exception
  // unwinds. Without Commit the temporary file is removed.
  ~TSafeOutput() {
    if (FStream) {
      try {
        FStream->Close();
      } catch (...) {
      }
      FStream.reset();
    }
    if (!FCommitted) vtplatform::RemoveFile(FTemp);
  }
  void Write(const uint8_t* p, size_t n) {
    FStream->Write(p, n);
    FSize += n;
  }
  uint64_t Size() const { return FSize; }
  // Rewrites bytes already written (the same number), then stays at the end no more.
  void Patch(uint64_t at, const std::vector<uint8_t>& bytes) {
    if (at + bytes.size() > FSize) throw EVTFormatError("internal: patch beyond the written output");
    FStream->Seek(static_cast<int64_t>(at));
    FStream->Write(bytes.data(), bytes.size());
  }
  void Commit() {
    FStream->Close();
    FStream.reset();
    std::error_code ec;
    fs::rename(FsPath(FTemp), FsPath(FOut), ec);
    // On failure FCommitted stays false, so the destructor removes the temporary file.
    if (ec) throw vtplatform::EVTPlatformError("Cannot write " + U8(FOut) + ": " + ec.message());
    FCommitted = true;
  }

 private:
  std::wstring FOut, FTemp;
  std::unique_ptr<vtplatform::TVTFileStream> FStream;
  uint64_t FSize = 0;
  bool FCommitted = false;
};

// ---- time and names ----

struct TLocalTime {
  int Year = 1970, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

TLocalTime LocalTime(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The file clock is moved to the system clock by the difference of the two clocks' present times.
// A file whose time cannot be read gets the current time.
std::time_t ModificationTime(const std::wstring& path) {
  std::error_code ec;
  const auto ft = fs::last_write_time(FsPath(path), ec);
  if (ec) return std::time(nullptr);
  const auto sys = std::chrono::system_clock::now() +
                   std::chrono::duration_cast<std::chrono::system_clock::duration>(ft - fs::file_time_type::clock::now());
  return std::chrono::system_clock::to_time_t(sys);
}

int DayOfYear(int y, int m, int d) {
  static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // Example: 2024-03-01 gives 59 + 1 + 1 = 61, the last 1 because 2024 is a leap year and March is
  // past February.
  return kBefore[(m - 1) % 12] + d + (leap && m > 2 ? 1 : 0);
}

// Two decimal digits as one packed byte: 24 gives 0x24. Higher digits are dropped, so 124 also
// gives 0x24.
uint8_t Packed2(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

// 0CYYDDDF
void PutPackedDate(TBytes& b, int y, int m, int d) {
  // Example: 2024-03-01 gives 01 24 06 1F, that is c 1 for years from 2000, yy 24 and day 061
  // followed by the F nibble.
  const int c = y >= 2000 ? 1 : 0, yy = y % 100, ddd = DayOfYear(y, m, d);
  b.push_back(static_cast<uint8_t>(c));
  b.push_back(Packed2(yy));
  b.push_back(static_cast<uint8_t>(((ddd / 100) % 10) << 4 | ((ddd / 10) % 10)));
  b.push_back(static_cast<uint8_t>((ddd % 10) << 4 | 0x0F));
}

// ISPF statistics as the directory keeps them: 30 bytes, 40 with 32-bit line counts.
TBytes IspfUserData(const TVTManifestStats& s, const TControl& ctl, bool forceLong = false) {
  // Reads digits at fixed places of "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS", skipping any non-digit;
  // a missing or short field gives 0.
  auto num = [](const std::wstring& t, size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n && i < t.size(); ++i)
      if (t[i] >= L'0' && t[i] <= L'9') v = v * 10 + (t[i] - L'0');
    return v;
  };
  const int cy = num(s.Created, 0, 4), cm = num(s.Created, 5, 2), cd = num(s.Created, 8, 2);
  const int my = num(s.Changed, 0, 4), mm = num(s.Changed, 5, 2), md = num(s.Changed, 8, 2);
  const int hh = num(s.Changed, 11, 2), mi = num(s.Changed, 14, 2), ss = num(s.Changed, 17, 2);
  // The long form is used whenever any count passes 65,535, or when the caller reserved it before
  // the count was known.
  const bool extended = forceLong || s.Lines > 0xFFFF || s.InitialLines > 0xFFFF || s.ModifiedLines > 0xFFFF;
  TBytes b;
  b.push_back(static_cast<uint8_t>(s.Version));
  b.push_back(static_cast<uint8_t>(s.Modification));
  b.push_back(extended ? 0x20 : 0x00);
  b.push_back(Packed2(ss));
  // A zero year, month or day falls back to 1900, 1 or 1, so a stats entry with no dates still
  // packs a valid date.
  PutPackedDate(b, cy ? cy : 1900, cm ? cm : 1, cd ? cd : 1);
  PutPackedDate(b, my ? my : 1900, mm ? mm : 1, md ? md : 1);
  b.push_back(Packed2(hh));
  b.push_back(Packed2(mi));
  PutBE(b, std::min<uint32_t>(s.Lines, 0xFFFF), 2);
  PutBE(b, std::min<uint32_t>(s.InitialLines, 0xFFFF), 2);
  PutBE(b, std::min<uint32_t>(s.ModifiedLines, 0xFFFF), 2);
  TBytes user = ctl.Host(Upper(s.User.substr(0, 8)));
  user.resize(8, 0x40);
  b.insert(b.end(), user.begin(), user.end());
  if (extended) {
    PutBE(b, s.Lines, 4);
    PutBE(b, s.InitialLines, 4);
    PutBE(b, s.ModifiedLines, 4);
  } else {
    b.push_back(0x40);
    b.push_back(0x40);
  }
  return b;
}

std::wstring TwoDigits(int v) { return std::wstring(1, wchar_t(L'0' + v / 10 % 10)) + wchar_t(L'0' + v % 10); }
std::wstring IsoDate(const TLocalTime& t) { return std::to_wstring(t.Year) + L"-" + TwoDigits(t.Month) + L"-" + TwoDigits(t.Day); }

std::wstring LoginName() {
  // Variables are tried in this order; the first one giving a name that does not start with a
  // digit wins. Characters outside A-Z 0-9 @ # $ are dropped after uppercasing, and up to 8 are
  // kept.
  for (const char* v : {"USER", "LOGNAME", "USERNAME"}) {
    const char* s = std::getenv(v);
    if (s && *s) {
      std::wstring w;
      for (const char* p = s; *p && w.size() < 8; ++p) {
        const wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(*p));
        const wchar_t u = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
        if (NameChar(u)) w += u;
      }
      if (!w.empty() && !(w[0] >= L'0' && w[0] <= L'9')) return w;
    }
  }
  return L"UNFURL";
}

// "abc.def" gives node ABC and user DEF. A value with no dot leaves user empty, which fails the
// check just as a part longer than 8 does.
void SplitNodeUser(const std::wstring& s, const char* what, std::wstring& node, std::wstring& user) {
  const size_t dot = s.find(L'.');
  node = Upper(s.substr(0, dot));
  user = dot == std::wstring::npos ? std::wstring() : Upper(s.substr(dot + 1));
  auto ok = [](const std::wstring& q) {
    if (q.empty() || q.size() > 8) return false;
    for (wchar_t c : q)
      if (!NameChar(c) && c != L'-') return false;
    return true;
  };
  if (!ok(node) || !ok(user))
    throw EVTFormatError(std::string(what) + " '" + U8(s) + "' is not NODE.USER (each 1-8 of A-Z 0-9 @ # $ -)");
}

// ---- the members of a folder ----

struct TMemberFile {
  std::wstring Path, FileName, Name;
  std::vector<std::wstring> Aliases;
  const TVTManifestMember* Manifest = nullptr;
  uint64_t Records = 0;
  bool MadeStats = false, LongStats = false;  // statistics made from the file; their long form
};

// The name is cut to 8 host bytes, and a shorter one is padded with 0x40.
void HostName(const TControl& ctl, const std::wstring& name, uint8_t out[8]) {
  const TBytes b = ctl.Host(name);
  std::memset(out, 0x40, 8);
  std::memcpy(out, b.data(), std::min<size_t>(8, b.size()));
}

// Whether a member's file may hold more than 65,535 records, which its statistics then count in
// their long form: told by its size where that is enough, else by counting.
bool MayHaveManyRecords(const std::wstring& path, bool binary, const TFormat& fmt, TRecordReader& reader,
                        size_t maxRecord) {
  std::error_code ec;
  const uint64_t size = fs::file_size(FsPath(path), ec);
  if (ec || size <= 0xFFFF) return false;  // a file that cannot be read fails when it is read
  if (binary && fmt.Fixed()) return (size + fmt.LRECL - 1) / fmt.LRECL > 0xFFFF;
  if (binary) return reader.Read(path, "file " + U8(path), true, maxRecord, [](const uint8_t*, size_t) {}) > 0xFFFF;
  vtplatform::TVTFileStream in(path, vtplatform::TVTFileStream::TMode::Read);
  uint8_t buf[65536];
  uint64_t lines = 0;
  uint8_t last = '\n';
  for (size_t n; (n = in.Read(buf, sizeof buf)) != 0;) {
    for (const uint8_t* p = buf; (p = static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(buf + n - p)))) != nullptr; ++p)
      ++lines;
    last = buf[n - 1];
  }
  return lines + (last != '\n' ? 1 : 0) > 0xFFFF;
}

}  // namespace

bool IsValidMemberName(const std::wstring& n) {
  if (n.empty() || n.size() > 8 || (n[0] >= L'0' && n[0] <= L'9')) return false;
  for (wchar_t c : n)
    if (!NameChar(c)) return false;
  return true;
}

// Qualifiers are split at dots: "A..B", a trailing dot, a qualifier of 9 characters or one
// starting with a digit or '-' each fail, as does a name of more than 44 characters.
bool IsValidDSName(const std::wstring& dsn) {
  if (dsn.empty() || dsn.size() > 44) return false;
  size_t start = 0;
  for (;;) {
    const size_t dot = dsn.find(L'.', start);
    const std::wstring q = dsn.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
    if (q.empty() || q.size() > 8 || (q[0] >= L'0' && q[0] <= L'9') || q[0] == L'-') return false;
    for (wchar_t c : q)
      if (!NameChar(c) && c != L'-') return false;
    if (dot == std::wstring::npos) return true;
    start = dot + 1;
  }
}

TVTCreateResult CreateXmitFile(const std::wstring& source0, const std::wstring& out,
                               const TVTCreateOptions& o, const TVTSBCSMap& map,
                               const TVTManifest* manifest) {
  // A folder whose manifest describes a sequential data set holds that data set's file: its
  // records' bytes (extract --raw) make it again; a record dump does not.
  const bool seqFolder = manifest && manifest->DSORG == L"PS" && !manifest->File.empty() &&
                         vtplatform::DirectoryExists(source0);
  // The record file must end in ".bin" in any case; any other name is treated as a record dump and
  // refused.
  if (seqFolder && (manifest->File.size() < 4 || Upper(manifest->File.substr(manifest->File.size() - 4)) != L".BIN"))
    throw EVTFormatError("folder " + U8(source0) + " holds the record dump " + U8(manifest->File) +
                         " of a sequential data set, not its records (extract it with --raw)");
  const std::wstring source = seqFolder ? vtplatform::JoinPath(source0, manifest->File) : source0;
  const bool library = vtplatform::DirectoryExists(source);
  if (!library && !vtplatform::FileExists(source))
    throw vtplatform::EVTPlatformError("Cannot open " + U8(source) + ": no such file or folder");
  const TFormat fmt = DecideFormat(o, manifest);
  // U formats and a sequential folder's record file are always read as bytes, whatever --binary
  // says.
  const bool binary = o.Binary || fmt.Undefined() || seqFolder;
  // The largest record a file may give: LRECL for F, LRECL less the 4-byte descriptor for V (VB
  // 255 gives 251), and the block size for U.
  const size_t maxRecord = fmt.Fixed() ? fmt.LRECL : fmt.Variable() ? fmt.LRECL - 4 : fmt.BLKSIZE;
  const THostTable host(map);
  const TControl ctl(host);

  // Origin and destination.
  std::wstring fromNode = L"LOCAL", fromUser, toNode, toUser;
  // Each end comes from the option, else from the manifest; the destination falls back to the
  // origin. The user falls back to the login name.
  if (!o.From.empty()) SplitNodeUser(o.From, "--from", fromNode, fromUser);
  else if (manifest && !manifest->FromNode.empty()) fromNode = manifest->FromNode, fromUser = manifest->FromUser;
  if (fromUser.empty()) fromUser = LoginName();
  if (!o.To.empty()) SplitNodeUser(o.To, "--to", toNode, toUser);
  else if (manifest && !manifest->ToNode.empty()) toNode = manifest->ToNode, toUser = manifest->ToUser;
  else toNode = fromNode, toUser = fromUser;
  const std::wstring statsUser = Upper(o.User.empty() ? fromUser : o.User).substr(0, 8);

  // The data set's name.
  std::wstring dsn = Upper(o.DSName);
  if (dsn.empty() && manifest) dsn = Upper(manifest->DSName);
  // Without --dsn or a manifest name, the name is the user plus the source's name up to its first
  // dot, cut to 8. "payroll.txt" read by USER1 gives USER1.PAYROLL, and a path ending in a slash
  // takes its folder's name.
  if (dsn.empty()) {
    std::wstring base = vtplatform::ExtractFileName(source0);
    while (!base.empty() && (base.back() == L'/' || base.back() == L'\\')) base.pop_back();
    if (base.empty()) base = vtplatform::ExtractFileName(FromFsPath(fs::absolute(FsPath(source0)).parent_path()));
    const size_t dot = base.find(L'.');
    dsn = fromUser + L"." + Upper(base.substr(0, dot)).substr(0, 8);
    if (!IsValidDSName(dsn))
      throw EVTFormatError("'" + U8(dsn) + "' made from the source's name is no data set name; give one (--dsn)");
  }
  if (!IsValidDSName(dsn))
    throw EVTFormatError("'" + U8(dsn) + "' is no data set name (qualifiers of 1-8 of A-Z 0-9 @ # $ -, "
                         "not starting with a digit, 44 characters at most)");

  TRecordReader reader(o, map, host, fmt);

  // The message: lines of up to 80 characters.
  TFormat msgFmt;
  msgFmt.Byte = 0x90;
  msgFmt.LRECL = 80;
  // 3120 holds 39 records of 80 bytes, and the INMR02 of the message below declares the same
  // sizes.
  msgFmt.BLKSIZE = 3120;
  TVTCreateOptions msgOpt = o;
  msgOpt.Binary = false;
  TRecordReader msgReader(msgOpt, map, host, msgFmt);
  const std::string msgWhat = "message " + U8(o.MessageFile);
  // Held until the header is written (twice for a library); a message is a few lines.
  std::vector<TBytes> msgRecords;
  if (!o.MessageFile.empty())
    msgReader.Read(o.MessageFile, msgWhat, false, 80, [&](const uint8_t* p, size_t n) {
      if (msgRecords.size() >= 10000) throw EVTFormatError(msgWhat + ": more than 10,000 lines");
      msgRecords.emplace_back(p, p + n);
    });

  // A library's files are read once, as they are written; a sequential data set's file is
  // read twice (checked, then written).
  std::vector<TMemberFile> members;
  std::vector<TVTUnloadEntry> entries;
  std::unique_ptr<TVTUnloadWriter> unload;
  uint64_t seqRecords = 0, seqBytes = 0;
  if (library) {
    std::map<std::wstring, const TVTManifestMember*> byFile;
    std::set<std::wstring> aliasNames;
    if (manifest)
      for (const TVTManifestMember& m : manifest->Members) {
        byFile[m.File] = &m;
        for (const std::wstring& a : m.Aliases) aliasNames.insert(Upper(a));
      }
    std::error_code ec;
    const fs::path outAbs = fs::absolute(FsPath(out), ec);
    std::vector<std::wstring> files;
    // Only regular files are taken; the manifest, names starting with a dot and the output itself
    // (when written into this folder) are left out.
    for (fs::directory_iterator it(FsPath(source), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code fe;
      if (!it->is_regular_file(fe)) continue;
      const std::wstring fn = FromFsPath(it->path().filename());
      if (fn == vtplatform::FromUtf8(kManifestName) || (!fn.empty() && fn[0] == L'.')) continue;
      if (fs::equivalent(it->path(), outAbs, fe)) continue;  // an earlier output in the folder
      files.push_back(fn);
    }
    if (ec) throw vtplatform::EVTPlatformError("Cannot read folder " + U8(source) + ": " + ec.message());
    // Sorting makes the member order, and so the directory, the same on every run whatever order
    // the file system lists in.
    std::sort(files.begin(), files.end());
    std::map<std::wstring, std::wstring> taken;  // name -> file
    for (const std::wstring& fn : files) {
      TMemberFile m;
      m.FileName = fn;
      m.Path = vtplatform::JoinPath(source, fn);
      auto mi = byFile.find(fn);
      if (mi != byFile.end()) {
        m.Manifest = mi->second;
        m.Name = Upper(mi->second->Name);
        m.Aliases = mi->second->Aliases;
        byFile.erase(mi);
      } else {
        const size_t dot = fn.rfind(L'.');
        // The member name is the file name up to its last dot: "pay.cbl" gives PAY, and a name
        // with no dot is taken whole.
        m.Name = Upper(fn.substr(0, dot == 0 ? std::wstring::npos : dot));
        if (o.Truncate && m.Name.size() > 8) m.Name.resize(8);
        // An extraction also writes an alias's data under the alias's name: the manifest
        // makes it an alias again.
        if (aliasNames.count(m.Name)) continue;
      }
      if (!IsValidMemberName(m.Name))
        throw EVTFormatError("file " + U8(fn) + ": '" + U8(m.Name) +
                             "' is no member name (1-8 of A-Z 0-9 @ # $, not starting with a digit)");
      for (std::wstring& a : m.Aliases) {
        a = Upper(a);
        if (!IsValidMemberName(a))
          throw EVTFormatError("file " + U8(fn) + ": alias '" + U8(a) + "' is no member name");
      }
      // Checks the member name and each alias against every name taken so far, so two files giving
      // one name fail, naming both files.
      for (const std::wstring& n : [&] { auto v = m.Aliases; v.push_back(m.Name); return v; }()) {
        auto t = taken.find(n);
        if (t != taken.end())
          throw EVTFormatError("files " + U8(t->second) + " and " + U8(fn) + " both give member " + U8(n));
        taken[n] = fn;
      }
      members.push_back(std::move(m));
    }
    // Members the manifest lists without a file had no data: they get none here either.
    for (auto it = byFile.begin(); it != byFile.end();) {
      if (!it->first.empty()) {
        ++it;
        continue;
      }
      it = byFile.erase(it);
    }
    if (manifest)
      for (const TVTManifestMember& mm : manifest->Members) {
        if (!mm.File.empty()) continue;
        TMemberFile m;
        m.Manifest = &mm;
        m.Name = Upper(mm.Name);
        m.Aliases = mm.Aliases;
        if (!IsValidMemberName(m.Name)) throw EVTFormatError("manifest: '" + U8(m.Name) + "' is no member name");
        for (std::wstring& a : m.Aliases) {
          a = Upper(a);
          if (!IsValidMemberName(a)) throw EVTFormatError("manifest: alias '" + U8(a) + "' is no member name");
        }
        for (const std::wstring& n : [&] { auto v = m.Aliases; v.push_back(m.Name); return v; }()) {
          auto t = taken.find(n);
          if (t != taken.end())
            throw EVTFormatError("file " + U8(t->second) + " and the manifest's member without data both give member " + U8(n));
          taken[n] = L"(manifest)";
        }
        members.push_back(std::move(m));
      }
    if (!byFile.empty())
      throw EVTFormatError("member " + U8(byFile.begin()->second->Name) + ": its file " +
                           U8(byFile.begin()->first) + " is not in " + U8(source));
    // The directory's room is fixed before any member is read: each entry's user data has
    // its final length now (statistics made from a file take the long form when it has more
    // than 65,535 records, counted first for the few files big enough to have them).
    std::vector<std::wstring> names;
    for (size_t i = 0; i < members.size(); ++i) {
      TMemberFile& m = members[i];
      TBytes ud;
      // Manifest statistics become ISPF user data, and a manifest's load-module hex is copied as
      // bytes. A member with no manifest entry, outside U, gets zeros of the final length, which
      // SetUserData replaces after the member is read.
      if (m.Manifest) {
        if (m.Manifest->Stats) {
          ud = IspfUserData(*m.Manifest->Stats, ctl);
        } else if (!m.Manifest->LoadUserData.empty()) {
          const std::wstring& h = m.Manifest->LoadUserData;
          // Hex is read two digits at a time; a single character left at the end is ignored.
          for (size_t k = 0; k + 1 < h.size(); k += 2) {
            const std::wstring pair = h.substr(k, 2);
            if (pair.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
              throw EVTFormatError("member " + U8(m.Name) + ": load-module data '" + U8(h) + "' is not hex");
            ud.push_back(static_cast<uint8_t>(std::stoul(U8(pair), nullptr, 16)));
          }
        }
      } else if (!fmt.Undefined()) {
        m.MadeStats = true;
        m.LongStats = !m.Path.empty() && MayHaveManyRecords(m.Path, binary, fmt, reader, maxRecord);
        ud.assign(m.LongStats ? 40 : 30, 0);
      }
      if (ud.size() > 62) throw EVTFormatError("member " + U8(m.Name) + ": directory user data longer than 62 bytes");
      TVTUnloadEntry e;
      HostName(ctl, m.Name, e.Name);
      e.DisplayName = m.Name;
      // Aliases copy the member's entry, so they share its index and user data and differ only in
      // name and the Alias flag.
      e.Member = i;
      e.UserData = ud;
      entries.push_back(e);
      for (const std::wstring& al : m.Aliases) {
        TVTUnloadEntry ae = e;
        HostName(ctl, al, ae.Name);
        ae.DisplayName = al;
        ae.Alias = true;
        entries.push_back(ae);
      }
      names.push_back(m.Name);
    }
    TVTUnloadDataSet uds;
    uds.RecfmByte = fmt.Byte;
    uds.LRECL = static_cast<uint16_t>(fmt.LRECL);
    uds.BLKSIZE = static_cast<uint16_t>(fmt.BLKSIZE);
    unload = std::make_unique<TVTUnloadWriter>(uds, std::move(entries), std::move(names));
  } else {
    // This first pass only counts records and bytes for the header's size; the data is read again
    // when written.
    seqRecords = reader.Read(source, "file " + U8(source), binary, maxRecord,
                             [&seqBytes](const uint8_t*, size_t n) { seqBytes += n; });
  }

  // The transmission. A library's header (control records, message, COPYR1, COPYR2,
  // directory) is written with room of its final length first and again, complete, at the end.
  TSafeOutput file(out);
  const bool message = !o.MessageFile.empty();
  std::wstring time = o.Time;
  // Without --time, the local time now is written as YYYYMMDDHHMMSS.
  if (time.empty()) {
    const TLocalTime t = LocalTime(std::time(nullptr));
    time = std::to_wstring(t.Year) + TwoDigits(t.Month) + TwoDigits(t.Day) + TwoDigits(t.Hour) +
           TwoDigits(t.Minute) + TwoDigits(t.Second);
  }
  // The RECFM byte goes in the high byte of the two-byte field, so FB (0x90) is sent as 0x9000,
  // the value the message uses too.
  const uint16_t recfm = static_cast<uint16_t>(fmt.Byte) << 8;
  const uint32_t dataFile = message ? 2 : 1;
  auto head = [&](uint64_t size) {
    TBytes out;
    auto record = [&](const uint8_t* p, size_t n, bool control) { TVTXMITWriter::AppendSegments(out, p, n, control); };
    auto control = [&](const TBytes& r) { record(r.data(), r.size(), true); };
    const uint32_t size32 = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    TBytes r = ctl.Record("INMR01");
    ctl.Number(r, kINMLRECL, 80, 1);
    ctl.Text(r, kINMFNODE, fromNode);
    ctl.Text(r, kINMFUID, fromUser);
    ctl.Text(r, kINMTNODE, toNode);
    ctl.Text(r, kINMTUID, toUser);
    ctl.Text(r, kINMFTIME, time);
    // Counts the files sent: 2 when a message goes ahead of the data set, else 1.
    ctl.Number(r, kINMNUMF, message ? 2 : 1, 1);
    control(r);
    if (message) {
      r = ctl.Record("INMR02");
      PutBE(r, 1, 4);
      ctl.Text(r, kINMUTILN, L"INMCOPY");
      ctl.Unit(r, kINMTERM, {});
      // The message's size is its record count times 80, as its records are fixed at 80 bytes.
      ctl.Number(r, kINMSIZE, msgRecords.size() * 80, 4);
      ctl.Number(r, kINMDSORG, 0x4000, 2);
      ctl.Number(r, kINMLRECL, 80, 4);
      ctl.Number(r, kINMBLKSZ, 3120, 4);
      ctl.Number(r, kINMRECFM, 0x9000, 2);
      control(r);
    }
    r = ctl.Record("INMR02");
    PutBE(r, dataFile, 4);
    ctl.Text(r, kINMUTILN, library ? L"IEBCOPY" : L"INMCOPY");
    ctl.Number(r, kINMSIZE, size32, 4);
    ctl.Number(r, kINMDSORG, library ? 0x0200 : 0x4000, 2);
    ctl.Number(r, kINMLRECL, fmt.LRECL, 4);
    ctl.Number(r, kINMBLKSZ, fmt.BLKSIZE, 4);
    ctl.Number(r, kINMRECFM, recfm, 2);
    if (library) ctl.Number(r, kINMDIR, unload->DirBlocksAllocated(), 3);
    ctl.DSName(r, dsn);
    control(r);
    if (library) {
      // The unload data set itself: variable-length spanned records.
      r = ctl.Record("INMR02");
      PutBE(r, dataFile, 4);
      ctl.Text(r, kINMUTILN, L"INMCOPY");
      ctl.Number(r, kINMSIZE, size32, 4);
      ctl.Number(r, kINMDSORG, 0x4000, 2);
      ctl.Number(r, kINMLRECL, 32756, 4);
      ctl.Number(r, kINMBLKSZ, 3120, 4);
      ctl.Number(r, kINMRECFM, 0x4802, 2);
      control(r);
    }
    auto inmr03 = [&](uint64_t sz) {
      TBytes c = ctl.Record("INMR03");
      ctl.Number(c, kINMSIZE, std::min<uint64_t>(sz, 0xFFFFFFFFu), 4);
      ctl.Number(c, kINMDSORG, 0x4000, 2);
      ctl.Number(c, kINMLRECL, 80, 2);
      ctl.Number(c, kINMRECFM, 0x0001, 2);
      control(c);
    };
    if (message) {
      inmr03(msgRecords.size() * 80);
      for (const TBytes& m : msgRecords) record(m.data(), m.size(), false);
    }
    // The data set's INMR03 comes after the message's records and before its own data.
    inmr03(size);
    if (library) unload->WriteHeader([&](const uint8_t* p, size_t n) { record(p, n, false); });
    return out;
  };
  TVTCreateResult res;
  TBytes seg;
  // Splits each block or record into segments and writes it; seg is reused so that there is no
  // allocation per record.
  auto data = [&](const uint8_t* p, size_t n) {
    seg.resize(TVTXMITWriter::SegmentedSize(n));
    file.Write(seg.data(), TVTXMITWriter::PutSegments(seg.data(), p, n, false));
  };
  size_t room = 0;
  if (library) {
    // The placeholder reserves the header's full length at the start of the file, so members can
    // be written after it now and the real header patched over it at the end.
    const TBytes placeholder = head(0);
    room = placeholder.size();
    file.Write(placeholder.data(), placeholder.size());
    for (size_t i = 0; i < members.size(); ++i) {
      TMemberFile& m = members[i];
      if (!m.Path.empty()) {
        const std::string what = "member " + U8(m.Name) + " (" + U8(m.FileName) + ")";
        // A new blocker for each member, so no block holds two members; its blocks go to the
        // unload writer with the member's index.
        TBlocker blocker(fmt, [&](const uint8_t* p, size_t n) { unload->Block(i, p, n, data); });
        m.Records = reader.Read(m.Path, what, binary, maxRecord, [&blocker](const uint8_t* r, size_t n) { blocker.Add(r, n); });
        blocker.Flush();
        res.Records += m.Records;
      }
      // Called for members with no file too, so each directory entry is closed in order.
      unload->EndMember(i, data);
      if (m.MadeStats) {
        // The room for this member's user data was fixed at 30 bytes from the file's earlier size.
        // More than 65,535 records now means the file grew after it was measured.
        if (!m.LongStats && m.Records > 0xFFFF)
          throw EVTFormatError("member " + U8(m.Name) + " (" + U8(m.FileName) + ") changed while it was read");
        const TLocalTime t = LocalTime(m.Path.empty() ? std::time(nullptr) : ModificationTime(m.Path));
        TVTManifestStats st;
        st.Created = IsoDate(t);
        st.Changed = IsoDate(t) + L"T" + TwoDigits(t.Hour) + L":" + TwoDigits(t.Minute) + L":" + TwoDigits(t.Second);
        // Both the current and the initial line counts are the record count, capped at 32 bits.
        st.Lines = st.InitialLines = static_cast<uint32_t>(std::min<uint64_t>(m.Records, 0xFFFFFFFFu));
        st.User = statsUser;
        TBytes ud = IspfUserData(st, ctl, m.LongStats);
        unload->SetUserData(i, ud);
      }
    }
  } else {
    // The data size given is each record's bytes plus 4 for each record.
    const TBytes h = head(seqBytes + 4 * seqRecords);
    file.Write(h.data(), h.size());
    res.Records = reader.Read(source, "file " + U8(source), binary, maxRecord, data);
    // A different count on the second read means the header's size no longer matches the data
    // written.
    if (res.Records != seqRecords) throw EVTFormatError("file " + U8(source) + " changed while it was read");
  }
  {
    const TBytes r = ctl.Record("INMR06");
    TBytes segs;
    TVTXMITWriter::AppendSegments(segs, r.data(), r.size(), true);
    file.Write(segs.data(), segs.size());
    const TBytes pad(80, 0x40);
    // The file is padded to a multiple of 80 with 0x40 bytes: 1234 bytes leave 34 over 80, so 46
    // bytes are added.
    if (file.Size() % 80) file.Write(pad.data(), 80 - file.Size() % 80);
  }
  // Taken before the patch; the patch rewrites bytes in place and leaves the length unchanged.
  res.Bytes = file.Size();
  if (library) {
    // The real header carries the unload data's final size and the directory with its user data
    // filled in.
    const TBytes h = head(unload->DataBytes());
    if (h.size() != room) throw EVTFormatError("internal: the library's header changed length");
    file.Patch(0, h);
  }
  // Only now does the output name appear; a failure anywhere above leaves any earlier file at that
  // name untouched.
  file.Commit();
  res.DSName = dsn;
  res.DSORG = library ? L"PO" : L"PS";
  res.RECFM = fmt.Text();
  res.LRECL = fmt.LRECL;
  res.BLKSIZE = fmt.BLKSIZE;
  res.Members = members.size();
  return res;
}
