// The search of a data set's members and of the layers below it.
#include "search/VTMemberSearch.h"

#include <algorithm>
#include <cstring>
#if defined(_WIN32) && defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/VTPlatform.h"

namespace {

// Raised inside a walk of records to leave it: the search was cancelled, or a member's
// first match is all that is wanted.
struct TStop {
  bool Cancel;
};

constexpr unsigned kPollEvery = 4096;  // lines between polls of the cancel handler
constexpr size_t kBinaryWindow = 64 * 1024;
constexpr size_t kBinaryOverlap = 1024;  // a match in binary data is found up to this long
constexpr size_t kSnippet = 40;          // bytes shown either side of a match in binary data

bool TextContent(TVTXMIMemberContentType t) {
  return t == TVTXMIMemberContentType::ctEBCDICText || t == TVTXMIMemberContentType::ctASCIIText;
}

size_t TrimmedLength(const char* p, size_t n) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  return n;
}

// A line that matches, with where each match in it stands.
template <typename CharT>
TVTSearchMatch LineMatch(TVTTextMatcher<CharT>& m, const CharT* s, size_t n, std::wstring text) {
  TVTSearchMatch r;
  r.Text = std::move(text);
  size_t at = 0, start, len;
  while (at <= n && m.Find(s, n, at, start, len)) {
    r.Spans.emplace_back(start, len);
    at = start + std::max<size_t>(len, 1);
  }
  return r;
}

}  // namespace

// The pattern as ANSI bytes (for translated lines, the fast path) and as wide text (for
// Unicode lines and patterns the ANSI code page cannot hold).
struct TVTMemberSearch::TMatchers {
  std::unique_ptr<TVTTextMatcher<char>> Bytes;  // null: the pattern has no ANSI form
  std::unique_ptr<TVTTextMatcher<wchar_t>> Wide;
  std::vector<char> Fold;  // each ANSI byte's lower case (the identity when case counts)
  // What the search of fixed-length blocks works out from the table in use (kept while the
  // table stays the same: the same for every member of a data set).
  struct TBlockPlan {
    bool Ready = false;
    uint8_t Text[256];   // each data byte's ANSI byte
    uint8_t Space[256];  // the same, folded when case is ignored
    std::vector<uint8_t> Needle;
    int AnchorHost = -1;
    size_t Anchor = 0;
  } Plan;
};

namespace {

// How common a character is in text, from 0 (rare) up: the anchor of a search for a needle is
// its rarest byte, so that the scan for it stops seldom.
int Commonness(uint8_t c) {
  static const char kCommon[] = " ETAOINSRHLDCUMFPGWYBVKXJQZ0123456789";
  const char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const char* p = std::strchr(kCommon, u);
  return p && u ? static_cast<int>(sizeof kCommon) - static_cast<int>(p - kCommon) : 0;
}

#if defined(_WIN32) && defined(__SSE2__)
// The C runtime's memchr that Windows programs of this build use (and wine's) goes a byte at a
// time; the scan for a needle's anchor is most of a search, so it compares sixteen at once.
const uint8_t* FindByte(const uint8_t* p, size_t n, uint8_t c) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(c));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, v)));
    if (mask != 0) return p + i + __builtin_ctz(mask);
  }
  for (; i < n; ++i)
    if (p[i] == c) return p + i;
  return nullptr;
}
#else
const uint8_t* FindByte(const uint8_t* p, size_t n, uint8_t c) {
  return static_cast<const uint8_t*>(std::memchr(p, c, n));
}
#endif

// The first occurrence of needle (m bytes, anchor at index a) in hay[from, n), or n.
size_t FindNeedle(const uint8_t* hay, size_t n, size_t from, const uint8_t* needle, size_t m, size_t a) {
  if (m == 0 || n < m) return n;
  const uint8_t* p = hay + from + a;
  const uint8_t* last = hay + (n - m) + a;
  while (p <= last) {
    p = FindByte(p, static_cast<size_t>(last - p) + 1, needle[a]);
    if (!p) return n;
    const uint8_t* start = p - a;
    if (std::memcmp(start, needle, m) == 0) return static_cast<size_t>(start - hay);
    ++p;
  }
  return n;
}

}  // namespace

