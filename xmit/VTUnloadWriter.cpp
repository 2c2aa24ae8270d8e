/*
 * Builds an unloaded library as a stream of records handed to a sink. The constructor checks and
 * sorts the directory entries, counts and places the directory blocks on simulated 3390 tracks,
 * and leaves room for spare ones. Block and EndMember then place each member's blocks after them,
 * packing count fields and data into records of at most 32,752 bytes and noting each member's
 * first address. WriteHeader reads those addresses and the tracks used, so its directory is right
 * only once every member has ended.
 */
#include "xmit/VTUnloadWriter.h"

#include <algorithm>
#include <cstring>

#include "common/VTFormatError.h"
#include "platform/VTPlatform.h"

namespace {

// Cells of one track, against which each record's cost from TrackCells3390 is charged.
constexpr unsigned kTrackCells = 1729;        // a 3390 track
constexpr uint16_t kTracksPerCyl = 15;
constexpr size_t kCountLen = 12;              // F M BB CC HH R KL DL
// A directory block as written: 12 + 8 + 256 = 276 bytes.
constexpr size_t kDirBlockLen = kCountLen + 8 + 256;
constexpr size_t kDirBlocksPerRecord = 11;    // as many as fit a 3120-byte unload block
constexpr size_t kMaxRecord = 32752;          // data of one unload record (LRECL 32756, VS)

unsigned CeilDiv(unsigned a, unsigned b) { return (a + b - 1) / b; }

void PutBE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
  PutBE16(p, v >> 16);
  PutBE16(p + 2, v & 0xFFFF);
}

// Name 8, TTR 3, flag 1, then the user data rounded up to whole halfwords: 5 bytes give 12 + 6 =
// 18.
size_t EntryLen(const TVTUnloadEntry& e) { return 12 + (e.UserData.size() + 1) / 2 * 2; }

}  // namespace

unsigned TVTUnloadWriter::TrackCells3390(unsigned kl, unsigned dl) {
  // An 80-byte data-only record costs 10 + 9 + CeilDiv(80 + 6 + 6, 34) = 22 cells; a directory
  // block (key 8, data 256) costs 10 + 10 + 18 = 38.
  auto area = [](unsigned n) { return n ? 9 + CeilDiv(n + 6 * CeilDiv(n + 6, 232) + 6, 34) : 0; };
  return 10 + area(kl) + area(dl);
}

TVTUnloadWriter::TVTUnloadWriter(const TVTUnloadDataSet& ds, std::vector<TVTUnloadEntry> entries,
                                 std::vector<std::wstring> memberNames)
    : FDS(ds), FEntries(std::move(entries)), FNames(std::move(memberNames)) {
  for (TVTUnloadEntry& e : FEntries) {
    // At most 31 halfwords, the count the flag byte's low bits carry; an odd length gets a zero
    // byte so that count stays exact.
    if (e.UserData.size() > 62) throw EVTFormatError("directory user data of " + vtplatform::ToUtf8(e.DisplayName) + " is longer than 62 bytes");
    if (e.UserData.size() % 2) e.UserData.push_back(0);
    if (e.Member >= FNames.size()) throw EVTFormatError("directory entry " + vtplatform::ToUtf8(e.DisplayName) + " names no member");
  }
  // Host collating order: digits after letters, national characters before them.
  std::stable_sort(FEntries.begin(), FEntries.end(), [](const TVTUnloadEntry& a, const TVTUnloadEntry& b) {
    // Bytes compared unsigned, so the order is that of the host names' encoding; equal names are
    // rejected just below.
    return std::memcmp(a.Name, b.Name, 8) < 0;
  });
  for (size_t i = 1; i < FEntries.size(); ++i)
    if (std::memcmp(FEntries[i - 1].Name, FEntries[i].Name, 8) == 0)
      throw EVTFormatError("two directory entries are named " + vtplatform::ToUtf8(FEntries[i].DisplayName));
  // Each member's entries (its own and its aliases'), which SetUserData must all change together.
  FEntriesOf.resize(FNames.size());
  for (size_t i = 0; i < FEntries.size(); ++i) FEntriesOf[FEntries[i].Member].push_back(i);

  // Directory blocks: 254 bytes of entries each, the end entry in the last.
  size_t used = 0;
  FDirWritten = 1;
  for (const TVTUnloadEntry& e : FEntries) {
    if (used + EntryLen(e) > 254) {
      ++FDirWritten;
      used = 0;
    }
    used += EntryLen(e);
  }
  if (used + 12 > 254) ++FDirWritten;
  // Eight written blocks give 8 + 2 + 2 = 12 allocated.
  FDirAllocated = FDirWritten + FDirWritten / 4 + 2;  // room for members added after receipt
  for (uint32_t i = 0; i < FDirAllocated; ++i) {
    // Placed before any member, so member data starts after the whole directory; spare blocks only
    // take up track room.
    const TAddr a = Place(static_cast<size_t>(-1), 8 + 256);  // key and data: cells as one area
    if (i < FDirWritten) FDirAddr.push_back(a);
  }
  // Data bytes start at 256 for each allocated directory block.
  FDataBytes = uint64_t(FDirAllocated) * 256;
  FFirstRel.assign(FNames.size(), 0);
  FFirstR.assign(FNames.size(), 0);
}

