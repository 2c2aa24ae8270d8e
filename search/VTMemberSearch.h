// Searching every member of a data set, and with Recursive every layer below it (nested
// libraries, tape files, ZIP archives' layers), for a text. Matches are handed out as they are
// found, in member order; nothing is held beyond the member being read, so memory does not grow
// with the library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "layers/VTLayer.h"
#include "search/VTTextMatcher.h"
#include "xmit/VTXMIParser.h"

struct TVTSearchOptions {
  std::wstring Pattern;
  TVTMatchOptions Match;
  // Members that are not text too: their host bytes and their translated bytes are searched,
  // and a match gives its offset in the member's data.
  bool Binary = false;
  // The layers below the data set's members, to any depth.
  bool Recursive = false;
  // A member's first match is enough (member names only).
  bool FirstMatchOnly = false;
  // Polled between members and every few thousand lines; true stops the search.
  std::function<bool()> Cancelled;
};

struct TVTSearchMatch {
  std::wstring Path;         // the layers to the data set: the file, then "/"-joined layer names
  std::wstring Member;       // empty for a record of a sequential data set
  int64_t Line = 0;          // the line (record) number from 1; 0 for a match in binary data
  int64_t Offset = -1;       // binary data: the match's byte offset in the member's data
  bool HostBytes = false;    // binary data: found in the host bytes, not the translated ones
  std::wstring Text;         // the line, trailing blanks removed (binary: the bytes around the match)
  std::vector<std::pair<size_t, size_t>> Spans;  // the matches in Text: start and length
};

class TVTMemberSearch {
 public:
  using TMatchFn = std::function<void(const TVTSearchMatch&)>;
  // After each member (or sequential data set) searched, with its number of matching lines.
  using TDoneFn = std::function<void(const std::wstring& path, const std::wstring& member, int64_t matches)>;
  // A layer that could not be read: the search goes on with the next one. Without this
  // handler the error is raised.
  using TErrorFn = std::function<void(const std::wstring& path, const std::string& message)>;

  // Raises EVTSearchPattern for a pattern that cannot be used.
  explicit TVTMemberSearch(TVTSearchOptions o);
  ~TVTMemberSearch();
  void SetOnMatch(TMatchFn f) { FOnMatch = std::move(f); }
  void SetOnDone(TDoneFn f) { FOnDone = std::move(f); }
  void SetOnError(TErrorFn f) { FOnError = std::move(f); }

  // Searches the node's data set and, with Recursive, the layers in its members; a node
  // without a data set (a ZIP archive, a tape) is searched through to every data set it holds.
  void Search(TVTLayerNode& node);
  // Searches a loaded data set; path names it in the matches. Members named in layers are
  // passed over as binary data (they are searched as the layers they hold).
  void Search(TVTXMIParser& p, const std::wstring& path, const std::set<std::wstring>& layers = {});

  bool WasCancelled() const { return FCancelled; }
  int64_t MembersSearched() const { return FSearched; }
  int64_t MatchingLines() const { return FMatches; }

 private:
  struct TMatchers;
  void Walk(TVTLayerNode& node);
  void RunMember(const std::wstring& path, const std::wstring& member, const std::function<void()>& body);
  void SearchMember(TVTXMIParser& p, const std::wstring& path, const std::wstring& member, bool ascii);
  void SearchFixedBlocks(TVTXMIParser& p, const std::wstring& path, const std::wstring& member, bool ascii);
  void SearchRecords(TVTXMIParser& p, const std::wstring& path);
  // A sink of wide lines (Unicode text, a sequential data set's records) that matches each one.
  std::function<void(const std::wstring&)> WideLines(const std::wstring& path, const std::wstring& member, int64_t& line);
  void SearchBinary(TVTXMIParser& p, const std::wstring& path, const std::wstring& member);
  // Polls the cancel handler; raises the internal stop when it says so.
  void Poll();
  void Report(TVTSearchMatch& m);

  TVTSearchOptions FOptions;
  std::unique_ptr<TMatchers> FMatchers;
  TMatchFn FOnMatch;
  TDoneFn FOnDone;
  TErrorFn FOnError;
  bool FCancelled = false;
  int64_t FSearched = 0, FMatches = 0;
  int64_t FMemberMatches = 0;
  unsigned FPollCount = 0;
};
