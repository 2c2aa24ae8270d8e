// The XMIT file reader: one parser per file. Loading walks the file once and indexes
// its control records, the unload's extents and directory, and where each member's data
// lies; the readers of member data seek back to those positions later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/VTMFUtils.h"
#include "common/VTStringList.h"
#include "common/VTTextWriter.h"
#include "platform/VTFileStream.h"
#include "translate/VTDBCSMap.h"
#include "translate/VTTranslate.h"
#include "xmit/VTPackedIndex.h"
#include "xmit/VTXMIRecords.h"

class EXMITError : public std::runtime_error {
 public:
  explicit EXMITError(const std::string& msg) : std::runtime_error(msg) {}
};

using TVTExpandEvent = std::function<void(int32_t x, int32_t y, const std::wstring& ExpandMsg)>;
using TVTDebugEvent = std::function<void(const std::wstring& msg)>;

// What a member holds, as GetContentType judges it from its first bytes.
enum class TVTXMIMemberContentType {
  ctUnknown, ctEmpty, ctBinary, ctASCIIText, ctEBCDICText, ctAWS, ctEXE, ctXMI, ctZIP, ctPDF,
  ctEBCDICData, ctASCIIData, ctLoadMember
};

// Receives bytes: a member's host data, or the ANSI bytes of a text line.
using TVTByteSink = std::function<void(const uint8_t* data, size_t len)>;
// Receives the lines of a report one at a time (for reports too large to hold).
using TVTLineSink = std::function<void(const std::wstring& line)>;

// True when head, the first bytes of a file, look like an XMIT file that went through a
// transfer in text mode: its EBCDIC translated to ASCII (the header's "INMR01" readable as
// ASCII), or line ends put after each 80-byte record.
bool LooksLikeTextModeTransfer(const uint8_t* head, size_t n);
// What to tell the user of such a file.
extern const char* const kTextModeTransferMessage;

// A damaged place that a salvage load passed over.
struct TVTDamage {
  int64_t Offset = 0;  // in the file (of the layer) that was loaded
  std::string What;
};

class TVTXMIParser {
 public:
  // Records of this many bytes or more are refused: no real transmission comes near it.
  static constexpr int32_t kMaxRecordLength = 16 * 1024 * 1024;

  TVTXMIParser();
  ~TVTXMIParser();
  TVTXMIParser(const TVTXMIParser&) = delete;
  TVTXMIParser& operator=(const TVTXMIParser&) = delete;

  void LoadXMIFile();
  void LoadXMIFile(const std::wstring& fn);
  // Loads the XMIT file that src holds (a ZIP entry, a member's data, unpacked bytes); name
  // stands for it where the file name would.
  void LoadXMIFile(vtplatform::TVTByteSourcePtr src, const std::wstring& name);

  // With on, the next loads do not stop at damage: each damaged place is noted (Damage()), the
  // walk goes on at the next place where the segments can be trusted again, a member cut by
  // damage is marked Partial and read as far as it is sound, and directory blocks that no
  // real directory holds are passed over. Off by default: a damaged file fails to load.
  void SetSalvage(bool on) { FSalvage = on; }
  bool Salvage() const { return FSalvage; }
  const std::vector<TVTDamage>& Damage() const { return FDamage; }
  // Called at the end of a salvage load that found damage (the accessors then give what was
  // read), so that a caller can report it while the parser is at hand.
  void SetOnSalvaged(std::function<void(TVTXMIParser&)> handler) { FOnSalvaged = std::move(handler); }

