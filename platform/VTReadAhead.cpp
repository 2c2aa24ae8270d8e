#include "platform/VTReadAhead.h"

namespace vtplatform {

TVTReadAhead::TVTReadAhead(TReader read, size_t blockSize, size_t blocks)
    : FRead(std::move(read)), FBlockSize(blockSize < 1 ? 1 : blockSize), FBlocks(blocks < 2 ? 2 : blocks) {
  for (TBlock& b : FBlocks) b.Data.reset(new uint8_t[FBlockSize]);
  FThread = std::thread([this] { Run(); });
}

TVTReadAhead::~TVTReadAhead() {
  FStop.store(true);
  Wake();
  FThread.join();
}

// Waits until ready() holds. Most waits are short (the other thread is in the middle of a
// block) and are spent turning, which costs no system call; a long one (the disk, or a
// caller busy elsewhere) sleeps. A sleeper counts itself first, so Wake takes the lock only
// when someone may sleep.
template <class TReady>
void TVTReadAhead::WaitFor(TReady ready) {
  for (int i = 0; i < 4096; ++i) {
    if (ready()) return;
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(FMutex);
  FSleepers.fetch_add(1);
  FCond.wait(lock, ready);
  FSleepers.fetch_sub(1);
}

// Called after a block's state (or the stop flag) changed. Both that change and the
// sleepers' count are sequentially consistent: either this sees the sleeper, or the sleeper
// sees the change before it waits.
void TVTReadAhead::Wake() {
  if (FSleepers.load() == 0) return;
  std::lock_guard<std::mutex> lock(FMutex);
  FCond.notify_all();
}

void TVTReadAhead::Run() {
  size_t put = 0;
  for (;;) {
    TBlock& b = FBlocks[put];
    WaitFor([&] { return FStop.load() || !b.Full.load(); });
    if (FStop.load()) return;
    size_t got = 0;
    try {
      got = FRead(b.Data.get(), FBlockSize);
    } catch (...) {
      FError = std::current_exception();
    }
    b.Length = got;
    b.Full.store(true);
    Wake();
    if (got == 0) return;  // the end, or an error: nothing more is read
    put = (put + 1) % FBlocks.size();
  }
}

size_t TVTReadAhead::Next(const uint8_t*& data) {
  if (FEnded) {
    data = nullptr;
    if (FError) std::rethrow_exception(FError);
    return 0;
  }
  if (FHolding) {
    // The block handed out last goes back to the reader.
    const size_t prev = (FTake + FBlocks.size() - 1) % FBlocks.size();
    FBlocks[prev].Full.store(false);
    FHolding = false;
    Wake();
  }
  TBlock& b = FBlocks[FTake];
  WaitFor([&] { return b.Full.load(); });
  if (b.Length == 0) {
    FEnded = true;
    data = nullptr;
    if (FError) std::rethrow_exception(FError);
    return 0;
  }
  data = b.Data.get();
  FHolding = true;
  FTake = (FTake + 1) % FBlocks.size();
  return b.Length;
}

}  // namespace vtplatform
