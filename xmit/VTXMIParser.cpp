// The parser object: construction, the loading walk and the accessors.
#include "xmit/VTXMIParser.h"

#include <algorithm>

#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"

TVTXMIParser::TVTXMIParser()
    : FBuffer(32768), FXlateS(new TVTSBCSMap()), FINMR01Record(new TINMR01Record()) {}

TVTXMIParser::~TVTXMIParser() { CloseInputStream(); }

void TVTXMIParser::CloseInputStream() { FInputStream.reset(); }

void TVTXMIParser::LoadXMIFile(const std::wstring& fn) {
  FXMIFile = fn;
  FSource.reset();
  LoadXMIFile();
}

void TVTXMIParser::LoadXMIFile(vtplatform::TVTByteSourcePtr src, const std::wstring& name) {
  FXMIFile = name;
  FSource = std::move(src);
  LoadXMIFile();
}

namespace {
// Files smaller than this are walked without a read-ahead thread: they are read in moments.
constexpr int64_t kReadAheadFrom = int64_t(4) << 20;
}  // namespace

void TVTXMIParser::ThrowLoadError(const std::string& what) {
  uint8_t head[256];
  size_t n = 0;
  try {
    n = FInputStream->ReadAtDirect(0, head, sizeof head);
  } catch (...) {
    // The error as it was is all there is to say.
  }
  if (LooksLikeTextModeTransfer(head, n))
    throw EXMITError(std::string(kTextModeTransferMessage) + " (" + what + ")");
  throw EXMITError(what);
}

// One record of the loading walk, read just before.
void TVTXMIParser::HandleRecord() {
  if (FRecIndex) NoteRecord();
  if (FRecType == TVTXMITRecordType::rtData) {
    if (FSeqRun) {
      CountSequentialRecord();
      WalkSequentialRun();
      return;
    }
    if (FCtrlCnt < 1) throw EXMITError("Bad Control Record Structure");
    ++FDataCnt;
    HandleDataRecord();
    FSeqRun = FSequential && FSeqRecCnt > 0 && FMessageFile == 0;
  } else {
    FSeqRun = false;
    ++FCtrlCnt;
    if (FRecName == L"INMR01") {
      ProcessINMR01();
    } else if (FRecName == L"INMR02") {
      ProcessINMR02();
    } else if (FRecName == L"INMR03") {
      if (!FFilesDecided) DecideFiles();
      ProcessINMR03();
    } else if (FRecName == L"INMR04" || FRecName == L"INMR06" || FRecName == L"INMR07") {
      // accepted; contents not read
    } else {
      throw EXMITError("Unrecognized Control Record: " + vtplatform::ToUtf8(FRecName));
    }
  }
  if (FSeqIndexState != TSeqIndexState::siClosed) NoteSequentialRecord();
}

bool TVTXMIParser::Resync(const std::string& what) {
  const int64_t at = FRecordPos;
  // Damage right where the last one was passed over belongs to it (a data set whose control
  // records were lost gives one note, not one per record).
  if (FDamage.empty() || at != FResyncedTo) NoteDamage(at, what);
  else NoteDamage(-1, std::string());
  // The indexes the views use would skip what was passed over: the views walk instead.
  FRecIndex.reset();
  FSeqIndex.reset();
  FSeqIndexState = TSeqIndexState::siClosed;
  // The search starts right after the last record that was read without fault: a damaged
  // record may have taken in sound records after it before the fault showed.
  const int64_t next = FindSegmentStart(std::max(FSoundTo, FResyncedTo) + 1);
  if (next < 0) {
    FDamage.back().What += "; nothing sound follows (the trailer record is lost)";
    return false;
  }
  FInputStream->Seek(next);
  FResyncedTo = next;
  FRecType = TVTXMITRecordType::rtData;
  FSeqRun = false;
  return true;
}

