// A tape file's data set as the bytes of a transmission, made as they are read: the control
// records describing it, its records cut into segments, the trailer. Nothing is held but a
// window of the bytes last made and, every so often, a place to make them again from, so a
// data set of any size is read in bounded memory and without a copy on disk.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/VTByteSource.h"
#include "tape/VTTapeImage.h"
#include "xmit/VTXMITWriter.h"

class TVTTapeDataSetSource : public vtplatform::TVTByteSource {
 public:
  // Told of the bytes made beyond all made before (the first time they are made); it may
  // raise to stop a data set that grows beyond a limit.
  using TMadeFn = std::function<void(uint64_t bytes)>;
  // The tape must outlive the source. ds: what the data set is (TapeDataSetInfo of the file's
  // first record).
  TVTTapeDataSetSource(TVTTapeImage& tape, const TVTTapeFile& file, const TVTXMITDataSetInfo& ds, TMadeFn onMade = nullptr);
  // The size once the end has been made; until then -1 (the readers of a transmission read on
  // until its trailer and need no size).
  int64_t Size() const override { return FTotal; }
  size_t ReadAt(int64_t pos, void* dst, size_t n) override;

 private:
  struct TRestart {
    int64_t Pos;       // where the record's first segment starts in the made bytes
    TVTTapeMark Block; // the block to read from again
  };
  void Make(int64_t pos);
  // Fixed-length records (not an unload): made a block at a time.
  bool FFixed = false;
  size_t FLrecl = 0;

  TVTTapeImage& FTape;
  TVTTapeFile FFile;
  TMadeFn FOnMade;
  std::vector<uint8_t> FHead;        // the control records
  std::vector<TRestart> FRestarts;   // ascending; the first is the data's start
  int64_t FMadeTo = 0;               // the restarts cover the bytes made so far up to here
  int64_t FTotal = -1;
  // Room for n more bytes in the window (it grows, never shrinks: no clearing of bytes that
  // are written over anyway); returns where they go.
  uint8_t* Room(size_t n);
  std::vector<uint8_t> FWin;         // the bytes [FWinPos, FWinPos + FWinLen) in its first FWinLen
  size_t FWinLen = 0;
  int64_t FWinPos = 0;
};