  // Settings the callers may set.
  const std::wstring& XMIFile() const { return FXMIFile; }
  void SetXMIFile(const std::wstring& fn) { FXMIFile = fn; }
  const std::wstring& Folder() const { return FFolder; }
  void SetFolder(const std::wstring& f) { FFolder = f; }
  bool UseDSNAMEasFolder() const { return FUseDSNameAsFolder; }
  void SetUseDSNAMEasFolder(bool v) { FUseDSNameAsFolder = v; }
  bool ConvertData() const { return FConvertData; }
  void SetConvertData(bool v) { FConvertData = v; }
  // Translated member lines keep characters the ANSI code page cannot hold (for output
  // in UTF-8); by default they become the code page's replacement, as in saved files.
  bool UnicodeText() const { return FUnicodeText; }
  void SetUnicodeText(bool v) { FUnicodeText = v; }
  bool InsertCRLF() const { return FInsertCRLF; }
  void SetInsertCRLF(bool v) { FInsertCRLF = v; }
  const TVTExpandEvent& ExpandEvent() const { return FExpandEvent; }
  void SetExpandEvent(TVTExpandEvent e) { FExpandEvent = std::move(e); }
  // Receives the diagnostics about text units the reader does not know.
  void SetDebugEvent(TVTDebugEvent e) { FDebugEvent = std::move(e); }

  // Accessors. They answer for the file that carries the data set; in a transmission
  // with a message ahead of the data set, that is the file after the message.
  TINMR01Record& INMR01() { return *FINMR01Record; }
  std::wstring DSName() const;
  TVTUnloadType UnloadType() const;
  std::wstring RecordFormat() const;  // raises std::out_of_range with no INMR02 read
  int32_t LRECL() const;
  uint32_t DSORG() const;
  std::wstring FNODE() const { return FINMR01Record->FFNODE; }
  std::wstring FUSER() const { return FINMR01Record->FFUSER; }
  int32_t MemberCount() const;               // raises std::out_of_range with no INMR03
  std::wstring MemberName(int32_t i) const;  // raises std::out_of_range outside the list
  int64_t SeqRecordCount() const { return FSeqRecCnt; }
  // The directory entry i (name order) with its statistics.
  const TDirEntry& MemberEntry(int32_t i) const;
  // The entry named m as the member readers find it; none when there is none.
  TDirEntry* FindMember(const std::wstring& m);

  // ---- Member data ----
  // The member's records as lines (translated when ConvertData is true, else native), or
  // one hex dump of its data when dump is true or the data set has no LRECL.
  void GetMemberData(const std::wstring& m, TVTStringList& sl, bool dump);
  // The same lines handed to sink one at a time, so that a member of any size takes bounded
  // memory; false when there is no such member.
  bool GetMemberData(const std::wstring& m, const TVTLineSink& sink, bool dump);
  // The member's longest record; 0 when there is no such member.
  int32_t MaxRecordLength(const std::wstring& m);
  // Writes the member's host bytes to the file f (created first; no file when there is no
  // such member or the member has no data).
  void SaveRawMemberData(const std::wstring& m, const std::wstring& f);
  // The same bytes handed to sink; false when there is no such member.
  bool WriteRawMemberData(const std::wstring& m, const TVTByteSink& sink);
  // The records of a sequential data set as translated lines; maxrecs limits nothing.
  void GetRecordText(TVTStringList& sl, int64_t maxrecs);
  void GetRecordText(const TVTLineSink& sink);
  // The host bytes of a sequential data set's records, one after another, handed to sink; a
  // record of a variable-length format preceded by its 4-byte record descriptor (length + 4,
  // then two zero bytes), as a binary transfer with record descriptors gives them.
  void WriteRawRecords(const TVTByteSink& sink);
  // The host bytes of a sequential data set's records one after another, without descriptors
  // (the bytes of a file that was sent as a data set of records).
  void WriteRecordBytes(const TVTByteSink& sink);
  // The first bytes, up to n, of what WriteRawMemberData gives for member m, or, with m empty,
  // of what WriteRecordBytes gives; read without walking further than needed.
  std::vector<uint8_t> DataHead(const std::wstring& m, size_t n);
  // The member's lines as the bytes a text file of them holds, each line handed to sink
  // without its line end (translated when ConvertData is true); false without such member.
  bool WriteMemberLines(const std::wstring& m, const TVTByteSink& sink);
  // True when the member exists and the loader found its data.
  bool MemberHasData(const std::wstring& m);

