// JSON writer and reader.
#include "common/VTJson.h"

#include <limits>
#include <type_traits>

#include "common/VTFormatError.h"

namespace {

void AppendEscape(std::string& out, uint32_t unit) {
  static const char* digits = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 15];
}

}  // namespace

std::string JsonQuote(const std::wstring& s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (wchar_t wc : s) {
    // Read each unit as unsigned: wchar_t is signed on some targets.
    const uint32_t c = static_cast<std::make_unsigned_t<wchar_t>>(wc);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
          // This covers DEL and every non-ASCII unit up to U+FFFF; on a 16-bit wchar_t, surrogate
          // units pass through one at a time, so a pair stays a pair.
          AppendEscape(out, c);
        } else if (c <= 0x10FFFF) {
          // A 32-bit wchar_t beyond the 16-bit range: its surrogate pair.
          const uint32_t v = c - 0x10000;
          AppendEscape(out, 0xD800 + (v >> 10));
          AppendEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
          // A unit past U+10FFFF is no code point and is written as the replacement character.
          AppendEscape(out, 0xFFFD);
        }
    }
  }
  out += '"';
  return out;
}

// Indents two blanks per open container, so members sit one level deeper than their brackets.
void TJsonWriter::NewLine() {
  FText += '\n';
  FText.append(2 * FHasMember.size(), ' ');
}

// Called before every value, key and opening bracket. Right after a key, the value follows on the
// same line. Otherwise, inside a container, a comma precedes every member but the first and a new
// line starts; at the top level nothing is added.
void TJsonWriter::BeforeValue() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (!FHasMember.empty()) {
    if (FHasMember.back()) FText += ',';
    FHasMember.back() = true;
    NewLine();
  }
}

void TJsonWriter::Open(char c) {
  BeforeValue();
  FText += c;
  FHasMember.push_back(false);
}

// An empty container closes on its opening line, giving {} or []; a close with nothing open is
// ignored.
void TJsonWriter::Close(char c) {
  if (FHasMember.empty()) return;
  const bool any = FHasMember.back();
  FHasMember.pop_back();
  if (any) NewLine();
  FText += c;
}

void TJsonWriter::BeginObject() { Open('{'); }
void TJsonWriter::EndObject() { Close('}'); }
void TJsonWriter::BeginArray() { Open('['); }
void TJsonWriter::EndArray() { Close(']'); }

// FAfterKey makes the next value skip the comma and the line break and follow ": " directly.
void TJsonWriter::Key(const std::wstring& k) {
  BeforeValue();
  FText += JsonQuote(k);
  FText += ": ";
  FAfterKey = true;
}

void TJsonWriter::String(const std::wstring& s) {
  BeforeValue();
  FText += JsonQuote(s);
}

void TJsonWriter::Number(int64_t n) {
  BeforeValue();
  FText += std::to_string(n);
}

void TJsonWriter::Bool(bool b) {
  BeforeValue();
  FText += b ? "true" : "false";
}

void TJsonWriter::Null() {
  BeforeValue();
  FText += "null";
}

// ---- Reader ----

const TVTJsonValue* TVTJsonValue::Find(const std::wstring& key) const {
  // Linear search in member order; the reader rejects repeated keys, so in values it builds the
  // first match is the only one.
  for (const auto& m : Members)
    if (m.first == key) return &m.second;
  return nullptr;
}

namespace {

class TJsonReader {
 public:
  // FText is kept by reference, so the text must outlive the reader; ParseJson uses the reader
  // within a single expression.
  TJsonReader(const std::string& text, const TVTJsonLimits& limits) : FText(text), FLimits(limits) {}

  TVTJsonValue Document() {
    // The size limit is checked before any parsing, so a text that is too long fails at byte 0.
    if (FText.size() > FLimits.MaxBytes)
      Fail("text of " + std::to_string(FText.size()) + " bytes is longer than the " +
           std::to_string(FLimits.MaxBytes) + " accepted", 0);
    SkipBlanks();
    TVTJsonValue v = Value(0);
    SkipBlanks();
    // Only blanks may follow the single top-level value.
    if (FPos < FText.size()) Fail("text after the value", FPos);
    return v;
  }

