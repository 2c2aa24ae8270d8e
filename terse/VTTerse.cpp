// TERSE unpacking: the header, the 12-bit code stream, the two decoders and the assembly of
// the unpacked bytes into records.
//
// Both modes share one alphabet of symbols: 1..256 stand for the bytes 0..255 (value + 1),
// 257 marks the end of a variable record and 0 ends the data. Codes from 258 to 4095 name
// strings the decoder has built so far.
#include "terse/VTTerse.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/VTFormatError.h"
#include "common/VTMFUtils.h"

namespace {

constexpr unsigned kEndCode = 0;
constexpr unsigned kRecordMark = 257;
constexpr unsigned kFirstEntry = 258;  // the first code that names a built string
constexpr unsigned kCodeCount = 4096;  // 12-bit codes
constexpr size_t kHostHeaderSize = 12;
constexpr size_t kNativeHeaderSize = 6;
constexpr size_t kInputChunk = 256 * 1024;
constexpr size_t kOutputBatch = 64 * 1024;

// Header bytes.
constexpr uint8_t kVersionPack = 0x02;
constexpr uint8_t kVersionSpack = 0x05;
constexpr uint8_t kVersionNative = 0x01;     // PC-made file, later versions
constexpr uint8_t kVersionNativeOld = 0x07;  // PC-made file, early versions
constexpr uint8_t kNativeMagic[3] = {0x89, 0x69, 0xA5};
constexpr uint8_t kFlagUndefined = 0x80;
constexpr uint8_t kFlagMvs = 0x04;  // packed on MVS: flags, ratio and block size are meaningful

std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

std::string Num(uint64_t v) { return std::to_string(v); }

// The fields of a header, unchecked.
struct THeaderFields {
  uint8_t Version = 0;
  uint8_t VariableFlag = 0;
  uint32_t RecordLen1 = 0;  // 16-bit field at offset 2
  uint8_t Flags = 0;
  uint8_t Ratio = 0;
  uint32_t BlockSize = 0;
  uint32_t RecordLen2 = 0;  // 32-bit field at offset 8
};

bool IsNativeVersion(uint8_t v) { return v == kVersionNative || v == kVersionNativeOld; }
bool IsHostVersion(uint8_t v) { return v == kVersionPack || v == kVersionSpack; }

// Checks a header; an empty string when it is consistent, else what is wrong with it.
std::string CheckHeader(const uint8_t* p, size_t n, THeaderFields& h) {
  if (n < 1) return "the file is empty";
  h.Version = p[0];
  if (IsNativeVersion(h.Version)) {
    if (n < kNativeHeaderSize) return "the file ends inside its " + Num(kNativeHeaderSize) + "-byte header";
    if (p[1] != kNativeMagic[0] || p[2] != kNativeMagic[1] || p[3] != kNativeMagic[2])
      return "the header's check bytes at offset 1 are not 89 69 A5";
    h.RecordLen1 = vtmf::BE16At(p + 4);
    return "";
  }
  if (!IsHostVersion(h.Version)) return "unknown version byte " + Hex(h.Version, 2) + " at offset 0";
  if (n < kHostHeaderSize) return "the file ends inside its " + Num(kHostHeaderSize) + "-byte header";
  vtmf::TVTByteCursor c(p, n, 1);
  h.VariableFlag = static_cast<uint8_t>(c.ReadBE8());
  h.RecordLen1 = c.ReadBE16();
  h.Flags = static_cast<uint8_t>(c.ReadBE8());
  h.Ratio = static_cast<uint8_t>(c.ReadBE8());
  h.BlockSize = c.ReadBE16();
  h.RecordLen2 = c.ReadBE32();
  if (h.VariableFlag > 1)
    return "the record format byte " + Hex(h.VariableFlag, 2) + " at offset 1 is neither fixed (0) nor variable (1)";
  if (h.RecordLen1 == 0 && h.RecordLen2 == 0) return "the record length is 0";
  if (h.RecordLen1 != 0 && h.RecordLen2 != 0 && h.RecordLen1 != h.RecordLen2)
    return "the record lengths disagree (" + Num(h.RecordLen1) + " at offset 2, " + Num(h.RecordLen2) +
           " at offset 8)";
  if (h.Flags & kFlagUndefined) return "the flags byte " + Hex(h.Flags, 2) + " at offset 4 has an undefined bit set";
  if ((h.Flags & kFlagMvs) == 0 && (h.Flags != 0 || h.Ratio != 0 || h.BlockSize != 0))
    return "flags, ratio or block size are set for a file not packed on MVS";
  const uint32_t lrecl = h.RecordLen1 != 0 ? h.RecordLen1 : h.RecordLen2;
  if (h.VariableFlag == 0 && lrecl > TVTTerseReader::kMaxRecordLength)
    return "the record length " + Num(lrecl) + " exceeds " + Num(TVTTerseReader::kMaxRecordLength) + " bytes";
  return "";
}

// Raised by an output that wants no more records.
struct TStop {};

// Reads the 12-bit codes, two from every three bytes, through a buffer filled in chunks.
class TCodeReader {
 public:
  TCodeReader(vtplatform::TVTByteSource& src, int64_t start)
      : FSrc(src), FSize(src.Size()), FBuf(kInputChunk), FBase(start) {}

