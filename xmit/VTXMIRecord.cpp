// The segment layer: joins the segments of one logical record into FBuffer.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "xmit/VTXMIParser.h"

const char* const kTextModeTransferMessage =
    "this looks like an XMIT file transferred in text mode; transfer it again in binary";

bool LooksLikeTextModeTransfer(const uint8_t* head, size_t n) {
  static const uint8_t kEbcdic[6] = {0xC9, 0xD5, 0xD4, 0xD9, 0xF0, 0xF1};
  static const char kAscii[] = "INMR01";
  // Translated: the header record's name within its first bytes, in ASCII.
  const size_t scan = n < 16 ? n : 16;
  for (size_t i = 0; i + 6 <= scan; ++i)
    if (std::memcmp(head + i, kAscii, 6) == 0) return true;
  // Line ends after each 80-byte record (CR LF, LF, or EBCDIC NL), the bytes themselves
  // untouched: the header where it belongs, and the same line end after the first two records.
  if (n < 2 + 6 || std::memcmp(head + 2, kEbcdic, 6) != 0) return false;
  const auto endsAt = [&](size_t pos, const uint8_t* end, size_t len) {
    return pos + len <= n && std::memcmp(head + pos, end, len) == 0;
  };
  static const uint8_t kCrLf[2] = {0x0D, 0x0A}, kLf[1] = {0x0A}, kNl[1] = {0x15}, kEbLf[1] = {0x25};
  if (endsAt(80, kCrLf, 2) && endsAt(162, kCrLf, 2)) return true;
  for (const uint8_t* one : {kLf, kNl, kEbLf})
    if (endsAt(80, one, 1) && endsAt(161, one, 1)) return true;
  return false;
}

void TVTXMIParser::NoteDamage(int64_t offset, const std::string& what) {
  if (offset >= 0) FDamage.push_back({offset, what});
  if (FMemberOpen && FCurrentMember) FCurrentMember->Partial = true;
  FMemberOpen = false;
  FCurrentMember = nullptr;
}

namespace {
std::string HexByte(uint8_t b) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("X'") + kHex[b >> 4] + kHex[b & 15] + "'";
}

// Segments in a row that must hold together before a salvage load trusts a place again.
constexpr int kSoundSegments = 8;

// True when a run of segments that TRANSMIT could have written starts at b[0]: the first
// opens a record, every flag byte has only the first, last and control bits, segments of one
// record agree on the control bit, a record's last segment is followed by a first one, and a
// control record's name starts "INMR0".
// The run holds kSoundSegments segments, or ends exactly at the end of the file (atEnd), or
// reaches the trailer record.
bool SoundSegmentsAt(const uint8_t* b, size_t n, bool atEnd) {
  static const uint8_t kTrailer[6] = {0xC9, 0xD5, 0xD4, 0xD9, 0xF0, 0xF6};  // INMR06
  size_t pos = 0;
  bool expectFirst = true;
  uint8_t control = 0;
  for (int k = 0; k < kSoundSegments; ++k) {
    if (pos == n) return atEnd && k > 0 && expectFirst;
    if (pos + 2 > n) return false;
    const uint8_t L = b[pos], F = b[pos + 1];
    if (L < 2 || (F & 0x1F) != 0 || pos + L > n) return false;
    if (expectFirst) {
      if (!(F & 0x80)) return false;
      control = F & 0x20;
      // Control records are INMR01 ... INMR07.
      if (control && (L < 8 || std::memcmp(b + pos + 2, kTrailer, 5) != 0)) return false;
      if (control && b[pos + 7] == kTrailer[5]) return true;
    } else if ((F & 0x80) || (F & 0x20) != control) {
      return false;
    }
    expectFirst = (F & 0x40) != 0;
    pos += L;
  }
  return true;
}
}  // namespace

int64_t TVTXMIParser::FindSegmentStart(int64_t from) {
  constexpr size_t kWindow = 64 * 1024;
  constexpr size_t kRun = 255 * kSoundSegments;  // the most a run of segments spans
  std::vector<uint8_t> buf(kWindow + kRun);
  const int64_t size = FInputStream->Size();
  for (int64_t base = from; base < size; base += kWindow) {
    const size_t got = FInputStream->ReadAtDirect(base, buf.data(), buf.size());
    if (got == 0) break;
    const bool atEnd = base + static_cast<int64_t>(got) >= size;
    const size_t scan = atEnd ? got : std::min(got, kWindow);
    for (size_t i = 0; i < scan; ++i)
      if (SoundSegmentsAt(buf.data() + i, got - i, atEnd)) return base + static_cast<int64_t>(i);
  }
  return -1;
}