 private:
  [[noreturn]] static void Fail(const std::string& what, size_t at) {
    throw EVTFormatError("JSON: " + what + " at byte " + std::to_string(at));
  }
  bool AtEnd() const { return FPos >= FText.size(); }
  // Callers check AtEnd first; bytes are read unsigned so that UTF-8 lead bytes compare above
  // 0x7F.
  unsigned char Peek() const { return static_cast<unsigned char>(FText[FPos]); }
  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++FPos;
  }
  void Expect(char c) {
    if (AtEnd()) Fail(std::string("'") + c + "' expected, the text ends", FPos);
    if (Peek() != static_cast<unsigned char>(c)) Fail(std::string("'") + c + "' expected", FPos);
    ++FPos;
  }
  // Matches the word byte by byte; a mismatch or an early end reports the word's start, so "tru"
  // at the end of the text fails as an unknown word.
  void Word(const char* w) {
    const size_t at = FPos;
    for (const char* p = w; *p; ++p, ++FPos)
      if (AtEnd() || Peek() != static_cast<unsigned char>(*p)) Fail("unknown word", at);
  }

  TVTJsonValue Value(size_t depth) {
    if (AtEnd()) Fail("a value expected, the text ends", FPos);
    TVTJsonValue v;
    v.Offset = FPos;
    const unsigned char c = Peek();
    if (c == '{' || c == '[') {
      // Depth counts the open containers: with MaxDepth 2, [[1]] is accepted, while [[[1]]] fails
      // at its third '['.
      if (depth >= FLimits.MaxDepth)
        Fail("nesting deeper than " + std::to_string(FLimits.MaxDepth) + " levels", FPos);
      if (c == '{') Object(v, depth + 1);
      else Array(v, depth + 1);
    } else if (c == '"') {
      v.Kind = TVTJsonValue::TKind::jkString;
      v.String = StringLiteral();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.Kind = TVTJsonValue::TKind::jkInteger;
      // Only integers are read; a fraction or an exponent fails inside Integer.
      v.Integer = Integer();
    } else if (c == 't') {
      Word("true");
      v.Kind = TVTJsonValue::TKind::jkBool;
      v.Bool = true;
    } else if (c == 'f') {
      Word("false");
      v.Kind = TVTJsonValue::TKind::jkBool;
    } else if (c == 'n') {
      Word("null");
    } else {
      Fail("a value expected", FPos);
    }
    return v;
  }

  void Object(TVTJsonValue& v, size_t depth) {
    v.Kind = TVTJsonValue::TKind::jkObject;
    ++FPos;  // '{'
    SkipBlanks();
    if (!AtEnd() && Peek() == '}') {
      ++FPos;
      return;
    }
    for (;;) {
      SkipBlanks();
      if (AtEnd() || Peek() != '"') Fail("a key (a string) expected", FPos);
      const size_t keyAt = FPos;
      std::wstring key = StringLiteral();
      // A repeated key fails at the opening quote of its second occurrence.
      if (v.Find(key)) Fail("key given twice", keyAt);
      SkipBlanks();
      Expect(':');
      SkipBlanks();
      TVTJsonValue member = Value(depth);
      v.Members.emplace_back(std::move(key), std::move(member));
      SkipBlanks();
      if (AtEnd()) Fail("',' or '}' expected, the text ends", FPos);
      if (Peek() == '}') {
        ++FPos;
        return;
      }
      Expect(',');
    }
  }

  void Array(TVTJsonValue& v, size_t depth) {
    v.Kind = TVTJsonValue::TKind::jkArray;
    ++FPos;  // '['
    SkipBlanks();
    if (!AtEnd() && Peek() == ']') {
      ++FPos;
      return;
    }
    for (;;) {
      SkipBlanks();
      v.Items.push_back(Value(depth));
      SkipBlanks();
      if (AtEnd()) Fail("',' or ']' expected, the text ends", FPos);
      if (Peek() == ']') {
        ++FPos;
        return;
      }
      Expect(',');
    }
  }

