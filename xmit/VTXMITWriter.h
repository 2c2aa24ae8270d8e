// Writes XMIT files: logical records cut into segments, the control records that describe a
// transmission and its data set, then the data records and the trailer. Used to present a
// data set read from elsewhere (a tape file, an unpacked TERSE file) as a transmission that
// the reader loads like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the control records say of one data set.
struct TVTXMITDataSetInfo {
  std::wstring DSName;      // qualifiers joined by "."; empty: none sent
  bool Unloaded = false;    // an IEBCOPY unload of a library, else a sequential data set
  uint16_t DSORG = 0x4000;  // of the data set itself (0x0200 for a library)
  uint16_t RECFM = 0x9000;  // INMRECFM: the format byte in the high byte (0x80 F, 0x40 V, 0xC0 U, 0x10 B, 0x08 S, 0x04 A, 0x02 M)
  uint32_t LRECL = 80;
  uint32_t BLKSIZE = 3120;
  uint32_t DirBlocks = 0;   // libraries: allocated directory blocks (0: not sent)
  uint64_t Size = 0;        // INMSIZE, an estimate in bytes
};

class TVTXMITWriter {
 public:
  using TSink = std::function<void(const uint8_t* data, size_t len)>;
  explicit TVTXMITWriter(TSink sink) : FSink(std::move(sink)) {}

  // INMR01. Empty names are not sent; time is yyyymmddhhmmss or empty.
  void Header(const std::wstring& fromNode, const std::wstring& fromUser, const std::wstring& toNode,
              const std::wstring& toUser, const std::wstring& time, uint32_t files = 1);
  // The INMR02 records of file `file` (for an unload: IEBCOPY, then INMCOPY of the unload
  // file) and its INMR03.
  void DataSet(const TVTXMITDataSetInfo& ds, uint32_t file = 1);
  // One data record.
  void Record(const uint8_t* data, size_t len) { Segments(data, len, false); }
  // INMR06, then blanks up to a multiple of 80 bytes, as transmissions are stored.
  void Finish();

  uint64_t Written() const { return FWritten; }
  // Takes the output to stand at offset n (a writer that goes on where another one stopped).
  void SetWritten(uint64_t n) { FWritten = n; }
  // Appends one record's segments to out (what Record writes, for callers that collect the
  // bytes themselves).
  static void AppendSegments(std::vector<uint8_t>& out, const uint8_t* data, size_t len, bool control = false);
  // The same into out, which has room for SegmentedSize(len) bytes; returns the bytes written.
  static size_t PutSegments(uint8_t* out, const uint8_t* data, size_t len, bool control = false);
  static size_t SegmentedSize(size_t len) { return len + 2 * (len / 253 + 1); }
  // The EBCDIC (code page 037) bytes of ASCII text; other characters become '?'.
  static std::vector<uint8_t> Ebcdic(const std::wstring& s);

 private:
  void Segments(const uint8_t* data, size_t len, bool control);
  void Put(const uint8_t* data, size_t len);
  TSink FSink;
  uint64_t FWritten = 0;
  std::vector<uint8_t> FScratch;  // one record's segments
};
