// time_dorvex: how long Dorvex.exe takes, as a user meets it, against the core's own load of
// the same file in the same run. For each file: the core's load (LoadXMIFile); the viewer from
// its start to the data set's view painted; from the selection of the last member to its view
// painted; the viewer's peak memory. Also the start of an empty viewer, for reference.
//   time_dorvex DORVEX.EXE FILE... [--runs N]
//   time_dorvex --big DORVEX.EXE FILE... [--runs N]
// With --big, for each (large) file: one plain read of the file (the I/O floor); the start to
// the data set's view painted; the jump to the end of that view (SB_BOTTOM); the low-level view
// chosen to its first page painted and its end; a search through the whole low-level view for
// a text that is not there (the time until the viewer says so); the viewer's peak memory.
// With --findall, for one file: Find in All Members over the whole file for a fixed string, case
// matched (as 'unfurl grep -F' searches), from Find pressed to the status line's totals.
//   time_dorvex --findall DORVEX.EXE FILE PATTERN [--runs N]
// Not a test: it prints figures (the medians of N runs, default 3).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <optional>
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

// The viewer's peak memory so far: the larger of its peak working set and peak commit.
double PeakMiB(const TViewer& v) {
  double peak = 0;
  if (HANDLE proc = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, v.ProcessId())) {
    PROCESS_MEMORY_COUNTERS pmc = {};
    if (GetProcessMemoryInfo(proc, &pmc, sizeof(pmc)))
      peak = static_cast<double>(std::max(pmc.PeakWorkingSetSize, pmc.PeakPagefileUsage)) / (1024.0 * 1024.0);
    CloseHandle(proc);
  }
  return peak;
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

  r.PeakMiB = PeakMiB(v);
  r.Ok = v.Close(120000).Exited;
  return r;
}

// One plain read of the whole file in 1 MiB pieces: the I/O floor of any view of it.
double PlainRead(const std::wstring& file, int64_t& bytes) {
  bytes = 0;
  const Clock::time_point t0 = Clock::now();
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::vector<char> buf(1 << 20);
  DWORD got = 0;
  while (ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) && got > 0) bytes += got;
  CloseHandle(h);
  return Seconds(t0, Clock::now());
}

// The line count the status bar reports ("Line: X of N").
int64_t StatusLineCount(const TViewer& v) {
  const std::wstring s = v.StatusText(1);
  const size_t of = s.rfind(L" of ");
  if (of == std::wstring::npos) return 0;
  std::wstring digits;
  for (wchar_t c : s.substr(of + 4))
    if (c >= L'0' && c <= L'9') digits += c;
  return digits.empty() ? 0 : _wtoi64(digits.c_str());
}

// Scrolls the pane to its end and waits for the paint; the seconds it took.
double JumpToEnd(const TViewer& v) {
  HWND memo = FindControl(v.Main(), IDC_MEMO);
  const std::wstring before = v.StatusText(1);
  const Clock::time_point t0 = Clock::now();
  SendTo(memo, WM_VSCROLL, SB_BOTTOM, 0);
  WaitUntil([&] { return v.StatusText(1) != before && PanePainted(v.Main()); }, 60000, 1);
  return Seconds(t0, Clock::now());
}

// One run of the big-file figures on one file.
struct TBigRun {
  double Read = 0, Open = 0, Reopen = 0, End1 = 0, Low = 0, End2 = 0, FindRate = 0, Peak = 0;
  int64_t Bytes = 0, Lines = 0;
};

