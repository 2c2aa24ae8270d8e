// The matcher of fixed strings and regular expressions, for ANSI bytes and wide text.
// g++ 12 warns of a value "maybe used uninitialized" inside its own std::regex compiler when
// optimising with sanitizers on; the warning is about the library's code, not this file's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "search/VTTextMatcher.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/VTPlatform.h"

namespace {

bool IsMeta(wchar_t c) {
  static const wchar_t kMeta[] = L"\\^$.|?*+()[]{}";
  return std::wcschr(kMeta, c) != nullptr && c != 0;
}

template <typename CharT>
std::basic_string<CharT> Narrowed(const std::wstring& s);
template <>
std::string Narrowed<char>(const std::wstring& s) {
  return vtplatform::ToAnsi(s);
}
template <>
std::wstring Narrowed<wchar_t>(const std::wstring& s) {
  return s;
}

template <typename CharT>
std::wstring Widened(const std::basic_string<CharT>& s);
template <>
std::wstring Widened<char>(const std::string& s) {
  return vtplatform::FromAnsi(s);
}
template <>
std::wstring Widened<wchar_t>(const std::wstring& s) {
  return s;
}

}  // namespace

wchar_t FoldCase(wchar_t c) {
  if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    // Pairs: capital even, small odd, but for the runs 0x139-0x148 and 0x179-0x17E.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x178) return 0xFF;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddCapitals ? (c & 1) : !(c & 1)) return static_cast<wchar_t>(c + 1);
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<wchar_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 80);
  return c;
}

bool IsWordChar(wchar_t c) {
  if (c < 0x80) return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

std::wstring RequiredLiteral(const std::wstring& p) {
  const std::vector<std::wstring> all = RequiredLiterals(p);
  return all.empty() ? std::wstring() : all[0];
}

std::vector<std::wstring> RequiredLiterals(const std::wstring& p) {
  std::vector<std::wstring> runs;
  std::wstring run;
  auto endRun = [&] {
    if (!run.empty()) runs.push_back(run);
    run.clear();
  };
  int depth = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const wchar_t c = p[i];
    if (c == L'[') {
      // A class: skipped to its end (a "]" first in it, or escaped, is a member).
      endRun();
      size_t j = i + 1;
      if (j < p.size() && p[j] == L'^') ++j;
      if (j < p.size() && p[j] == L']') ++j;
      while (j < p.size() && p[j] != L']') j += p[j] == L'\\' ? 2 : 1;
      i = j;
      continue;
    }
    if (c == L'(') {
      endRun();
      ++depth;
      continue;
    }
    if (c == L')') {
      endRun();
      if (depth > 0) --depth;
      continue;
    }
    if (depth > 0) {
      if (c == L'\\') ++i;
      continue;
    }
    if (c == L'|') return {};  // alternatives: no literal is certain
    // An atom: a plain character, an escaped punctuation character, or something else.
    wchar_t lit = 0;
    if (c == L'\\') {
      if (i + 1 >= p.size()) return {};
      const wchar_t e = p[++i];
      if (e == L'x' || e == L'u' || e == L'c') return {};  // not worth decoding
      if (IsMeta(e) || e == L'/' || e == L'-') lit = e;
    } else if (!IsMeta(c)) {
      lit = c;
    }
    // What follows may make the atom optional or repeat it.
    const wchar_t q = i + 1 < p.size() ? p[i + 1] : 0;
    const bool optional = q == L'?' || q == L'*' || (q == L'{' && i + 2 < p.size() && p[i + 2] == L'0');
    const bool repeated = q == L'+' || q == L'{';
    if (q == L'{') {
      // The counts of a quantifier are no characters to match.
      const size_t close = p.find(L'}', i + 1);
      if (close == std::wstring::npos) return {};
      i = close;
      if (lit && !optional) run += lit;
      endRun();
      continue;
    }
    if (!lit || optional) {
      endRun();
      continue;
    }
    run += lit;
    if (repeated) endRun();
  }
  endRun();
  // Longest first; among equals, the first.
  std::stable_sort(runs.begin(), runs.end(), [](const std::wstring& x, const std::wstring& y) { return x.size() > y.size(); });
  return runs;
}

