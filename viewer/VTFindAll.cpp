/*
 * Turns the dialog's options into the core search's, keeps matches compactly, formats the results
 * list and the status line, and runs the search on a worker thread. The worker (Run) opens its own
 * layer tree, and its match, done and error handlers fill FQueue and FProgress under FLock and
 * call Notify. The window then calls Take to swap the queue out and read the progress, and passes
 * the hits to TVTFindAllResults::Add. The destructor cancels and joins, so the thread never
 * outlives the object it writes into.
 */
#include "viewer/VTFindAll.h"

#include <chrono>
#include <exception>
#include <memory>

#include "layers/VTLayer.h"
#include "platform/VTPlatform.h"

TVTSearchOptions VTFindAllSearchOptions(const TVTFindAllOptions& o) {
  TVTSearchOptions s;
  s.Pattern = o.Pattern;
  s.Match.Regex = o.Regex;
  // The dialog asks whether case matters and the core asks whether to ignore it, hence the
  // negation.
  s.Match.IgnoreCase = !o.MatchCase;
  s.Match.WholeWords = o.WholeWords;
  s.Binary = o.Binary;
  s.Recursive = o.Recursive;
  return s;
}

// ---- Results ----

TVTFindAllResults::TVTFindAllResults(std::wstring file, std::wstring base, size_t cap)
    : FFile(std::move(file)), FBase(std::move(base)), FCap(cap) {}

// Interns the path, then the (path index, member) pair, and returns the pair's index into
// FMembers; a pair seen before gets its old index. For example ("A","M1"), ("A","M2"), ("B","M1")
// give paths 0, 0, 1 and members 0, 1, 2, so an item stores one number instead of two strings.
uint32_t TVTFindAllResults::MemberKey(const std::wstring& path, const std::wstring& member) {
  auto p = FPathIndex.find(path);
  if (p == FPathIndex.end()) {
    p = FPathIndex.emplace(path, static_cast<uint32_t>(FPaths.size())).first;
    FPaths.push_back(path);
  }
  std::pair<uint32_t, std::wstring> key(p->second, member);
  auto m = FMemberIndex.find(key);
  if (m == FMemberIndex.end()) {
    m = FMemberIndex.emplace(key, static_cast<uint32_t>(FMembers.size())).first;
    FMembers.push_back(std::move(key));
  }
  return m->second;
}

TVTFindAllHit VTFindAllHit(const TVTSearchMatch& m) {
  TVTFindAllHit h;
  h.Path = m.Path;
  h.Member = m.Member;
  h.Line = m.Line;
  h.Offset = m.Offset;
  h.HostBytes = m.HostBytes;
  // Only the first span is kept; a match without spans gets column and length 0.
  h.Column = m.Spans.empty() ? 0 : static_cast<int64_t>(m.Spans[0].first);
  h.Length = m.Spans.empty() ? 0 : static_cast<int64_t>(m.Spans[0].second);
  // A long line keeps a window of it that shows the match with some of what comes before.
  size_t from = 0;
  // The window starts 40 characters before the match only when the line is longer than the kept
  // length. For a 500-character line with the match at column 300, from is 260 and characters 260
  // to 459 are kept; a 150-character line is kept whole from 0.
  if (m.Text.size() > kVTFindAllTextChars && h.Column > 40) from = static_cast<size_t>(h.Column) - 40;
  if (from > m.Text.size()) from = m.Text.size();
  h.Text = m.Text.substr(from, kVTFindAllTextChars);
  h.TextStart = static_cast<int64_t>(from);
  return h;
}

