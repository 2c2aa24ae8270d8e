// JSON text: a small writer (pure ASCII output: every character outside printable ASCII is
// written as a \u escape, so the text reads the same in any console code page) and a small,
// strict reader for the files the tools write themselves (the extraction's manifest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// s as a JSON string literal, quotes included.
std::string JsonQuote(const std::wstring& s);

// Builds indented JSON text (two blanks per level). The caller nests Begin/End calls
// correctly and gives each member of an object its Key first.
class TJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(const std::wstring& k);
  void String(const std::wstring& s);
  void Number(int64_t n);
  void Bool(bool b);
  void Null();

  // Shorthands for a key and its value.
  void Field(const std::wstring& k, const std::wstring& s) { Key(k); String(s); }
  void Field(const std::wstring& k, int64_t n) { Key(k); Number(n); }
  void FieldBool(const std::wstring& k, bool b) { Key(k); Bool(b); }

  // The text so far, lines separated by "\n", without a final line end.
  const std::string& Text() const { return FText; }

 private:
  void BeforeValue();
  void Open(char c);
  void Close(char c);
  void NewLine();

  std::string FText;
  // One entry per open object or array: whether it has a member yet.
  std::vector<bool> FHasMember;
  bool FAfterKey = false;
};

// One value of JSON text read by ParseJson.
class TVTJsonValue {
 public:
  enum class TKind { jkNull, jkBool, jkInteger, jkString, jkArray, jkObject };
  TKind Kind = TKind::jkNull;
  bool Bool = false;
  int64_t Integer = 0;
  std::wstring String;
  std::vector<TVTJsonValue> Items;                             // of an array
  std::vector<std::pair<std::wstring, TVTJsonValue>> Members;  // of an object, in text order
  size_t Offset = 0;  // byte offset of the value's first character in the text

  // The member named key of an object; null when there is none (or this is no object).
  const TVTJsonValue* Find(const std::wstring& key) const;
};

// What ParseJson accepts at most.
struct TVTJsonLimits {
  size_t MaxBytes = size_t(16) << 20;  // length of the whole text
  size_t MaxDepth = 64;                // arrays and objects nested in one another
};

// Reads JSON text (UTF-8): objects, arrays, strings (escapes, \u with surrogate pairs),
// integers (no fractions or exponents), true, false and null. Refuses anything else -
// duplicate keys, trailing commas, bare control characters, unpaired surrogates, leading
// zeros, integers beyond 64 bits, text after the value, more than the limits - with an
// EVTFormatError that names what is wrong and its byte offset.
TVTJsonValue ParseJson(const std::string& text, const TVTJsonLimits& limits = TVTJsonLimits());