bool TVTXMIParser::SegmentFits(uint8_t flags, bool first) const {
  if (flags & 0x1F) return false;
  if (first) return (flags & 0x80) != 0;
  const bool control = FRecType == TVTXMITRecordType::rtControl;
  return !(flags & 0x80) && ((flags & 0x20) != 0) == control;
}

void TVTXMIParser::RecordError(const std::string& what) const {
  throw EXMITError(what + " (record at file offset " + std::to_string(FRecordPos) + ")");
}

void TVTXMIParser::ReadXMITRecord() {
  vtplatform::TVTFileStream& in = *FInputStream;
  FRecLen = 0;
  FRecordPos = in.Position();
  size_t len = 0;
  bool first = true;
  for (;;) {
    // Segments that lie whole in the stream's buffer are parsed in place; the rest go
    // through the ordinary reads, which refill the buffer.
    const uint8_t* p;
    size_t avail = in.Buffered(p);
    size_t used = 0;
    bool last = false;
    while (avail - used >= 2) {
      const uint8_t L = p[used];
      const uint8_t F = p[used + 1];
      if (L < 2 || avail - used < L) break;
      if (FSalvage && !SegmentFits(F, first)) break;  // the slow path names the fault
      const size_t n = static_cast<size_t>(L) - 2;
      if (len + n > FBuffer.size()) break;  // the slow path grows the buffer
      if (first) {
        FRecType = (F & 0x20) ? TVTXMITRecordType::rtControl : TVTXMITRecordType::rtData;
        first = false;
        if (F & 0x40) {  // a record of one segment is used where it lies
          FRec = p + used + 2;
          in.Consume(used + L);
          FinishRecord(n);
          return;
        }
      }
      // A segment holds at most 253 bytes: where both sides have room, a fixed-size copy
      // (which compiles to a few vector moves) is much cheaper than one of variable size.
      if (avail - used >= 2 + 256 && FBuffer.size() - len >= 256)
        std::memcpy(FBuffer.data() + len, p + used + 2, 256);
      else
        std::memcpy(FBuffer.data() + len, p + used + 2, n);
      len += n;
      used += L;
      if (F & 0x40) {
        last = true;
        break;
      }
    }
    in.Consume(used);
    if (last) break;
    if (ReadSegment(len, first)) break;
  }
  FRec = FBuffer.data();
  FinishRecord(len);
}

void TVTXMIParser::FinishRecord(size_t len) {
  FRecLen = static_cast<int32_t>(len);
  if (FRecType == TVTXMITRecordType::rtControl) {
    // Exactly six characters; a shorter record gives a shorter name, which is never valid.
    FRecName = FXlateS->ASCIIStringFromBuffer(FRec, len >= 6 ? 6 : static_cast<int32_t>(len));
  } else if (!FRecName.empty()) {
    FRecName.clear();
  }
}

// Reads one segment through the stream's reads, growing the record buffer as needed;
// true when it was the record's last segment.
bool TVTXMIParser::ReadSegment(size_t& len, bool& first) {
  vtplatform::TVTFileStream& in = *FInputStream;
  const int64_t segPos = in.Position();
  uint8_t desc[2];
  const size_t got = in.Read(desc, 2);
  if (got != 2) {
    if (got == 0 && first) RecordError("Unexpected end of file: no INMR06 trailer record");
    RecordError("Unexpected end of file inside a record at offset " + std::to_string(segPos));
  }
  const uint8_t L = desc[0];
  const uint8_t F = desc[1];
  if (L < 2)
    RecordError("Invalid segment length " + std::to_string(L) + " at offset " +
                std::to_string(segPos));
  if (FSalvage && !SegmentFits(F, first))
    RecordError("Segment flags " + HexByte(F) + " at offset " + std::to_string(segPos) +
                (first ? " do not start a record" : " do not continue the record"));
  if (first) {
    FRecType = (F & 0x20) ? TVTXMITRecordType::rtControl : TVTXMITRecordType::rtData;
    first = false;
  }
  const size_t n = static_cast<size_t>(L) - 2;
  if (len + n > FBuffer.size()) {
    if (len + n > static_cast<size_t>(kMaxRecordLength))
      RecordError("Logical record longer than " + std::to_string(kMaxRecordLength) + " bytes");
    size_t newSize = FBuffer.size() * 2;
    while (newSize < len + n) newSize *= 2;
    if (newSize > static_cast<size_t>(kMaxRecordLength)) newSize = kMaxRecordLength;
    FBuffer.resize(newSize);
  }
  if (in.Read(FBuffer.data() + len, n) != n)
    RecordError("Unexpected end of file inside a record at offset " + std::to_string(segPos));
  len += n;
  return (F & 0x40) != 0;
}