bool TVTFindAllResults::Add(const TVTFindAllHit& h) {
  // A full store refuses the hit before anything is interned, so a refused hit leaves no path or
  // member behind.
  if (Full()) return false;
  TItem it{};
  it.Member = MemberKey(h.Path, h.Member);
  it.HostBytes = h.HostBytes;
  it.Line = h.Line;
  it.Offset = h.Offset;
  it.Column = h.Column;
  it.Length = h.Length;
  // Cutting to kTextChars keeps the length within TextLen's 16 bits; all texts share FPool, and an
  // item records only its offset and length there.
  const size_t n = std::min(kTextChars, h.Text.size());
  it.TextAt = static_cast<uint32_t>(FPool.size());
  it.TextLen = static_cast<uint16_t>(n);
  it.TextStart = h.TextStart;
  FPool.append(h.Text, 0, n);
  // One hit outside the searched layer's path turns the Layer column on for the rest of the
  // search.
  if (h.Path != FBase) FAnyOtherLayer = true;
  FItems.push_back(it);
  return true;
}

const std::wstring& TVTFindAllResults::Path(size_t i) const { return FPaths.at(FMembers.at(FItems.at(i).Member).first); }

const std::wstring& TVTFindAllResults::Member(size_t i) const { return FMembers.at(FItems.at(i).Member).second; }

std::wstring TVTFindAllResults::LayerPath(size_t i) const {
  const std::wstring& p = Path(i);
  // Strips the open file's name and one following slash: with file "X.XMI", "X.XMI/LIB/SUB" gives
  // "LIB/SUB" and "X.XMI" gives "". A path not starting with the file's name is returned whole.
  if (p.size() >= FFile.size() && p.compare(0, FFile.size(), FFile) == 0) {
    std::wstring rest = p.substr(FFile.size());
    if (!rest.empty() && rest[0] == L'/') rest.erase(0, 1);
    return rest;
  }
  return p;
}

std::wstring TVTFindAllResults::Text(size_t i) const {
  const TItem& it = FItems.at(i);
  std::wstring s = FPool.substr(it.TextAt, it.TextLen);
  for (wchar_t& c : s)
    if (c < 0x20 || c == 0x7F) c = L'.';
  return s;
}

std::wstring TVTFindAllResults::ColumnText(size_t i, TVTFindAllColumn c) const {
  const TItem& it = FItems.at(i);
  switch (c) {
    case TVTFindAllColumn::Member: {
      const std::wstring& m = Member(i);
      return m.empty() ? std::wstring(L"(records)") : m;
    }
    case TVTFindAllColumn::Line:
      // Binary hits have an offset of 0 or more and show it as, for example, "@1,024 (host)"; text
      // hits show their line number.
      if (it.Offset >= 0) return L"@" + VTGroupedNumber(it.Offset) + (it.HostBytes ? L" (host)" : L"");
      return VTGroupedNumber(it.Line);
    case TVTFindAllColumn::Text: return Text(i);
    case TVTFindAllColumn::Layer: return Path(i) == FBase ? std::wstring() : LayerPath(i);
  }
  return std::wstring();
}

int64_t TVTFindAllResults::Step(int64_t current, bool forward, bool wrap) const {
  const int64_t n = static_cast<int64_t>(FItems.size());
  if (n == 0) return -1;
  // With no current result, or one outside the list, forward starts at the first and backward at
  // the last. With 5 results, from 4 forward gives -1 without wrap and 0 with it.
  if (current < 0 || current >= n) return forward ? 0 : n - 1;
  const int64_t next = current + (forward ? 1 : -1);
  if (next >= 0 && next < n) return next;
  if (!wrap) return -1;
  return forward ? 0 : n - 1;
}

// ---- Texts ----

std::wstring VTGroupedNumber(int64_t n) {
  const bool negative = n < 0;
  // Negating n + 1 and adding 1 as unsigned gives the magnitude without overflowing on the
  // smallest int64_t.
  std::wstring digits = std::to_wstring(negative ? -(n + 1) + uint64_t(1) : uint64_t(n));
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit followed by a multiple of three digits: "1234567" gets commas
    // before positions 1 and 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += L',';
    out += digits[i];
  }
  return negative ? L"-" + out : out;
}

namespace {

std::wstring Counted(int64_t n, const wchar_t* one, const wchar_t* many) {
  return VTGroupedNumber(n) + L" " + (n == 1 ? one : many);
}

}  // namespace