  int64_t Integer() {
    const size_t at = FPos;
    const bool negative = Peek() == '-';
    if (negative) ++FPos;
    if (AtEnd() || Peek() < '0' || Peek() > '9') Fail("a digit expected", FPos);
    // A zero followed by another digit fails, as in 012; a lone 0 or -0 is accepted.
    if (Peek() == '0' && FPos + 1 < FText.size() && FText[FPos + 1] >= '0' && FText[FPos + 1] <= '9')
      Fail("a number with a leading zero", at);
    // Gathered as a negative value: its range reaches one further than the positive one.
    int64_t v = 0;
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; !AtEnd() && Peek() >= '0' && Peek() <= '9'; ++FPos) {
      const int d = Peek() - '0';
      // v*10 - d must not go below the 64-bit minimum, so -9223372036854775808 is accepted; the
      // positive 9223372036854775808 also reaches that minimum and is rejected after the loop.
      if (v < (lowest + d) / 10) Fail("an integer beyond 64 bits", at);
      v = v * 10 - d;
    }
    if (!AtEnd() && (Peek() == '.' || Peek() == 'e' || Peek() == 'E'))
      Fail("a number that is not an integer", at);
    if (negative) return v;
    if (v == lowest) Fail("an integer beyond 64 bits", at);
    return -v;
  }

  // Reads exactly four hex digits of either case and leaves FPos just after them.
  uint32_t Hex4() {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i, ++FPos) {
      if (AtEnd()) Fail("\\u escape cut short", FPos);
      const unsigned char c = Peek();
      u <<= 4;
      if (c >= '0' && c <= '9') u |= c - '0';
      else if (c >= 'a' && c <= 'f') u |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') u |= c - 'A' + 10;
      else Fail("a hex digit expected in a \\u escape", FPos);
    }
    return u;
  }

  // A code point beyond U+FFFF: one unit where wchar_t holds it, else its surrogate pair.
  static void AppendCodePoint(std::wstring& s, uint32_t cp) {
    if (cp > 0xFFFF && sizeof(wchar_t) == 2) {
      s += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      s += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      s += static_cast<wchar_t>(cp);
    }
  }

  std::wstring StringLiteral() {
    ++FPos;  // '"'
    std::wstring s;
    for (;;) {
      if (AtEnd()) Fail("string not closed, the text ends", FPos);
      const size_t at = FPos;
      const unsigned char c = Peek();
      ++FPos;
      if (c == '"') return s;
      // JSON requires raw control bytes to be escaped; bytes from 0x80 upward are decoded as UTF-8
      // further down.
      if (c < 0x20) Fail("a control character in a string", at);
      if (c == '\\') {
        if (AtEnd()) Fail("escape cut short", at);
        const unsigned char e = Peek();
        ++FPos;
        switch (e) {
          case '"': s += L'"'; break;
          case '\\': s += L'\\'; break;
          case '/': s += L'/'; break;
          case 'b': s += L'\b'; break;
          case 'f': s += L'\f'; break;
          case 'n': s += L'\n'; break;
          case 'r': s += L'\r'; break;
          case 't': s += L'\t'; break;
          case 'u': {
            uint32_t u = Hex4();
            if (u >= 0xDC00 && u <= 0xDFFF) Fail("an unpaired low surrogate", at);
            if (u >= 0xD800 && u <= 0xDBFF) {
              if (FPos + 1 >= FText.size() || FText[FPos] != '\\' || FText[FPos + 1] != 'u')
                Fail("an unpaired high surrogate", at);
              FPos += 2;
              const uint32_t lo = Hex4();
              if (lo < 0xDC00 || lo > 0xDFFF) Fail("an unpaired high surrogate", at);
              u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            }
            AppendCodePoint(s, u);
            break;
          }
          default: Fail("an unknown escape", at);
        }
        continue;
      }
      if (c < 0x80) {
        s += static_cast<wchar_t>(c);
        continue;
      }
      // UTF-8: the shortest form only, no surrogates, nothing past U+10FFFF.
      size_t n = 0;
      uint32_t cp = 0, min = 0;
      // The lead byte gives the number of continuation bytes and the smallest value that needs
      // that many; C0 80 decodes to 0, below 0x80, and fails as an overlong form. Stray
      // continuation bytes and leads from F8 upward fail at once.
      if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F, min = 0x80;
      else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F, min = 0x800;
      else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07, min = 0x10000;
      else Fail("a byte that is not UTF-8", at);
      for (size_t k = 0; k < n; ++k, ++FPos) {
        if (AtEnd() || (Peek() & 0xC0) != 0x80) Fail("a UTF-8 sequence cut short", at);
        cp = (cp << 6) | (Peek() & 0x3F);
      }
      if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("a byte sequence that is not UTF-8", at);
      AppendCodePoint(s, cp);
    }
  }

  const std::string& FText;
  TVTJsonLimits FLimits;
  size_t FPos = 0;
};

}  // namespace

// Parses one JSON document under the given limits and throws EVTFormatError with the byte offset
// of the first problem; numbers must be integers.
TVTJsonValue ParseJson(const std::string& text, const TVTJsonLimits& limits) {
  return TJsonReader(text, limits).Document();
}
