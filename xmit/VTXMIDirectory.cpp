// The unload's directory records and member data records, and the member index.
#include <algorithm>
#include <cstring>

#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"
#include "xmit/VTXMIWalk.h"

using vtmf::BE16At;
using vtmf::BE24At;
using vtmf::BE32At;
using vtmf::TVTByteCursor;

namespace {
constexpr size_t kDirBlockLen = 276;
constexpr size_t kBlockHeaderLen = 12;

uint32_t AddressKey(uint32_t tt, uint32_t r) { return (tt << 8) | (r & 0xFF); }
}  // namespace

namespace {
// A name that no directory holds: empty (a blank first byte), or one with a byte of zero,
// which is what zeroed or cleared bytes give. Other odd characters are let through: tools
// other than the host's own have written names of every kind, and the extraction makes any
// name safe as a file name.
bool DamagedName(const uint8_t* n) {
  if (n[0] == 0x40) return true;
  for (size_t i = 0; i < 8; ++i)
    if (n[i] == 0x00) return true;
  return false;
}

std::string HexName(const uint8_t* n) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = "X'";
  for (size_t i = 0; i < 8; ++i) {
    s += kHex[n[i] >> 4];
    s += kHex[n[i] & 15];
  }
  return s + "'";
}
}  // namespace

void TVTXMIParser::DirectoryDamage(size_t block, const std::string& what) {
  const std::string msg = "Damaged directory in block " + std::to_string(block + 1) +
                          " of a directory record: " + what;
  if (!FSalvage) RecordError(msg);
  NoteDamage(FRecordPos, msg);
}