void TVTXMIParser::LoadXMIFile() {
  CloseInputStream();
  // A buffer that stays in the L2 cache makes the copies out of it cheap.
  if (FSource) {
    FInputStream.reset(new vtplatform::TVTFileStream(FSource, FXMIFile, 64 * 1024));
  } else {
    FInputStream.reset(new vtplatform::TVTFileStream(FXMIFile, vtplatform::TVTFileStream::TMode::Read,
                                                     64 * 1024));
  }
  // On a file of some size the system's copying of the next bytes runs on a thread beside
  // the walk; it ends with the walk (the views read back and forth on their own).
  struct TReadAheadDuringWalk {
    vtplatform::TVTFileStream& In;
    explicit TReadAheadDuringWalk(vtplatform::TVTFileStream& in) : In(in) {
      if (In.Size() >= kReadAheadFrom) In.StartReadAhead();
    }
    ~TReadAheadDuringWalk() {
      try {
        In.StopReadAhead();
      } catch (...) {
        // A failed seek back shows at the next read of the stream.
      }
    }
  } readAhead(*FInputStream);
  FRecCnt = 0;
  FSeqRecCnt = 0;
  FDamage.clear();
  FResyncedTo = -1;
  FSoundTo = -1;
  FSeqIndex.reset();
  if (FKeepSeqIndex) FSeqIndex = std::make_shared<TVTSeqRecordIndex>();
  FSeqIndexState = FSeqIndex ? TSeqIndexState::siWaiting : TSeqIndexState::siClosed;
  FRecIndex.reset();
  if (FRecIndexLimit > 0) FRecIndex = std::make_shared<TVTRecordIndex>();
  try {
    do {
      if (!FSalvage) {
        ReadXMITRecord();
        ++FRecCnt;
        HandleRecord();
        continue;
      }
      try {
        const size_t damage = FDamage.size();
        ReadXMITRecord();
        ++FRecCnt;
        HandleRecord();
        if (FDamage.size() == damage) FSoundTo = FInputStream->Position();
      } catch (const EXMITError& e) {
        if (!Resync(e.what())) break;
      } catch (const vtmf::EVTRecordTooShort&) {
        if (!Resync("a record too short for its contents")) break;
      }
    } while (FRecType == TVTXMITRecordType::rtData || FRecName != L"INMR06");
  } catch (const vtmf::EVTRecordTooShort&) {
    FSeqIndex.reset();
    FRecIndex.reset();
    if (TINMR03Record* r = CurrentINMR03()) r->SortMembers();
    ThrowLoadError("Record " + std::to_string(FRecCnt) + " at file offset " +
                   std::to_string(FRecordPos) + " is too short for its contents");
  } catch (const EXMITError& e) {
    FSeqIndex.reset();
    FRecIndex.reset();
    if (TINMR03Record* r = CurrentINMR03()) r->SortMembers();
    ThrowLoadError(e.what());
  } catch (...) {
    FSeqIndex.reset();
    FRecIndex.reset();
    if (TINMR03Record* r = CurrentINMR03()) r->SortMembers();
    throw;
  }
  if (TINMR03Record* r = CurrentINMR03()) r->SortMembers();
  // A salvage load that found no data set's control records found nothing to show.
  if (FSalvage && (FINMR02List.empty() || FINMR03List.empty())) {
    const std::string first = FDamage.empty() ? std::string() : " (" + FDamage.front().What + ")";
    ThrowLoadError("No data set could be read: its control records were not found" + first);
  }
  if (!FDamage.empty() && FOnSalvaged) FOnSalvaged(*this);
  if (FRecIndex) FRecIndex->Done();
  if (FSeqIndex) {
    FSeqIndex->Done();
    if (FSeqIndexState == TSeqIndexState::siWaiting) FSeqIndex.reset();  // no sequential data set
  }
}

// Within a sequential data set's records: the records that follow, as long as each lies
// whole in the stream's buffer, are counted and noted right here, as the loop above would do
// with each through the record reader (a data set of millions of short records spends most of
// its load there). Records of the same length in a row, each of one segment, as a fixed-length
// data set has them, go into the counts and indexes as one run; a record of several segments
// (a long variable-length record) is measured where it lies, without joining its segments.
// Any other record is left to the record reader. The walked records leave only their counts
// and index rows: the loop reads the next record itself.
void TVTXMIParser::WalkSequentialRun() {
  vtplatform::TVTFileStream& in = *FInputStream;
  const int64_t start = in.Position();
  const uint8_t* p;
  const size_t avail = in.Buffered(p);
  size_t used = 0;
  while (avail - used >= 2) {
    const uint8_t L = p[used];
    const uint8_t F = p[used + 1];
    // A data record (not control).
    if (L < 2 || avail - used < L || (F & 0x20)) break;
    if (!(F & 0x40)) {
      size_t len = 0;
      const size_t end = SegmentedRecordEnd(p, avail, used, len);
      if (end == 0) break;
      ++FRecCnt;
      FRecordPos = start + static_cast<int64_t>(used);
      FRecLen = static_cast<int32_t>(len);
      if (FRecIndex) NoteRecord();
      CountSequentialRecord();
      used = end;
      continue;
    }
    // Records of one segment.
    size_t end = used + L;
    int64_t k = 1;
    while (avail - end >= L && p[end] == L && (p[end + 1] & 0x60) == 0x40) {
      end += L;
      ++k;
    }
    const int64_t pos = start + static_cast<int64_t>(used);
    const int32_t len = L - 2;
    FRecCnt += k;
    if (FRecIndex) {
      FRecIndex->AddRun(pos, len, L, k);
      LimitRecordIndex(k);
    }
    FDataCnt += k;
    const int64_t pieces = SeqRecordsIn(static_cast<size_t>(len));
    FSeqRecCnt += k * pieces;
    if (FSeqIndexState == TSeqIndexState::siOpen) FSeqIndex->AddRun(pos, len, pieces, L, k);
    used = end;
  }
  in.Consume(used);
}

