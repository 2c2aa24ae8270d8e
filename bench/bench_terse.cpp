// TERSE unpacking throughput: the largest PACK and SPACK files of the shared suite (or the
// files named on the command line), each unpacked to a discarding sink several times; MB/s
// of output in the best run, by the wall clock and by the process's CPU time (the second
// shows the code's own speed on a machine busy with other work).
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "platform/VTByteSource.h"
#include "platform/VTPlatform.h"
#include "terse/VTTerse.h"

namespace {

volatile uint64_t gSum = 0;

// The largest PACK and SPACK files, one variable and one fixed of each, from the suite.
std::vector<std::string> SuiteFiles(const std::filesystem::path& dir) {
  std::vector<std::string> picked;
  for (const char* recfm : {"VB.", "FB."}) {
    for (const char* mode : {".PACK", ".SPACK"}) {
      std::filesystem::path best;
      uintmax_t bestSize = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const std::string m = mode;
        if (name.rfind(recfm, 0) != 0 || name.size() < m.size() || name.compare(name.size() - m.size(), m.size(), m) != 0)
          continue;
        if (e.file_size() > bestSize) {
          bestSize = e.file_size();
          best = e.path();
        }
      }
      if (!best.empty()) picked.push_back(best.string());
    }
  }
  return picked;
}

int Run(const vtbench::TArgs& args) {
  std::printf("%-26s %6s %8s %8s %10s %10s\n", "file", "mode", "in MB", "out MB", "MB/s", "CPU MB/s");
  for (const std::string& f : args.Files) {
    auto src = std::make_shared<vtplatform::TVTFileSource>(vtplatform::FromUtf8(f));
    double best = 1e30, bestCpu = 1e30;
    uint64_t out = 0;
    bool spack = false;
    for (int r = 0; r < args.Runs; ++r) {
      TVTTerseReader reader(src);
      spack = reader.Header().Spack;
      uint64_t n = 0, sum = 0;
      const std::clock_t c0 = std::clock();
      auto t0 = vtbench::Clock::now();
      reader.UnpackBinary(
          [&](const uint8_t* p, size_t len) {
            n += len;
            if (len != 0) sum += p[len - 1];
          },
          uint64_t(1) << 40);
      auto t1 = vtbench::Clock::now();
      const std::clock_t c1 = std::clock();
      bestCpu = std::min(bestCpu, static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
      gSum = gSum + sum;
      out = n;
      best = std::min(best, vtbench::Seconds(t0, t1));
    }
    const std::string name = std::filesystem::path(f).filename().string();
    const double outMb = static_cast<double>(out) / 1e6;
    std::printf("%-26s %6s %8.2f %8.2f %10.1f %10.1f\n", name.c_str(), spack ? "SPACK" : "PACK",
                static_cast<double>(src->Size()) / 1e6, outMb, outMb / best, outMb / std::max(bestCpu, 1e-6));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool namedFiles = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs") ++i;
    else namedFiles = true;
  }
  if (namedFiles) return vtbench::BenchMain(argc, argv, "bench_terse", 5, Run);
  // No files named: the shared suite beside the project, when it is there.
  const std::filesystem::path dir = std::filesystem::path(VT_TERSE_SUITE_DIR) / "TERSED";
  if (!std::filesystem::is_directory(dir)) {
    std::printf("bench_terse: no TERSE suite at %s; skipped\n", dir.string().c_str());
    return 0;
  }
  std::vector<std::string> files = SuiteFiles(dir);
  std::vector<char*> args(argv, argv + argc);
  for (std::string& f : files) args.push_back(f.data());
  return vtbench::BenchMain(static_cast<int>(args.size()), args.data(), "bench_terse", 5, Run);
}
