// Reader of ZIP archives: the central directory (ZIP64 included) and the data of stored and
// deflated entries, streamed through a sink or handed over as a byte source. Every offset and
// length read from the archive is checked against the size of its source; a damaged or
// unsupported archive ends in EVTFormatError naming what broke (an entry's name, an offset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/VTByteSource.h"

struct TVTZipEntry {
  std::wstring Name;            // UTF-8 when general-purpose flag bit 11 is set, else code page 437
  uint16_t Method = 0;          // 0 stored, 8 deflate
  uint16_t Flags = 0;
  uint32_t CRC32 = 0;
  uint64_t CompressedSize = 0, Size = 0, LocalHeaderOffset = 0;  // ZIP64 values when present
  bool IsDirectory() const;     // name ends with '/'
  bool Encrypted() const;       // flag bit 0
};

using TVTZipSink = std::function<void(const uint8_t* data, size_t len)>;

class TVTZipArchive {
 public:
  // How sure the first bytes (n of them, of a source of fileSize bytes) are a ZIP archive: 0 (not) to 100.
  static int Bid(const uint8_t* head, size_t n, int64_t fileSize);
  // Reads the end of central directory (ZIP64 end record and locator when present) and the
  // central directory; raises EVTFormatError naming what is wrong.
  explicit TVTZipArchive(vtplatform::TVTByteSourcePtr src);
  const std::vector<TVTZipEntry>& Entries() const { return FEntries; }
  // Streams entry i's uncompressed bytes to sink; CRC-32 and the size are checked at the end
  // (an error names the entry). An encrypted entry, or a method other than stored/deflate, is
  // refused by name. More than maxBytes of output raises EVTFormatError.
  void Extract(size_t i, const TVTZipSink& sink, uint64_t maxBytes);
  // Entry i's bytes as a source: for a stored entry, a range of the archive (after its CRC has
  // been checked by one pass); for deflate, inflated into a spill (memory up to its limit, else
  // a temporary file). Same errors as Extract.
  vtplatform::TVTByteSourcePtr Open(size_t i, uint64_t maxBytes);

  // The bytes read and written per step while extracting.
  static constexpr size_t kChunkSize = size_t(256) << 10;

 private:
  // Where the central directory lies, as the end records tell.
  struct TDirectory {
    uint64_t Offset = 0, Size = 0, Count = 0;
  };
  // Entry i's data: where it starts in the archive, after its local header.
  struct TDataRange {
    uint64_t Offset = 0, Length = 0;
  };

  bool TryEndRecord(int64_t pos, const uint8_t* rec, TDirectory& dir, std::string& why);
  void ReadDirectory(const TDirectory& dir);
  // Checks that entry i can be extracted (not encrypted, a known method, the declared size
  // within maxBytes) and finds its data.
  TDataRange Locate(size_t i, uint64_t maxBytes);
  std::string EntryText(size_t i) const;

  vtplatform::TVTByteSourcePtr FSrc;
  int64_t FSize = 0;
  std::vector<TVTZipEntry> FEntries;
};