TVTMemberSearch::TVTMemberSearch(TVTSearchOptions o) : FOptions(std::move(o)), FMatchers(new TMatchers) {
  FMatchers->Wide = std::make_unique<TVTTextMatcher<wchar_t>>(FOptions.Pattern, FOptions.Match, FoldCase, IsWordChar);
  const std::string ansi = vtplatform::ToAnsi(FOptions.Pattern);
  if (vtplatform::FromAnsi(ansi) == FOptions.Pattern) {
    // Each ANSI byte's lower case and word class, through its character.
    auto fold = [](char c) {
      const std::wstring w = vtplatform::FromAnsi(std::string(1, c));
      if (w.size() != 1) return c;
      const std::string back = vtplatform::ToAnsi(std::wstring(1, FoldCase(w[0])));
      return back.size() == 1 && vtplatform::FromAnsi(back) == std::wstring(1, FoldCase(w[0])) ? back[0] : c;
    };
    std::vector<char>& folded = FMatchers->Fold;
    folded.resize(256);
    std::vector<bool> word(256);
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      folded[static_cast<size_t>(b)] = FOptions.Match.IgnoreCase ? fold(c) : c;
      const std::wstring w = vtplatform::FromAnsi(std::string(1, c));
      word[static_cast<size_t>(b)] = w.size() == 1 && IsWordChar(w[0]);
    }
    FMatchers->Bytes = std::make_unique<TVTTextMatcher<char>>(
        ansi, FOptions.Match, [folded](char c) { return folded[static_cast<uint8_t>(c)]; },
        [word](char c) { return static_cast<bool>(word[static_cast<uint8_t>(c)]); });
  }
}

TVTMemberSearch::~TVTMemberSearch() = default;

void TVTMemberSearch::Poll() {
  if (FOptions.Cancelled && FOptions.Cancelled()) throw TStop{true};
}

void TVTMemberSearch::Report(TVTSearchMatch& m) {
  ++FMatches;
  ++FMemberMatches;
  if (FOnMatch) FOnMatch(m);
  if (FOptions.FirstMatchOnly) throw TStop{false};
}

void TVTMemberSearch::Search(TVTXMIParser& p, const std::wstring& path, const std::set<std::wstring>& layers) {
  try {
    if (p.UnloadType() == TVTUnloadType::utSeq) {
      SearchRecords(p, path);
      return;
    }
    if (!p.DataSetINMR03()) return;
    const int32_t n = p.MemberCount();
    for (int32_t i = 0; i < n; ++i) {
      Poll();
      const TDirEntry& e = p.MemberEntry(i);
      if (e.Alias || !p.MemberHasData(e.Member)) continue;
      const TVTXMIMemberContentType t = p.GetContentType(e.Member);
      if (TextContent(t)) {
        SearchMember(p, path, e.Member, t == TVTXMIMemberContentType::ctASCIIText);
      } else if (FOptions.Binary && t != TVTXMIMemberContentType::ctEmpty && !layers.count(e.Member)) {
        SearchBinary(p, path, e.Member);
      }
    }
  } catch (const TStop&) {
    FCancelled = true;
  }
}

// Runs one member's (or data set's) walk: counts, the first-match stop, the report when done.
void TVTMemberSearch::RunMember(const std::wstring& path, const std::wstring& member, const std::function<void()>& body) {
  FMemberMatches = 0;
  try {
    body();
  } catch (const TStop& s) {
    if (s.Cancel) throw;
  }
  ++FSearched;
  if (FOnDone) FOnDone(path, member, FMemberMatches);
}