  TVTXMIMemberContentType GetContentType(const std::wstring& m);
  // True when every byte read as ANSI text and written back gives the same byte, so text
  // files can be written from the bytes directly.
  // The ANSI byte that each host byte becomes in text under the table in use.
  const uint8_t* HostAnsiTable() {
    PrepareTextTables();
    return FHostAnsi;
  }
  bool AnsiBytesRoundTrip() const {
    PrepareAnsiTable();
    return FAnsiRoundTrip;
  }

  // ---- Dumps and reports ----
  void DumpXMIRecordData(TVTStringList& sl, int32_t datawidth);
  void DumpXMIRecordData(const std::wstring& dumpfile, int32_t datawidth);
  void GetRecordData(TVTStringList& sl, int64_t maxrecs);
  void GetRecordData(const TVTLineSink& sink);
  // The same lines written to a text file, without making them as text first.
  void GetRecordData(TVTTextWriter& out);
  void DumpXMIRecordData(const TVTLineSink& sink);
  void GetMemberList(TVTStringList& sl);
  // The member list shows the members' record counts and sizes, known once their data has
  // loaded; otherwise (ISPF or load-module statistics) the directory alone gives it.
  bool MemberListNeedsData() const;
  // Appends the hex dump of len bytes, width bytes per line, to sl.
  void HexDumpBuffer(const uint8_t* data, TVTStringList& sl, int64_t len, int32_t width) const;
  void HexDumpBuffer(const uint8_t* data, const TVTLineSink& sink, int64_t len, int32_t width) const;
  void HexDumpBuffer(const uint8_t* data, TVTTextWriter& out, int64_t len, int32_t width) const;

  // A message sent ahead of the data set: true when the transmission has one, and its
  // lines (trailing blanks removed) appended to lines.
  bool HasMessage() const { return FMessageFile != 0; }
  void GetMessageLines(TVTStringList& lines) const;

  const std::vector<std::unique_ptr<TINMR02Record>>& INMR02List() const { return FINMR02List; }
  const std::vector<std::unique_ptr<TINMR03Record>>& INMR03List() const { return FINMR03List; }
  // The holders that carry the data set (see the accessors above); none when absent.
  const TINMR02Record* DataSetINMR02() const { return FirstINMR02(); }
  const TINMR03Record* DataSetINMR03() const { return FirstINMR03(); }

  TVTSBCSMap& XlateS() { return *FXlateS; }
  // Loads a translation table file into the map; on any failure the map takes the
  // built-in table again and nothing reaches the caller.
  void LoadSBCSTable(const std::wstring& f);
  // Walk counters, for the reports and the tests.
  int64_t RecordCount() const { return FRecCnt; }
  int64_t ControlRecordCount() const { return FCtrlCnt; }
  uint32_t DataRecordCount() const { return FDataCnt; }
  int64_t UnmatchedMemberCount() const { return FMemberCnt; }
  int64_t FirstSeqRecordPos() const { return FFirstSeqRecordPos; }
  // With on, the next loads also note where the sequential data set's records lie, so that its
  // views need no walk of their own (a few bytes for a regular file, up to 12 bytes a record
  // for an irregular one). Off by default: the walks that stream need no index.
  void SetKeepSequentialIndex(bool on) { FKeepSeqIndex = on; }
  // The index of the last load, when it was kept and the file holds a sequential data set;
  // null otherwise.
  std::shared_ptr<const TVTSeqRecordIndex> SequentialIndex() const { return FSeqIndex; }
  // With maxBytes above 0, the next loads also note where every record lies (the low-level
  // view's index) as long as that takes at most maxBytes: a regular file's takes a few bytes,
  // an irregular one's is dropped when it outgrows them and the view walks the file itself.
  void SetKeepRecordIndex(size_t maxBytes) { FRecIndexLimit = maxBytes; }
  // The record index of the last load when it was kept whole; null otherwise.
  std::shared_ptr<const TVTRecordIndex> RecordIndex() const { return FRecIndex; }
  // Called during the next loads, on the loading thread, as soon as a library's directory
  // has been read and before its members' data: the accessors then give the file as far as
  // it is read, the members in the directory's order (the load sorts them at its end). A
  // caller may show the members while the rest of the file loads.
  void SetOnDirectoryRead(std::function<void()> handler) { FOnDirectoryRead = std::move(handler); }