bool TimeBigOnce(const std::wstring& exe, const std::wstring& f, TBigRun& r) {
  // The I/O floor: the best of three plain reads (the first may still fill the cache).
  r.Read = 1e9;
  for (int k = 0; k < 3; ++k) r.Read = std::min(r.Read, PlainRead(f, r.Bytes));
  TViewer v;
  const Clock::time_point t0 = Clock::now();
  if (!v.Start(exe, Quote(f), 600000)) return false;
  if (!WaitUntil([&] { return !v.StatusText(2).empty() && PanePainted(v.Main()); }, 600000, 2)) return false;
  r.Open = Seconds(t0, Clock::now());
  // A library's member list shows before the rest of the file has loaded; the views are timed
  // once the caption names the file (the load has ended).
  if (!WaitUntil([&] { return v.Caption().find(f) != std::wstring::npos; }, 600000, 2)) return false;
  r.End1 = JumpToEnd(v);

  const Clock::time_point t1 = Clock::now();
  v.PostCommand(IDM_VIEWSTRUCTURE);
  WaitUntil([&] { return v.StatusText(2) == L"View Mode:  XMI Low Level" && PanePainted(v.Main()); }, 600000, 2);
  r.Low = Seconds(t1, Clock::now());
  r.Lines = StatusLineCount(v);
  r.End2 = JumpToEnd(v);
  SendTo(FindControl(v.Main(), IDC_MEMO), WM_VSCROLL, SB_TOP, 0);

  // A text that is in no line: the search reads the whole view.
  v.PostCommand(IDM_FIND);
  if (HWND box = v.WaitTopWindow(DORVEX_FIND_CLASS, 30000)) {
    const std::wstring needle = L"no such text anywhere";
    SendTo(FindControl(box, IDC_FIND_TEXT, L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(needle.c_str()));
    const Clock::time_point t2 = Clock::now();
    v.ClickButton(FindControl(box, IDOK, L"Button"));
    if (std::optional<TMessageBox> miss = v.WaitMessageBox(600000)) {
      const double find = Seconds(t2, Clock::now());
      // The view's text: its lines, about 116 characters each.
      r.FindRate = find > 0 ? static_cast<double>(r.Lines) * 116.0 / 1e6 / find : 0;
      v.AnswerMessageBox(*miss);
    }
  }

  // The file chosen again from the recent files (it is their first): from the choice to the
  // data set's view painted, without the process's start.
  const std::wstring lowMode = v.StatusText(2);
  const Clock::time_point t3 = Clock::now();
  v.PostCommand(IDM_MRU_FIRST);
  WaitUntil([&] { return v.StatusText(2) != lowMode && !v.StatusText(2).empty() && PanePainted(v.Main()); },
            600000, 2);
  r.Reopen = Seconds(t3, Clock::now());

  r.Peak = PeakMiB(v);
  v.Close(120000);
  return true;
}

int TimeBig(const std::wstring& exe, const std::vector<std::wstring>& files, int runs) {
  std::printf("medians of %d run(s)\n", runs);
  std::printf("%-16s %8s %8s %8s %8s %8s %8s %8s %9s %9s %8s\n", "file", "MB", "read", "open", "reopen", "end",
              "lowlevel", "end", "find MB/s", "lines", "peak MiB");
  for (const std::wstring& f : files) {
    std::vector<TBigRun> all;
    for (int k = 0; k < runs; ++k) {
      TBigRun r;
      if (!TimeBigOnce(exe, f, r)) {
        std::fprintf(stderr, "time_dorvex: no view of %ls\n", f.c_str());
        return 1;
      }
      all.push_back(r);
    }
    auto med = [&](double TBigRun::*m) {
      std::vector<double> v;
      for (const TBigRun& r : all) v.push_back(r.*m);
      return Median(v);
    };
    std::printf("%-16ls %8.1f %7.3fs %7.3fs %7.3fs %7.3fs %7.3fs %7.3fs %9.0f %9lld %8.1f\n",
                vtplatform::ExtractFileName(f).c_str(), static_cast<double>(all[0].Bytes) / 1e6, med(&TBigRun::Read),
                med(&TBigRun::Open), med(&TBigRun::Reopen), med(&TBigRun::End1), med(&TBigRun::Low),
                med(&TBigRun::End2), med(&TBigRun::FindRate), static_cast<long long>(all[0].Lines),
                med(&TBigRun::Peak));
  }
  std::printf("\nread: one plain read of the file (the best of three); open: start of the program to the\n"
              "data set's view painted; reopen: the file chosen from the recent files in the running\n"
              "viewer to the data set's view painted; end: the jump to the last page painted; lowlevel:\n"
              "the low-level view chosen to its first page painted; find: a search of the whole\n"
              "low-level view for an absent text (about 116 characters a line); peak: the viewer's\n"
              "peak memory.\n");
  return 0;
}

// One Find in All Members over the whole file: the seconds from Find pressed to the status
// line's totals (the button reads Find again), and that status line; 0 when it failed.
double TimeFindAllOnce(const std::wstring& exe, const std::wstring& file, const std::wstring& pattern,
                       std::wstring& status) {
  TViewer v;
  if (!v.Start(exe, Quote(file), 600000)) return 0;
  // The file has loaded once the caption names it.
  if (!WaitUntil([&] { return v.Caption().find(file) != std::wstring::npos; }, 600000, 5)) return 0;
  v.PostCommand(IDM_FINDALL);
  const HWND box = v.WaitTopWindow(DORVEX_FINDALL_CLASS, 30000);
  if (!box) return 0;
  SendTo(FindControl(box, IDC_FINDALL_TEXT, L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pattern.c_str()));
  SendTo(FindControl(box, IDC_FINDALL_CASE, L"Button"), BM_SETCHECK, BST_CHECKED, 0);
  const HWND bar = FindControl(box, IDC_FINDALL_STATUS);
  const HWND button = FindControl(box, IDOK, L"Button");
  const Clock::time_point t0 = Clock::now();
  v.ClickButton(button);
  // Running: the button reads Stop (or the search already ended and says so).
  WaitUntil([&] { return WindowText(button) == L"&Stop" || !v.StatusBarText(bar, 0).empty(); }, 60000, 1);
  const bool done = WaitUntil(
      [&] {
        status = v.StatusBarText(bar, 0);
        return WindowText(button) == L"&Find" && !status.empty() && status != L"Searching..." &&
               status.compare(status.size() >= 3 ? status.size() - 3 : 0, 3, L"...") != 0;
      },
      600000, 2);
  const double s = Seconds(t0, Clock::now());
  v.Close(120000);
  return done ? s : 0;
}

int TimeFindAll(const std::wstring& exe, const std::wstring& file, const std::wstring& pattern, int runs) {
  std::vector<double> t;
  std::wstring status;
  for (int k = 0; k < runs; ++k) {
    const double s = TimeFindAllOnce(exe, file, pattern, status);
    if (s <= 0) {
      std::fprintf(stderr, "time_dorvex: the search of %ls did not end (%ls)\n", file.c_str(), status.c_str());
      return 1;
    }
    t.push_back(s);
  }
  // One line the bench script reads: the median in seconds, then what the viewer said.
  std::printf("findall %.3f %ls\n", Median(t), status.c_str());
  return 0;
}

}  // namespace