  // The next code; kEndCode at the end of the input.
  unsigned Next() {
    if (!FHalf) {
      if (FEnd - FCur < 2) {
        Refill();
        if (FCur == FEnd) return kEndCode;
        if (FEnd - FCur < 2)
          throw EVTFormatError("TERSE data ends inside a code at offset " + Num(FBase + FCur));
      }
      FCodeAt = FBase + static_cast<int64_t>(FCur);
      const unsigned a = FBuf[FCur], b = FBuf[FCur + 1];
      FCur += 2;
      FSaved = b & 0x0F;
      FHalf = true;
      return (a << 4) | (b >> 4);
    }
    if (FCur == FEnd) {
      Refill();
      if (FCur == FEnd) return kEndCode;  // the last half byte only pads the data
    }
    FCodeAt = FBase + static_cast<int64_t>(FCur) - 1;  // begins in the low half of the byte before
    FHalf = false;
    return (FSaved << 8) | FBuf[FCur++];
  }

  // The input offset of the last code's first byte.
  int64_t CodeOffset() const { return FCodeAt; }

 private:
  void Refill() {
    const size_t keep = FEnd - FCur;
    std::copy(FBuf.begin() + static_cast<std::ptrdiff_t>(FCur), FBuf.begin() + static_cast<std::ptrdiff_t>(FEnd),
              FBuf.begin());
    FBase += static_cast<int64_t>(FCur);
    FCur = 0;
    FEnd = keep;
    const int64_t at = FBase + static_cast<int64_t>(FEnd);
    if (at >= FSize) return;
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(FBuf.size() - FEnd), FSize - at));
    FEnd += FSrc.ReadAt(at, FBuf.data() + FEnd, want);
  }

  vtplatform::TVTByteSource& FSrc;
  int64_t FSize;
  std::vector<uint8_t> FBuf;
  int64_t FBase;  // input offset of FBuf[0]
  size_t FCur = 0, FEnd = 0;
  unsigned FSaved = 0;
  bool FHalf = false;  // the low half of the byte before FCur begins the next code
  int64_t FCodeAt = 0;
};

enum class TLayout { Fixed, Variable, Undefined };

