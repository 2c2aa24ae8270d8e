// The viewer's settings store: a small text file of key=value lines in the user's local
// application data folder (<folder>/Vantrel/<program>/settings.txt), read and written through
// ids whose first character says how a value is read: "%" integer, "@" Boolean, "$" or no
// mark string. Keys compare without regard to letter case (ASCII letters); the first
// matching line counts; every other line is kept as it is.
//
// Reading never stops the program: a file that cannot be read leaves a new store (the
// section line and the defaults of OnInitialization). Saving writes the whole file through a
// temporary file that then replaces it, so a failed save leaves the old file whole; the
// destructor saves pending changes and swallows errors, SaveSettings raises them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xml/VTXMLVariant.h"

class TVTAppSettings {
 public:
  // How the file's text is stored: the ANSI code page without a mark, or a Unicode form
  // behind its byte-order mark.
  enum class TEncoding { Ansi, Utf8, Utf16LE, Utf16BE };
  using TInitializationEvent = std::function<void(TVTAppSettings&)>;

  // The user's local application data folder from the platform.
  TVTAppSettings();
  // The same with the folder given (tests; an empty folder means the root of the drive).
  explicit TVTAppSettings(const std::wstring& localAppData);
  // Saves when modified; errors are swallowed here (call SaveSettings to learn of them).
  ~TVTAppSettings();
  TVTAppSettings(const TVTAppSettings&) = delete;
  TVTAppSettings& operator=(const TVTAppSettings&) = delete;

  // Replaces the lines by the file's. Without a readable file the store starts afresh: the
  // section line "[" + AppName + "]", then OnInitialization. Not modified afterwards.
  void LoadSettings();
  // Writes the lines (each + CR LF), creating the folders; raises vtplatform::EVTPlatformError
  // when it cannot, leaving the old file and the lines in memory as they were.
  void SaveSettings();

  // The value of the id's key read by its mark; the kind's default (empty string, 0, false)
  // when no line holds the key. Turns the stray lines it passes into comments.
  TVTVariant GetVariantValue(const std::wstring& id);
  // Writes the key's line from the value's kind (integers in decimal, Booleans True/False,
  // strings as they are). An empty id does nothing. Raises EVTConvertError, writing nothing,
  // for a value with no text form here (floating-point, empty), a key that its own line
  // could not be found by again, or text holding a line break.
  void SetVariantValue(const std::wstring& id, const TVTVariant& value);
  // True when a line holds the id's key.
  bool HasValue(const std::wstring& id);

  const std::wstring& CompanyName() const { return FCompanyName; }
  void SetCompanyName(const std::wstring& v) { FCompanyName = v; }
  const std::wstring& AppName() const { return FAppName; }
  void SetAppName(const std::wstring& v) { FAppName = v; }
  const std::wstring& SettingsFile() const { return FSettingsFile; }
  void SetSettingsFile(const std::wstring& v) { FSettingsFile = v; }
  const TInitializationEvent& OnInitialization() const { return FOnInitialization; }
  void SetOnInitialization(TInitializationEvent e) { FOnInitialization = std::move(e); }

  // The settings file's full name.
  std::wstring SettingsFileName() const;
  // True when the lines in memory differ from the file.
  bool Modified() const { return FModified; }
  const std::wstring& LocalAppData() const { return FLocalAppData; }
  // The lines as they stand, and the encoding the next save writes when they all fit it
  // (lines the ANSI code page cannot hold are saved as UTF-8 with a mark instead).
  const std::vector<std::wstring>& Lines() const { return FSettings; }
  TEncoding Encoding() const { return FEncoding; }

  // The program's file name without its folder and without a final ".exe" (any case).
  static std::wstring ProgramName();

 private:
  // The index of the first line whose key equals key (upper-case ASCII), or -1.
  ptrdiff_t FindSetting(const std::wstring& key);
  void NewStore();

  std::wstring FCompanyName;
  std::wstring FAppName;
  std::wstring FSettingsFile;
  std::vector<std::wstring> FSettings;
  bool FModified = false;
  std::wstring FLocalAppData;
  TInitializationEvent FOnInitialization;
  TEncoding FEncoding = TEncoding::Ansi;
};

namespace vtsettings {

// The lines of a settings file's bytes: UTF-8 or UTF-16 (either order) after their
// byte-order mark, else the ANSI code page. A CR, a LF or CR LF ends a line.
std::vector<std::wstring> DecodeLines(const std::string& bytes, TVTAppSettings::TEncoding& encoding);
// The file's bytes for the lines, each + CR LF. Ansi text that the ANSI code page cannot
// hold is written as UTF-8 with a mark, and encoding says so afterwards.
std::string EncodeLines(const std::vector<std::wstring>& lines, TVTAppSettings::TEncoding& encoding);

}  // namespace vtsettings
