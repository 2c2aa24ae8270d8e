// The blocks of a tape file (joined over their chunks, decompressed) and its logical records.
#include <algorithm>

#include "common/VTFormatError.h"
#include "tape/VTTapeChunks.h"
#include "tape/VTTapeImage.h"

using vttape::TChunk;
using vttape::TChunkReader;

// Builds the prefix every error of this file starts with; for example, file 2 named A.B with its
// block at offset 123 gives "Tape file 2 (A.B), block at offset 123: ".
std::string TVTTapeImage::Where(const TVTTapeFile& f, int64_t offset) {
  std::string s = "Tape file " + std::to_string(f.Number);
  if (!f.Label.DSName.empty()) {
    s += " (";
    // Any character outside printable ASCII becomes '?', so the narrow message never takes a
    // truncated wide character.
    for (wchar_t c : f.Label.DSName) s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    s += ")";
  }
  return s + ", block at offset " + std::to_string(offset) + ": ";
}

// Reads chunks from f.Offset and joins them into blocks, keeping three things: whether a block is
// open, its compression bits, and the offset of its first chunk. It hands each ended block to
// onBlock with that offset and returns as soon as onBlock gives false.
void TVTTapeImage::BlocksOf(const TVTTapeFile& f, const TBlockFn& onBlock) {
  // With no blocks nothing is read, so no reader is opened at what may be a tapemark.
  if (f.Blocks == 0) return;
  TChunkReader rd(*FSrc, f.Offset);
  std::vector<uint8_t> stored, plain;
  uint64_t done = 0;
  bool inBlock = false;
  int64_t offset = f.Offset;
  uint8_t comp = 0;
  TChunk c;
  // Counts ended blocks, not chunks: the loop stops right after the end chunk of the f.Blocks-th
  // block and never reads the tapemark that follows it.
  while (done < f.Blocks) {
    bool more;
    try {
      more = rd.Next(c);
    } catch (const EVTFormatError& e) {
      // The reader's message gets the file and the current block's offset in front.
      throw EVTFormatError(Where(f, offset) + e.what());
    }
    if (!more) throw EVTFormatError(Where(f, offset) + "the image ends before the file's last block");
    const uint8_t f1 = c.Flags1;
    // The walk counted f.Blocks blocks before this file's tapemark, so meeting a tapemark sooner
    // means the image is not what the walk saw.
    if (f1 & vttape::kTapemark)
      throw EVTFormatError(Where(f, offset) + "a tapemark at offset " + std::to_string(c.Offset) +
                           " comes before the file's last block");
    if (f1 & vttape::kStartOfBlock) {
      if (inBlock)
        throw EVTFormatError(Where(f, offset) + "the block has not ended when the chunk at offset " +
                             std::to_string(c.Offset) + " starts another");
      inBlock = true;
      offset = c.Offset;
      // Every later chunk of the block must carry these same compression bits (checked below).
      comp = f1 & vttape::kCompressMask;
      stored.clear();
    } else if (!inBlock) {
      throw EVTFormatError(Where(f, c.Offset) + "the chunk continues a block that has no start");
    } else if ((f1 & vttape::kCompressMask) != comp) {
      throw EVTFormatError(Where(f, offset) + "the chunk at offset " + std::to_string(c.Offset) +
                           " is compressed otherwise than the block");
    }
    // The block's bytes, decompressed where compressed, to onBlock; false: stop.
    auto finish = [&](const uint8_t* data, size_t len) {
      inBlock = false;
      ++done;
      // Uncompressed blocks go out as they lie; compressed ones are expanded into plain, which is
      // reused from block to block and capped at kMaxBlock.
      if (!comp) return onBlock(data, len, offset);
      std::string why;
      if (!vttape::Decompress(comp, data, len, plain, kMaxBlock, why)) throw EVTFormatError(Where(f, offset) + why);
      return onBlock(plain.data(), plain.size(), offset);
    };
    // A block of one chunk is handed out from the reader's buffer, without a copy.
    if ((f1 & vttape::kStartOfBlock) && (f1 & vttape::kEndOfBlock)) {
      // When the reader gives no buffer for the chunk, it falls through to the copying path like a
      // chunk of a longer block.
      if (const uint8_t* data = rd.BufferedData(c)) {
        if (!finish(data, c.Len)) return;
        continue;
      }
    }
    // Checked before appending: with 100 bytes short of kMaxBlock stored, a 200-byte chunk is
    // refused.
    if (stored.size() + c.Len > kMaxBlock)
      throw EVTFormatError(Where(f, offset) + "the block is longer than " + std::to_string(kMaxBlock) + " bytes");
    try {
      rd.AppendData(c, stored);
    } catch (const EVTFormatError& e) {
      throw EVTFormatError(Where(f, offset) + e.what());
    }
    // Without end-of-block the block stays open, and the next chunk must continue it.
    if (!(f1 & vttape::kEndOfBlock)) continue;
    if (!finish(stored.data(), stored.size())) return;
  }
}