// ASCII text is searched as it is, EBCDIC text translated (as the views show them).
void TVTMemberSearch::SearchMember(TVTXMIParser& p, const std::wstring& path, const std::wstring& member, bool ascii) {
  const bool convert = p.ConvertData();
  p.SetConvertData(!ascii);
  struct TRestore {
    TVTXMIParser& P;
    bool V;
    ~TRestore() { P.SetConvertData(V); }
  } restore{p, convert};
  int64_t line = 0;
  const std::wstring recfm = p.RecordFormat();
  if (FMatchers->Bytes && !(p.UnicodeText() && !ascii) && !recfm.empty() && recfm[0] == L'F' && p.LRECL() > 0 &&
      !FMatchers->Bytes->Needle().empty()) {
    SearchFixedBlocks(p, path, member, ascii);
    return;
  }
  RunMember(path, member, [&] {
    if (FMatchers->Bytes && !(p.UnicodeText() && !ascii)) {
      TVTTextMatcher<char>& m = *FMatchers->Bytes;
      p.WriteMemberLines(member, [&](const uint8_t* rec, size_t len) {
        ++line;
        if ((++FPollCount % kPollEvery) == 0) Poll();
        const char* s = reinterpret_cast<const char*>(rec);
        const size_t n = TrimmedLength(s, len);
        if (!m.Matches(s, n)) return;
        TVTSearchMatch r = LineMatch(m, s, n, vtplatform::FromAnsi(std::string(s, n)));
        r.Path = path;
        r.Member = member;
        r.Line = line;
        Report(r);
      });
    } else {
      p.GetMemberData(member, WideLines(path, member, line), false);
    }
  });
}

