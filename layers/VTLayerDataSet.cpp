/*
 * Describes data sets read from a tape file or a TERSE file as a transmission would. A tape file's
 * format comes from its first record, its label or defaults; a TERSE file's records are unpacked
 * and written through an XMIT writer to the sink.
 */
#include "layers/VTLayerDataSet.h"

#include "xmit/VTXMITWriter.h"

// Each letter ORs its flag into one byte, which becomes the high byte: "FB" gives 0x80|0x10 =
// 0x90, returned as 0x9000. "U" sets both the F and V bits, and unknown letters are ignored.
uint16_t RecfmValue(const std::wstring& recfm) {
  uint8_t v = 0;
  for (size_t i = 0; i < recfm.size(); ++i) {
    switch (recfm[i]) {
      case L'F': v |= 0x80; break;
      case L'V': v |= 0x40; break;
      case L'U': v |= 0xC0; break;
      case L'B': v |= 0x10; break;
      case L'S': v |= 0x08; break;
      case L'A': v |= 0x04; break;
      case L'M': v |= 0x02; break;
      default: break;
    }
  }
  return static_cast<uint16_t>(v << 8);
}

namespace {

uint32_t BE16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

}  // namespace

TVTXMITDataSetInfo TapeDataSetInfo(const TVTTapeFile& file, const std::wstring& name, const uint8_t* p, size_t n) {
  TVTXMITDataSetInfo ds;
  ds.DSName = name;
  if (p && n >= 12 && p[1] == 0xCA && p[2] == 0x6D && p[3] == 0x0F) {
    // COPYR1: DSORG, BLKSIZE, LRECL and the format byte of the library it unloaded.
    ds.Unloaded = true;
    ds.DSORG = 0x0200;
    ds.BLKSIZE = BE16(p + 6);
    ds.LRECL = BE16(p + 8);
    ds.RECFM = static_cast<uint16_t>(p[10] << 8);
  } else if (file.Label.Present && !file.Label.RECFM.empty()) {
    ds.RECFM = RecfmValue(file.Label.RECFM);
    ds.LRECL = file.Label.LRECL;
    ds.BLKSIZE = file.Label.BLKSIZE;
  } else {
    // Same value as RecfmValue(L"U"): undefined format, with the largest block size.
    ds.RECFM = 0xC000;
    ds.LRECL = 0;
    ds.BLKSIZE = 32760;
  }
  ds.Size = file.StoredBytes;
  return ds;
}

void WriteTerseDataSet(TVTTerseReader& reader, const std::wstring& name, uint64_t maxBytes,
                       const TVTLayerSink& sink) {
  const TVTTerseHeader& h = reader.Header();
  TVTXMITDataSetInfo ds;
  ds.DSName = name;
  ds.RECFM = RecfmValue(h.RECFM.empty() ? std::wstring(h.Variable ? L"VB" : L"FB") : h.RECFM);
  ds.LRECL = h.RecordLength;
  // Fixed records get the largest multiple of the record length within 27998 (LRECL 80: 349*80 =
  // 27920); a zero length keeps 27998.
  ds.BLKSIZE = h.Variable ? 27998 : (h.RecordLength ? 27998 / h.RecordLength * h.RecordLength : 27998);
  TVTXMITWriter w(sink);
  w.Header(L"", L"", L"", L"", L"");
  w.DataSet(ds);
  // Returning true asks for the next record; maxBytes bounds how much is unpacked.
  reader.Unpack([&](const uint8_t* p, size_t n) {
    w.Record(p, n);
    return true;
  }, maxBytes);
  w.Finish();
}
