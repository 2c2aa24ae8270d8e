/*
 * Implements the text sinks declared in Output.h: VisibleText escapes control characters before
 * text reaches a terminal, TStringOutput gathers lines and bytes in memory, and TStdOutput encodes
 * each line for a C stream. On Windows, TStdOutput encodes text in the console's output code page
 * unless UTF-8 was asked for. It also switches the stream to binary mode once, before the first
 * raw bytes, and never switches back, so later text lines go out in binary mode too.
 */
#include "cli/Output.h"

#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <type_traits>

#include "platform/VTPlatform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

std::wstring VisibleText(const std::wstring& s) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring out;
  out.reserve(s.size());
  for (wchar_t c : s) {
    // Widened through the unsigned wchar_t type so that a signed 16-bit unit such as U+0085 is not
    // sign-extended; it prints as \x85, and every escaped value fits two hex digits.
    const uint32_t u = static_cast<std::make_unsigned_t<wchar_t>>(c);
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
      out += L"\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

void TStringOutput::Line(const std::wstring& s) {
  Lines.push_back(s);
  Data += vtplatform::ToUtf8(s);
  Data += '\n';
}

void TStringOutput::Bytes(const uint8_t* data, size_t len) {
  if (len > 0) Data.append(reinterpret_cast<const char*>(data), len);
}

std::string TStdOutput::Encode(const std::wstring& s, bool utf8) {
#ifdef _WIN32
  if (s.empty()) return std::string();
  if (utf8) return vtplatform::ToUtf8(s);
  // No console (output code page 0): the ANSI code page, as CP_ACP (0) means anyway.
  const UINT cp = GetConsoleOutputCP();
  // The first call passes no buffer and only measures the encoded size; a size of 0 or less means
  // the conversion failed, and ToAnsi is used instead.
  const int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return vtplatform::ToAnsi(s);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
  return out;
#else
  (void)utf8;
  return vtplatform::ToUtf8(s);
#endif
}

void TStdOutput::Line(const std::wstring& s) {
  std::string bytes = Encode(s, FUtf8);
  bytes += '\n';
  std::fwrite(bytes.data(), 1, bytes.size(), FFile);
}

void TStdOutput::Bytes(const uint8_t* data, size_t len) {
#ifdef _WIN32
  if (!FBinary) {
    std::fflush(FFile);
    _setmode(_fileno(FFile), _O_BINARY);
    FBinary = true;
  }
#endif
  if (len > 0) std::fwrite(data, 1, len, FFile);
}

void TStdOutput::Flush() { std::fflush(FFile); }

bool TStdOutput::IsTerminal() const {
#ifdef _WIN32
  // A Windows console shows escape sequences only when asked to: no colours by default.
  return false;
#else
  const char* term = std::getenv("TERM");
  return isatty(fileno(FFile)) && !(term && std::string(term) == "dumb");
#endif
}