// A member of fixed-length records, searched a block at a time: the needle that every match
// contains (the pattern, or a regular expression's literal) is looked for in the block's bytes,
// and only a record that holds it is translated and matched as a line.
void TVTMemberSearch::SearchFixedBlocks(TVTXMIParser& p, const std::wstring& path, const std::wstring& member,
                                        bool ascii) {
  TVTTextMatcher<char>& m = *FMatchers->Bytes;
  const size_t lrecl = static_cast<size_t>(p.LRECL());
  uint8_t text[256];  // each data byte's ANSI byte
  if (ascii) {
    for (int b = 0; b < 256; ++b) text[b] = static_cast<uint8_t>(b);
  } else {
    std::memcpy(text, p.HostAnsiTable(), 256);
  }
  TMatchers::TBlockPlan& plan = FMatchers->Plan;
  if (!plan.Ready || std::memcmp(plan.Text, text, 256) != 0) {
    std::memcpy(plan.Text, text, 256);
    // The needle as the searched bytes are: translated, folded when case is ignored.
    for (int b = 0; b < 256; ++b) plan.Space[b] = static_cast<uint8_t>(FMatchers->Fold[text[b]]);
    const std::string& raw = m.Needle();
    plan.Needle.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
      plan.Needle[i] = static_cast<uint8_t>(FMatchers->Fold[static_cast<uint8_t>(raw[i])]);
    // The anchor: the needle's rarest character that one host byte alone gives. The host
    // bytes are scanned for that byte and compared through the table where it stands;
    // without such a character the block is translated first.
    int count[256] = {}, from[256];
    for (int b = 0; b < 256; ++b) {
      ++count[plan.Space[b]];
      from[plan.Space[b]] = b;
    }
    plan.AnchorHost = -1;
    plan.Anchor = 0;
    for (size_t i = 0; i < plan.Needle.size(); ++i) {
      const uint8_t c = plan.Needle[i];
      if (count[c] == 1 && (plan.AnchorHost < 0 || Commonness(c) < Commonness(plan.Needle[plan.Anchor]))) {
        plan.AnchorHost = from[c];
        plan.Anchor = i;
      }
    }
    if (plan.AnchorHost < 0)
      for (size_t i = 1; i < plan.Needle.size(); ++i)
        if (Commonness(plan.Needle[i]) < Commonness(plan.Needle[plan.Anchor])) plan.Anchor = i;
    plan.Ready = true;
  }
  const uint8_t* space = plan.Space;
  const std::vector<uint8_t>& needle = plan.Needle;
  const int anchorHost = plan.AnchorHost;
  const size_t anchor = plan.Anchor;
  std::vector<uint8_t> scratch;
  // The first place at or after `from` where the needle stands in blk[0, n).
  auto find = [&](const uint8_t* blk, size_t n, size_t from) -> size_t {
    const size_t nl = needle.size();
    if (anchorHost < 0) return FindNeedle(scratch.data(), n, from, needle.data(), nl, anchor);
    if (n < nl) return n;
    const uint8_t* q = blk + from + anchor;
    const uint8_t* last = blk + (n - nl) + anchor;
    while (q <= last) {
      q = FindByte(q, static_cast<size_t>(last - q) + 1, static_cast<uint8_t>(anchorHost));
      if (!q) return n;
      const uint8_t* start = q - anchor;
      size_t j = 0;
      while (j < nl && space[start[j]] == needle[j]) ++j;
      if (j == nl) return static_cast<size_t>(start - blk);
      ++q;
    }
    return n;
  };

  RunMember(path, member, [&] {
    int64_t before = 0;  // records of the blocks before
    std::string line;
    p.WriteRawMemberData(member, [&](const uint8_t* blk, size_t n) {
      Poll();
      if (anchorHost < 0) {
        if (scratch.size() < n) scratch.resize(n);
        for (size_t i = 0; i < n; ++i) scratch[i] = space[blk[i]];
      }
      for (size_t at = 0;;) {
        const size_t hit = find(blk, n, at);
        if (hit >= n) break;
        const size_t rec = hit / lrecl;
        const size_t recStart = rec * lrecl;
        if (hit + needle.size() > recStart + lrecl) {
          at = hit + 1;  // across two records: no line holds it
          continue;
        }
        // The record as its line of text, matched whole (words, expressions, trailing blanks).
        const size_t len = std::min(lrecl, n - recStart);
        line.resize(len);
        for (size_t i = 0; i < len; ++i) line[i] = static_cast<char>(text[blk[recStart + i]]);
        const size_t used = TrimmedLength(line.data(), len);
        if (m.Matches(line.data(), used)) {
          TVTSearchMatch r = LineMatch(m, line.data(), used, vtplatform::FromAnsi(line.substr(0, used)));
          r.Path = path;
          r.Member = member;
          r.Line = before + static_cast<int64_t>(rec) + 1;
          Report(r);
          at = recStart + lrecl;  // one report a line
        } else {
          at = hit + 1;
        }
      }
      before += static_cast<int64_t>(n / lrecl + (n % lrecl ? 1 : 0));
    });
  });
}

std::function<void(const std::wstring&)> TVTMemberSearch::WideLines(const std::wstring& path, const std::wstring& member,
                                                                    int64_t& line) {
  return [this, &path, &member, &line](const std::wstring& l) {
    ++line;
    if ((++FPollCount % kPollEvery) == 0) Poll();
    size_t n = l.size();
    while (n > 0 && l[n - 1] == L' ') --n;
    TVTTextMatcher<wchar_t>& m = *FMatchers->Wide;
    if (!m.Matches(l.data(), n)) return;
    TVTSearchMatch r = LineMatch(m, l.data(), n, l.substr(0, n));
    r.Path = path;
    r.Member = member;
    r.Line = line;
    Report(r);
  };
}

void TVTMemberSearch::SearchRecords(TVTXMIParser& p, const std::wstring& path) {
  int64_t line = 0;
  const std::wstring none;
  RunMember(path, none, [&] { p.GetRecordText(WideLines(path, none, line)); });
}