namespace {
constexpr size_t kPrefetchAhead = 2048;
}  // namespace

#if defined(__GNUC__) || defined(__clang__)
#define VT_PREFETCH(addr) __builtin_prefetch(addr)
#else
#define VT_PREFETCH(addr) ((void)(addr))
#endif

// The end of the record of several segments that starts at `at` in the buffer, and its
// length (its segments' bytes), when all its segments lie whole in it; else 0. A record longer
// than the record reader's buffer is left to the reader, which grows its buffer up to the
// longest record it allows and reports a longer one.
size_t TVTXMIParser::SegmentedRecordEnd(const uint8_t* p, size_t avail, size_t at, size_t& len) const {
  len = 0;
  while (avail - at >= 2) {
    // The walk reads a byte of every segment: bytes further on are fetched meanwhile, as a
    // copy of every byte would have them fetched.
    if (avail - at > kPrefetchAhead) VT_PREFETCH(p + at + kPrefetchAhead);
    const uint8_t L = p[at];
    if (L < 2 || avail - at < L) return 0;
    len += static_cast<size_t>(L) - 2;
    if (len > FBuffer.size()) return 0;
    const bool last = (p[at + 1] & 0x40) != 0;
    at += L;
    if (last) return at;
  }
  return 0;
}

// Another record of a sequential data set after its first: it only counts.
void TVTXMIParser::CountSequentialRecord() {
  ++FDataCnt;
  const int64_t pieces = SeqRecordsIn(static_cast<size_t>(FRecLen));
  FSeqRecCnt += pieces;
  if (FSeqIndexState == TSeqIndexState::siOpen) FSeqIndex->Add(FRecordPos, FRecLen, pieces);
}

// Every record, for the low-level view, while its index stays within its limit.
void TVTXMIParser::NoteRecord() {
  FRecIndex->Add(FRecordPos, FRecLen);
  LimitRecordIndex(1);
}

// After the last `added` records went into the record index: each 65,536 records its size is
// looked at, and an index beyond its limit is given up.
void TVTXMIParser::LimitRecordIndex(int64_t added) {
  if ((FRecCnt >> 16) != ((FRecCnt - added) >> 16) && FRecIndex->Rows.Bytes() > FRecIndexLimit) FRecIndex.reset();
}

// The records the views of a sequential data set walk: from its first record up to the next
// control record.
void TVTXMIParser::NoteSequentialRecord() {
  if (FRecType == TVTXMITRecordType::rtControl) {
    if (FSeqIndexState == TSeqIndexState::siOpen) FSeqIndexState = TSeqIndexState::siClosed;
    return;
  }
  if (FSeqIndexState == TSeqIndexState::siWaiting) {
    if (FFirstSeqRecordPos == 0 || FRecordPos != FFirstSeqRecordPos) return;
    FSeqIndexState = TSeqIndexState::siOpen;
  }
  FSeqIndex->Add(FRecordPos, FRecLen, SeqRecordsIn(static_cast<size_t>(FRecLen)));
}

