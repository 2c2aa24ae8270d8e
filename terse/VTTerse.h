// Reader of TERSE files: sequential data sets packed on z/OS by AMATERSE/TRSMAIN, as
// downloaded in binary. A header (the mode, fixed or variable records, the record length)
// is followed by a stream of 12-bit codes, in one of two modes: PACK, a dictionary of
// strings kept in order of use, and SPACK, a tree of pairs of earlier codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/VTByteSource.h"

struct TVTTerseHeader {
  bool Spack = false;          // SPACK (tree) mode, else PACK
  bool Variable = false;       // variable-length records (V/VB), else fixed
  uint32_t RecordLength = 0;   // LRECL the header gives
  std::wstring RECFM;          // "FB" or "VB" (or "F"/"V"/"U" when the header says so)
};

// One record's bytes; returning false stops the unpacking.
using TVTTerseRecordFn = std::function<bool(const uint8_t* data, size_t len)>;

class TVTTerseReader {
 public:
  // No record may be longer than this (a fixed LRECL above it is refused at once).
  static constexpr size_t kMaxRecordLength = size_t(1) << 20;

  // How sure the first n bytes are a TERSE file: 0 to 100, from the header's fields.
  static int Bid(const uint8_t* head, size_t n);

  // Reads and checks the header; raises EVTFormatError naming what is wrong.
  explicit TVTTerseReader(vtplatform::TVTByteSourcePtr src);

  const TVTTerseHeader& Header() const { return FHeader; }
  // Where the codes begin: after the 12-byte host header or the 6-byte native one.
  int64_t DataOffset() const { return FDataOffset; }

  // Unpacks the whole file, one call per record (without descriptors). The output is
  // measured as UnpackBinary gives it (a variable record counts with its 4-byte descriptor):
  // beyond maxBytes it stops with EVTFormatError, as it does on a damaged stream (naming the
  // input offset of the code at fault).
  void Unpack(const TVTTerseRecordFn& onRecord, uint64_t maxBytes);

  // The bytes a binary download of the data set gives: fixed records one after another,
  // variable ones each behind its 4-byte RDW (length + 4, then two zero bytes).
  void UnpackBinary(const std::function<void(const uint8_t*, size_t)>& sink, uint64_t maxBytes);

 private:
  vtplatform::TVTByteSourcePtr FSrc;
  TVTTerseHeader FHeader;
  int64_t FDataOffset = 0;
  bool FNative = false;  // the PC ("native binary") header: a byte stream without records
};
