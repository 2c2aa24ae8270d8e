// Views made on demand: one walk over the file builds a packed index of where each record
// lies and the number of its first line; a line is found by a binary search of the index and
// made from the one record that holds it.
#include "xmit/VTXMILineSources.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

#include "common/VTStrUtils.h"
#include "xmit/VTPackedIndex.h"
#include "xmit/VTXMIParser.h"
#include "xmit/VTXMIWalk.h"

namespace {

int64_t DumpDataLines(int64_t len) { return (len + 31) / 32; }

[[noreturn]] void ChangedFile() {
  throw EXMITError("The file no longer holds what was read from it: load it again");
}

}  // namespace

// Reads records where they lie and makes lines of them with the parser's own formatting; the
// base of every source below.
class TVTXMIViewReader : public TVTXMILineSource {
 public:
  // The member m as the member readers find it; none when there is none.
  static const TDirEntry* MemberEntry(TVTXMIParser& p, const std::wstring& m) { return p.DataEntry(m); }
  // True when a member's data can only be dumped (the data set has no record length).
  static bool DumpOnly(const TVTXMIParser& p) { return p.LRECL() == 0; }

 protected:
  TVTXMIViewReader(TVTXMIParser& p, bool convert, bool unicode)
      : FParser(p), FConvert(convert), FUnicode(unicode) {}

  // The parser's settings as this view wants them, for the length of one call.
  class TSettings {
   public:
    explicit TSettings(TVTXMIViewReader& v)
        : FP(v.FParser), FConvert(FP.FConvertData), FUnicode(FP.FUnicodeText) {
      FP.FConvertData = v.FConvert;
      FP.FUnicodeText = v.FUnicode;
    }
    ~TSettings() {
      FP.FConvertData = FConvert;
      FP.FUnicodeText = FUnicode;
    }
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

   private:
    TVTXMIParser& FP;
    bool FConvert, FUnicode;
  };

  // Reads the data record at pos as entry j of an index of a sequential data set's records,
  // unless it is the one loaded already; a control record there means the file changed.
  void LoadDataRecord(int64_t j, int64_t pos, int64_t& loaded) {
    if (j == loaded) return;
    loaded = -1;
    LoadRecord(pos);
    if (FRecControl) ChangedFile();
    loaded = j;
  }

  // Reads the logical record at file offset pos into FRec (a copy: the parser's own bytes
  // last only until its next read).
  void LoadRecord(int64_t pos) {
    FParser.SeekTo(pos);
    FParser.ReadXMITRecord();
    FRec.assign(FParser.FRec, FParser.FRec + FParser.FRecLen);
    FRecControl = FParser.FRecType == TVTXMITRecordType::rtControl;
    FRecName = FParser.FRecName;
    FDispReady = false;
  }

  // Calls f(pos, len, control) for every logical record of the file up to the trailer, as
  // the low-level dump walks them.
  template <typename F>
  void WalkAllRecords(F f) {
    FParser.SeekTo(0);
    do {
      FParser.ReadXMITRecord();
      f(FParser.FRecordPos, static_cast<int64_t>(FParser.FRecLen),
        FParser.FRecType == TVTXMITRecordType::rtControl);
    } while (FParser.FRecType == TVTXMITRecordType::rtData || FParser.FRecName != L"INMR06");
  }

  // Calls f(pos, len, pieces) for each data record of a sequential data set: its position, its
  // length and the number of records it holds.
  template <typename F>
  void WalkSequentialDataRecords(F f) {
    if (FParser.FFirstSeqRecordPos == 0) return;
    FParser.SeekTo(FParser.FFirstSeqRecordPos);
    for (;;) {
      FParser.ReadXMITRecord();
      if (FParser.FRecType == TVTXMITRecordType::rtControl) return;
      const size_t len = static_cast<size_t>(FParser.FRecLen);
      f(FParser.FRecordPos, static_cast<int64_t>(len), FParser.SeqRecordsIn(len));
    }
  }
  int64_t PiecesIn(size_t len) const { return FParser.SeqRecordsIn(len); }

