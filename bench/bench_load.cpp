// Load throughput against the I/O floor: for each file, the best of several runs of
// (a) a plain buffered read of the whole file, (b) a full load by the parser and (c) the load
// as the viewer asks for it, keeping the indexes of its views.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "xmit/VTXMIParser.h"

namespace {

int Run(const vtbench::TArgs& args) {
  const int runs = args.Runs;
  const std::vector<std::string>& files = args.Files;
  std::printf("%-28s %10s %12s %12s %8s %14s %8s\n", "file", "MB", "read MB/s", "load MB/s", "ratio",
              "+indexes MB/s", "ratio");
  for (const std::string& f : files) {
    const std::wstring path = vtplatform::FromUtf8(f);
    double bestRead = 1e30, bestLoad = 1e30, bestKept = 1e30;
    int32_t members = 0;
    int64_t records = 0;
    const double mb = static_cast<double>(vtbench::PlainRead(path)) / 1e6;  // also warms the page cache
    for (int r = 0; r < runs; ++r) {
      auto t0 = vtbench::Clock::now();
      vtbench::PlainRead(path);
      auto t1 = vtbench::Clock::now();
      TVTXMIParser p;
      p.LoadXMIFile(path);
      auto t2 = vtbench::Clock::now();
      members = p.INMR03List().empty() ? 0 : p.MemberCount();
      records = p.SeqRecordCount();
      // The load as the viewer asks for it: keeping the indexes of its views.
      TVTXMIParser kept;
      kept.SetKeepSequentialIndex(true);
      kept.SetKeepRecordIndex(size_t(8) << 20);
      auto t3 = vtbench::Clock::now();
      kept.LoadXMIFile(path);
      auto t4 = vtbench::Clock::now();
      bestRead = std::min(bestRead, vtbench::Seconds(t0, t1));
      bestLoad = std::min(bestLoad, vtbench::Seconds(t1, t2));
      bestKept = std::min(bestKept, vtbench::Seconds(t3, t4));
    }
    const std::string name = f.substr(f.find_last_of("/\\") == std::string::npos ? 0 : f.find_last_of("/\\") + 1);
    std::printf("%-28s %10.1f %12.1f %12.1f %7.0f%% %14.1f %7.0f%%   (%d members, %lld records)\n", name.c_str(),
                mb, mb / bestRead, mb / bestLoad, 100.0 * bestRead / bestLoad, mb / bestKept,
                100.0 * bestRead / bestKept, members, static_cast<long long>(records));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return vtbench::BenchMain(argc, argv, "bench_load", 5, Run); }