// The next record's address: on the current track while its cells fit (and R stays below
// 256), else at the start of the next one.
TVTUnloadWriter::TAddr TVTUnloadWriter::Place(size_t m, unsigned dl) {
  // A member index of -1 stands for a directory block.
  const bool dir = m == static_cast<size_t>(-1);
  const unsigned cells = dir ? TrackCells3390(8, 256) : TrackCells3390(0, dl);
  // A record never leaves an empty track, and R, one byte, stops at 255.
  if (FLastR > 0 && (FUsed + cells > kTrackCells || FLastR == 255)) {
    ++FTrack;
    FUsed = 0;
    FLastR = 0;
  }
  // The relative track must fit the two bytes of a TTR.
  if (FTrack > 0xFFFF)
    throw EVTFormatError(dir ? std::string("the directory does not fit")
                             : "member " + vtplatform::ToUtf8(FNames[m]) +
                                   " does not fit: the library would need more than 65,536 tracks");
  FUsed += cells;
  ++FLastR;
  return Abs(FTrack, static_cast<uint8_t>(FLastR));
}

TVTUnloadWriter::TAddr TVTUnloadWriter::Abs(uint32_t relTrack, uint8_t r) const {
  // With FStartCyl 2, relative track 20 is absolute 50: cylinder 3, track 5.
  const uint32_t abs = uint32_t(FStartCyl) * kTracksPerCyl + relTrack;
  TAddr a;
  a.Cyl = static_cast<uint16_t>(abs / kTracksPerCyl);
  a.Trk = static_cast<uint16_t>(abs % kTracksPerCyl);
  a.R = r;
  return a;
}

void TVTUnloadWriter::CountField(uint8_t* out, const TAddr& a, uint8_t kl, uint16_t dl) const {
  std::memset(out, 0, kCountLen);  // flag, extent number and bin stay 0
  PutBE16(out + 4, a.Cyl);
  PutBE16(out + 6, a.Trk);
  out[8] = a.R;
  out[9] = kl;
  PutBE16(out + 10, dl);
}