std::wstring VTFindAllStatusText(const TVTFindAllProgress& p, size_t results, size_t cap) {
  // An error before anything was searched or found is shown alone, since the counts would all be
  // zero.
  if (!p.Error.empty() && results == 0 && p.Searched == 0) return p.Error;
  std::wstring found = results == 0 ? std::wstring(L"No matches")
                                    : Counted(static_cast<int64_t>(results), L"match", L"matches") + L" in " +
                                          Counted(p.MatchingMembers, L"member", L"members");
  std::wstring searched;
  if (p.Running || p.Stopped || p.Capped) {
    // The position in the searched data set is shown only while its total is known and not
    // exceeded; otherwise the count of members searched, nested layers included.
    searched = p.Total >= 0 && p.Position <= p.Total
                   ? VTGroupedNumber(p.Position) + L" of " + Counted(p.Total, L"member", L"members") + L" searched"
                   : Counted(p.Searched, L"member", L"members") + L" searched";
  } else {
    searched = Counted(p.Searched, L"member", L"members") + L" searched";
  }
  std::wstring text = found + L"; " + searched;
  // Capped wins over Stopped and Running. For example 37 results in 12 members while running at
  // 840 of 2,000 gives "37 matches in 12 members; 840 of 2,000 members searched...".
  if (p.Capped)
    text = L"Stopped at " + VTGroupedNumber(static_cast<int64_t>(cap)) + L" matches (the limit): " + text;
  else if (p.Stopped)
    text = L"Stopped: " + text;
  else if (p.Running)
    text += L"...";
  if (!p.Error.empty()) text += L" (" + p.Error + L")";
  return text;
}

// ---- The search's thread ----