  // Where every record lies: the index the load kept, else one made by a walk of the file.
  std::shared_ptr<const TVTRecordIndex> RecordIndex() {
    if (std::shared_ptr<const TVTRecordIndex> kept = FParser.RecordIndex()) return kept;
    auto made = std::make_shared<TVTRecordIndex>();
    WalkAllRecords([&](int64_t pos, int64_t len, bool) { made->Add(pos, len); });
    made->Done();
    return made;
  }
  // Where the sequential data set's records lie: the load's index, else one made by a walk.
  std::shared_ptr<const TVTSeqRecordIndex> SequentialIndex() {
    if (std::shared_ptr<const TVTSeqRecordIndex> kept = FParser.SequentialIndex()) return kept;
    auto made = std::make_shared<TVTSeqRecordIndex>();
    WalkSequentialDataRecords([&](int64_t pos, int64_t len, int64_t pieces) { made->Add(pos, len, pieces); });
    made->Done();
    return made;
  }


  // Calls f(pos, len) for each of the member's records; pos is the position of the logical
  // record of the file that holds it.
  template <typename F>
  void WalkMemberRecords(const TDirEntry& e, F f) {
    FParser.WalkMemberRecords(e, [&](const uint8_t*, size_t len) { f(FParser.FRecordPos, len); });
  }
  // Calls f(pos, dl) for each of the member's blocks; true when the member is dumped (its
  // data is not cut short by a control record).
  template <typename F>
  bool WalkMemberBlocks(const TDirEntry& e, F f) {
    return FParser.WalkMemberBlocks(e, [&](const uint8_t*, size_t dl) { f(FParser.FRecordPos, dl); }) !=
           TVTXMIParser::TWalkEnd::weControl;
  }

  // Calls onBlock(data, dl) for the member blocks in FRec, as the member walks see them in
  // one record: a block with DL 0 or one reaching past the record ends them.
  template <typename F>
  void ForEachBlockInRecord(F onBlock) const {
    const size_t recLen = FRec.size();
    size_t pos = 0;
    while (pos + 12 <= recLen) {
      const size_t dl = vtmf::BE16At(FRec.data() + pos + 10);
      const size_t data = pos + 12;
      if (dl == 0 || data + dl > recLen) return;
      onBlock(FRec.data() + data, dl);
      pos = data + dl;
    }
  }
  // Calls onRecord(data, len) for each of the member's logical records in FRec.
  template <typename F>
  void ForEachMemberRecordInRecord(F onRecord) const {
    const size_t lrecl = static_cast<size_t>(FParser.LRECL());
    const bool variable = FParser.VariableRecords();
    ForEachBlockInRecord([&](const uint8_t* blk, size_t dl) {
      if (variable) {
        vtxmi::ForEachVariableRecord(blk, dl, onRecord);
        return;
      }
      if (lrecl == 0) return;
      for (size_t p = 0; p + lrecl <= dl; p += lrecl) onRecord(blk + p, lrecl);
    });
  }

  // A member's record as its text line (GetMemberData without dump).
  std::wstring MemberLine(const uint8_t* rec, size_t len) {
    TVTXMIParser& p = FParser;
    if (!p.FConvertData) return p.BytesToText(rec, len);
    p.PrepareTextTables();
    if (p.FUnicodeText) {
      std::wstring line(len, L'\0');
      for (size_t i = 0; i < len; ++i) line[i] = p.FHostText[rec[i]];
      return line;
    }
    FScratch.resize(len);
    for (size_t i = 0; i < len; ++i) FScratch[i] = p.FHostAnsi[rec[i]];
    return p.BytesToText(FScratch.data(), len);
  }

  std::wstring RecordText(const uint8_t* rec, size_t len) const {
    return FParser.FXlateS->ASCIIStringFromBuffer(rec, static_cast<int32_t>(len));
  }
  const std::wstring& DumpHeader() const { return FParser.HexDumpHeader(32); }
  // The character column's characters, made once per record read (within TSettings).
  const char* DumpCharacters() {
    if (!FDispReady) {
      const char* d = FParser.DumpCharacters();
      std::copy(d, d + 256, FDisp);
      FDispReady = true;
    }
    return FDisp;
  }
  std::wstring DumpLine(const uint8_t* data, size_t n, uint64_t off, const char* disp) const {
    std::wstring line;
    FParser.FormatDumpLine(line, data, n, off, disp);
    return line;
  }
  static std::wstring RecordDumpTitle(int64_t n, int64_t len, int64_t pos) {
    return TVTXMIParser::RecordDumpTitleLine(n, len, pos);
  }
  const TINMR03Record* DataSetINMR03() const { return FParser.FirstINMR03(); }

  static void CheckLine(int64_t i, int64_t count) {
    if (i < 0 || i >= count) throw std::out_of_range("line number out of range");
  }