void TVTUnloadWriter::WriteHeader(const TRecordSink& sink) const {
  // At least one cylinder, even for an empty library.
  const uint32_t cylinders = std::max<uint32_t>(1, CeilDiv(TracksUsed(), kTracksPerCyl));
  // A 3390-3 holds 3,339 cylinders; a larger library is said to live on a 3390-9.
  const uint16_t deviceCyls = FStartCyl + cylinders <= 3339 ? 3339 : 10017;
  // COPYR1: the library's DCB and the device it was unloaded from.
  uint8_t c1[56] = {};
  c1[1] = 0xCA;
  c1[2] = 0x6D;
  c1[3] = 0x0F;
  PutBE16(c1 + 4, 0x0200);             // DSORG PO
  PutBE16(c1 + 6, FDS.BLKSIZE);
  PutBE16(c1 + 8, FDS.LRECL);
  c1[10] = FDS.RecfmByte;
  PutBE16(c1 + 14, 3120);              // block size of the unload data set
  PutBE32(c1 + 16, 0x3030200F);        // 3390
  PutBE16(c1 + 22, 0x7FF8);            // largest block
  PutBE16(c1 + 24, deviceCyls);
  PutBE16(c1 + 26, kTracksPerCyl);
  PutBE16(c1 + 28, 0xE5A2);            // track length
  PutBE32(c1 + 32, 0x22500000);
  PutBE16(c1 + 36, 2);                 // header records: COPYR1 and COPYR2
  sink(c1, sizeof c1);

  // COPYR2: the data set's one extent, whole cylinders from FStartCyl.
  uint8_t c2[276] = {};
  c2[0] = 1;
  c2[4] = 0xFF;
  c2[8] = 0x8F;
  c2[12] = 0x04;
  uint8_t* x = c2 + 16;
  PutBE16(x + 6, FStartCyl);
  PutBE16(x + 8, 0);
  PutBE16(x + 10, FStartCyl + cylinders - 1);
  PutBE16(x + 12, kTracksPerCyl - 1);
  // The extent's track count is held at 0xFFFF.
  PutBE16(x + 14, std::min<uint32_t>(0xFFFF, cylinders * kTracksPerCyl));
  sink(c2, sizeof c2);

  // Directory blocks: count field, key (the last name in the block; all FF in the last
  // block), the used length, the entries.
  std::vector<uint8_t> rec;
  size_t blockNo = 0, inRecord = 0;
  std::vector<uint8_t> block(kDirBlockLen);
  // Entries start after the count field, the key and the used-length halfword.
  size_t pos = kCountLen + 8 + 2;
  const uint8_t* lastName = nullptr;
  auto close = [&](bool last) {
    CountField(block.data(), FDirAddr[blockNo], 8, 256);
    if (last)
      std::memset(block.data() + kCountLen, 0xFF, 8);
    else
      std::memcpy(block.data() + kCountLen, lastName, 8);
    // The used length counts itself and the entries: one 12-byte entry plus the end entry gives 46
    // - 20 = 26.
    PutBE16(block.data() + kCountLen + 8, static_cast<uint32_t>(pos - kCountLen - 8));
    rec.insert(rec.end(), block.begin(), block.end());
    ++blockNo;
    // 11 blocks of 276 bytes plus the final 12-byte count field make 3,048 bytes, within the
    // 3,120-byte unload block.
    if (++inRecord == kDirBlocksPerRecord || last) {
      if (last) rec.insert(rec.end(), kCountLen, 0);  // the directory's end-of-file count field
      sink(rec.data(), rec.size());
      rec.clear();
      inRecord = 0;
    }
    std::fill(block.begin(), block.end(), 0);
    pos = kCountLen + 8 + 2;
  };
  for (const TVTUnloadEntry& e : FEntries) {
    // Same test as the constructor's count (22 + used + len > 276), so the blocks written match
    // FDirAddr.
    if (pos + EntryLen(e) > kDirBlockLen) close(false);
    uint8_t* p = block.data() + pos;
    std::memcpy(p, e.Name, 8);
    // The member's first block as relative track and record, noted by Block or EndMember.
    PutBE16(p + 8, FFirstRel[e.Member]);
    p[10] = FFirstR[e.Member];
    p[11] = static_cast<uint8_t>((e.Alias ? 0x80 : 0) | (e.UserData.size() / 2));
    if (!e.UserData.empty()) std::memcpy(p + 12, e.UserData.data(), e.UserData.size());
    pos += EntryLen(e);
    lastName = e.Name;
  }
  if (pos + 12 > kDirBlockLen) close(false);
  // The end entry: a name of eight FF bytes, its TTR and flag left zero.
  std::memset(block.data() + pos, 0xFF, 8);
  pos += 12;
  close(true);
}

