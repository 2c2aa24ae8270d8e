// Reader of AWS and HET tape images: the chunked blocks and tapemarks of an emulated tape,
// the data files between the tapemarks and their standard labels, and the blocks and logical
// records of each file. The image is walked once when opened (headers only); a file's blocks
// are read again from its start offset when asked for, so memory stays bounded whatever the
// size of the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/VTByteSource.h"

enum class TVTTapeFormat { tfAWS, tfHET };

struct TVTTapeLabel {
  bool Present = false;        // the file had HDR1/HDR2
  std::wstring DSName;         // HDR1's 17-character identifier, trailing blanks removed, as the label has it
  std::wstring RECFM;          // "F", "FB", "V", "VB", "VS", "VBS", "U", with "A" or "M" appended for control characters; empty without labels
  uint32_t LRECL = 0, BLKSIZE = 0;
  int FileSequence = 0;        // HDR1's file sequence number
};

struct TVTTapeFile {
  int Number = 0;              // 1-based among the data files of the tape
  TVTTapeLabel Label;
  int64_t Offset = 0;          // image offset of the header of the file's first data block
  uint64_t Blocks = 0;         // data blocks
  uint64_t StoredBytes = 0;    // the blocks' bytes as stored (compressed where compressed)
  // The logical records, where the walk knows them from the blocks' lengths alone: F/FB files
  // whose blocks are stored uncompressed (LRECL-byte pieces, a short last one counted), U files
  // and files without labels (a record a block); -1 otherwise (V formats, compressed F blocks).
  int64_t KnownRecords = -1;
};

using TVTTapeDataFn = std::function<bool(const uint8_t* data, size_t len)>;  // false stops

// A block of a tape file: where its first chunk lies, and its number in the file from 0.
struct TVTTapeMark {
  int64_t Offset = 0;
  uint64_t Index = 0;
};
// A record, the block its first bytes lie in, and whether reading may start again there
// (the first record that starts in that block, no spanned record running into it).
using TVTTapeRecordAtFn =
    std::function<bool(const uint8_t* data, size_t len, const TVTTapeMark& block, bool restartable)>;

class TVTTapeImage {
 public:
  // Longest block (stored or decompressed) and longest spanned record handed out.
  static constexpr size_t kMaxBlock = size_t(16) << 20;
  static constexpr size_t kMaxRecord = size_t(16) << 20;
  // More data files than this is taken for a damaged image.
  static constexpr size_t kMaxFiles = 100000;

  // How sure the first bytes (n of them) are an AWS or HET image: 0 to 100. A plausible first
  // header (previous length 0, flags with start of block or tapemark, sane lengths) and, where
  // n allows, a plausible second one.
  static int Bid(const uint8_t* head, size_t n);

  // Walks the whole image once (headers only, never decompressing data blocks, labels excepted)
  // and builds the list of data files with their labels. Raises EVTFormatError naming the
  // offset and what is wrong. An image that just ends, without the final tapemarks, is accepted.
  explicit TVTTapeImage(vtplatform::TVTByteSourcePtr src);

  TVTTapeFormat Format() const { return FFormat; }
  bool Labelled() const { return FLabelled; }  // VOL1 or HDR1 seen
  std::wstring Volser() const { return FVolser; }
  const std::vector<TVTTapeFile>& Files() const { return FFiles; }

  // Each data block of file f, joined over its chunks and decompressed, in order. A block
  // longer than kMaxBlock is refused. Errors name the file and the block's offset.
  void ForEachBlock(const TVTTapeFile& f, const TVTTapeDataFn& onBlock);
  // The same from the block `from` on (the file's first block when from is {f.Offset, 0}, or
  // one this gave), each block with its place.
  using TVTTapeBlockAtFn = std::function<bool(const uint8_t* data, size_t len, const TVTTapeMark& block)>;
  void ForEachBlockAt(const TVTTapeFile& f, const TVTTapeMark& from, const TVTTapeBlockAtFn& onBlock);

  // Each logical record of file f as its label's RECFM cuts the blocks: F/FB: LRECL-byte
  // pieces (a short last piece kept); V/VB: by block and record descriptors, descriptors
  // dropped; VS/VBS: segments joined into records by their descriptors' flags; D (ASCII
  // labels): by the 4-digit lengths; U or no label: each block is one record. A damaged
  // descriptor is EVTFormatError naming the file and block.
  void ForEachRecord(const TVTTapeFile& f, const TVTTapeDataFn& onRecord);
  // The same from the block `from` on (the file's first block when from is {f.Offset, 0}, or
  // a block this gave as restartable), each record with the block it starts in.
  void ForEachRecordAt(const TVTTapeFile& f, const TVTTapeMark& from, const TVTTapeRecordAtFn& onRecord);

 private:
  using TBlockFn = std::function<bool(const uint8_t* data, size_t len, int64_t offset)>;

  void Walk();
  // Takes an 80-byte label block into the volume's or the pending file's label.
  void ApplyLabel(const uint8_t* p, bool ascii, bool& headerGroup);
  void BlocksOf(const TVTTapeFile& f, const TBlockFn& onBlock);
  // "tape file 2 (A.B.C), block at offset 123: " for error messages.
  static std::string Where(const TVTTapeFile& f, int64_t offset);

  vtplatform::TVTByteSourcePtr FSrc;
  TVTTapeFormat FFormat = TVTTapeFormat::tfAWS;
  bool FLabelled = false;
  std::wstring FVolser;
  std::vector<TVTTapeFile> FFiles;
  TVTTapeLabel FPending;  // the label of the data file the last header group announced
};
