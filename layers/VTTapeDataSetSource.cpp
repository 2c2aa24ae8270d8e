#include "layers/VTTapeDataSetSource.h"

#include <algorithm>
#include <cstring>

#include "xmit/VTXMITWriter.h"

namespace {

// Bytes made at a time, and the least distance between two places to make them again from.
constexpr size_t kWindow = size_t(4) << 20;
constexpr int64_t kRestartEvery = 64 * 1024;

// Stops a walk of the records once the window is full.
struct TWindowFull {};

}  // namespace

TVTTapeDataSetSource::TVTTapeDataSetSource(TVTTapeImage& tape, const TVTTapeFile& file, const TVTXMITDataSetInfo& ds,
                                           TMadeFn onMade)
    : FTape(tape), FFile(file), FOnMade(std::move(onMade)) {
  TVTXMITWriter w([&](const uint8_t* p, size_t n) { FHead.insert(FHead.end(), p, p + n); });
  w.Header(L"", L"", L"", L"", L"");
  w.DataSet(ds);
  // Blocks of fixed-length records are cut here, as the tape's records would cut them.
  FFixed = !ds.Unloaded && (ds.RECFM & 0xC000) == 0x8000 && ds.LRECL > 0 && ds.LRECL <= 253;
  FLrecl = ds.LRECL;
  FRestarts.push_back({static_cast<int64_t>(FHead.size()), TVTTapeMark{FFile.Offset, 0}});
  FMadeTo = static_cast<int64_t>(FHead.size());
}

// Makes the window that holds pos: from the last place at or before it, records cut into
// segments until the window is full or the data set ends (then the trailer follows).
void TVTTapeDataSetSource::Make(int64_t pos) {
  auto it = std::upper_bound(FRestarts.begin(), FRestarts.end(), pos,
                             [](int64_t p, const TRestart& r) { return p < r.Pos; });
  const TRestart from = *(it - 1);
  FWinLen = 0;
  FWinPos = from.Pos;
  int64_t lastRestart = from.Pos;
  bool ended = false;
  // Before the bytes of the record (or block) at `at` are made: a place to start again, and
  // the end of a full window. False: the window is full past pos.
  auto before = [&](int64_t at, const TVTTapeMark& block, bool restartable) {
    if (restartable && at > FMadeTo && at - lastRestart >= kRestartEvery) FRestarts.push_back({at, block});
    if (restartable && at - lastRestart >= kRestartEvery) lastRestart = at;
    if (FWinLen >= kWindow) {
      // Full, and past what was asked for: the next window starts here. Not yet there: the
      // bytes made so far are let go.
      if (at > pos) return false;
      FWinLen = 0;
      FWinPos = at;
    }
    return true;
  };
  try {
    if (FFixed) {
      FTape.ForEachBlockAt(FFile, from.Block, [&](const uint8_t* p, size_t n, const TVTTapeMark& block) {
        if (!before(FWinPos + static_cast<int64_t>(FWinLen), block, true)) throw TWindowFull();
        // Each record one segment: its length and flags, then its bytes (a short last piece too).
        const size_t size = n + 2 * ((n + FLrecl - 1) / FLrecl);
        uint8_t* o = Room(size);
        FWinLen += size;
        for (size_t at = 0; at < n; at += FLrecl) {
          const size_t len = std::min(FLrecl, n - at);
          o[0] = static_cast<uint8_t>(len + 2);
          o[1] = 0xC0;
          std::memcpy(o + 2, p + at, len);
          o += len + 2;
        }
        return true;
      });
    } else {
      FTape.ForEachRecordAt(FFile, from.Block, [&](const uint8_t* p, size_t n, const TVTTapeMark& block, bool restartable) {
        if (!before(FWinPos + static_cast<int64_t>(FWinLen), block, restartable)) throw TWindowFull();
        FWinLen += TVTXMITWriter::PutSegments(Room(TVTXMITWriter::SegmentedSize(n)), p, n);
        return true;
      });
    }
    ended = true;
  } catch (const TWindowFull&) {
  }
  if (ended) {
    TVTXMITWriter w([&](const uint8_t* p, size_t n) {
      std::memcpy(Room(n), p, n);
      FWinLen += n;
    });
    w.SetWritten(static_cast<uint64_t>(FWinPos) + FWinLen);
    w.Finish();
    FTotal = FWinPos + static_cast<int64_t>(FWinLen);
  }
  const int64_t reached = FWinPos + static_cast<int64_t>(FWinLen);
  if (reached > FMadeTo) {
    const int64_t added = reached - FMadeTo;
    FMadeTo = reached;
    if (FOnMade) FOnMade(static_cast<uint64_t>(added));
  }
}

uint8_t* TVTTapeDataSetSource::Room(size_t n) {
  if (FWin.size() - FWinLen < n) FWin.resize(std::max(FWinLen + n, kWindow + 64 * 1024));
  return FWin.data() + FWinLen;
}

size_t TVTTapeDataSetSource::ReadAt(int64_t pos, void* dst, size_t n) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    const int64_t at = pos + static_cast<int64_t>(done);
    if (at < static_cast<int64_t>(FHead.size())) {
      const size_t k = std::min(n - done, FHead.size() - static_cast<size_t>(at));
      std::memcpy(out + done, FHead.data() + at, k);
      done += k;
      continue;
    }
    if (FTotal >= 0 && at >= FTotal) break;
    if (at < FWinPos || at >= FWinPos + static_cast<int64_t>(FWinLen)) {
      Make(at);
      if (at >= FWinPos + static_cast<int64_t>(FWinLen)) break;  // past the end
    }
    const size_t off = static_cast<size_t>(at - FWinPos);
    const size_t k = std::min(n - done, FWinLen - off);
    std::memcpy(out + done, FWin.data() + off, k);
    done += k;
  }
  return done;
}