// Gathers the unpacked symbols into records and hands them to TOut, whose Records(data, len,
// recLen) takes a run of whole fixed records and Record(data, len) one variable record or a
// piece of undefined data; both return false to stop. Every record is charged against the
// output limit as its binary form (a variable record with its 4-byte descriptor).
template <class TOut>
class TAssembler {
 public:
  TAssembler(TOut& out, TLayout layout, size_t recLen, uint64_t maxBytes, const TCodeReader& codes)
      : FOut(out), FLayout(layout), FRecLen(recLen), FMax(maxBytes), FCodes(codes) {
    switch (layout) {
      case TLayout::Fixed: FBuf.resize(recLen * std::max<size_t>(1, kOutputBatch / recLen)); break;
      case TLayout::Variable: FBuf.resize(std::min(kOutputBatch, TVTTerseReader::kMaxRecordLength + 1)); break;
      case TLayout::Undefined: FBuf.resize(recLen != 0 ? recLen : kOutputBatch); break;
    }
    FLimit = FBuf.size();
  }

  // Unpacked symbols: bytes (value + 1) and record marks. The buffer's position and end stay
  // in locals here: the byte stores could otherwise alias them.
  void PutAll(const uint16_t* syms, size_t n) {
    uint8_t* buf = FBuf.data();
    size_t len = FLen, limit = FLimit;
    for (size_t i = 0; i < n; ++i) {
      const unsigned sym = syms[i];
      if (sym == kRecordMark) {
        FLen = len;
        Mark();
        len = FLen;
        continue;
      }
      buf[len++] = static_cast<uint8_t>(sym - 1);
      if (len == limit) {
        FLen = len;
        Full();
        buf = FBuf.data();
        len = FLen;
        limit = FLimit;
      }
    }
    FLen = len;
  }

  // The end of the codes: what is left must be whole records.
  void Finish() {
    switch (FLayout) {
      case TLayout::Fixed:
        if (FLen % FRecLen != 0)
          throw EVTFormatError("TERSE data ends inside a record (" + Num(FLen % FRecLen) + " of " + Num(FRecLen) +
                               " bytes) at offset " + Num(FCodes.CodeOffset()));
        if (FLen != 0) EmitFixed();
        break;
      case TLayout::Variable:
        // The last record has no end mark (so an empty last record cannot be told apart).
        if (FLen != 0) Mark();
        break;
      case TLayout::Undefined:
        if (FLen != 0) EmitPiece();
        break;
    }
  }

 private:
  void Mark() {
    if (FLayout == TLayout::Variable) {
      Charge(FLen + 4);
      if (!FOut.Record(FBuf.data(), FLen)) throw TStop();
      FLen = 0;
      return;
    }
    // Fixed records need no marks; they are dropped, but a stream of nothing else must
    // still come to an end within the limit.
    Charge(1);
  }

  void Full() {
    switch (FLayout) {
      case TLayout::Fixed: EmitFixed(); break;
      case TLayout::Undefined: EmitPiece(); break;
      case TLayout::Variable:
        if (FBuf.size() > TVTTerseReader::kMaxRecordLength)
          throw EVTFormatError("TERSE data holds a record longer than " + Num(TVTTerseReader::kMaxRecordLength) +
                               " bytes at offset " + Num(FCodes.CodeOffset()));
        FBuf.resize(std::min(FBuf.size() * 2, TVTTerseReader::kMaxRecordLength + 1));
        FLimit = FBuf.size();
        break;
    }
  }

  void EmitFixed() {
    Charge(FLen);
    if (!FOut.Records(FBuf.data(), FLen, FRecLen)) throw TStop();
    FLen = 0;
  }

  void EmitPiece() {
    Charge(FLen);
    if (!FOut.Record(FBuf.data(), FLen)) throw TStop();
    FLen = 0;
  }

  void Charge(uint64_t n) {
    if (n > FMax - FTotal)
      throw EVTFormatError("TERSE data unpacks beyond " + Num(FMax) + " bytes (at offset " +
                           Num(FCodes.CodeOffset()) + ")");
    FTotal += n;
  }

  TOut& FOut;
  TLayout FLayout;
  size_t FRecLen;
  uint64_t FMax;
  uint64_t FTotal = 0;
  const TCodeReader& FCodes;
  std::vector<uint8_t> FBuf;
  size_t FLen = 0;
  size_t FLimit = 0;
};

