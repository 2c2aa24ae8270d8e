// Finding a pattern in lines of text: a fixed string or an ECMAScript regular expression (the
// C++ standard library's), with or without case, optionally as a whole word. The same matcher
// works on the ANSI bytes of translated lines (the fast path) and on wide text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

// A pattern that cannot be used (a regular expression with a syntax error).
class EVTSearchPattern : public std::runtime_error {
 public:
  explicit EVTSearchPattern(const std::string& msg) : std::runtime_error(msg) {}
};

struct TVTMatchOptions {
  bool Regex = false;        // ECMAScript regular expression, else a fixed string
  bool IgnoreCase = false;
  bool WholeWords = false;   // the match neither starts nor ends inside a word
};

// CharT: char (ANSI bytes, single-byte code page) or wchar_t.
template <typename CharT>
class TVTTextMatcher {
 public:
  using TString = std::basic_string<CharT>;
  // fold: the lower case of each character (case-insensitive search); isWord: whether a
  // character belongs to a word. Raises EVTSearchPattern for a regular expression it cannot use.
  TVTTextMatcher(const TString& pattern, const TVTMatchOptions& o, std::function<CharT(CharT)> fold,
                 std::function<bool(CharT)> isWord);

  // The first match in s[0, n) at or after from: its start and length. False when none.
  bool Find(const CharT* s, size_t n, size_t from, size_t& start, size_t& len);
  // Whether s[0, n) holds a match at all (what a search of lines asks most).
  bool Matches(const CharT* s, size_t n) {
    size_t a, b;
    return Find(s, n, 0, a, b);
  }
  // An empty fixed pattern matches every line, as grep's does.
  bool Empty() const { return FPattern.empty() && !FRegex; }
  // What every match contains, as given (not folded): the fixed pattern, or a regular
  // expression's required literal; empty when nothing is certain.
  const TString& Needle() const { return FRegex ? FLiteralRaw : FPatternRaw; }

 private:
  const CharT* Folded(const CharT* s, size_t n);
  bool FindFixed(const TString& needle, const CharT* s, size_t n, size_t from, size_t& start);
  bool Boundaries(const CharT* s, size_t n, size_t start, size_t len) const;

  TVTMatchOptions FOptions;
  TString FPattern;   // folded when case is ignored
  TString FLiteral;   // a regular expression's literal that every match contains (folded), or empty
  TString FPatternRaw, FLiteralRaw;  // the same as given
  std::vector<TString> FOtherLiterals;  // the expression's other required runs (folded)
  std::unique_ptr<std::basic_regex<CharT>> FRegex;
  std::function<bool(CharT)> FIsWord;
  // Folding table of every character value below 256, and the function for the rest.
  std::array<CharT, 256> FFold{};
  std::function<CharT(CharT)> FFoldFn;
  std::vector<CharT> FScratch;
};

// The lower case of a character for searches that ignore case, the same on every system
// (no locale): ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals.
wchar_t FoldCase(wchar_t c);
// Whether a character belongs to a word (-w): letters, digits and "_".
bool IsWordChar(wchar_t c);

// The literal that every match of an ECMAScript pattern contains (the longest run of plain
// characters outside groups and classes, none of them made optional), or empty when the
// pattern has alternatives or no such run. Used to skip lines before the regular expression runs.
std::wstring RequiredLiteral(const std::wstring& pattern);
// Every such run of plain characters (each one is in every match), longest first; empty when
// the pattern has alternatives.
std::vector<std::wstring> RequiredLiterals(const std::wstring& pattern);
