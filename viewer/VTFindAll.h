// Find in All Members, decided without a window: the options as the core's search takes them,
// the results held compactly (names and layer paths once each, the lines' text in one pool),
// the texts of the results list's columns and of the status line, the step to the next or
// previous result, and the search itself on a thread of its own over its own layers, handing
// its matches to the window in batches. The Win32 layer (findallbox.cpp) only shows these.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "search/VTMemberSearch.h"

// What the dialog asks for.
struct TVTFindAllOptions {
  std::wstring Pattern;
  bool MatchCase = false;
  bool WholeWords = false;
  bool Regex = false;      // ECMAScript regular expression, else a fixed string
  bool Binary = false;     // members that are not text too
  bool Recursive = false;  // nested layers too
};
// The same as the core's search takes them (without its cancel handler).
TVTSearchOptions VTFindAllSearchOptions(const TVTFindAllOptions& o);

// How far a search has come. Total is the members the searched data set has (-1: not known,
// as for an archive or a tape); Searched those searched so far (nested layers' members too).
struct TVTFindAllProgress {
  int64_t Searched = 0;
  int64_t Total = -1;
  int64_t Position = 0;         // members of the searched data set passed so far
  int64_t MatchingMembers = 0;  // members with at least one match
  bool Running = false;
  bool Stopped = false;         // cancelled by the user
  bool Capped = false;          // ended at the results' limit
  std::wstring Error;           // the search could not start or a layer failed (the first)
};

// One match as the search's thread hands it over: the line cut to a window around the match,
// so that what waits in the queue stays small whatever the records' length.
struct TVTFindAllHit {
  std::wstring Path;     // the data set's path, as the search gives it
  std::wstring Member;   // empty for a sequential data set's records
  int64_t Line = 0;      // from 1; 0 for binary data
  int64_t Offset = -1;   // binary data: the byte offset
  bool HostBytes = false;
  std::wstring Text;     // the part of the line kept
  int64_t TextStart = 0; // where that part starts in the line
  int64_t Column = 0;    // where the first match starts in the line, and its length
  int64_t Length = 0;
};
// Characters of a line kept (around the match when the line is longer).
constexpr size_t kVTFindAllTextChars = 200;
TVTFindAllHit VTFindAllHit(const TVTSearchMatch& m);

// The columns of the results list.
enum class TVTFindAllColumn { Member, Line, Text, Layer };

// The results of one search, in the order found.
class TVTFindAllResults {
 public:
  // file: the open file's name as match paths begin; base: the path of the searched layer's
  // data set (a match elsewhere shows its layer). cap: the most results kept.
  explicit TVTFindAllResults(std::wstring file = L"", std::wstring base = L"", size_t cap = kDefaultCap);
  static constexpr size_t kDefaultCap = 100000;
  static constexpr size_t kTextChars = kVTFindAllTextChars;

  // Adds a match; false when the cap is reached (the match is not kept).
  bool Add(const TVTFindAllHit& h);
  bool Add(const TVTSearchMatch& m) { return Add(VTFindAllHit(m)); }
  size_t Count() const { return FItems.size(); }
  size_t Cap() const { return FCap; }
  bool Full() const { return FItems.size() >= FCap; }
  // Whether any result lies outside the base layer (the list then shows the Layer column).
  bool AnyOtherLayer() const { return FAnyOtherLayer; }

  // A result's parts: its data set's path (as the search gave it), the path below the open
  // file ("" for the file's own data set), its member ("" for a sequential data set's
  // records), line from 1 (0: binary data), byte offset (binary data, else -1), where the
  // first match stands in the full line and how long it is.
  const std::wstring& Path(size_t i) const;
  std::wstring LayerPath(size_t i) const;
  const std::wstring& Member(size_t i) const;
  int64_t Line(size_t i) const { return FItems.at(i).Line; }
  int64_t Offset(size_t i) const { return FItems.at(i).Offset; }
  int64_t Column(size_t i) const { return FItems.at(i).Column; }
  int64_t Length(size_t i) const { return FItems.at(i).Length; }
  // The text kept of the line (control characters shown as "."), and where it starts in it.
  std::wstring Text(size_t i) const;
  int64_t TextStart(size_t i) const { return FItems.at(i).TextStart; }