// PACK: a dictionary of 3,838 strings, each an earlier string plus one byte, kept in a list
// by recency of use. Every code takes the least recently used entry for the string it starts
// (that string plus the first byte of the next one); every entry the code passes through
// moves to the front, ancestors before descendants, so the entry taken is never a prefix of
// another. The dictionary starts full: entry 258 is two blanks, each later one a blank longer.
template <class TAsm>
void DecodePack(TCodeReader& codes, TAsm& out) {
  struct TTables {
    uint16_t Parent[kCodeCount], Last[kCodeCount], Next[kCodeCount], Prev[kCodeCount];
    uint16_t Chain[kCodeCount], Syms[kCodeCount + 1];
  };
  const std::unique_ptr<TTables> t(new TTables());
  uint16_t* const parent = t->Parent;
  uint16_t* const last = t->Last;
  uint16_t* const next = t->Next;  // 0 heads the list: next[0] the newest, prev[0] the oldest
  uint16_t* const prev = t->Prev;
  uint16_t* const chain = t->Chain;
  uint16_t* const syms = t->Syms;
  const uint16_t blank = 0x40 + 1;  // EBCDIC blank as a symbol
  for (unsigned i = kFirstEntry; i < kCodeCount; ++i) {
    parent[i] = static_cast<uint16_t>(i == kFirstEntry ? blank : i - 1);
    last[i] = blank;
    next[i] = static_cast<uint16_t>(i + 1 < kCodeCount ? i + 1 : 0);
    prev[i] = static_cast<uint16_t>(i == kFirstEntry ? 0 : i - 1);
  }
  next[0] = kFirstEntry;
  prev[0] = kCodeCount - 1;

  unsigned pending = 0;  // the entry begun by the code before, waiting for its last byte
  for (unsigned code = codes.Next(); code != kEndCode; code = codes.Next()) {
    const unsigned fresh = prev[0];
    if (code == fresh)
      throw EVTFormatError("TERSE data: code " + Hex(code, 3) + " at offset " + Num(codes.CodeOffset()) +
                           " names the entry that is being replaced");
    // The oldest entry moves to the front, then the entries from the code up to its first
    // byte, each in front of the one before.
    unsigned n = 0, first = code, front = fresh;
    next[prev[fresh]] = 0;
    prev[0] = prev[fresh];
    while (first >= kFirstEntry) {
      if (n == kCodeCount)
        throw EVTFormatError("TERSE data: code " + Hex(code, 3) + " at offset " + Num(codes.CodeOffset()) +
                             " leads into a loop");
      chain[n++] = static_cast<uint16_t>(first);
      next[prev[first]] = next[first];
      prev[next[first]] = prev[first];
      next[first] = static_cast<uint16_t>(front);
      prev[front] = static_cast<uint16_t>(first);
      front = first;
      first = parent[first];
    }
    // Splice the moved run [front .. fresh] in at the head.
    next[fresh] = next[0];
    prev[next[0]] = static_cast<uint16_t>(fresh);
    next[0] = static_cast<uint16_t>(front);
    prev[front] = 0;

    if (pending != 0) last[pending] = static_cast<uint16_t>(first);
    syms[0] = static_cast<uint16_t>(first);
    for (unsigned i = 0; i < n; ++i) syms[i + 1] = last[chain[n - 1 - i]];
    out.PutAll(syms, n + 1);
    parent[fresh] = static_cast<uint16_t>(code);
    pending = fresh;
  }
}

// SPACK: every code after the first builds a node pairing the code before with itself, so a
// code stands for the concatenation of its node's two halves. Nodes that no other node refers
// to wait in a queue in the order they became free of references; when all 3,838 are in use,
// the oldest in that queue is taken apart and reused.
//
// The two halves of a node were unpacked one right after the other, so a node's symbols are
// also a run of the recent output: a window of it is kept, and a node still inside is copied
// from there; older or longer ones are walked through the tree.
template <class TAsm>
class TSpackDecoder {
 public:
  TSpackDecoder(TCodeReader& codes, TAsm& out) : FCodes(codes), FOut(out), FHist(kHistInitial) {}

