// Views made on demand against the operations that make a whole view, on the same file: for
// each view the time to build its index against the time of the whole operation (ratio), the
// first page (and how far index and first page take beyond a plain read of the file, the I/O
// floor), the last page of a view just made, random lines, the index's size; then a search
// through every line of the low-level view.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "xmit/VTXMILineSources.h"
#include "xmit/VTXMIParser.h"

namespace {

volatile uint64_t gSum = 0;

double PlainRead(const std::wstring& path) {
  const auto t0 = vtbench::Clock::now();
  vtplatform::TVTFileStream in(path, vtplatform::TVTFileStream::TMode::Read);
  std::vector<uint8_t> buf(64 * 1024);
  uint64_t sum = 0;
  for (;;) {
    const size_t n = in.Read(buf.data(), buf.size());
    if (n == 0) break;
    sum += buf[n - 1];
  }
  gSum = gSum + sum;
  return vtbench::Seconds(t0, vtbench::Clock::now());
}

struct TView {
  const char* Name;
  std::function<std::unique_ptr<TVTLineSource>()> Make;
  std::function<void(const TVTLineSink&)> Eager;
  int64_t Records;  // logical records the view shows (for the index's bytes per record)
};

// Reads lines [from, to) of src; the characters read.
uint64_t ReadLines(TVTLineSource& src, int64_t from, int64_t to) {
  uint64_t chars = 0;
  for (int64_t i = std::max<int64_t>(0, from); i < to; ++i) chars += src.Line(i).size();
  return chars;
}

constexpr int64_t kPage = 60;  // lines of a full-screen text pane

int Run(const vtbench::TArgs& args) {
  std::printf("ratio: index build / whole operation; +floor s: index and first page beyond a plain read;\n"
              "end ms: the last page of a view just made; B/rec: index bytes per logical record the view\n"
              "shows (per record of the file for the low-level view); text MB: the view's characters.\n");
  for (const std::string& f : args.Files) {
    const std::wstring path = vtplatform::FromUtf8(f);
    PlainRead(path);  // warms the page cache
    double floor = 1e30;
    for (int r = 0; r < args.Runs; ++r) floor = std::min(floor, PlainRead(path));
    TVTXMIParser p;
    const auto l0 = vtbench::Clock::now();
    p.LoadXMIFile(path);
    const double load = vtbench::Seconds(l0, vtbench::Clock::now());
    // The viewer's load, which also keeps the sequential data set's index and (within 8 MiB)
    // every record's, and the first pages of the views made from them: no walk of their own.
    double keptLoad = 0, keptText = -1, keptLow = -1;
    size_t keptBytes = 0;
    {
      TVTXMIParser k;
      k.SetKeepSequentialIndex(true);
      k.SetKeepRecordIndex(size_t(8) << 20);
      const auto k0 = vtbench::Clock::now();
      k.LoadXMIFile(path);
      keptLoad = vtbench::Seconds(k0, vtbench::Clock::now());
      auto firstPage = [](const std::function<std::unique_ptr<TVTLineSource>()>& make) {
        const auto t = vtbench::Clock::now();
        std::unique_ptr<TVTLineSource> src = make();
        for (int64_t i = 0; i < std::min<int64_t>(60, src->Count()); ++i) gSum = gSum + src->Line(i).size();
        return vtbench::Seconds(t, vtbench::Clock::now());
      };
      if (k.SequentialIndex()) {
        keptText = firstPage([&] { return MakeRecordTextSource(k); });
        keptBytes += k.SequentialIndex()->Rows.Bytes();
      }
      if (k.RecordIndex()) {
        keptLow = firstPage([&] { return MakeLowLevelSource(k); });
        keptBytes += k.RecordIndex()->Rows.Bytes();
      }
    }
    const double mb = static_cast<double>(vtplatform::TVTFileStream(path, vtplatform::TVTFileStream::TMode::Read).Size()) / 1e6;
    std::printf("\n%s: %.1f MB, plain read %.3f s (I/O floor), load %.3f s, %lld records\n",
                f.substr(f.find_last_of("/\\") == std::string::npos ? 0 : f.find_last_of("/\\") + 1).c_str(), mb,
                floor, load, static_cast<long long>(p.RecordCount()));
    auto ms = [](double s) { return s < 0 ? std::string("-") : std::to_string(s * 1e3).substr(0, 4) + " ms"; };
    std::printf("load keeping the indexes %.3f s (+%.3f s beyond the plain read), then the first page of the\n"
                "record text %s, of the low-level view %s (-: no index kept); kept indexes %zu bytes\n",
                keptLoad, keptLoad - floor, ms(keptText).c_str(), ms(keptLow).c_str(), keptBytes);

    std::vector<TView> views;
    const int64_t xmitRecords = p.RecordCount();
    views.push_back({"low-level", [&] { return MakeLowLevelSource(p); },
                     [&](const TVTLineSink& s) { p.DumpXMIRecordData(s); }, xmitRecords});
    if (p.SeqRecordCount() > 0 && p.FirstSeqRecordPos() != 0) {
      views.push_back({"record text", [&] { return MakeRecordTextSource(p); },
                       [&](const TVTLineSink& s) { p.GetRecordText(s); }, p.SeqRecordCount()});
      views.push_back({"record dump", [&] { return MakeRecordDumpSource(p); },
                       [&](const TVTLineSink& s) { p.GetRecordData(s); }, p.SeqRecordCount()});
    }
    std::wstring big;
    if (!p.INMR03List().empty() && p.MemberCount() > 0) {
      int64_t size = -1;
      for (int32_t i = 0; i < p.MemberCount(); ++i)
        if (p.MemberEntry(i).Size > size) {
          size = p.MemberEntry(i).Size;
          big = p.MemberEntry(i).Member;
        }
      const int64_t recs = p.FindMember(big) ? p.FindMember(big)->RecCnt : 0;
      views.push_back({"largest member text", [&] { return MakeMemberSource(p, big, false, true); },
                       [&](const TVTLineSink& s) { p.GetMemberData(big, s, false); }, recs});
      views.push_back({"largest member dump", [&] { return MakeMemberSource(p, big, true, true); },
                       [&](const TVTLineSink& s) { p.GetMemberData(big, s, true); }, recs});
    }

    std::printf("%-20s %11s %9s %9s %7s %8s %8s %8s %9s %11s %8s %12s\n", "view", "lines", "eager s", "index s",
                "ratio", "page ms", "+floor s", "end ms", "line us", "index KiB", "B/rec", "text MB");
    for (const TView& v : views) {
      // The whole operation, its lines counted rather than held (a string list of them would
      // hold the text MB shown, twice or four times over as wide characters).
      uint64_t chars = 0, lines = 0;
      const auto e0 = vtbench::Clock::now();
      v.Eager([&](const std::wstring& l) {
        chars += l.size();
        ++lines;
      });
      const double eager = vtbench::Seconds(e0, vtbench::Clock::now());

      double build = 1e30, page = 1e30, end = 1e30;
      std::unique_ptr<TVTLineSource> src;
      for (int r = 0; r < args.Runs; ++r) {
        const auto b0 = vtbench::Clock::now();
        src = v.Make();
        const auto b1 = vtbench::Clock::now();
        ReadLines(*src, 0, kPage);
        const auto b2 = vtbench::Clock::now();
        std::unique_ptr<TVTLineSource> fresh = v.Make();
        const auto b3 = vtbench::Clock::now();
        ReadLines(*fresh, fresh->Count() - kPage, fresh->Count());
        const auto b4 = vtbench::Clock::now();
        build = std::min(build, vtbench::Seconds(b0, b1));
        page = std::min(page, vtbench::Seconds(b1, b2));
        end = std::min(end, vtbench::Seconds(b3, b4));
      }
      const int64_t n = src->Count();
      if (static_cast<uint64_t>(n) != lines) {
        std::fprintf(stderr, "%s: %lld lines, the operation gives %llu\n", v.Name, static_cast<long long>(n),
                     static_cast<unsigned long long>(lines));
        return 1;
      }
      // Random lines, each far from the one before.
      const int kRandom = 20000;
      uint64_t x = 12345;
      const auto r0 = vtbench::Clock::now();
      for (int k = 0; k < kRandom && n > 0; ++k) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        gSum = gSum + src->Line(static_cast<int64_t>((x >> 17) % static_cast<uint64_t>(n))).size();
      }
      const double random = vtbench::Seconds(r0, vtbench::Clock::now()) / kRandom;
      const auto* indexed = dynamic_cast<const TVTXMILineSource*>(src.get());
      const size_t bytes = indexed ? indexed->IndexBytes() : 0;
      std::printf("%-20s %11lld %9.3f %9.3f %6.0f%% %8.2f %+8.3f %8.2f %9.2f %11.1f %8.2f %12.1f\n", v.Name,
                  static_cast<long long>(n), eager, build, 100.0 * build / eager, 1e3 * page, build + page - floor, 1e3 * end, 1e6 * random,
                  static_cast<double>(bytes) / 1024.0,
                  v.Records > 0 ? static_cast<double>(bytes) / static_cast<double>(v.Records) : 0.0,
                  static_cast<double>(chars) / 1e6);
    }

    // A search through every line of the low-level view for text it does not hold.
    std::unique_ptr<TVTLineSource> low = MakeLowLevelSource(p);
    const std::wstring needle = L"NO SUCH TEXT ANYWHERE";
    uint64_t chars = 0, found = 0;
    const auto s0 = vtbench::Clock::now();
    const int64_t n = low->Count();
    for (int64_t i = 0; i < n; ++i) {
      const std::wstring l = low->Line(i);
      chars += l.size();
      if (l.find(needle) != std::wstring::npos) ++found;
    }
    const double search = vtbench::Seconds(s0, vtbench::Clock::now());
    std::printf("search of the low-level view: %.1f MB of text in %.2f s: %.0f MB/s (%llu found)\n",
                static_cast<double>(chars) / 1e6, search, static_cast<double>(chars) / 1e6 / search,
                static_cast<unsigned long long>(found));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return vtbench::BenchMain(argc, argv, "bench_linesources", 3, Run); }