  TVTXMIParser& FParser;
  bool FConvert, FUnicode;
  // The record last read: its bytes, kind and (for a control record) name.
  std::vector<uint8_t> FRec;
  bool FRecControl = false;
  std::wstring FRecName;
  std::vector<uint8_t> FScratch;
  char FDisp[256] = {};
  bool FDispReady = false;
};

namespace {

// DumpXMIRecordData: for each record a title, the dump title, its data lines and " ".
class TLowLevelSource : public TVTXMIViewReader {
 public:
  explicit TLowLevelSource(TVTXMIParser& p) : TVTXMIViewReader(p, p.ConvertData(), p.UnicodeText()) {
    TSettings use(*this);
    // Members by the record where their data starts, for the titles of data records.
    if (const TINMR03Record* r3 = DataSetINMR03()) {
      size_t spans = 0;
      for (const auto& e : r3->FMemberList) spans += e->XMIRecCnt > 0 ? 1 : 0;
      FSpans.reserve(spans);
      for (size_t i = 0; i < r3->FMemberList.size(); ++i) {
        const TDirEntry& e = *r3->FMemberList[i];
        if (e.XMIRecCnt > 0) FSpans.push_back({e.XMIRecNum, e.XMIRecNum + e.XMIRecCnt, i});
      }
      std::sort(FSpans.begin(), FSpans.end(), [](const TSpan& a, const TSpan& b) { return a.First < b.First; });
      int64_t reach = std::numeric_limits<int64_t>::min();
      FReach.reserve(FSpans.size());
      for (const TSpan& s : FSpans) FReach.push_back(reach = std::max(reach, s.End));
    }
    FIndex = RecordIndex();
    FCount = FIndex->Lines;
  }
  int64_t Count() override { return FCount; }
  size_t IndexBytes() const override {
    return FIndex->Rows.Bytes() + FSpans.capacity() * sizeof(TSpan) + FReach.capacity() * sizeof(int64_t);
  }

  std::wstring Line(int64_t i) override {
    CheckLine(i, FCount);
    TSettings use(*this);
    const int64_t j = FIndex->Rows.Find(i);
    const auto row = FIndex->Rows.At(j);
    if (j != FLoaded) {
      FLoaded = -1;
      LoadRecord(row[1]);
      FTitle = Title(j + 1);
      FLoaded = j;
    }
    const int64_t k = i - row[0];
    const int64_t len = static_cast<int64_t>(FRec.size());
    if (k == 0) return FTitle;
    if (k == 1) return DumpHeader();
    if (k - 2 < DumpDataLines(len)) {
      const size_t off = static_cast<size_t>(k - 2) * 32;
      return DumpLine(FRec.data() + off, std::min<size_t>(32, FRec.size() - off), off, DumpCharacters());
    }
    return L" ";
  }

 private:
  struct TSpan {
    int64_t First, End;
    size_t Index;
  };

  // The title of record n (counted from 1), which is in FRec.
  std::wstring Title(int64_t n) const {
    const std::wstring len = vtstr::IntToStr(static_cast<int64_t>(FRec.size()));
    if (FRecControl) return L"Dump of control record " + FRecName + L" length=" + len;
    std::wstring t = L"Dump of data record " + vtstr::IntToStr(n) + L" length=" + len;
    // The spans that hold n: among those starting at or before it, back to where none
    // before reaches past n.
    std::vector<const TSpan*> here;
    auto it = std::upper_bound(FSpans.begin(), FSpans.end(), n,
                               [](int64_t v, const TSpan& s) { return v < s.First; });
    for (size_t k = static_cast<size_t>(it - FSpans.begin()); k > 0 && FReach[k - 1] > n; --k)
      if (FSpans[k - 1].End > n) here.push_back(&FSpans[k - 1]);
    std::sort(here.begin(), here.end(), [](const TSpan* a, const TSpan* b) { return a->Index < b->Index; });
    const TINMR03Record* r3 = DataSetINMR03();
    for (const TSpan* s : here)
      t += L" (Record " + vtstr::IntToStr(n - s->First + 1) + L" of " + vtstr::IntToStr(s->End - s->First) +
           L" of Member: " + r3->FMemberList[s->Index]->Member + L")";
    return t;
  }

  std::shared_ptr<const TVTRecordIndex> FIndex;
  std::vector<TSpan> FSpans;
  std::vector<int64_t> FReach;  // the furthest end of the spans up to each one
  int64_t FCount = 0;
  int64_t FLoaded = -1;
  std::wstring FTitle;
};

// GetRecordText: one line per record of a sequential data set.
class TRecordTextSource : public TVTXMIViewReader {
 public:
  explicit TRecordTextSource(TVTXMIParser& p) : TVTXMIViewReader(p, p.ConvertData(), p.UnicodeText()) {
    FIndex = SequentialIndex();
    FCount = FIndex->Records;
  }
  int64_t Count() override { return FCount; }
  size_t IndexBytes() const override { return FIndex->Rows.Bytes(); }

