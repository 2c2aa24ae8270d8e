// Writes the IEBCOPY unload of a partitioned data set as logical records: COPYR1, COPYR2, the
// directory blocks, then each member's blocks with their count fields and an end-of-member
// marker. The blocks are laid out on 3390 tracks as the library would hold them on disk, so
// that the count fields and the directory's TTRs agree and a receiving system (or any program
// that loads an unload onto a disk) can place every member.
//
// The members are written first, as they are read (each block placed on its track as it
// comes); the header records, which name where the members went, are written afterwards into
// the room left for them: their lengths are known from the start (HeaderRecords before any
// member gives records of the final lengths).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One directory entry: a member or an alias of one.
struct TVTUnloadEntry {
  uint8_t Name[8] = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};  // host bytes, blank-padded
  std::wstring DisplayName;        // for messages
  size_t Member = 0;               // index of the member whose data it names
  bool Alias = false;
  std::vector<uint8_t> UserData;   // at most 62 bytes (made even with a zero byte)
};

// The attributes of the library the unload describes.
struct TVTUnloadDataSet {
  uint8_t RecfmByte = 0x90;        // DCB RECFM: 0x90 FB, 0x50 VB, 0xC0 U
  uint16_t LRECL = 80;
  uint16_t BLKSIZE = 27920;
};

class TVTUnloadWriter {
 public:
  using TRecordSink = std::function<void(const uint8_t* data, size_t len)>;

  // memberNames[m]: member m's name, for messages; entries name members by index. The entries'
  // user data may be placeholders of the final lengths (see SetUserData).
  TVTUnloadWriter(const TVTUnloadDataSet& ds, std::vector<TVTUnloadEntry> entries,
                  std::vector<std::wstring> memberNames);

  // Directory blocks written and allocated (INMDIR), tracks the library takes.
  uint32_t DirBlocksWritten() const { return FDirWritten; }
  uint32_t DirBlocksAllocated() const { return FDirAllocated; }
  uint32_t TracksUsed() const { return FLastR ? FTrack + 1 : FTrack; }
  // What the library holds in bytes (block data and directory), for INMSIZE.
  uint64_t DataBytes() const { return FDataBytes; }

  // COPYR1, COPYR2 and the directory records, entries in host collating order: their lengths
  // never change, their content is final once every member has ended.
  void WriteHeader(const TRecordSink& sink) const;
  // Member m's blocks, then EndMember once; each member starts a new logical record. A
  // library that needs more than the 65,535 tracks a TTR can address raises EVTFormatError
  // naming the member that does not fit.
  void Block(size_t m, const uint8_t* data, size_t len, const TRecordSink& sink);
  void EndMember(size_t m, const TRecordSink& sink);
  // Member m's user data (and its aliases'), of the length its entries were given.
  void SetUserData(size_t m, const std::vector<uint8_t>& ud);

  // 3390 cells taken by a record of key length kl and data length dl (1729 to a track).
  static unsigned TrackCells3390(unsigned kl, unsigned dl);

 private:
  struct TAddr {
    uint16_t Cyl = 0, Trk = 0;
    uint8_t R = 0;
  };
  TAddr Abs(uint32_t relTrack, uint8_t r) const;
  TAddr Place(size_t m, unsigned dl);
  void CountField(uint8_t* out, const TAddr& a, uint8_t kl, uint16_t dl) const;
  void Flush(const TRecordSink& sink);
  void Start(size_t m, const TRecordSink& sink);

  TVTUnloadDataSet FDS;
  std::vector<TVTUnloadEntry> FEntries;   // sorted by name
  std::vector<std::vector<size_t>> FEntriesOf;  // per member: its entries (itself, aliases)
  std::vector<std::wstring> FNames;
  std::vector<uint32_t> FFirstRel;        // per member: relative track of its first record
  std::vector<uint8_t> FFirstR;
  std::vector<TAddr> FDirAddr;
  uint32_t FDirWritten = 0, FDirAllocated = 0;
  uint16_t FStartCyl = 1;
  uint64_t FDataBytes = 0;
  // Track layout: the track being filled, its cells used and its last record number.
  uint32_t FTrack = 0;
  unsigned FUsed = 0, FLastR = 0;
  // Streaming state.
  size_t FCurMember = static_cast<size_t>(-1);
  bool FFirstPlaced = false;
  std::vector<uint8_t> FRecord;
};
