/*
 * Produces the byte stream of a transmission and hands it to a sink while counting every byte.
 * Each control record starts with a six-character EBCDIC name followed by text units (key, item
 * count, length-prefixed items, all big-endian). It is then cut into segments of at most 253 data
 * bytes. Header writes the INMR01 record. DataSet writes one or two INMR02 records and an INMR03
 * record. Finish writes INMR06 and pads the output to a whole number of 80-byte records, so it
 * must come last.
 */
#include "xmit/VTXMITWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// Code page 037 of the printable ASCII characters 0x20..0x7E.
const uint8_t kCp037[95] = {
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1};

using TBytes = std::vector<uint8_t>;

// Writes the low width bytes of v, most significant first; higher bytes are dropped, e.g.
// v=0x1234, width 3 gives 00 12 34.
void PutBE(TBytes& b, uint64_t v, unsigned width) {
  for (unsigned i = width; i > 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * (i - 1))));
}

// A text unit: key, number of items, each item as its length and bytes.
void Unit(TBytes& b, uint16_t key, const std::vector<TBytes>& items) {
  // Example: key 0x0042 with one one-byte item 80 becomes 00 42 00 01 00 01 50.
  PutBE(b, key, 2);
  PutBE(b, items.size(), 2);
  for (const TBytes& it : items) {
    PutBE(b, it.size(), 2);
    b.insert(b.end(), it.begin(), it.end());
  }
}
void TextUnit(TBytes& b, uint16_t key, const std::wstring& s) { Unit(b, key, {TVTXMITWriter::Ebcdic(s)}); }
void NumberUnit(TBytes& b, uint16_t key, uint64_t v, unsigned width) {
  TBytes item;
  PutBE(item, v, width);
  Unit(b, key, {item});
}

// Reads exactly six characters from name, so every name passed must have at least six.
TBytes ControlName(const char* name) { return TVTXMITWriter::Ebcdic(std::wstring(name, name + 6)); }

// Text unit keys.
constexpr uint16_t kINMDSNAM = 0x0002, kINMDIR = 0x000C, kINMBLKSZ = 0x0030, kINMDSORG = 0x003C,
                   kINMLRECL = 0x0042, kINMRECFM = 0x0049, kINMTNODE = 0x1001, kINMTUID = 0x1002,
                   kINMFNODE = 0x1011, kINMFUID = 0x1012, kINMFTIME = 0x1024, kINMUTILN = 0x1028,
                   kINMSIZE = 0x102C, kINMNUMF = 0x102F;

}  // namespace

std::vector<uint8_t> TVTXMITWriter::Ebcdic(const std::wstring& s) {
  TBytes b;
  b.reserve(s.size());
  // Characters outside 0x20..0x7E all become the single byte 0x6F.
  for (wchar_t c : s) b.push_back(c >= 0x20 && c <= 0x7E ? kCp037[c - 0x20] : 0x6F);
  return b;
}

void TVTXMITWriter::Put(const uint8_t* data, size_t len) {
  FSink(data, len);
  // FWritten includes every byte sent to the sink, which Finish relies on for its padding.
  FWritten += len;
}

// Segments of at most 253 data bytes: a length byte (data + 2), flags (0x80 first, 0x40 last,
// 0x20 control), the data. A record of no bytes is one empty segment.
void TVTXMITWriter::Segments(const uint8_t* data, size_t len, bool control) {
  // FScratch is reused between records and cleared first, so each call writes only its own
  // segments.
  FScratch.clear();
  AppendSegments(FScratch, data, len, control);
  Put(FScratch.data(), FScratch.size());
}

void TVTXMITWriter::AppendSegments(std::vector<uint8_t>& out, const uint8_t* data, size_t len, bool control) {
  const size_t start = out.size();
  // Grows to SegmentedSize(len) before writing, then trims to the count PutSegments returns.
  out.resize(start + SegmentedSize(len));
  out.resize(start + PutSegments(out.data() + start, data, len, control));
}

size_t TVTXMITWriter::PutSegments(uint8_t* out, const uint8_t* data, size_t len, bool control) {
  uint8_t* o = out;
  size_t done = 0;
  // The do-while makes len 0 emit one segment of length 2 flagged first and last. For len 300: a
  // segment of 253 bytes (length 255, 0x80), then 47 bytes (length 49, 0x40), with 0x20 added to
  // both when control is set.
  do {
    const size_t n = std::min<size_t>(253, len - done);
    o[0] = static_cast<uint8_t>(n + 2);
    o[1] = static_cast<uint8_t>((done == 0 ? 0x80 : 0) | (done + n == len ? 0x40 : 0) | (control ? 0x20 : 0));
    if (n) std::memcpy(o + 2, data + done, n);
    o += n + 2;
    done += n;
  } while (done < len);
  return static_cast<size_t>(o - out);
}