template <typename CharT>
TVTTextMatcher<CharT>::TVTTextMatcher(const TString& pattern, const TVTMatchOptions& o, std::function<CharT(CharT)> fold,
                                      std::function<bool(CharT)> isWord)
    : FOptions(o), FIsWord(std::move(isWord)), FFoldFn(std::move(fold)) {
  for (size_t i = 0; i < FFold.size(); ++i) {
    const CharT c = static_cast<CharT>(i);
    FFold[i] = o.IgnoreCase && FFoldFn ? FFoldFn(c) : c;
  }
  auto foldAll = [&](TString s) {
    if (o.IgnoreCase)
      for (CharT& c : s) c = Folded(&c, 1)[0];
    return s;
  };
  if (!o.Regex) {
    FPatternRaw = pattern;
    FPattern = foldAll(pattern);
    return;
  }
  auto flags = std::regex_constants::ECMAScript;
  if (o.IgnoreCase) flags |= std::regex_constants::icase;
  try {
    FRegex = std::make_unique<std::basic_regex<CharT>>(pattern, flags);
  } catch (const std::regex_error& e) {
    throw EVTSearchPattern("the regular expression '" + vtplatform::ToUtf8(Widened<CharT>(pattern)) +
                           "' cannot be used: " + e.what());
  }
  const std::vector<std::wstring> literals = RequiredLiterals(Widened<CharT>(pattern));
  for (size_t i = 0; i < literals.size(); ++i) {
    const TString l = Narrowed<CharT>(literals[i]);
    if (i == 0) {
      FLiteralRaw = l;
      FLiteral = foldAll(l);
    } else {
      FOtherLiterals.push_back(foldAll(l));
    }
  }
}

template <typename CharT>
const CharT* TVTTextMatcher<CharT>::Folded(const CharT* s, size_t n) {
  if (!FOptions.IgnoreCase) return s;
  if (FScratch.size() < n) FScratch.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const auto u = static_cast<typename std::make_unsigned<CharT>::type>(s[i]);
    FScratch[i] = u < 256 ? FFold[u] : FFoldFn(s[i]);
  }
  return FScratch.data();
}

// First occurrence of needle in s[from, n), found by scanning for its first character.
template <typename CharT>
bool TVTTextMatcher<CharT>::FindFixed(const TString& needle, const CharT* s, size_t n, size_t from, size_t& start) {
  const size_t m = needle.size();
  if (m == 0) {
    start = from;
    return from <= n;
  }
  if (n < m) return false;
  const CharT first = needle[0];
  const CharT* p = s + from;
  const CharT* last = s + (n - m);
  while (p <= last) {
    p = std::char_traits<CharT>::find(p, static_cast<size_t>(last - p) + 1, first);
    if (!p) return false;
    if (std::char_traits<CharT>::compare(p + 1, needle.data() + 1, m - 1) == 0) {
      start = static_cast<size_t>(p - s);
      return true;
    }
    ++p;
  }
  return false;
}

// As grep's -w: the match is at the line's start or after a character that is no word
// character, and at its end or before one.
template <typename CharT>
bool TVTTextMatcher<CharT>::Boundaries(const CharT* s, size_t n, size_t start, size_t len) const {
  if (!FOptions.WholeWords) return true;
  if (start > 0 && FIsWord(s[start - 1])) return false;
  const size_t end = start + len;
  return !(end < n && FIsWord(s[end]));
}

template <typename CharT>
bool TVTTextMatcher<CharT>::Find(const CharT* s, size_t n, size_t from, size_t& start, size_t& len) {
  if (from > n) return false;
  if (!FRegex) {
    const CharT* f = Folded(s, n);
    for (size_t pos = from; FindFixed(FPattern, f, n, pos, start); pos = start + 1) {
      len = FPattern.size();
      if (Boundaries(s, n, start, len)) return true;
      if (start >= n) return false;
    }
    return false;
  }
  if (!FLiteral.empty()) {
    // Lines without the literal every match contains are passed over at once.
    size_t at;
    const CharT* f = Folded(s, n);
    if (!FindFixed(FLiteral, f, n, from, at)) return false;
    for (const TString& l : FOtherLiterals)
      if (!FindFixed(l, f, n, from, at)) return false;
  }
  std::match_results<const CharT*> m;
  for (size_t pos = from; pos <= n;) {
    auto flags = std::regex_constants::match_default;
    if (pos > 0) flags |= std::regex_constants::match_prev_avail;
    if (!std::regex_search(s + pos, s + n, m, *FRegex, flags)) return false;
    start = pos + static_cast<size_t>(m.position(0));
    len = static_cast<size_t>(m.length(0));
    if (Boundaries(s, n, start, len)) return true;
    pos = start + 1;
  }
  return false;
}

template class TVTTextMatcher<char>;
template class TVTTextMatcher<wchar_t>;