  std::wstring Line(int64_t i) override {
    CheckLine(i, FCount);
    TSettings use(*this);
    const int64_t j = FIndex->Rows.Find(i, 0);
    const auto row = FIndex->Rows.At(j);
    LoadDataRecord(j, row[1], FLoaded);
    const int64_t pieces = PiecesIn(FRec.size());
    const int64_t k = i - row[0];
    if (k >= pieces) ChangedFile();
    const size_t lrecl = FRec.size() / static_cast<size_t>(pieces);
    return RecordText(FRec.data() + static_cast<size_t>(k) * lrecl, lrecl);
  }

 private:
  std::shared_ptr<const TVTSeqRecordIndex> FIndex;
  int64_t FCount = 0;
  int64_t FLoaded = -1;
};

// GetRecordData: for each record of a sequential data set a title, the dump title, its data
// lines and two empty lines.
class TRecordDumpSource : public TVTXMIViewReader {
 public:
  explicit TRecordDumpSource(TVTXMIParser& p) : TVTXMIViewReader(p, p.ConvertData(), p.UnicodeText()) {
    FIndex = SequentialIndex();
    FCount = FIndex->DumpLines;
  }
  int64_t Count() override { return FCount; }
  size_t IndexBytes() const override { return FIndex->Rows.Bytes(); }

  std::wstring Line(int64_t i) override {
    CheckLine(i, FCount);
    TSettings use(*this);
    const int64_t j = FIndex->Rows.Find(i, 2);
    const auto row = FIndex->Rows.At(j);  // records before, file offset, first line
    LoadDataRecord(j, row[1], FLoaded);
    const int64_t pieces = PiecesIn(FRec.size());
    const int64_t lrecl = static_cast<int64_t>(FRec.size()) / pieces;
    const int64_t per = 4 + DumpDataLines(lrecl);
    const int64_t k = i - row[2];
    const int64_t piece = k / per, m = k % per;
    if (piece >= pieces) ChangedFile();
    if (m == 0) return RecordDumpTitle(row[0] + piece + 1, lrecl, row[1]);
    if (m == 1) return DumpHeader();
    if (m - 2 < DumpDataLines(lrecl)) {
      const int64_t off = (m - 2) * 32;
      return DumpLine(FRec.data() + piece * lrecl + off, static_cast<size_t>(std::min<int64_t>(32, lrecl - off)),
                      static_cast<uint64_t>(off), DumpCharacters());
    }
    return std::wstring();
  }

 private:
  std::shared_ptr<const TVTSeqRecordIndex> FIndex;
  int64_t FCount = 0;
  int64_t FLoaded = -1;
};

// GetMemberData without dump: one line per record of the member.
class TMemberTextSource : public TVTXMIViewReader {
 public:
  TMemberTextSource(TVTXMIParser& p, const TDirEntry& e, bool convert)
      : TVTXMIViewReader(p, convert, p.UnicodeText()) {
    TSettings use(*this);
    int64_t line = 0, last = -1;
    WalkMemberRecords(e, [&](int64_t pos, size_t) {
      if (pos != last) FIndex.Add({line, last = pos});
      ++line;
    });
    FIndex.Done();
    FCount = line;
  }
  int64_t Count() override { return FCount; }
  size_t IndexBytes() const override { return FIndex.Bytes(); }

  std::wstring Line(int64_t i) override {
    CheckLine(i, FCount);
    TSettings use(*this);
    const int64_t j = FIndex.Find(i);
    const auto row = FIndex.At(j);
    if (j != FLoaded) {
      FLoaded = -1;
      LoadRecord(row[1]);
      FRecords.clear();
      if (!FRecControl)
        ForEachMemberRecordInRecord([&](const uint8_t* rec, size_t len) {
          FRecords.push_back({static_cast<size_t>(rec - FRec.data()), len});
        });
      FLoaded = j;
    }
    const int64_t k = i - row[0];
    if (k >= static_cast<int64_t>(FRecords.size())) ChangedFile();
    const auto& r = FRecords[static_cast<size_t>(k)];
    return MemberLine(FRec.data() + r.first, r.second);
  }

