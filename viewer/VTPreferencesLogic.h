// What the preferences dialog edits, without the dialog: the values of its controls, how they
// are read from and written to the settings store, and where the translation tables are
// offered from.
#pragma once

#include <cstdint>
#include <string>

class TVTAppSettings;

namespace vtviewer {

// Shown after OK when the translation table's path was changed.
constexpr const wchar_t* kCodePageChangedMessage =
    L"Changes to the Code Page will take effect when you open the next XMI file";

}  // namespace vtviewer

// The values of the dialog's controls. Colours are the stored integers (red in the low byte,
// then green, then blue); the dialog shows their low 24 bits.
struct TPreferences {
  bool ReopenLast = true;
  bool ShowSplash = true;
  int32_t BackColor = 16777215;
  int32_t FontColor = 0;
  std::wstring FontName = L"Inconsolata";
  std::wstring TablePath;

  // Fills the values from the store (the controls' start).
  void Load(TVTAppSettings& settings);
  // Writes the values into the store in memory: ReopenLast, ShowSplash, BackColor, FontColor,
  // FontName, then SBCSTranslate. True when the table's path differs from the one stored
  // before (letter case counts), so that the caller shows kCodePageChangedMessage. A value
  // the store cannot keep (text with a line break) raises EVTConvertError before anything
  // is written, so the store stays as it was.
  bool Save(TVTAppSettings& settings) const;
};

// A stored colour as the screen takes it (its low 24 bits).
uint32_t PreferenceRGB(int32_t color);

// The folder of the maker's data shared by all users: commonAppData + "Vantrel" + separator.
std::wstring SharedDataFolder(const std::wstring& commonAppData);
// The folder the table's browse button starts in: the shared data folder +
// "Translation\SBCSMapping\" (with the platform's separators) when it exists; else the
// "tables" folder beside the program; else the program's folder itself.
std::wstring TranslationTablesFolder(const std::wstring& commonAppData, const std::wstring& programFolder);