void TVTTapeImage::ForEachBlock(const TVTTapeFile& f, const TVTTapeDataFn& onBlock) {
  BlocksOf(f, [&](const uint8_t* p, size_t n, int64_t) { return onBlock(p, n); });
}

// Restarts by treating the rest of the file as a file that begins at from.Offset. A file of 10
// blocks with from.Index 4 reads 6 blocks, numbered 4 to 9.
void TVTTapeImage::ForEachBlockAt(const TVTTapeFile& file, const TVTTapeMark& from, const TVTTapeBlockAtFn& onBlock) {
  // An index equal to the count leaves Blocks at 0, so nothing is read.
  if (from.Index > file.Blocks) return;
  TVTTapeFile f = file;
  f.Offset = from.Offset;
  f.Blocks = file.Blocks - from.Index;
  TVTTapeMark block{from.Offset, from.Index};
  bool firstBlock = true;
  BlocksOf(f, [&](const uint8_t* p, size_t n, int64_t offset) {
    // The first block keeps from.Index; each later one counts up by one.
    if (!firstBlock) ++block.Index;
    firstBlock = false;
    block.Offset = offset;
    return onBlock(p, n, block);
  });
}

namespace {

// Descriptor fields are big-endian.
uint32_t BE16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

void TVTTapeImage::ForEachRecord(const TVTTapeFile& f, const TVTTapeDataFn& onRecord) {
  ForEachRecordAt(f, TVTTapeMark{f.Offset, 0},
                  [&](const uint8_t* p, size_t n, const TVTTapeMark&, bool) { return onRecord(p, n); });
}

// Restarts the same way as ForEachBlockAt, then cuts records by the first letter of RECFM once any
// A or M suffix is dropped.
void TVTTapeImage::ForEachRecordAt(const TVTTapeFile& file, const TVTTapeMark& from, const TVTTapeRecordAtFn& onRecordAt) {
  if (from.Index > file.Blocks) return;
  // The rest of the file, from that block on.
  TVTTapeFile f = file;
  f.Offset = from.Offset;
  f.Blocks = file.Blocks - from.Index;
  TVTTapeMark block{from.Offset, from.Index};
  bool first = true;   // no record of the block handed out yet
  bool clean = true;   // no spanned record runs into the block
  auto onRecord = [&](const uint8_t* p, size_t n) {
    // Only the first record handed out in a block, in a block that no spanned record runs into, is
    // a point reading may restart from.
    const bool restartable = first && clean;
    first = false;
    return onRecordAt(p, n, block, restartable);
  };
  // Called at the start of each block with its offset.
  auto nextBlock = [&](int64_t offset, bool openRecord) {
    // The first call comes with from.Offset and keeps from.Index; each later block has a new
    // offset and counts up.
    if (offset != block.Offset) {
      ++block.Index;
      block.Offset = offset;
    }
    first = true;
    // A spanned record still open when the block starts makes the whole block unfit to restart
    // from.
    clean = !openRecord;
  };
  std::wstring rf = f.Label.RECFM;
  // For example, "FBA" becomes "FB", whose kind is 'F'.
  if (!rf.empty() && (rf.back() == L'A' || rf.back() == L'M')) rf.pop_back();
  const wchar_t kind = rf.empty() ? L'U' : rf[0];
  const uint32_t lrecl = f.Label.LRECL;
  bool stopped = false;

  // An F file with LRECL 0 takes the U path below. With LRECL 80, a 200-byte block gives records
  // of 80, 80 and 40 bytes.
  if (kind == L'F' && lrecl > 0) {
    BlocksOf(f, [&](const uint8_t* p, size_t n, int64_t offset) {
      nextBlock(offset, false);
      for (size_t pos = 0; pos < n; pos += lrecl)
        if (!onRecord(p + pos, std::min<size_t>(lrecl, n - pos))) return false;
      return true;
    });
    return;
  }

  if (kind == L'V') {
    // An S anywhere marks the spanned formats VS and VBS.
    const bool spanned = rf.find(L'S') != std::wstring::npos;
    std::vector<uint8_t> rec;  // a spanned record being joined
    bool open = false;
    int64_t lastOffset = f.Offset;
    auto emit = [&](const uint8_t* data, size_t len) {
      // Remembers a stop, so the end-of-file check below does not take an early stop for a
      // truncated record.
      stopped = !onRecord(data, len);
      return !stopped;
    };
    TVTTapeMark recordBlock;  // the block a spanned record being joined starts in
    bool recordRestartable = false;
    BlocksOf(f, [&](const uint8_t* p, size_t n, int64_t offset) {
      nextBlock(offset, open);
      lastOffset = offset;
      if (n < 4)
        throw EVTFormatError(Where(f, offset) + "the block has " + std::to_string(n) +
                             " bytes, too few for its block descriptor");
      // A block descriptor with the top bit set holds a 31-bit length (large blocks).
      const uint32_t bdw = (p[0] & 0x80) ? (BE32(p) & 0x7FFFFFFFu) : BE16(p);
      if (bdw < 4 || bdw > n)
        throw EVTFormatError(Where(f, offset) + "the block descriptor gives a length of " + std::to_string(bdw) +
                             ", but the block has " + std::to_string(n) + " bytes");
      size_t pos = 4;
      while (pos < bdw) {
        if (bdw - pos < 4)
          throw EVTFormatError(Where(f, offset) + "the record descriptor at byte " + std::to_string(pos) +
                               " is cut short by the end of the block");
        const uint32_t rl = BE16(p + pos);
        // The segment flags are the low two bits of the descriptor's third byte.
        const uint8_t segment = p[pos + 2] & 0x03;
        if (rl < 4 || rl > bdw - pos)
          throw EVTFormatError(Where(f, offset) + "the record descriptor at byte " + std::to_string(pos) +
                               " gives a length of " + std::to_string(rl) + ", outside the block's " +
                               std::to_string(bdw) + " bytes");
        const uint8_t* data = p + pos + 4;
        const size_t dl = rl - 4;
        pos += rl;
        // Non-spanned formats hand each record out whole and ignore the segment flags.
        if (!spanned) {
          if (!emit(data, dl)) return false;
          continue;
        }
        // Segment flags: 0 whole record, 1 first, 2 last, 3 middle segment.
        if ((segment == 0 || segment == 1) && open)
          throw EVTFormatError(Where(f, offset) + "a new record starts at byte " + std::to_string(pos - rl) +
                               " before the spanned record before it has its last segment");
        if ((segment == 2 || segment == 3) && !open)
          throw EVTFormatError(Where(f, offset) + "the segment at byte " + std::to_string(pos - rl) +
                               " continues a spanned record that has no first segment");
        if (segment == 0) {
          if (!emit(data, dl)) return false;
          continue;
        }
        // The joined record belongs to the block its first segment lies in, and is restartable on
        // the same terms as a whole record there. Setting first to false keeps later records of
        // this block from being marked restartable.
        if (segment == 1) {
          rec.clear();
          recordBlock = block;
          recordRestartable = first && clean;
          first = false;
        }
        if (rec.size() + dl > kMaxRecord)
          throw EVTFormatError(Where(f, offset) + "a spanned record grows longer than " +
                               std::to_string(kMaxRecord) + " bytes");
        rec.insert(rec.end(), data, data + dl);
        // First and middle segments leave the record open; nextBlock passes that on, so the next
        // block is not clean.
        open = segment != 2;
        if (segment == 2) {
          // Handed out with the block it started in, not the block that ends it.
          stopped = !onRecordAt(rec.data(), rec.size(), recordBlock, recordRestartable);
          if (stopped) return false;
        }
      }
      return true;
    });
    if (open && !stopped)
      throw EVTFormatError(Where(f, lastOffset) + "the file ends inside a spanned record");
    return;
  }

  if (kind == L'D') {
    // ASCII variable records: a 4-digit length (itself included), the block padded with '^'.
    BlocksOf(f, [&](const uint8_t* p, size_t n, int64_t offset) {
      nextBlock(offset, false);
      size_t pos = 0;
      // Stops at the '^' padding or when fewer than 4 bytes are left.
      while (n - pos >= 4 && p[pos] != '^') {
        uint32_t rl = 0;
        for (size_t i = 0; i < 4; ++i) {
          const uint8_t d = p[pos + i];
          if (d < '0' || d > '9')
            throw EVTFormatError(Where(f, offset) + "the record descriptor at byte " + std::to_string(pos) +
                                 " is not a decimal length");
          // For example, "0012" gives 12: the 4 length bytes and 8 bytes of data.
          rl = rl * 10 + (d - '0');
        }
        if (rl < 4 || rl > n - pos)
          throw EVTFormatError(Where(f, offset) + "the record descriptor at byte " + std::to_string(pos) +
                               " gives a length of " + std::to_string(rl) + ", outside the block");
        if (!onRecord(p + pos + 4, rl - 4)) return false;
        pos += rl;
      }
      return true;
    });
    return;
  }

  // U, or no label: each block is a record.
  BlocksOf(f, [&](const uint8_t* p, size_t n, int64_t offset) {
    nextBlock(offset, false);
    return onRecord(p, n);
  });
}