// A transmission made with a message carries the message as its first file (an INMCOPY
// file with INMTERM or without a data set name) and the data set as a later file. All
// INMR02 records come before the first INMR03, so this is decided there.
void TVTXMIParser::DecideFiles() {
  FFilesDecided = true;
  if (FINMR02List.empty()) return;
  const TINMR02Record& first = *FINMR02List[0];
  if (!first.FTERM && !vtstr::Trim(first.FDSNAME).empty()) return;
  std::vector<uint32_t> files;  // distinct file numbers in order of appearance
  for (size_t i = 0; i < FINMR02List.size(); ++i) {
    const TINMR02Record& r = *FINMR02List[i];
    size_t ordinal = 0;
    while (ordinal < files.size() && files[ordinal] != r.FFILENUM) ++ordinal;
    if (ordinal == files.size()) files.push_back(r.FFILENUM);
    if (r.FFILENUM != first.FFILENUM && !vtstr::Trim(r.FDSNAME).empty()) {
      FMessageFile = first.FFILENUM == 0 ? 1 : first.FFILENUM;
      for (size_t j = 0; j < FINMR02List.size(); ++j)
        if (FINMR02List[j]->FFILENUM == r.FFILENUM) {
          FDataINMR02Index = j;
          break;
        }
      FDataINMR03Index = ordinal;
      return;
    }
  }
}

void TVTXMIParser::HandleDataRecord() {
  if (FINMR02List.empty() || FINMR03List.empty()) throw EXMITError("Bad Control Record Structure");
  if (FMessageFile == 0) {
    ProcessDataRecord(FirstINMR02(), CurrentINMR03());
    return;
  }
  const size_t file = FINMR03List.size() - 1;  // the k-th INMR03 belongs to the k-th file
  if (file == FDataINMR03Index) {
    ProcessDataRecord(FirstINMR02(), CurrentINMR03());
  } else if (file == 0) {
    FMessageLines.push_back(vtstr::TrimRight(FXlateS->ASCIIStringFromBuffer(FRec, FRecLen)));
  }
  // Records of further files are not part of the data set and are passed over.
}

void TVTXMIParser::GetMessageLines(TVTStringList& lines) const {
  lines.BeginUpdate();
  for (const std::wstring& s : FMessageLines) lines.Add(s);
  lines.EndUpdate();
}

TINMR02Record* TVTXMIParser::FirstINMR02() const {
  if (FINMR02List.empty()) return nullptr;
  return FINMR02List[FMessageFile ? FDataINMR02Index : 0].get();
}

TINMR03Record* TVTXMIParser::FirstINMR03() const {
  const size_t i = FMessageFile ? FDataINMR03Index : 0;
  return i < FINMR03List.size() ? FINMR03List[i].get() : nullptr;
}

TINMR03Record* TVTXMIParser::CurrentINMR03() const {
  return FINMR03List.empty() ? nullptr : FINMR03List.back().get();
}

std::wstring TVTXMIParser::DSName() const {
  const TINMR02Record* r = FirstINMR02();
  return r ? vtstr::Trim(r->FDSNAME) : std::wstring();
}

TVTUnloadType TVTXMIParser::UnloadType() const {
  const TINMR03Record* r = FirstINMR03();
  return r ? r->FUnloadType : TVTUnloadType::utSeq;
}

std::wstring TVTXMIParser::RecordFormat() const {
  const TINMR02Record* r = FirstINMR02();
  if (!r) throw std::out_of_range("List index out of bounds (0)");
  return r->RecordFormat();
}

int32_t TVTXMIParser::LRECL() const {
  const TINMR02Record* r = FirstINMR02();
  return r ? static_cast<int32_t>(r->FLRECL) : 0;
}

uint32_t TVTXMIParser::DSORG() const {
  const TINMR02Record* r = FirstINMR02();
  return r ? r->FDSORG : 0;
}

int32_t TVTXMIParser::MemberCount() const {
  const TINMR03Record* r = FirstINMR03();
  if (!r) throw std::out_of_range("List index out of bounds (0)");
  return static_cast<int32_t>(r->FMemberList.size());
}

const TDirEntry& TVTXMIParser::MemberEntry(int32_t i) const {
  const TINMR03Record* r = FirstINMR03();
  if (!r) throw std::out_of_range("List index out of bounds (0)");
  if (i < 0 || static_cast<size_t>(i) >= r->FMemberList.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
  return *r->FMemberList[static_cast<size_t>(i)];
}

std::wstring TVTXMIParser::MemberName(int32_t i) const { return MemberEntry(i).Member; }

TDirEntry* TVTXMIParser::FindMember(const std::wstring& m) {
  TINMR03Record* r = FirstINMR03();
  return r ? r->Member(m) : nullptr;
}