  void Run() {
    unsigned before = FCodes.Next();
    if (before == kEndCode) return;
    Check(before);
    uint64_t beforeAt = End();
    Expand(before);
    uint64_t beforeLen = End() - beforeAt;
    unsigned unused = kFirstEntry;  // nodes from here up have never been used
    for (unsigned code = FCodes.Next(); code != kEndCode; code = FCodes.Next()) {
      unsigned node;
      if (unused < kCodeCount) {
        node = unused++;
      } else {
        node = FNext[0];
        if (node == 0)
          throw EVTFormatError("TERSE data: no node is free for the code at offset " + Num(FCodes.CodeOffset()));
        Dequeue(node);
        FLive[node] = 0;
        DropRef(FLeft[node]);
        DropRef(FRight[node]);
      }
      Check(code);
      const uint64_t at = End();
      Expand(code);
      const uint64_t len = code >= kFirstEntry ? FLength[code] : 1;
      FLeft[node] = static_cast<uint16_t>(before);
      FRight[node] = static_cast<uint16_t>(code);
      FLive[node] = 1;
      FRefs[node] = 0;
      FStart[node] = beforeAt;
      FLength[node] = beforeLen + len >= beforeLen ? beforeLen + len : UINT64_MAX;  // saturates
      AddRef(before);
      AddRef(code);
      Enqueue(node);
      before = code;
      beforeAt = at;
      beforeLen = len;
    }
    Flush();
  }

 private:
  static constexpr size_t kHistInitial = size_t(1) << 14;
  static constexpr size_t kHistMax = size_t(1) << 18;  // symbols: small enough to stay in cache
  static constexpr size_t kCopyMax = kHistMax / 4;
  static constexpr size_t kFlushAt = 2048;  // symbols handed on together

  void Check(unsigned code) const {
    if (code >= kFirstEntry && !FLive[code])
      throw EVTFormatError("TERSE data: code " + Hex(code, 3) + " at offset " + Num(FCodes.CodeOffset()) +
                           " names no string");
  }

  uint64_t End() const { return FBase + FHistLen; }

  // Hands the symbols not yet given out to the assembler.
  void Flush() {
    const size_t from = static_cast<size_t>(FGiven - FBase);
    FOut.PutAll(FHist.data() + from, FHistLen - from);
    FGiven = End();
  }

  // Room for n more symbols (n at most half the window): the window grows, else drops its
  // older half.
  void MakeRoom(size_t n) {
    if (FHistLen + n <= FHist.size()) return;
    if (FHist.size() < kHistMax) {
      FHist.resize(std::min(kHistMax, std::max(FHist.size() * 2, FHistLen + n)));
      if (FHistLen + n <= FHist.size()) return;
    }
    Flush();
    const size_t keep = kHistMax / 2;
    std::copy(FHist.begin() + static_cast<std::ptrdiff_t>(FHistLen - keep),
              FHist.begin() + static_cast<std::ptrdiff_t>(FHistLen), FHist.begin());
    FBase += FHistLen - keep;
    FHistLen = keep;
  }