void TVTUnloadWriter::Flush(const TRecordSink& sink) {
  if (!FRecord.empty()) sink(FRecord.data(), FRecord.size());
  FRecord.clear();
}

void TVTUnloadWriter::Start(size_t m, const TRecordSink& sink) {
  // Further blocks of the same member go on; a new member flushes the record the last one left
  // open.
  if (m == FCurMember) return;
  if (m >= FNames.size()) throw EVTFormatError("no member " + std::to_string(m) + " in this library");
  Flush(sink);
  FCurMember = m;
  FFirstPlaced = false;
}

void TVTUnloadWriter::Block(size_t m, const uint8_t* data, size_t len, const TRecordSink& sink) {
  Start(m, sink);
  if (len == 0 || len > 0xFFFF)
    throw EVTFormatError("member " + vtplatform::ToUtf8(FNames[m]) + ": a block of " + std::to_string(len) + " bytes");
  const TAddr a = Place(m, static_cast<unsigned>(len));
  if (!FFirstPlaced) {
    // The member's address is its first block's, with the track counted from FStartCyl.
    FFirstRel[m] = uint32_t(a.Cyl) * kTracksPerCyl + a.Trk - uint32_t(FStartCyl) * kTracksPerCyl;
    FFirstR[m] = a.R;
    FFirstPlaced = true;
  }
  // Blocks share a record until the next count field and data would pass 32,752 bytes.
  if (!FRecord.empty() && FRecord.size() + kCountLen + len > kMaxRecord) Flush(sink);
  const size_t at = FRecord.size();
  FRecord.resize(at + kCountLen + len);
  CountField(FRecord.data() + at, a, 0, static_cast<uint16_t>(len));
  std::memcpy(FRecord.data() + at + kCountLen, data, len);
  FDataBytes += len;
}

void TVTUnloadWriter::EndMember(size_t m, const TRecordSink& sink) {
  Start(m, sink);
  // A count field with data length 0 ends the member; a member with no blocks takes this one as
  // its address.
  const TAddr a = Place(m, 0);
  if (!FFirstPlaced) {
    FFirstRel[m] = uint32_t(a.Cyl) * kTracksPerCyl + a.Trk - uint32_t(FStartCyl) * kTracksPerCyl;
    FFirstR[m] = a.R;
  }
  if (FRecord.size() + kCountLen > kMaxRecord) Flush(sink);
  const size_t at = FRecord.size();
  FRecord.resize(at + kCountLen);
  CountField(FRecord.data() + at, a, 0, 0);
  // Flushed so the next member starts a record of its own; FCurMember reset so Start takes the
  // next call as a new member.
  Flush(sink);
  FCurMember = static_cast<size_t>(-1);
}

void TVTUnloadWriter::SetUserData(size_t m, const std::vector<uint8_t>& ud) {
  std::vector<uint8_t> even = ud;
  if (even.size() % 2) even.push_back(0);
  if (m >= FEntriesOf.size()) throw EVTFormatError("no member " + std::to_string(m) + " in this library");
  for (size_t i : FEntriesOf[m]) {
    TVTUnloadEntry& e = FEntries[i];
    // The directory's layout was fixed in the constructor, so padded lengths must stay the same.
    if (e.UserData.size() != even.size())
      throw EVTFormatError("member " + vtplatform::ToUtf8(FNames[m]) + ": its directory data changed length");
    e.UserData = even;
  }
}