namespace {

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

TVTFindAllRun::TVTFindAllRun(std::wstring file, std::wstring layerPath, const TVTFindAllOptions& options,
                             TSetupFn setup, TNotifyFn notify, size_t maxMatches)
    : FNotify(std::move(notify)), FMaxMatches(maxMatches) {
  // Set before the thread starts, so a Take before the thread's first lock already reports a
  // running search.
  FProgress.Running = true;
  FThread = std::thread(&TVTFindAllRun::Run, this, std::move(file), std::move(layerPath), options, std::move(setup));
}

TVTFindAllRun::~TVTFindAllRun() {
  // The thread uses this, so it must be stopped and joined before the members it writes are
  // destroyed.
  Cancel();
  Join();
}

void TVTFindAllRun::Join() {
  if (FThread.joinable()) FThread.join();
}

TVTFindAllProgress TVTFindAllRun::Take(std::vector<TVTFindAllHit>& matches) {
  std::lock_guard<std::mutex> lock(FLock);
  matches.clear();
  // Swapping hands over the whole batch in one step; clearing FNotified lets the next change post
  // a new notification.
  matches.swap(FQueue);
  FNotified = false;
  return FProgress;
}

// Called with FLock held: notifies when nothing is outstanding and (unless forced) the last
// notification is old enough.
void TVTFindAllRun::Notify(bool force) {
  // At most one notification is outstanding until Take clears the flag, so a slow window is not
  // flooded; FNotify runs with FLock held.
  if (FNotified) return;
  const uint64_t now = NowMs();
  if (!force && now - FLastNotify < kNotifyEveryMs) return;
  FNotified = true;
  FLastNotify = now;
  if (FNotify) FNotify();
}

void TVTFindAllRun::Run(std::wstring file, std::wstring layerPath, TVTFindAllOptions options, TSetupFn setup) {
  std::wstring error;
  bool stopped = false;
  try {
    TVTSearchOptions so = VTFindAllSearchOptions(options);
    // The core search polls this flag, so both Cancel and reaching the limit stop it.
    so.Cancelled = [this] { return FCancel.load(); };
    TVTMemberSearch search(so);
    TVTLayerTree tree(file);
    if (setup) tree.SetParserSetup(setup);
    TVTLayerNode& node = layerPath.empty() ? tree.Root() : tree.Resolve(layerPath);
    // The searched data set's members, in order, for the progress figure.
    std::map<std::wstring, int64_t> order;
    std::wstring base;
    if (node.Guard([&] { return node.HasDataSet(); })) {
      TVTXMIParser& p = node.Guard([&]() -> TVTXMIParser& { return node.DataSet(); });
      base = node.Path();
      // A sequential data set counts as one member; otherwise the total is the non-alias members
      // with data, each given its position in order, or 0 when DataSetINMR03 is false. Without a
      // data set Total stays -1.
      int64_t total = 1;
      if (p.UnloadType() != TVTUnloadType::utSeq) {
        total = 0;
        if (p.DataSetINMR03())
          for (int32_t i = 0; i < p.MemberCount(); ++i) {
            const TDirEntry& e = p.MemberEntry(i);
            if (!e.Alias && p.MemberHasData(e.Member)) order.emplace(e.Member, total++);
          }
      }
      std::lock_guard<std::mutex> lock(FLock);
      FProgress.Total = total;
    }
    size_t found = 0;
    search.SetOnMatch([&](const TVTSearchMatch& m) {
      // The match past the limit is dropped; setting FCancel ends the search and Capped marks the
      // end as not the user's cancel. found is touched only on this thread, so it needs no lock.
      if (found >= FMaxMatches) {
        FCancel = true;
        std::lock_guard<std::mutex> lock(FLock);
        FProgress.Capped = true;
        return;
      }
      ++found;
      TVTFindAllHit hit = VTFindAllHit(m);
      std::lock_guard<std::mutex> lock(FLock);
      FQueue.push_back(std::move(hit));
      // Forcing only when the queue turns non-empty shows the first match at once; later ones ride
      // on throttled notifications.
      Notify(FQueue.size() == 1);
    });
    search.SetOnDone([&](const std::wstring& path, const std::wstring& member, int64_t n) {
      std::lock_guard<std::mutex> lock(FLock);
      ++FProgress.Searched;
      if (n > 0) ++FProgress.MatchingMembers;
      if (path == base) {
        const auto at = order.find(member);
        // Position only moves forward, to the highest member index done plus one, so members
        // finishing out of order never move it back; a sequential data set's records (empty
        // member) count as position 1.
        if (at != order.end() && at->second + 1 > FProgress.Position) FProgress.Position = at->second + 1;
        if (member.empty()) FProgress.Position = 1;
      }
      Notify(false);
    });
    search.SetOnError([&](const std::wstring& path, const std::string& message) {
      std::lock_guard<std::mutex> lock(FLock);
      if (FProgress.Error.empty()) FProgress.Error = path + L": " + vtplatform::FromUtf8(message);
    });
    search.Search(node);
    stopped = search.WasCancelled();
    if (!stopped) {
      std::lock_guard<std::mutex> lock(FLock);
      // A search that ran to its end reports Position equal to Total whatever the last member
      // reported.
      if (FProgress.Total >= 0) FProgress.Position = FProgress.Total;
    }
  } catch (const EVTSearchPattern& e) {
    // This handler comes before the general one so a pattern error gets its own prefix.
    error = L"Invalid pattern: " + vtplatform::FromUtf8(e.what());
  } catch (const std::exception& e) {
    error = vtplatform::FromUtf8(e.what());
    // An exception with an empty message still leaves the status line something to show.
    if (error.empty()) error = L"The search failed";
  }
  std::lock_guard<std::mutex> lock(FLock);
  FProgress.Running = false;
  // Reaching the limit also cancels the search, so Stopped means a cancel by the user only.
  FProgress.Stopped = stopped && !FProgress.Capped;
  // A layer error recorded during the search takes precedence over one that ended the run.
  if (!error.empty() && FProgress.Error.empty()) FProgress.Error = error;
  // Clearing FNotified and forcing ensures the final state is posted even while an earlier
  // notification is outstanding.
  FNotified = false;
  Notify(true);
}