  // What a column shows for a result.
  std::wstring ColumnText(size_t i, TVTFindAllColumn c) const;

  // The result F4 (forward) or Shift+F4 goes to from current (-1: none chosen yet); -1 when
  // there is none (no results, or at an end without wrap).
  int64_t Step(int64_t current, bool forward, bool wrap) const;

 private:
  struct TItem {
    uint32_t Member;   // index into FMembers
    uint32_t TextAt;   // into FPool
    uint16_t TextLen;
    bool HostBytes;
    int64_t Line;
    int64_t Offset;
    int64_t Column;
    int64_t Length;
    int64_t TextStart;
  };
  uint32_t MemberKey(const std::wstring& path, const std::wstring& member);

  std::wstring FFile, FBase;
  size_t FCap;
  bool FAnyOtherLayer = false;
  std::vector<TItem> FItems;
  std::wstring FPool;
  // (path index, member name) once each; the paths once each.
  std::vector<std::wstring> FPaths;
  std::map<std::wstring, uint32_t> FPathIndex;
  std::vector<std::pair<uint32_t, std::wstring>> FMembers;
  std::map<std::pair<uint32_t, std::wstring>, uint32_t> FMemberIndex;
};

// The status line: "37 matches in 12 members; 840 of 2,000 members searched", at the end the
// totals, "Stopped: ..." when cancelled, the limit when reached, an error when there is one.
std::wstring VTFindAllStatusText(const TVTFindAllProgress& p, size_t results, size_t cap);
// Numbers as the status shows them: 2,000.
std::wstring VTGroupedNumber(int64_t n);

// The search on a thread of its own. It opens the file again (its own layers and parsers;
// nothing of the window's is touched), resolves the layer, searches it and queues what it
// finds. Notify is called on the search's thread when the queue turns non-empty, when the
// search ends, and at most every NotifyEveryMs for progress alone; it only posts a message.
class TVTFindAllRun {
 public:
  using TNotifyFn = std::function<void()>;
  using TSetupFn = std::function<void(TVTXMIParser&)>;
  // layerPath: the layer below the file to search ("" for the whole file). setup is called on
  // every parser the run makes. maxMatches: the run stops after that many.
  TVTFindAllRun(std::wstring file, std::wstring layerPath, const TVTFindAllOptions& options, TSetupFn setup,
                TNotifyFn notify, size_t maxMatches = TVTFindAllResults::kDefaultCap);
  // Cancels and waits for the thread.
  ~TVTFindAllRun();
  TVTFindAllRun(const TVTFindAllRun&) = delete;
  TVTFindAllRun& operator=(const TVTFindAllRun&) = delete;

  // Asks the search to stop (it does between members and every few thousand lines).
  void Cancel() { FCancel = true; }
  // Waits for the thread's end.
  void Join();
  // Takes the matches queued so far and the progress as it is now (Running false once ended).
  TVTFindAllProgress Take(std::vector<TVTFindAllHit>& matches);

  static constexpr unsigned kNotifyEveryMs = 100;

 private:
  void Run(std::wstring file, std::wstring layerPath, TVTFindAllOptions options, TSetupFn setup);
  void Notify(bool force);

  TNotifyFn FNotify;
  size_t FMaxMatches;
  std::atomic<bool> FCancel{false};
  std::mutex FLock;
  std::vector<TVTFindAllHit> FQueue;
  TVTFindAllProgress FProgress;  // guarded by FLock
  bool FNotified = false;        // a notification is outstanding (cleared by Take)
  uint64_t FLastNotify = 0;      // milliseconds, steady clock
  std::thread FThread;
};
