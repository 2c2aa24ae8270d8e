// The tape image: recognition and the walk that lists the data files and their labels.
#include "tape/VTTapeImage.h"

#include <cstring>

#include "common/VTFormatError.h"
#include "tape/VTTapeChunks.h"

using vttape::TChunk;
using vttape::TChunkReader;

namespace {

// A stored block up to this size may be a label (80 bytes, compressed or not); larger ones are
// data and never read during the walk.
constexpr size_t kLabelCandidate = 256;
// A label block is exactly this long: IsLabel refuses any other length, and Walk passes it to
// Decompress as the limit for compressed candidates.
constexpr size_t kLabelSize = 80;

// The ASCII character of an EBCDIC byte as labels use them (code page 037 letters, digits and
// punctuation); anything else becomes '?'.
char LabelChar(uint8_t b) {
  // Letters and digits come in runs whose first byte maps to the run's first character: 0xC3 is
  // two past 0xC1 and gives 'C'. Bytes between the runs, such as 0xCA, fall through to the switch
  // and become '?'.
  if (b >= 0xC1 && b <= 0xC9) return static_cast<char>('A' + (b - 0xC1));
  if (b >= 0xD1 && b <= 0xD9) return static_cast<char>('J' + (b - 0xD1));
  if (b >= 0xE2 && b <= 0xE9) return static_cast<char>('S' + (b - 0xE2));
  if (b >= 0x81 && b <= 0x89) return static_cast<char>('a' + (b - 0x81));
  if (b >= 0x91 && b <= 0x99) return static_cast<char>('j' + (b - 0x91));
  if (b >= 0xA2 && b <= 0xA9) return static_cast<char>('s' + (b - 0xA2));
  if (b >= 0xF0 && b <= 0xF9) return static_cast<char>('0' + (b - 0xF0));
  switch (b) {
    case 0x40: return ' ';
    case 0x4B: return '.';
    case 0x4C: return '<';
    case 0x4D: return '(';
    case 0x4E: return '+';
    case 0x4F: return '|';
    case 0x50: return '&';
    case 0x5A: return '!';
    case 0x5B: return '$';
    case 0x5C: return '*';
    case 0x5D: return ')';
    case 0x5E: return ';';
    case 0x60: return '-';
    case 0x61: return '/';
    case 0x6B: return ',';
    case 0x6C: return '%';
    case 0x6D: return '_';
    case 0x6E: return '>';
    case 0x6F: return '?';
    case 0x7A: return ':';
    case 0x7B: return '#';
    case 0x7C: return '@';
    case 0x7D: return '\'';
    case 0x7E: return '=';
    default: return '?';
  }
}

// An identifier is one of these three-letter prefixes followed by a digit, so "HDR1", "EOV2" and
// "UHL7" pass and "HDRX" does not. s must hold at least four characters.
bool IsLabelId(const char* s) {
  static const char* const kIds[] = {"VOL", "HDR", "EOF", "EOV", "UHL", "UTL", "UVL"};
  if (s[3] < '0' || s[3] > '9') return false;
  for (const char* id : kIds)
    if (std::memcmp(s, id, 3) == 0) return true;
  return false;
}

// Whether 80 bytes are a standard label, and in which code.
bool IsLabel(const uint8_t* p, size_t n, bool& ascii) {
  // The bytes are tried first as EBCDIC translated through LabelChar, then as raw ASCII; ascii
  // tells ApplyLabel which reading matched.
  if (n != kLabelSize) return false;
  char e[4], a[4];
  for (int i = 0; i < 4; ++i) {
    e[i] = LabelChar(p[i]);
    a[i] = static_cast<char>(p[i]);
  }
  if (IsLabelId(e)) {
    ascii = false;
    return true;
  }
  if (IsLabelId(a)) {
    ascii = true;
    return true;
  }
  return false;
}

std::string Field(const std::string& s, size_t at, size_t len) { return s.substr(at, len); }

// Drops trailing blanks and NULs and widens each remaining byte unchanged to a wchar_t.
std::wstring Trimmed(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\0')) --end;
  return std::wstring(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(end));
}

// A decimal field; blanks around it are allowed, anything else gives 0.
uint64_t Number(const std::string& s) {
  uint64_t v = 0;
  bool digits = false, after = false;
  for (char c : s) {
    if (c == ' ') {
      if (digits) after = true;
      continue;
    }
    // A blank between digits, or any non-digit, makes the field 0: " 12" and "12  " give 12, while
    // "1 2" and "12A" give 0. An all-blank field is 0 as well.
    if (c < '0' || c > '9' || after) return 0;
    digits = true;
    // Once v reaches 2^40, further digits are ignored rather than multiplied in, so a long field
    // cannot overflow; Clamp32 then caps such values for 32-bit fields.
    if (v < (uint64_t(1) << 40)) v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// Judges one header for Bid. Its previous length must equal prev, and the bits of 0x1C and the
// compression value 0x03 are refused. A tapemark is allowed only at a block boundary, with no data
// and neither block flag. At a boundary any other chunk must start a block and carry data; inside
// a block a chunk must not start another.
bool Plausible(const uint8_t* h, uint32_t prev, bool afterEnd) {
  const uint32_t len = uint32_t(h[0]) | (uint32_t(h[1]) << 8);
  const uint32_t p = uint32_t(h[2]) | (uint32_t(h[3]) << 8);
  const uint8_t f1 = h[4];
  if (p != prev) return false;
  if ((f1 & 0x1C) != 0 || (f1 & vttape::kCompressMask) == vttape::kCompressMask) return false;
  if (f1 & vttape::kTapemark) return afterEnd && len == 0 && (f1 & (vttape::kStartOfBlock | vttape::kEndOfBlock)) == 0;
  if (afterEnd) return (f1 & vttape::kStartOfBlock) != 0 && len > 0;
  return (f1 & vttape::kStartOfBlock) == 0;
}

}  // namespace

// Scores the start of an image: 0 when the first header, or the second where n reaches it, is
// implausible. Otherwise the first header earns 50 if its flags2 byte is 0, else 40, and the
// second likewise adds 45 or 35, so two zero bytes give 95.
int TVTTapeImage::Bid(const uint8_t* head, size_t n) {
  if (head == nullptr || n < vttape::kHeaderSize) return 0;
  if (!Plausible(head, 0, true)) return 0;
  const uint32_t len = uint32_t(head[0]) | (uint32_t(head[1]) << 8);
  const uint8_t f1 = head[4];
  int score = head[5] == 0 ? 50 : 40;
  const size_t next = vttape::kHeaderSize + len;
  // The second header is judged only when the given bytes hold it. It must name the first chunk's
  // length as its previous length, and it may start a block only if the first chunk ended one or
  // was a tapemark.
  if (n >= next + vttape::kHeaderSize) {
    const bool ended = (f1 & (vttape::kTapemark | vttape::kEndOfBlock)) != 0;
    if (!Plausible(head + next, len, ended)) return 0;
    score += head[next + 5] == 0 ? 45 : 35;
  }
  // An uncompressed VOL1 label first makes it certain.
  static const uint8_t kVol1[4] = {0xE5, 0xD6, 0xD3, 0xF1};
  if (len == kLabelSize && (f1 & vttape::kCompressMask) == 0 && n >= vttape::kHeaderSize + 4 &&
      std::memcmp(head + vttape::kHeaderSize, kVol1, 4) == 0)
    score = 100;
  return score > 100 ? 100 : score;
}

// The whole walk runs in the constructor, so a damaged image throws before the object exists.
TVTTapeImage::TVTTapeImage(vtplatform::TVTByteSourcePtr src) : FSrc(std::move(src)) {
  if (!FSrc) throw EVTFormatError("Tape image: no bytes to read");
  Walk();
}

// Reads one 80-byte label, converted through LabelChar unless ascii; the field positions are
// zero-based into that text. VOL1 gives the volume serial, HDR1 starts a fresh FPending and opens
// a header group, HDR2 adds block size, record length and RECFM, and EOF1 or EOV1 closes the
// group. Other identifiers change nothing.
void TVTTapeImage::ApplyLabel(const uint8_t* p, bool ascii, bool& headerGroup) {
  std::string s(kLabelSize, ' ');
  for (size_t i = 0; i < kLabelSize; ++i) s[i] = ascii ? static_cast<char>(p[i]) : LabelChar(p[i]);
  const std::string id = s.substr(0, 4);
  if (id == "VOL1") {
    FLabelled = true;
    FVolser = Trimmed(Field(s, 4, 6));
  } else if (id == "HDR1") {
    FLabelled = true;
    headerGroup = true;
    FPending = TVTTapeLabel();
    FPending.Present = true;
    FPending.DSName = Trimmed(Field(s, 4, 17));
    FPending.FileSequence = static_cast<int>(Number(Field(s, 31, 4)));
  } else if (id == "HDR2") {
    headerGroup = true;
    FPending.Present = true;
    const char recfm = s[4];
    uint64_t blk = Number(Field(s, 5, 5));
    if (blk == 0) blk = Number(Field(s, 70, 10));  // the large-block field
    FPending.BLKSIZE = Clamp32(blk);
    FPending.LRECL = Clamp32(Number(Field(s, 10, 5)));
    const char attr = s[38], ctl = s[36];
    const bool blocked = attr == 'B' || attr == 'R';
    const bool spanned = attr == 'S' || attr == 'R';
    std::wstring rf;
    // RECFM is built from the format letter, then B and S from the attribute at 38, then the
    // control character at 36, so 'F', 'B' and 'A' give "FBA". V comes only from EBCDIC labels and
    // D only from ASCII ones; an ASCII F label without a B attribute still gets B when BLKSIZE
    // exceeds LRECL.
    if (recfm == 'F') {
      rf = L"F";
      if (blocked || (ascii && FPending.LRECL > 0 && FPending.BLKSIZE > FPending.LRECL)) rf += L'B';
      if (spanned) rf += L'S';
    } else if (recfm == 'V' && !ascii) {
      rf = L"V";
      if (blocked) rf += L'B';
      if (spanned) rf += L'S';
    } else if (recfm == 'D' && ascii) {
      rf = L"D";
    } else {
      rf = L"U";
    }
    if (ctl == 'A' || ctl == 'M') rf += static_cast<wchar_t>(ctl);
    FPending.RECFM = rf;
  } else if (id == "EOF1" || id == "EOV1") {
    headerGroup = false;
  }
}

// Reads each chunk header once with data skipping on, grouping blocks into segments between
// tapemarks. A segment whose first block is a label is a label group; any other segment is a data
// file, counted in cur. A header group that ends at a tapemark sets expectData, so the next data
// file, or an empty segment, takes FPending as its label.
void TVTTapeImage::Walk() {
  enum class TSeg { Empty, Label, Data };
  TChunkReader rd(*FSrc, 0);
  rd.SetSkipData(true);
  TSeg seg = TSeg::Empty;       // what the blocks since the last tapemark are
  TVTTapeFile cur;              // the data file being counted
  bool headerGroup = false;     // the current label group announces a data set
  bool expectData = false;      // a header group ended: the next file is its data
  bool lastWasTapemark = false;
  bool inBlock = false;
  int64_t blockOffset = 0;
  uint64_t blockStored = 0;
  uint8_t blockComp = 0;
  bool collect = false;         // keep the block's bytes: it may be a label
  std::vector<uint8_t> small, plain;
  wchar_t cutKind = L'U';       // the data file's record format: F, V, U...
  uint32_t cutLrecl = 0;

  // Files are numbered from 1 in the order found. FPending is attached only when a header group
  // announced this file, and expectData is consumed either way.
  auto addFile = [&](TVTTapeFile f) {
    if (FFiles.size() >= kMaxFiles)
      throw EVTFormatError("Tape image: more than " + std::to_string(kMaxFiles) + " files, at offset " +
                           std::to_string(f.Offset));
    f.Number = static_cast<int>(FFiles.size()) + 1;
    if (expectData) f.Label = FPending;
    FFiles.push_back(std::move(f));
    expectData = false;
  };

  TChunk c;
  while (rd.Next(c)) {
    const uint8_t f1 = c.Flags1;
    if (f1 & vttape::kTapemark) {
      if (inBlock)
        throw EVTFormatError("Tape image: a tapemark at offset " + std::to_string(c.Offset) +
                             " comes inside the block that starts at offset " + std::to_string(blockOffset));
      if (c.Len != 0)
        throw EVTFormatError("Tape image: the tapemark at offset " + std::to_string(c.Offset) + " carries " +
                             std::to_string(c.Len) + " bytes of data");
      // Two tapemarks with nothing between them end the tape, unless a header group still waits
      // for its data; that empty segment is then recorded as a file without blocks.
      if (seg == TSeg::Empty && !expectData && lastWasTapemark) return;  // two in a row: the end of the tape
      if (seg == TSeg::Label) {
        expectData = headerGroup;
        headerGroup = false;
      } else if (seg == TSeg::Data) {
        addFile(cur);
      } else if (expectData) {
        TVTTapeFile empty;  // a labelled data set without blocks
        empty.Offset = c.Offset;
        addFile(empty);
      }
      seg = TSeg::Empty;
      lastWasTapemark = true;
      continue;
    }
    lastWasTapemark = false;
    const uint8_t comp = f1 & vttape::kCompressMask;
    if (f1 & vttape::kStartOfBlock) {
      if (inBlock)
        throw EVTFormatError("Tape image: the chunk at offset " + std::to_string(c.Offset) +
                             " starts a block, but the block at offset " + std::to_string(blockOffset) + " has not ended");
      inBlock = true;
      blockOffset = c.Offset;
      blockStored = 0;
      blockComp = comp;
      // Only a segment's first block, or the blocks of a label group, may be labels; blocks inside
      // a data file are never kept, so their data stays unread.
      collect = seg != TSeg::Data;
      small.clear();
    } else if (!inBlock) {
      throw EVTFormatError("Tape image: the chunk at offset " + std::to_string(c.Offset) +
                           " continues a block that has no start (flags " + vttape::Hex(f1) + ")");
    } else if (comp != blockComp) {
      throw EVTFormatError("Tape image: the chunk at offset " + std::to_string(c.Offset) +
                           " is compressed otherwise than the block at offset " + std::to_string(blockOffset));
    }
    if (comp == vttape::kCompressMask)
      throw EVTFormatError("Tape image: the chunk at offset " + std::to_string(c.Offset) +
                           " has unknown compression flags (" + vttape::Hex(f1) + ")");
    // One compressed chunk anywhere marks the image as HET.
    if (comp) FFormat = TVTTapeFormat::tfHET;
    blockStored += c.Len;
    if (collect) {
      // A block whose stored bytes pass kLabelCandidate stops being collected, and the bytes kept
      // so far go unused.
      if (blockStored <= kLabelCandidate)
        rd.AppendData(c, small);
      else
        collect = false;
    }
    if (!(f1 & vttape::kEndOfBlock)) continue;

    inBlock = false;
    bool isLabel = false, ascii = false;
    const uint8_t* lp = nullptr;
    if (collect) {
      if (blockComp) {
        std::string why;  // data that does not decompress to a label is left to the block readers
        // With the limit at kLabelSize, anything that inflates past 80 bytes fails and counts as
        // data; such a failure is not an error here.
        if (vttape::Decompress(blockComp, small.data(), small.size(), plain, kLabelSize, why)) {
          lp = plain.data();
          isLabel = IsLabel(lp, plain.size(), ascii);
        }
      } else {
        lp = small.data();
        isLabel = IsLabel(lp, small.size(), ascii);
      }
    }
    // The first block after a tapemark decides what the segment is, and later blocks inherit that.
    if (seg == TSeg::Empty) {
      seg = isLabel ? TSeg::Label : TSeg::Data;
      if (seg == TSeg::Data) {
        cur = TVTTapeFile();
        cur.Offset = blockOffset;
        cur.KnownRecords = 0;
        // How the file's blocks are cut, from the label it will get (see addFile).
        const std::wstring& rf = expectData ? FPending.RECFM : std::wstring();
        cutKind = rf.empty() ? L'U' : rf[0];
        cutLrecl = expectData ? FPending.LRECL : 0;
      }
    }
    if (seg == TSeg::Label) {
      if (isLabel) ApplyLabel(lp, ascii, headerGroup);
    } else {
      ++cur.Blocks;
      cur.StoredBytes += blockStored;
      // Records are counted only while every block allows it, and once the count is -1 it stays
      // unknown. U counts one record per block. F with a known LRECL and uncompressed data divides
      // the stored bytes by LRECL, rounding up: 800 bytes at LRECL 80 give 10, and 810 give 11.
      // Other formats and compressed F blocks give -1.
      if (cur.KnownRecords >= 0) {
        if (blockStored == 0) {
          cur.KnownRecords = -1;  // an empty block: left to the record readers
        } else if (cutKind == L'U') {
          ++cur.KnownRecords;
        } else if (cutKind == L'F' && cutLrecl > 0 && !blockComp) {
          cur.KnownRecords += static_cast<int64_t>((blockStored + cutLrecl - 1) / cutLrecl);
        } else {
          cur.KnownRecords = -1;
        }
      }
    }
  }
  // The image may end without closing tapemarks, and a pending data file is still added; a block
  // left open is an error.
  if (inBlock)
    throw EVTFormatError("Tape image: the image ends inside the block that starts at offset " +
                         std::to_string(blockOffset));
  if (seg == TSeg::Data) addFile(cur);
}
