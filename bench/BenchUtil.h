// Small helpers shared by the benchmarks.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/VTFileStream.h"

namespace vtbench {

// Bytes read are summed here (the last of each piece) so that no read can be left out.
inline volatile uint64_t gReadSum = 0;

// Reads the file front to back in pieces of `piece` bytes through the project's buffered
// stream, the floor a reader of the file is measured against; returns its size.
inline uint64_t PlainRead(const std::wstring& path, size_t piece = 64 * 1024) {
  vtplatform::TVTFileStream in(path, vtplatform::TVTFileStream::TMode::Read);
  std::vector<uint8_t> buf(piece);
  uint64_t total = 0, sum = 0;
  for (;;) {
    const size_t n = in.Read(buf.data(), buf.size());
    if (n == 0) break;
    total += n;
    sum += buf[n - 1];
  }
  gReadSum = gReadSum + sum;
  return total;
}

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The files named on the command line and the number of runs (--runs N).
struct TArgs {
  std::vector<std::string> Files;
  int Runs;
  bool Ok;  // false: an unknown option or no file; the caller prints its usage
};

inline TArgs ParseArgs(int argc, char** argv, int defaultRuns) {
  TArgs a{{}, defaultRuns, true};
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--runs" && i + 1 < argc) {
      a.Runs = std::atoi(argv[++i]);
      if (a.Runs < 1) a.Runs = 1;
    } else if (s.size() > 1 && s[0] == '-') {
      a.Ok = false;
    } else {
      a.Files.push_back(s);
    }
  }
  a.Ok = a.Ok && !a.Files.empty();
  return a;
}

// The main of a benchmark: the arguments, then run; a usage error exits 2, a failure
// (a file that cannot be read) prints one line and exits 1.
inline int BenchMain(int argc, char** argv, const char* name, int defaultRuns, int (*run)(const TArgs&)) {
  const TArgs args = ParseArgs(argc, argv, defaultRuns);
  if (!args.Ok) {
    std::fprintf(stderr, "usage: %s FILE... [--runs N]\n", name);
    return 2;
  }
  try {
    return run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}

}  // namespace vtbench