// The files named from argument first on, and "--runs N" among them.
static std::vector<std::wstring> FileArguments(int argc, wchar_t** argv, int first, int& runs) {
  std::vector<std::wstring> files;
  for (int i = first; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"--runs" && i + 1 < argc)
      runs = std::max(1, _wtoi(argv[++i]));
    else
      files.push_back(argv[i]);
  }
  return files;
}

int wmain(int argc, wchar_t** argv) {
  if (argc >= 5 && std::wstring(argv[1]) == L"--findall") {
    WriteSettings({L"[Dorvex]", L"ShowSplash=False", L"ReopenLast=False"});
    int runs = 3;
    for (int i = 5; i + 1 < argc; ++i)
      if (std::wstring(argv[i]) == L"--runs") runs = std::max(1, _wtoi(argv[i + 1]));
    return TimeFindAll(argv[2], argv[3], argv[4], runs);
  }
  if (argc >= 4 && std::wstring(argv[1]) == L"--big") {
    WriteSettings({L"[Dorvex]", L"ShowSplash=False", L"ReopenLast=False"});
    int runs = 1;
    const std::vector<std::wstring> files = FileArguments(argc, argv, 3, runs);
    return TimeBig(argv[2], files, runs);
  }
  int runs = 3;
  const std::vector<std::wstring> files = FileArguments(argc, argv, 2, runs);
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
