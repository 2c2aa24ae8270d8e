// time_dorvex: how long Dorvex.exe takes, as a user meets it, against the core's own load of
// the same file in the same run. For each file: the core's load (LoadXMIFile); the viewer from
// its start to the data set's view painted; from the selection of the last member to its view
// painted; the viewer's peak memory. Also the start of an empty viewer, for reference.
//   time_dorvex DORVEX.EXE FILE... [--runs N]
// Not a test: it prints figures (the medians of N runs, default 3).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/VTPlatform.h"
#include "tests/viewer/ViewerClient.h"
#include "viewer/DorvexIds.h"
#include "xmit/VTXMIParser.h"

using namespace viewerclient;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// True when the text pane has been painted since its last change (no region waits for a paint).
bool PanePainted(HWND main) {
  HWND memo = FindControl(main, IDC_MEMO);
  return memo && !GetUpdateRect(memo, nullptr, FALSE);
}

struct TRun {
  double Open = 0;    // start to the data set's view painted
  double Member = 0;  // last member selected to its view painted
  double PeakMiB = 0;
  bool Ok = false;
};

TRun TimeViewer(const std::wstring& exe, const std::wstring& file) {
  TRun r;
  TViewer v;
  const Clock::time_point t0 = Clock::now();
  if (!v.Start(exe, Quote(file), 600000)) {
    std::fprintf(stderr, "time_dorvex: %ls\n", v.Error().c_str());
    return r;
  }
  // The data set's view is shown when the view mode panel has text and the pane is painted.
  if (!WaitUntil([&] { return !v.StatusText(2).empty() && PanePainted(v.Main()); }, 600000, 5)) {
    std::fprintf(stderr, "time_dorvex: no view of %ls\n", file.c_str());
    return r;
  }
  r.Open = Seconds(t0, Clock::now());

  HWND tree = v.TreeWindow();
  DWORD_PTR last = 0;
  SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &last);
  const Clock::time_point t1 = Clock::now();
  if (last && v.Select(reinterpret_cast<HTREEITEM>(last)) &&
      WaitUntil([&] { return PanePainted(v.Main()); }, 600000, 5))
    r.Member = Seconds(t1, Clock::now());

  HANDLE proc = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, v.ProcessId());
  if (proc) {
    PROCESS_MEMORY_COUNTERS pmc = {};
    if (GetProcessMemoryInfo(proc, &pmc, sizeof(pmc)))
      r.PeakMiB = static_cast<double>(std::max(pmc.PeakWorkingSetSize, pmc.PeakPagefileUsage)) / (1024.0 * 1024.0);
    CloseHandle(proc);
  }
  r.Ok = v.Close(120000).Exited;
  return r;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int runs = 3;
  std::vector<std::wstring> files;
  for (int i = 2; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"--runs" && i + 1 < argc)
      runs = std::max(1, _wtoi(argv[++i]));
    else
      files.push_back(argv[i]);
  }
  if (argc < 3 || files.empty()) {
    std::fprintf(stderr, "usage: time_dorvex DORVEX.EXE FILE... [--runs N]\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  // No splash screen, no file re-opened: each start shows just the file asked for.
  WriteSettings({L"[Dorvex]", L"ShowSplash=False", L"ReopenLast=False"});

  std::vector<double> empty;
  for (int i = 0; i < runs; ++i) {
    TViewer v;
    const Clock::time_point t0 = Clock::now();
    if (!v.Start(exe, L"", 60000)) return 1;
    WaitUntil([&] { return PanePainted(v.Main()); }, 60000, 5);
    empty.push_back(Seconds(t0, Clock::now()));
    v.Close(60000);
  }
  std::printf("empty viewer started and painted: %.3f s (median of %d)\n\n", Median(empty), runs);
  std::printf("%-28s %10s %10s %8s %10s %8s %10s\n", "file", "core load", "viewer", "ratio", "member", "", "peak MiB");
  for (const std::wstring& f : files) {
    std::vector<double> load, open, member, peak;
    for (int i = 0; i < runs; ++i) {
      const Clock::time_point t0 = Clock::now();
      TVTXMIParser p;
      p.LoadXMIFile(f);
      load.push_back(Seconds(t0, Clock::now()));
      const TRun r = TimeViewer(exe, f);
      if (!r.Ok) return 1;
      open.push_back(r.Open);
      member.push_back(r.Member);
      peak.push_back(r.PeakMiB);
    }
    const double l = Median(load), o = Median(open), m = Median(member);
    std::printf("%-28ls %9.3fs %9.3fs %7.2fx %9.3fs %7.2fx %10.1f\n", vtplatform::ExtractFileName(f).c_str(), l, o,
                l > 0 ? o / l : 0.0, m, l > 0 ? m / l : 0.0, *std::max_element(peak.begin(), peak.end()));
  }
  std::printf("\nviewer: start to the data set's view painted; member: the last member selected to its view\n"
              "painted; ratios against the core's load of the same file.\n");
  return 0;
}
