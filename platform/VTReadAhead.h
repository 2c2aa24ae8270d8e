// A reader on its own thread that keeps the next blocks of a sequential read ready, so that
// the system's copy of the file's bytes runs beside the caller's work on the bytes before.
//
// The blocks form a ring: the thread fills each free block in turn with the reader's next
// bytes; Next hands them out in order and frees the block handed out before. Each side waits
// only when the other is behind: it turns a while, then sleeps on a condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vtplatform {

class TVTReadAhead {
 public:
  // read(dst, n) reads up to n bytes and returns how many (0 at the end); it runs on the
  // reader's thread, one call at a time. An exception it raises reaches the caller of Next.
  using TReader = std::function<size_t(uint8_t* dst, size_t n)>;

  TVTReadAhead(TReader read, size_t blockSize, size_t blocks);
  // Stops the thread (it finishes the read it is in) and waits for it.
  ~TVTReadAhead();
  TVTReadAhead(const TVTReadAhead&) = delete;
  TVTReadAhead& operator=(const TVTReadAhead&) = delete;

  // The next bytes in order: data points at them, valid until the following call; returns
  // their number, 0 once the reader has reached the end (and on every call after that).
  // Raises what the reader raised, in the place of the bytes it did not read.
  size_t Next(const uint8_t*& data);

 private:
  struct TBlock {
    std::unique_ptr<uint8_t[]> Data;
    size_t Length = 0;
    std::atomic<bool> Full{false};
  };

  void Run();
  template <class TReady>
  void WaitFor(TReady ready);
  void Wake();

  TReader FRead;
  size_t FBlockSize;
  std::vector<TBlock> FBlocks;
  size_t FTake = 0;             // the block Next hands out next
  bool FHolding = false;        // the block before FTake is still the caller's
  bool FEnded = false;          // the end (or an error) has been handed out
  std::exception_ptr FError;    // what the reader raised; set before the last block is marked full
  std::atomic<bool> FStop{false};
  std::atomic<int> FSleepers{0};
  std::mutex FMutex;
  std::condition_variable FCond;
  std::thread FThread;
};

}  // namespace vtplatform