// A member that is not text: its host bytes, and the same bytes translated, searched in
// windows that overlap, so that a match across two blocks is found once.
void TVTMemberSearch::SearchBinary(TVTXMIParser& p, const std::wstring& path, const std::wstring& member) {
  if (!FMatchers->Bytes) return;  // a pattern without an ANSI form cannot be among single bytes
  TVTTextMatcher<char>& m = *FMatchers->Bytes;
  const uint8_t* ansi = p.HostAnsiTable();
  RunMember(path, member, [&] {
    std::vector<char> host, text;
    int64_t base = 0;  // the data offset of the windows' first byte
    // Searches the windows up to `upto` bytes from their start for matches that start there.
    auto scan = [&](size_t upto, bool last) {
      for (int pass = 0; pass < 2; ++pass) {
        const std::vector<char>& w = pass == 0 ? text : host;
        size_t at = 0, start, len;
        while (at < upto && m.Find(w.data(), w.size(), at, start, len) && start < upto) {
          TVTSearchMatch r;
          r.Path = path;
          r.Member = member;
          r.Offset = base + static_cast<int64_t>(start);
          r.HostBytes = pass == 1;
          const size_t from = start > kSnippet ? start - kSnippet : 0;
          const size_t to = std::min(w.size(), start + len + kSnippet);
          std::string shown(w.data() + from, to - from);
          // Control bytes, and bytes the table leaves unmapped, as dots (as a hex dump shows them).
          for (char& c : shown) {
            const uint8_t b = static_cast<uint8_t>(c);
            if (b < 0x20 || (b >= 0x7F && b <= 0xA0) || b == 0xFF) c = '.';
          }
          r.Text = vtplatform::FromAnsi(shown);
          r.Spans.emplace_back(start - from, std::min(len, to - start));
          Report(r);
          at = start + std::max<size_t>(len, 1);
        }
      }
      (void)last;
    };
    p.WriteRawMemberData(member, [&](const uint8_t* d, size_t n) {
      Poll();
      while (n > 0) {
        const size_t take = std::min(n, kBinaryWindow + kBinaryOverlap - host.size());
        const size_t old = host.size();
        host.insert(host.end(), d, d + take);
        text.resize(host.size());
        for (size_t i = old; i < host.size(); ++i) text[i] = static_cast<char>(ansi[static_cast<uint8_t>(host[i])]);
        d += take;
        n -= take;
        if (host.size() == kBinaryWindow + kBinaryOverlap) {
          // Matches that start in the first part; the overlap goes on into the next window.
          scan(kBinaryWindow, false);
          host.erase(host.begin(), host.begin() + static_cast<std::ptrdiff_t>(kBinaryWindow));
          text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kBinaryWindow));
          base += static_cast<int64_t>(kBinaryWindow);
        }
      }
    });
    scan(host.size(), true);
  });
}

void TVTMemberSearch::Search(TVTLayerNode& node) {
  try {
    Walk(node);
  } catch (const TStop&) {
    FCancelled = true;
  }
}

void TVTMemberSearch::Walk(TVTLayerNode& node) {
  Poll();
  try {
    node.Guard([&] {
      if (node.HasDataSet()) {
        std::set<std::wstring> layers;
        if (FOptions.Recursive)
          for (const auto& c : node.Children())
            if (c->Role() == TVTNodeRole::nrMember) layers.insert(c->Name());
        Search(node.DataSet(), node.Path(), layers);
        if (FCancelled) throw TStop{true};
      }
      // Containers (a ZIP archive, a tape) are searched through to every data set they hold;
      // the layers in a data set's members only when asked.
      if (node.HasDataSet() && !FOptions.Recursive) return;
      for (const auto& c : node.Children()) {
        Walk(*c);
        c->Release();
      }
    });
  } catch (const EVTLayerError& e) {
    if (!FOnError) throw;
    FOnError(e.Path(), e.Message());
  }
}