 private:
  TVTPackedIndex<2> FIndex;  // first line, file offset
  int64_t FCount = 0;
  int64_t FLoaded = -1;
  std::vector<std::pair<size_t, size_t>> FRecords;  // where each record of FRec lies
};

// GetMemberData with dump: the dump title, then 32 bytes of the member's blocks per line.
class TMemberDumpSource : public TVTXMIViewReader {
 public:
  TMemberDumpSource(TVTXMIParser& p, const TDirEntry& e, bool convert)
      : TVTXMIViewReader(p, convert, p.UnicodeText()) {
    TSettings use(*this);
    if (e.Offset == 0) return;  // no data: nothing to dump
    int64_t bytes = 0, last = -1;
    const bool shown = WalkMemberBlocks(e, [&](int64_t pos, size_t dl) {
      if (pos != last) FIndex.Add({bytes, last = pos});
      bytes += static_cast<int64_t>(dl);
    });
    if (!shown) {
      FIndex = TVTPackedIndex<2>();
      return;
    }
    FIndex.Done();
    FBytes = bytes;
    FCount = 1 + DumpDataLines(bytes);
  }
  int64_t Count() override { return FCount; }
  size_t IndexBytes() const override { return FIndex.Bytes(); }

  std::wstring Line(int64_t i) override {
    CheckLine(i, FCount);
    TSettings use(*this);
    if (i == 0) return DumpHeader();
    // The line's bytes may lie in several blocks and records.
    const int64_t start = (i - 1) * 32;
    const size_t n = static_cast<size_t>(std::min<int64_t>(32, FBytes - start));
    uint8_t bytes[32];
    size_t got = 0;
    while (got < n) {
      const int64_t at = start + static_cast<int64_t>(got);
      if (FLoaded < 0 || at < FDataStart || at >= FDataStart + static_cast<int64_t>(FData.size())) {
        const int64_t j = FIndex.Find(at);
        if (j < 0) ChangedFile();
        LoadData(j);
        if (at < FDataStart || at >= FDataStart + static_cast<int64_t>(FData.size())) ChangedFile();
      }
      const size_t from = static_cast<size_t>(at - FDataStart);
      const size_t take = std::min(n - got, FData.size() - from);
      std::copy(FData.begin() + static_cast<std::ptrdiff_t>(from),
                FData.begin() + static_cast<std::ptrdiff_t>(from + take), bytes + got);
      got += take;
    }
    return DumpLine(bytes, n, static_cast<uint64_t>(start), DumpCharacters());
  }

 private:
  // The data of the blocks in index row j's record, one after another.
  void LoadData(int64_t j) {
    FLoaded = -1;
    const auto row = FIndex.At(j);
    LoadRecord(row[1]);
    FData.clear();
    if (!FRecControl)
      ForEachBlockInRecord([&](const uint8_t* blk, size_t dl) { FData.insert(FData.end(), blk, blk + dl); });
    FDataStart = row[0];
    FLoaded = j;
  }

  TVTPackedIndex<2> FIndex;  // member bytes before the record, file offset
  int64_t FBytes = 0;
  int64_t FCount = 0;
  int64_t FLoaded = -1;
  int64_t FDataStart = 0;
  std::vector<uint8_t> FData;
};

// A source with no lines.
class TEmptySource : public TVTXMILineSource {
 public:
  int64_t Count() override { return 0; }
  std::wstring Line(int64_t) override { throw std::out_of_range("line number out of range"); }
  size_t IndexBytes() const override { return 0; }
};

}  // namespace

std::unique_ptr<TVTLineSource> MakeLowLevelSource(TVTXMIParser& parser) {
  return std::make_unique<TLowLevelSource>(parser);
}

std::unique_ptr<TVTLineSource> MakeRecordTextSource(TVTXMIParser& parser) {
  return std::make_unique<TRecordTextSource>(parser);
}

std::unique_ptr<TVTLineSource> MakeRecordDumpSource(TVTXMIParser& parser) {
  return std::make_unique<TRecordDumpSource>(parser);
}

std::unique_ptr<TVTLineSource> MakeMemberSource(TVTXMIParser& parser, const std::wstring& member, bool dump,
                                                bool convert) {
  const TDirEntry* e = TVTXMIViewReader::MemberEntry(parser, member);
  if (!e) return std::make_unique<TEmptySource>();
  if (dump || TVTXMIViewReader::DumpOnly(parser)) return std::make_unique<TMemberDumpSource>(parser, *e, convert);
  return std::make_unique<TMemberTextSource>(parser, *e, convert);
}