// A directory record holds 276-byte blocks: a 12-byte count field, the 8-byte key (the
// highest name in the block, all FF in the last block), the 2-byte count of bytes used
// (itself included) and the entries. What a real directory always satisfies is checked, so
// that damaged bytes are reported rather than listed as members: names in ascending order
// (none empty or holding zero bytes), entries that fit their block, the key naming the
// block's last entry, and data addresses inside the data set's extents. A salvage load keeps
// the entries read before the fault and passes over the rest of the block.
void TVTXMIParser::ProcessDirectoryRecord(TINMR03Record& r03) {
  const uint8_t* rec = FRec;
  const size_t recLen = static_cast<size_t>(FRecLen);
  // Unloads end each record of blocks with 12 further bytes (or none).
  const size_t rest = recLen % kDirBlockLen;
  if (recLen < kDirBlockLen || (rest != 0 && rest != kBlockHeaderLen)) {
    if (!FSalvage)
      DirectoryDamage(0, "a record of " + std::to_string(recLen) + " bytes holds no whole " +
                             std::to_string(kDirBlockLen) + "-byte blocks");
    // Salvage: the directory's end was lost (a damage noted where it was); what follows are
    // the members' data.
    FPDSState = TVTXMITPDSState::psDATA;
    FMemberOpen = false;
    if (FOnDirectoryRead) FOnDirectoryRead();
    ProcessMemberDataRecord(r03);
    return;
  }
  const size_t blocks = recLen / kDirBlockLen;
  const uint32_t tracks = r03.FExtentList.empty() ? 0 : r03.FExtentList.back()->RelEnd + 1;
  static const uint8_t kEnd[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // One block's entries; false when the block is damaged (a salvage load goes on).
  const auto readBlock = [&](size_t bi) {
    const uint8_t* blk = rec + bi * kDirBlockLen;
    size_t used = BE16At(blk + 20);
    const bool usedSound = used >= 2 && used <= 256;
    if (!usedSound) {
      DirectoryDamage(bi, "it says " + std::to_string(used) + " bytes are used (2 to 256 can be)");
      // Salvage: the entries may still be sound; they are read as far as they pass the checks.
      used = 256;
    }
    const size_t end = 20 + used;
    // Past a used count that was damaged the entries end where one fails a check: that is no
    // further damage to tell.
    const auto fault = [&](const std::string& what) {
      if (usedSound) DirectoryDamage(bi, what);
      return false;
    };
    size_t pos = 22;
    const uint8_t* last = nullptr;
    while (pos < end && blk[pos] != 0xFF) {
      const uint8_t* ent = blk + pos;
      const size_t udLen = pos + 12 <= end ? 2u * (ent[11] & 0x1F) : 0;
      if (pos + 12 + udLen > end) return fault("an entry reaches past the bytes used");
      if (DamagedName(ent)) return fault("an entry's name " + HexName(ent) + " is no member name");
      if (FHaveDirName && std::memcmp(ent, FLastDirName, 8) <= 0)
        return fault("the name " + HexName(ent) + " does not follow " + HexName(FLastDirName) +
                     " in ascending order");
      const uint32_t tt = BE16At(ent + 8);
      auto e = std::make_unique<TDirEntry>();
      e->Member = vtstr::Trim(FXlateS->ASCIIStringFromBuffer(ent, 8));
      if (tracks != 0 && tt >= tracks)
        return fault("member " + vtplatform::ToUtf8(e->Member) + " starts on track " +
                     std::to_string(tt) + ", outside the data set's " + std::to_string(tracks) +
                     " tracks");
      std::memcpy(FLastDirName, ent, 8);
      FHaveDirName = true;
      last = ent;
      e->TT = tt;
      e->R = ent[10];
      e->Alias = (ent[11] & 0x80) != 0;
      ReadDirEntryUserData(*e, r03, ent + 12, udLen);
      r03.StoreDirEntry(std::move(e));
      pos += 12 + udLen;
    }
    // The end entry ends its block; blocks after it are still read, as the directory's end
    // is the block whose key is all FF.
    const bool endEntry = pos < end && blk[pos] == 0xFF;
    const uint8_t* key = blk + 12;
    if (usedSound && !endEntry && last != nullptr && std::memcmp(key, last, 8) != 0 &&
        std::memcmp(key, kEnd, 8) != 0)
      return fault("its key " + HexName(key) + " is not its last name " + HexName(last));
    return true;
  };
  for (size_t bi = 0; bi < blocks; ++bi) readBlock(bi);
  // The last block of the directory has a key of all FF.
  const size_t lastBlock = (blocks - 1) * kDirBlockLen;
  FMemberOpen = false;
  if (rec[lastBlock + 13] == 0xFF) {
    FPDSState = TVTXMITPDSState::psDATA;
    if (FOnDirectoryRead) FOnDirectoryRead();
  }
}

void TVTXMIParser::ReadDirEntryUserData(TDirEntry& e, TINMR03Record& r03, const uint8_t* ud,
                                        size_t udLen) {
  const size_t halfwords = udLen / 2;
  // ISPF keeps its statistics in every library of fixed or variable records (source,
  // listings, panels, documentation).
  if ((halfwords == 15 || halfwords == 20) &&
      (FRecfmKind == TRecfmKind::rkFixed || FRecfmKind == TRecfmKind::rkVariable)) {
    // ISPF statistics; the 20-halfword form with flag 0x20 carries 32-bit line counts.
    const bool extended = halfwords == 20 && (ud[2] & 0x20) != 0;
    if (halfwords == 20 && !extended) return;
    auto s = std::make_unique<TISPFStats>();
    s->VV = ud[0];
    s->MM = ud[1];
    s->Flags = ud[2];
    s->ModSecs = ud[3];
    s->Created = BE32At(ud + 4);
    s->Modified = BE32At(ud + 8);
    s->ModTime = static_cast<uint16_t>(BE16At(ud + 12));
    s->Lines = BE16At(ud + 14);
    s->InitLines = BE16At(ud + 16);
    s->ModLines = BE16At(ud + 18);
    s->ModBy = vtstr::Trim(FXlateS->ASCIIStringFromBuffer(ud + 20, 8));
    if (extended) {
      s->Lines = BE32At(ud + 28);
      s->InitLines = BE32At(ud + 32);
      s->ModLines = BE32At(ud + 36);
      s->Extended = true;
    }
    e.ISPFStats = std::move(s);
    r03.FISPFStatsPresent = true;
    return;
  }
  if (FRecfmKind != TRecfmKind::rkU) return;
  // Load-module attributes. Fields the user data does not hold stay 0: an entry without
  // user data gets empty attributes rather than the bytes of the entry after it.
  auto s = std::make_unique<TLoadStats>();
  s->UserData.assign(ud, ud + udLen);
  TVTByteCursor c(ud, udLen);
  try {
    s->PDS2TTRT = c.ReadBE24();
    s->PDS2ZERO = static_cast<uint8_t>(c.ReadBE8());
    s->PDS2TTRN = c.ReadBE24();
    s->PDS2NL = static_cast<uint8_t>(c.ReadBE8());
    s->PDS2ATR1 = static_cast<uint8_t>(c.ReadBE8());
    s->PDS2ATR2 = static_cast<uint8_t>(c.ReadBE8());
    s->PDS2STOR = c.ReadBE24();
    s->PDS2FTBL = c.ReadBE16();
    s->PDS2EPA = c.ReadBE24();
    s->PDS2FTB1 = static_cast<uint8_t>(c.ReadBE8());
    s->PDS2FTB2 = static_cast<uint8_t>(c.ReadBE8());
    s->PDS2FTB3 = static_cast<uint8_t>(c.ReadBE8());
    if (s->PDS2ATR1 & 0x04) c.Skip(8);  // scatter-load section
    if (e.Alias) {
      s->PDS2EPM = c.ReadBE24();
      s->PDS2MNM = vtstr::Trim(FXlateS->ASCIIStringFromBuffer(c.Take(8), 8));
    }
  } catch (const vtmf::EVTRecordTooShort&) {
    // Shorter user data: the fields it holds were read.
  }
  e.LoadStats = std::move(s);
  r03.FLoadStatsPresent = true;
}

void TVTXMIParser::ProcessMemberDataRecord(TINMR03Record& r03) {
  const uint8_t* rec = FRec;
  const size_t recLen = static_cast<size_t>(FRecLen);
  if (recLen == 0) return;
  const uint8_t f = rec[0];
  if (f & 0x80) return;
  if (f != 0) {
    if (FMemberOpen) {
      FMemberOpen = false;
      FCurrentMember = nullptr;
    }
    return;
  }
  if (!FMemberOpen) {
    if (recLen < kBlockHeaderLen) return;
    const uint32_t cyl = BE16At(rec + 4), trk = BE16At(rec + 6), r = rec[8];
    FCurrentMember = r03.Member(cyl, trk, r);
    if (FCurrentMember) {
      FCurrentMember->XMIRecNum = FRecCnt;
      FCurrentMember->XMIRecCnt = 0;
      FCurrentMember->Offset = FRecordPos;
      // The member's data starts again (a file that holds it twice): this copy decides.
      FCurrentMember->Partial = false;
    } else {
      ++FMemberCnt;
    }
    FMemberOpen = true;
  }
  if (FCurrentMember) ++FCurrentMember->XMIRecCnt;

  const int32_t lrecl = LRECL();
  const bool undefined = lrecl == 0 || FRecfmKind == TRecfmKind::rkU;
  const bool variable = !undefined && FRecfmKind == TRecfmKind::rkVariable;
  size_t pos = 0;
  // Each block is a 12-byte count field and DL data bytes. A block that reaches past the
  // record is damaged: the walk of this record ends there.
  while (pos + kBlockHeaderLen <= recLen) {
    const size_t dl = BE16At(rec + pos + 10);
    const size_t data = pos + kBlockHeaderLen;
    if (dl == 0) {
      FMemberOpen = false;
      FCurrentMember = nullptr;
      pos = data;
      continue;
    }
    if (data + dl > recLen) {
      // The block reaches past its record: what follows in the record cannot be trusted.
      if (FSalvage)
        NoteDamage(FRecordPos, "a member data block of " + std::to_string(dl) +
                                   " bytes reaches past its record of " + std::to_string(recLen) +
                                   " bytes");
      break;
    }
    TDirEntry* m = FCurrentMember;
    if (undefined) {
      if (m) m->Size += static_cast<int64_t>(dl);
    } else if (!variable) {
      const size_t lr = static_cast<size_t>(lrecl);
      if (m) {
        m->MaxLRECL = static_cast<uint32_t>(lrecl);
        const int64_t records = static_cast<int64_t>(dl / lr);
        m->Size += records * lrecl;
        m->RecCnt += records;
      }
      // A remainder that is no whole record belongs to this block and is passed over.
    } else if (m) {
      // Variable records: the block's data whole (descriptors included) counts in Size, each
      // record by its descriptor in RecCnt and MaxLRECL. A damaged descriptor ends its block.
      vtxmi::ForEachVariableRecord(rec + data, dl, [m](const uint8_t*, size_t len) {
        ++m->RecCnt;
        if (len > m->MaxLRECL) m->MaxLRECL = static_cast<uint32_t>(len);
      });
      m->Size += static_cast<int64_t>(dl);
    }
    pos = data + dl;
  }
}

// ---- member index ----

void TINMR03Record::StoreDirEntry(std::unique_ptr<TDirEntry> o) {
  if (!o->Alias) FAddressIndex.emplace(AddressKey(o->TT, o->R), o.get());  // keeps the first
  FMemberList.push_back(std::move(o));
  FNameIndexValid = false;
}

TDirEntry* TINMR03Record::Member(uint32_t cyl, uint32_t trk, uint32_t rec) {
  const uint32_t rel = RelativeTrack(cyl, trk);
  if (rel > 0xFFFF || rec > 0xFF) return nullptr;  // directory entries hold 16-bit tracks
  auto it = FAddressIndex.find(AddressKey(rel, rec));
  return it == FAddressIndex.end() ? nullptr : it->second;
}

std::wstring TINMR03Record::MemberName(uint32_t cyl, uint32_t trk, uint32_t rec) {
  const TDirEntry* e = Member(cyl, trk, rec);
  return e ? e->Member : std::wstring();
}

TDirEntry* TINMR03Record::FindByName(const std::wstring& key) {
  if (!FNameIndexValid) {
    FNameIndex.clear();
    FNameIndex.reserve(FMemberList.size());
    for (const auto& e : FMemberList)
      FNameIndex.emplace(vtstr::UpperAscii(vtstr::Trim(e->Member)), e.get());  // keeps the first
    FNameIndexValid = true;
  }
  auto it = FNameIndex.find(key);
  return it == FNameIndex.end() ? nullptr : it->second;
}

TDirEntry* TINMR03Record::Member(const std::wstring& m) {
  std::wstring key = vtstr::UpperAscii(vtstr::Trim(m));
  // A load-library alias names its main member; follow such names at most once per entry,
  // so that a chain leading back to itself ends with none.
  for (size_t steps = 0; steps <= FMemberList.size(); ++steps) {
    TDirEntry* e = FindByName(key);
    if (e == nullptr) return nullptr;
    if (!e->Alias) return e;
    if (!e->LoadStats) {
      // An alias in a source library shares its main member's TTR: the non-alias entry at
      // that address carries the data. Without one the alias itself is the answer.
      auto it = FAddressIndex.find(AddressKey(e->TT, e->R));
      return it == FAddressIndex.end() ? e : it->second;
    }
    key = vtstr::UpperAscii(vtstr::Trim(e->LoadStats->PDS2MNM));
  }
  return nullptr;
}

namespace {
// Ordinal, case-sensitive order by name.
bool NameBefore(const TDirEntry* a, const TDirEntry* b) { return a->Member < b->Member; }
}  // namespace

void TINMR03Record::SortMembers() {
  // Entries with equal names keep their order.
  std::stable_sort(FMemberList.begin(), FMemberList.end(),
                   [](const std::unique_ptr<TDirEntry>& a, const std::unique_ptr<TDirEntry>& b) {
                     return NameBefore(a.get(), b.get());
                   });
  FNameIndexValid = false;
}

std::vector<const TDirEntry*> TINMR03Record::MembersByName() const {
  std::vector<const TDirEntry*> members;
  members.reserve(FMemberList.size());
  for (const auto& e : FMemberList) members.push_back(e.get());
  if (!std::is_sorted(members.begin(), members.end(), NameBefore))
    std::stable_sort(members.begin(), members.end(), NameBefore);
  return members;
}