 private:
  // Record layer.
  void ReadXMITRecord();
  bool ReadSegment(size_t& len, bool& first);
  void FinishRecord(size_t len);
  void CloseInputStream();
  [[noreturn]] void RecordError(const std::string& what) const;
  // Salvage: true when a segment with these flags may stand where it is (the first segment of
  // a record, or one that continues the record read so far).
  bool SegmentFits(uint8_t flags, bool first) const;
  // Raises a failed load's error, saying so first when the file looks like one that was
  // transferred in text mode.
  [[noreturn]] void ThrowLoadError(const std::string& what);

  // Control records.
  void ProcessINMR01();
  void ProcessINMR02();
  void ProcessINMR03();
  std::wstring ReadTUText(vtmf::TVTByteCursor& c, size_t length) const;
  void Debug(const wchar_t* recName, uint32_t key) const;

  // Data records: sequential data, IEBCOPY unload, directory, member data.
  void HandleDataRecord();
  void ProcessDataRecord(TINMR02Record* first02, TINMR03Record* cur03);
  void ProcessCOPYR1(TINMR03Record& r03);
  void ProcessCOPYR2(TINMR03Record& r03);
  void ProcessDirectoryRecord(TINMR03Record& r03);
  // Raises the error of a directory block that no real directory holds.
  // A directory block that no real directory holds: raises its error, or in a salvage load
  // notes it (the caller passes the block over).
  void DirectoryDamage(size_t block, const std::string& what);
  // One record of the loading walk.
  void HandleRecord();
  // Salvage: notes the damage of the record just read (or being read) and goes on at the next
  // place where sound segments start; false when there is none.
  bool Resync(const std::string& what);
  // Salvage: notes damage at offset (none when negative); a member being read is cut there.
  void NoteDamage(int64_t offset, const std::string& what);
  // Salvage: the first place at or after from where a run of sound segments starts a record;
  // -1 when there is none.
  int64_t FindSegmentStart(int64_t from);
  void ReadDirEntryUserData(TDirEntry& e, TINMR03Record& r03, const uint8_t* ud, size_t udLen);
  void ProcessMemberDataRecord(TINMR03Record& r03);

  // A hex dump made from pieces of data as they come (a member's blocks): the lines of the
  // dump of all pieces as one buffer, offsets running on across the pieces.
  class THexDumpStream {
   public:
    // disp: the character column's character for each byte (DumpCharacters).
    THexDumpStream(const TVTXMIParser& p, const TVTLineSink& sink, int32_t width, const char* disp);
    // last: no more data follows, so a short last line is written at once.
    void Add(const uint8_t* data, size_t len, bool last = false);
    void Finish();

   private:
    void Emit(const uint8_t* data, size_t n);
    const TVTXMIParser& FParser;
    const TVTLineSink& FSink;
    size_t FWidth;
    const char* FDisp;
    std::vector<uint8_t> FCarry;  // the start of a line not yet full
    uint64_t FOffset = 0;         // offset of the next line's first byte
    bool FPrimed = false;         // the parser's dump line holds a full line's fixed parts
  };