  // Appends the symbols a code stands for and hands them on.
  void Expand(unsigned code) {
    if (code < kFirstEntry) {
      MakeRoom(1);
      FHist[FHistLen++] = static_cast<uint16_t>(code);
    } else if (FStart[code] >= FBase && FLength[code] <= kCopyMax &&
               (MakeRoom(static_cast<size_t>(FLength[code])), FStart[code] >= FBase)) {
      const uint16_t* from = FHist.data() + (FStart[code] - FBase);
      const size_t n = static_cast<size_t>(FLength[code]);
      uint16_t* to = FHist.data() + FHistLen;
      if (n <= 16) {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];  // most strings are short: no call
      } else {
        std::copy(from, from + n, to);
      }
      FHistLen += n;
    } else {
      Walk(code);
    }
    if (End() - FGiven >= kFlushAt) Flush();
  }

  // The symbols of a node through the tree, left half first. A node's halves are older than
  // the node, so the depth stays below the number of nodes.
  void Walk(unsigned code) {
    size_t sp = 0;
    for (;;) {
      while (code >= kFirstEntry) {
        if (sp == kCodeCount)
          throw EVTFormatError("TERSE data: code at offset " + Num(FCodes.CodeOffset()) + " nests too deeply");
        FStack[sp++] = FRight[code];
        code = FLeft[code];
      }
      if (FHistLen == FHist.size()) MakeRoom(1);
      FHist[FHistLen++] = static_cast<uint16_t>(code);
      if (sp == 0) break;
      code = FStack[--sp];
    }
  }

  void Enqueue(unsigned e) {
    const unsigned tail = FPrev[0];
    FNext[e] = 0;
    FPrev[e] = static_cast<uint16_t>(tail);
    FNext[tail] = static_cast<uint16_t>(e);
    FPrev[0] = static_cast<uint16_t>(e);
  }
  void Dequeue(unsigned e) {
    FNext[FPrev[e]] = FNext[e];
    FPrev[FNext[e]] = FPrev[e];
  }
  void AddRef(unsigned e) {
    if (e >= kFirstEntry && FRefs[e]++ == 0) Dequeue(e);
  }
  void DropRef(unsigned e) {
    if (e >= kFirstEntry && --FRefs[e] == 0) Enqueue(e);
  }

  TCodeReader& FCodes;
  TAsm& FOut;
  uint16_t FLeft[kCodeCount] = {}, FRight[kCodeCount] = {};
  uint16_t FNext[kCodeCount] = {}, FPrev[kCodeCount] = {};  // the queue; 0 heads it, FNext[0] the oldest
  uint32_t FRefs[kCodeCount] = {};
  uint8_t FLive[kCodeCount] = {};
  uint64_t FStart[kCodeCount] = {};   // where a node's symbols began in the output
  uint64_t FLength[kCodeCount] = {};  // how many there are (UINT64_MAX: more than that)
  uint16_t FStack[kCodeCount] = {};
  std::vector<uint16_t> FHist;  // the recent output: FHistLen symbols from position FBase
  size_t FHistLen = 0;
  uint64_t FBase = 0;
  uint64_t FGiven = 0;  // output position up to which the assembler has the symbols
};

template <class TAsm>
void DecodeSpack(TCodeReader& codes, TAsm& out) {
  const auto decoder = std::make_unique<TSpackDecoder<TAsm>>(codes, out);
  decoder->Run();
}

template <class TOut>
void RunUnpack(vtplatform::TVTByteSource& src, int64_t dataOffset, const TVTTerseHeader& header, bool native,
               TOut& out, uint64_t maxBytes) {
  const TLayout layout = native ? TLayout::Undefined : header.Variable ? TLayout::Variable : TLayout::Fixed;
  TCodeReader codes(src, dataOffset);
  TAssembler<TOut> records(out, layout, header.RecordLength, maxBytes, codes);
  try {
    if (header.Spack)
      DecodeSpack(codes, records);
    else
      DecodePack(codes, records);
    records.Finish();
  } catch (const TStop&) {
    // the caller has all it wants
  }
}

// Records one call each.
struct TRecordOut {
  const TVTTerseRecordFn& Fn;
  bool Records(const uint8_t* p, size_t n, size_t recLen) {
    for (size_t i = 0; i < n; i += recLen)
      if (!Fn(p + i, recLen)) return false;
    return true;
  }
  bool Record(const uint8_t* p, size_t n) { return Fn(p, n); }
};