void TVTXMITWriter::Header(const std::wstring& fromNode, const std::wstring& fromUser,
                           const std::wstring& toNode, const std::wstring& toUser,
                           const std::wstring& time, uint32_t files) {
  TBytes r = ControlName("INMR01");
  // The optional sender, recipient and time units are left out when empty.
  NumberUnit(r, kINMLRECL, 80, 1);
  if (!fromNode.empty()) TextUnit(r, kINMFNODE, fromNode);
  if (!fromUser.empty()) TextUnit(r, kINMFUID, fromUser);
  if (!toNode.empty()) TextUnit(r, kINMTNODE, toNode);
  if (!toUser.empty()) TextUnit(r, kINMTUID, toUser);
  if (!time.empty()) TextUnit(r, kINMFTIME, time);
  NumberUnit(r, kINMNUMF, files, 1);
  Segments(r.data(), r.size(), true);
}

void TVTXMITWriter::DataSet(const TVTXMITDataSetInfo& ds, uint32_t file) {
  // INMSIZE is written in four bytes, so larger sizes are clamped.
  const uint64_t size = std::min<uint64_t>(ds.Size, 0xFFFFFFFFu);
  auto inmr02 = [&](const wchar_t* utility, uint16_t dsorg, uint32_t lrecl, uint32_t blksize,
                    uint16_t recfm, bool described) {
    TBytes r = ControlName("INMR02");
    // The file number sits between the record name and the text units, as four bytes.
    PutBE(r, file, 4);
    TextUnit(r, kINMUTILN, utility);
    NumberUnit(r, kINMSIZE, size, 4);
    NumberUnit(r, kINMDSORG, dsorg, 2);
    NumberUnit(r, kINMLRECL, lrecl, 4);
    NumberUnit(r, kINMBLKSZ, blksize, 4);
    NumberUnit(r, kINMRECFM, recfm, 2);
    if (described) {
      // Directory blocks are written only when nonzero, in three bytes.
      if (ds.DirBlocks) NumberUnit(r, kINMDIR, ds.DirBlocks, 3);
      if (!ds.DSName.empty()) {
        std::vector<TBytes> quals;
        size_t start = 0;
        // The name is split at every dot into one item per qualifier; "USER.NAME" gives two items,
        // and consecutive dots give an empty item.
        for (;;) {
          const size_t dot = ds.DSName.find(L'.', start);
          quals.push_back(Ebcdic(ds.DSName.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start)));
          if (dot == std::wstring::npos) break;
          start = dot + 1;
        }
        Unit(r, kINMDSNAM, quals);
      }
    }
    Segments(r.data(), r.size(), true);
  };
  // An unloaded library gets two INMR02 records. The first describes the library itself. The
  // second describes the unload file with fixed attributes, without directory or name.
  if (ds.Unloaded) {
    inmr02(L"IEBCOPY", ds.DSORG, ds.LRECL, ds.BLKSIZE, ds.RECFM, true);
    // The unload file itself: spanned variable-length records.
    inmr02(L"INMCOPY", 0x4000, 32756, 3120, 0x4802, false);
  } else {
    inmr02(L"INMCOPY", ds.DSORG, ds.LRECL, ds.BLKSIZE, ds.RECFM, true);
  }
  // The INMR03 record always carries the same DSORG, LRECL and RECFM values, whichever data set it
  // follows.
  TBytes r = ControlName("INMR03");
  NumberUnit(r, kINMSIZE, size, 4);
  NumberUnit(r, kINMDSORG, 0x4000, 2);
  NumberUnit(r, kINMLRECL, 80, 2);
  NumberUnit(r, kINMRECFM, 0x0001, 2);
  Segments(r.data(), r.size(), true);
}

void TVTXMITWriter::Finish() {
  const TBytes r = ControlName("INMR06");
  Segments(r.data(), r.size(), true);
  const uint8_t blanks[80] = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                              0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                              0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                              0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                              0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                              0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                              0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                              0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
  // Example: with 170 bytes written, 170 % 80 = 10, so 70 blank bytes are added for a total of
  // 240.
  if (FWritten % 80) Put(blanks, 80 - FWritten % 80);
}