  // Member data walks (member data, content type).
  enum class TWalkEnd { weEndMarker, weControl, weDamaged, weNoData, weStopped };
  template <typename TOnBlock>
  TWalkEnd WalkMemberBlocks(const TDirEntry& e, TOnBlock onBlock);
  template <typename TOnRecord>
  TWalkEnd WalkMemberRecords(const TDirEntry& e, TOnRecord onRecord);
  template <typename TOnRecord>
  void WalkSequentialRecords(TOnRecord onRecord);
  const TDirEntry* DataEntry(const std::wstring& m);
  // True when the data set's records are of a variable-length format (V, VB, VBA, ...):
  // blocks and records carry length descriptors.
  bool VariableRecords() const;
  // How many logical records one data record of len bytes of a sequential data set holds.
  int64_t SeqRecordsIn(size_t len) const;
  TVTXMIMemberContentType ClassifySample(const uint8_t* data, int32_t len) const;
  TVTXMIMemberContentType MemberSampleType(const TDirEntry& e);
  TVTXMIMemberContentType SequentialSampleType();
  std::wstring BytesToText(const uint8_t* data, size_t len) const;
  void SeekTo(int64_t pos);

  // Which file of a transmission carries the data set.
  void DecideFiles();
  TINMR02Record* FirstINMR02() const;
  TINMR03Record* FirstINMR03() const;
  TINMR03Record* CurrentINMR03() const;

  std::wstring FXMIFile;
  std::wstring FFolder;
  std::unique_ptr<vtplatform::TVTFileStream> FInputStream;
  vtplatform::TVTByteSourcePtr FSource;  // read instead of the file FXMIFile when set
  std::vector<uint8_t> FBuffer;
  // The current record's bytes: in FBuffer, or, for a record of one segment that lies whole
  // in the stream's buffer, right there (no copy). Valid until the next record is read.
  const uint8_t* FRec = nullptr;
  int32_t FRecLen = 0;
  TVTXMITPDSState FPDSState = TVTXMITPDSState::psCOPYR1;
  TVTXMITRecordType FRecType = TVTXMITRecordType::rtData;
  std::wstring FRecName;
  int64_t FRecCnt = 0;
  int64_t FCtrlCnt = 0;
  int64_t FMemberCnt = 0;
  int64_t FSeqRecCnt = 0;
  bool FUseDSNameAsFolder = false;
  uint32_t FDataCnt = 0;
  bool FConvertData = true;
  bool FInsertCRLF = true;
  bool FMemberOpen = false;
  // The directory's last entry name so far (host bytes), to check that names ascend.
  uint8_t FLastDirName[8] = {};
  bool FHaveDirName = false;
  bool FSalvage = false;
  std::vector<TVTDamage> FDamage;
  int64_t FResyncedTo = -1;  // where the last salvage went on
  int64_t FSoundTo = -1;     // the end of the last record read without fault
  std::function<void(TVTXMIParser&)> FOnSalvaged;
  TVTExpandEvent FExpandEvent;
  TVTDebugEvent FDebugEvent;
  bool FUnicodeText = false;
  std::unique_ptr<TVTSBCSMap> FXlateS;
  std::unique_ptr<TVTDBCSMap> FXlateD;  // reserved; nothing creates one yet
  std::unique_ptr<TINMR01Record> FINMR01Record;
  std::vector<std::unique_ptr<TINMR02Record>> FINMR02List;
  std::vector<std::unique_ptr<TINMR03Record>> FINMR03List;
  int64_t FRecordPos = 0;
  int64_t FFirstSeqRecordPos = 0;
  TDirEntry* FCurrentMember = nullptr;

  // Files of the transmission (0: not decided / none).
  bool FFilesDecided = false;
  uint32_t FMessageFile = 0;       // file number of a message sent ahead of the data set
  size_t FDataINMR02Index = 0;     // first INMR02 of the data set's file
  size_t FDataINMR03Index = 0;     // INMR03 of the data set's file
  std::vector<std::wstring> FMessageLines;