// The binary download's bytes, handed on in batches.
class TBinaryOut {
 public:
  TBinaryOut(const std::function<void(const uint8_t*, size_t)>& sink, bool variable)
      : FSink(sink), FVariable(variable) {
    FBatch.reserve(kOutputBatch);
  }
  bool Records(const uint8_t* p, size_t n, size_t) {
    Write(p, n);
    return true;
  }
  bool Record(const uint8_t* p, size_t n) {
    if (FVariable) {
      if (n > 0xFFFF - 4)
        throw EVTFormatError("TERSE data holds a record of " + Num(n) + " bytes, too long for a 4-byte descriptor");
      const uint8_t rdw[4] = {static_cast<uint8_t>((n + 4) >> 8), static_cast<uint8_t>(n + 4), 0, 0};
      Write(rdw, 4);
    }
    Write(p, n);
    return true;
  }
  void Flush() {
    if (!FBatch.empty()) FSink(FBatch.data(), FBatch.size());
    FBatch.clear();
  }

 private:
  void Write(const uint8_t* p, size_t n) {
    if (FBatch.size() + n > kOutputBatch) {
      Flush();
      if (n >= kOutputBatch) {
        FSink(p, n);
        return;
      }
    }
    FBatch.insert(FBatch.end(), p, p + n);
  }
  const std::function<void(const uint8_t*, size_t)>& FSink;
  bool FVariable;
  std::vector<uint8_t> FBatch;
};

}  // namespace

int TVTTerseReader::Bid(const uint8_t* head, size_t n) {
  if (head == nullptr) return 0;
  THeaderFields h;
  if (!CheckHeader(head, n, h).empty()) return 0;
  if (IsNativeVersion(h.Version)) return 80;
  // The first SPACK code can only be a byte or a record mark: no string is built yet.
  if (h.Version == kVersionSpack && n >= kHostHeaderSize + 2) {
    const unsigned first = (unsigned(head[kHostHeaderSize]) << 4) | (head[kHostHeaderSize + 1] >> 4);
    if (first >= kFirstEntry) return 0;
  }
  return (h.Flags & kFlagMvs) ? 100 : 90;
}

TVTTerseReader::TVTTerseReader(vtplatform::TVTByteSourcePtr src) : FSrc(std::move(src)) {
  if (!FSrc) throw EVTFormatError("TERSE header: no input");
  uint8_t head[kHostHeaderSize] = {};
  const int64_t size = FSrc->Size();
  const size_t n = FSrc->ReadAt(0, head, static_cast<size_t>(std::min<int64_t>(size, kHostHeaderSize)));
  THeaderFields h;
  const std::string why = CheckHeader(head, n, h);
  if (!why.empty()) throw EVTFormatError("TERSE header: " + why);
  FNative = IsNativeVersion(h.Version);
  if (FNative) {
    FDataOffset = kNativeHeaderSize;
    FHeader.Spack = true;
    FHeader.Variable = false;
    FHeader.RecordLength = h.RecordLen1;
    FHeader.RECFM = L"U";
  } else {
    FDataOffset = kHostHeaderSize;
    FHeader.Spack = h.Version == kVersionSpack;
    FHeader.Variable = h.VariableFlag == 1;
    FHeader.RecordLength = h.RecordLen1 != 0 ? h.RecordLen1 : h.RecordLen2;
    // An unblocked data set has room for one record in a block.
    if (FHeader.Variable)
      FHeader.RECFM = (h.BlockSize != 0 && h.BlockSize <= FHeader.RecordLength + 8) ? L"V" : L"VB";
    else
      FHeader.RECFM = (h.BlockSize != 0 && h.BlockSize == FHeader.RecordLength) ? L"F" : L"FB";
  }
}

void TVTTerseReader::Unpack(const TVTTerseRecordFn& onRecord, uint64_t maxBytes) {
  TRecordOut out{onRecord};
  RunUnpack(*FSrc, FDataOffset, FHeader, FNative, out, maxBytes);
}

void TVTTerseReader::UnpackBinary(const std::function<void(const uint8_t*, size_t)>& sink, uint64_t maxBytes) {
  TBinaryOut out(sink, FHeader.Variable && !FNative);
  RunUnpack(*FSrc, FDataOffset, FHeader, FNative, out, maxBytes);
  out.Flush();
}
