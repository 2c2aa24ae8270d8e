// The settings store: the file's lines kept in order, looked up on each read and write.
#include "viewer/VTAppSettings.h"

#include <exception>

#include "common/VTStrUtils.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vp = vtplatform;

namespace {

using TEncoding = TVTAppSettings::TEncoding;

// Values are read up to this many characters.
constexpr size_t kMaxValueLength = 999;
// A settings file holds a few short lines; anything larger than this is not one and is not
// read into memory.
constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

enum class TSettingKind { String, Integer, Boolean };

TSettingKind SettingKind(const std::wstring& id) {
  if (id.empty()) return TSettingKind::String;
  if (id[0] == L'%') return TSettingKind::Integer;
  if (id[0] == L'@') return TSettingKind::Boolean;
  return TSettingKind::String;
}

// The id without its kind mark.
std::wstring SettingKey(const std::wstring& id) {
  if (!id.empty() && (id[0] == L'$' || id[0] == L'%' || id[0] == L'@')) return id.substr(1);
  return id;
}

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// line[b, e) against key, ASCII letters compared without regard to case.
bool SameKey(const std::wstring& line, size_t b, size_t e, const std::wstring& key) {
  if (e - b != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (UpperAscii(line[b + i]) != UpperAscii(key[i])) return false;
  return true;
}

bool HasLineBreak(const std::wstring& s) { return s.find_first_of(L"\r\n") != std::wstring::npos; }

// The key's own line must find it again: a key that starts with a blank (trimmed away), a
// ";" or "[" (a comment or section line), or holds a "=" (it would end the key) could be
// written but never read, and each write would add one more line.
bool StorableKey(const std::wstring& key) {
  if (key.empty()) return true;
  if (key[0] <= L' ' || key[0] == L';' || key[0] == L'[') return false;
  return key.find(L'=') == std::wstring::npos && !HasLineBreak(key);
}

// Decimal digits to a 32-bit integer; 0 when the value does not fit.
int32_t DigitsToInt32(const std::wstring& digits) {
  int64_t v = 0;
  for (wchar_t c : digits) {
    v = v * 10 + (c - L'0');
    if (v > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(v);
}

void AppendUnits(std::string& out, const std::wstring& text, bool bigEndian) {
  for (wchar_t c : text) {
    const unsigned u = static_cast<unsigned>(c) & 0xFFFF;
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
}

std::wstring FromUtf16(const std::string& b, bool bigEndian) {
  std::wstring out;
  out.reserve(b.size() / 2);
  size_t i = 2;
  for (; i + 1 < b.size(); i += 2) {
    const unsigned first = static_cast<unsigned char>(b[i]), second = static_cast<unsigned char>(b[i + 1]);
    out += static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  if (i < b.size()) out += static_cast<wchar_t>(0xFFFD);  // a lone last byte
  return out;
}

// The file's bytes, or false when there is no readable file of a sensible size.
bool ReadSettingsBytes(const std::wstring& name, std::string& bytes) {
  if (!vp::FileExists(name)) return false;
  try {
    vp::TVTFileStream f(name, vp::TVTFileStream::TMode::Read, 64 * 1024);
    const int64_t size = f.Size();
    if (size < 0 || size > kMaxFileSize) return false;
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(f.Read(&bytes[0], bytes.size()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

namespace vtsettings {

std::vector<std::wstring> DecodeLines(const std::string& bytes, TEncoding& encoding) {
  std::wstring text;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF", 3) == 0) {
    encoding = TEncoding::Utf8;
    text = vp::FromUtf8(bytes.substr(3));
  } else if (bytes.compare(0, 2, "\xFF\xFE", 2) == 0) {
    encoding = TEncoding::Utf16LE;
    text = FromUtf16(bytes, false);
  } else if (bytes.compare(0, 2, "\xFE\xFF", 2) == 0) {
    encoding = TEncoding::Utf16BE;
    text = FromUtf16(bytes, true);
  } else {
    encoding = TEncoding::Ansi;
    text = vp::FromAnsi(bytes);
  }
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    lines.emplace_back(text, start, i - start);
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  // A last line without its line end; a final line end opens no empty line.
  if (start < text.size()) lines.emplace_back(text, start, std::wstring::npos);
  return lines;
}

std::string EncodeLines(const std::vector<std::wstring>& lines, TEncoding& encoding) {
  size_t total = 0;
  for (const std::wstring& line : lines) total += line.size() + 2;
  std::wstring text;
  text.reserve(total);
  for (const std::wstring& line : lines) {
    text += line;
    text += L"\r\n";
  }
  std::string out;
  switch (encoding) {
    case TEncoding::Ansi: {
      out = vp::ToAnsi(text);
      if (vp::FromAnsi(out) == text) return out;
      // A character the code page lacks would be lost: keep every one in UTF-8.
      encoding = TEncoding::Utf8;
      return "\xEF\xBB\xBF" + vp::ToUtf8(text);
    }
    case TEncoding::Utf8:
      return "\xEF\xBB\xBF" + vp::ToUtf8(text);
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE:
      out.reserve(2 + 2 * text.size());
      out = encoding == TEncoding::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
      AppendUnits(out, text, encoding == TEncoding::Utf16BE);
      return out;
  }
  return out;
}

}  // namespace vtsettings

TVTAppSettings::TVTAppSettings() : TVTAppSettings(vp::LocalAppDataFolder()) {}

TVTAppSettings::TVTAppSettings(const std::wstring& localAppData)
    : FCompanyName(L"Vantrel"),
      FAppName(ProgramName()),
      FSettingsFile(L"settings.txt"),
      FLocalAppData(localAppData) {}

TVTAppSettings::~TVTAppSettings() {
  if (!FModified) return;
  try {
    SaveSettings();
  } catch (...) {
    // A destructor must not throw; whoever needs to know calls SaveSettings first.
  }
}

std::wstring TVTAppSettings::ProgramName() {
  std::wstring path;
#ifdef _WIN32
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0) break;
    if (n < buf.size()) {
      path.assign(buf, 0, n);
      break;
    }
    if (buf.size() >= 32768) break;  // longer than any path Windows allows
    buf.resize(buf.size() * 2);
  }
#else
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", &buf[0], buf.size());
  if (n > 0 && static_cast<size_t>(n) < buf.size()) path = vp::FromUtf8(buf.substr(0, static_cast<size_t>(n)));
#endif
  std::wstring name = vp::ExtractFileName(path);
  if (name.size() > 4 && vtstr::UpperAscii(name.substr(name.size() - 4)) == L".EXE")
    name.resize(name.size() - 4);
  return name;
}

std::wstring TVTAppSettings::SettingsFileName() const {
  const wchar_t delim = vp::PathDelimiter();
  std::wstring name = FLocalAppData;
  if (name.empty() || (name.back() != delim && name.back() != L'/')) name += delim;
  if (!FCompanyName.empty()) {
    name += FCompanyName;
    name += delim;
  }
  name += FAppName;
  name += delim;
  name += FSettingsFile.empty() ? std::wstring(L"settings.txt") : FSettingsFile;
  return name;
}

void TVTAppSettings::NewStore() {
  FSettings.clear();
  FSettings.push_back(L"[" + FAppName + L"]");
  FEncoding = TEncoding::Ansi;
  if (FOnInitialization) FOnInitialization(*this);
}

void TVTAppSettings::LoadSettings() {
  std::string bytes;
  if (ReadSettingsBytes(SettingsFileName(), bytes)) {
    TEncoding encoding = TEncoding::Ansi;
    std::vector<std::wstring> lines = vtsettings::DecodeLines(bytes, encoding);
    FSettings.swap(lines);
    FEncoding = encoding;
  } else {
    // No file, or one that cannot be read: the defaults stand, so the program always starts.
    // Nothing is written until a value changes, so an unreadable file is left alone.
    NewStore();
  }
  FModified = false;
}

void TVTAppSettings::SaveSettings() {
  const std::wstring name = SettingsFileName();
  const std::wstring dir = vp::ExtractFileDir(name);
  if (!dir.empty() && !vp::DirectoryExists(dir)) vp::CreateFolders(dir);
  TEncoding encoding = FEncoding;
  const std::string bytes = vtsettings::EncodeLines(FSettings, encoding);
  vp::WriteFileReplacing(name, bytes);
  FEncoding = encoding;
  FModified = false;
}

ptrdiff_t TVTAppSettings::FindSetting(const std::wstring& key) {
  for (size_t i = 0; i < FSettings.size(); ++i) {
    std::wstring& line = FSettings[i];
    size_t b = 0, e = line.size();
    while (b < e && line[b] <= L' ') ++b;
    while (e > b && line[e - 1] <= L' ') --e;
    if (b == e || line[b] == L';' || line[b] == L'[') continue;
    const size_t eq = line.find(L'=', b);
    if (eq == std::wstring::npos || eq >= e) {
      // Neither entry, comment nor section: kept, but as a comment from now on.
      line = L";" + line.substr(b, e - b);
      FModified = true;
      continue;
    }
    if (SameKey(line, b, eq, key)) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

bool TVTAppSettings::HasValue(const std::wstring& id) { return !id.empty() && FindSetting(SettingKey(id)) >= 0; }

TVTVariant TVTAppSettings::GetVariantValue(const std::wstring& id) {
  if (id.empty()) return TVTVariant(std::wstring());
  const TSettingKind kind = SettingKind(id);
  const ptrdiff_t i = FindSetting(SettingKey(id));
  if (i < 0) {
    switch (kind) {
      case TSettingKind::Integer: return TVTVariant(int32_t(0));
      case TSettingKind::Boolean: return TVTVariant(false);
      case TSettingKind::String: break;
    }
    return TVTVariant(std::wstring());
  }
  const std::wstring& line = FSettings[static_cast<size_t>(i)];
  const std::wstring value = line.substr(line.find(L'=') + 1, kMaxValueLength);
  switch (kind) {
    case TSettingKind::Integer:
      return TVTVariant(vtstr::IsNumeric(value) ? DigitsToInt32(value) : int32_t(0));
    case TSettingKind::Boolean:
      if (vtstr::IsNumeric(value)) return TVTVariant(value != L"0");
      return TVTVariant(vtstr::UpperAscii(value) == L"TRUE");
    case TSettingKind::String: break;
  }
  return TVTVariant(value);
}

void TVTAppSettings::SetVariantValue(const std::wstring& id, const TVTVariant& value) {
  if (id.empty()) return;
  const std::wstring key = SettingKey(id);
  std::wstring text;
  if (value.IsString() || value.IsInteger()) {
    text = value.AsString();
  } else if (value.IsBoolean()) {
    text = value.AsBoolean() ? L"True" : L"False";
  } else {
    throw EVTConvertError("A value of this kind cannot be kept in the settings (" + vp::ToUtf8(key) + ")");
  }
  if (!StorableKey(key))
    throw EVTConvertError("'" + vp::ToUtf8(key) + "' cannot be a settings key");
  if (HasLineBreak(text))
    throw EVTConvertError("The value of " + vp::ToUtf8(key) + " holds a line break");
  std::wstring line;
  line.reserve(key.size() + 1 + text.size());
  line += key;
  line += L'=';
  line += text;
  const ptrdiff_t i = FindSetting(key);
  if (i < 0) {
    FSettings.push_back(std::move(line));
    FModified = true;
  } else if (FSettings[static_cast<size_t>(i)] != line) {
    FSettings[static_cast<size_t>(i)] = std::move(line);
    FModified = true;
  }
}