  // The data set's record format, decided once for the data records (they are many):
  // fixed (F, FB, FBA, ...), variable (V, VB, VBA, ...), undefined (U), or none of these.
  enum class TRecfmKind { rkFixed, rkVariable, rkU, rkOther };
  const TINMR02Record* FRecfmOf = nullptr;
  TRecfmKind FRecfmKind = TRecfmKind::rkOther;
  // A sequential data set of record format F or FB: its LRECL, by which a data record that
  // holds a whole block is cut into its records; 0 for every other data set.
  size_t FSeqSplitLRECL = 0;
  bool FSequential = false;  // the data set's utility is INMCOPY
  bool FSeqRun = false;      // within the data records of a sequential data set
  // The sequential data set's index, made by the load when asked for: waiting for its first
  // record, open until the next control record, then closed.
  void NoteSequentialRecord();
  bool FKeepSeqIndex = false;
  enum class TSeqIndexState { siWaiting, siOpen, siClosed };
  TSeqIndexState FSeqIndexState = TSeqIndexState::siClosed;
  std::shared_ptr<TVTSeqRecordIndex> FSeqIndex;
  void NoteRecord();
  void LimitRecordIndex(int64_t added);
  void WalkSequentialRun();
  size_t SegmentedRecordEnd(const uint8_t* p, size_t avail, size_t at, size_t& len) const;
  void CountSequentialRecord();
  std::function<void()> FOnDirectoryRead;
  size_t FRecIndexLimit = 0;
  std::shared_ptr<TVTRecordIndex> FRecIndex;

  // The ANSI code page's character for each byte, when it is a single-byte code page;
  // FAnsiRoundTrip: every byte comes back unchanged from its character.
  void PrepareAnsiTable() const;
  mutable std::wstring FAnsiTable;
  mutable bool FAnsiSingleByte = false;
  mutable bool FAnsiRoundTrip = false;
  std::vector<uint8_t> FScratch;  // a translated copy of one record
  // Host byte to the byte a translated text file holds: the map's character when it is
  // below 256 (its low byte), else that character in the ANSI code page ("?" when the
  // code page lacks it); and to the character a Unicode line shows. Rebuilt whenever the
  // map's host-to-PC table differs from FTextFrom.
  void PrepareTextTables();
  int32_t FTextFrom[256] = {};
  bool FTextTablesReady = false;
  uint8_t FHostAnsi[256] = {};
  wchar_t FHostText[256] = {};
  const std::wstring& HexDumpHeader(size_t width) const;
  mutable std::wstring FDumpHeader;  // the dump title line for FDumpHeaderWidth
  mutable size_t FDumpHeaderWidth = 0;
  mutable std::wstring FDumpLine;    // the line being built
  mutable std::string FDumpLineAnsi;  // the same, as the bytes of a text file
  const char* DumpCharacters() const;
  void HexDumpLines(const uint8_t* data, const TVTLineSink& sink, int64_t len, int32_t width, const char* disp) const;
  void HexDumpLines(const uint8_t* data, TVTTextWriter& out, int64_t len, int32_t width, const char* disp) const;
  mutable std::string FDumpHeaderAnsi;  // the title line as the bytes of a text file
  mutable size_t FDumpHeaderAnsiWidth = 0;
  mutable char FDumpChars[256] = {};  // the character column's character for each byte
  void CacheRecordFormat(const TINMR02Record* first02);

  // The views made on demand (VTXMILineSources.cpp) read records where they lie and make
  // single lines with the same formatting as the reports.
  friend class TVTXMIViewReader;
  // One data line of a dump of 32 bytes per line: n bytes (up to 32) at dump offset off.
  void FormatDumpLine(std::wstring& line, const uint8_t* data, size_t n, uint64_t off, const char* disp) const;
  // The title line of record n of a record dump (GetRecordData).
  static std::wstring RecordDumpTitleLine(int64_t n, int64_t len, int64_t pos);
};
