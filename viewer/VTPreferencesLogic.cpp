// The preferences' values and the folder of the translation tables.
#include "viewer/VTPreferencesLogic.h"

#include <string>

#include "platform/VTPlatform.h"
#include "viewer/VTAppSettings.h"
#include "viewer/VTViewerSettings.h"
#include "xml/VTXMLVariant.h"

namespace vp = vtplatform;

namespace {

// The store keeps one line per setting, so a value must not break a line.
void CheckOneLine(const wchar_t* id, const std::wstring& text) {
  // A CR or an LF alone is enough to reject the value.
  if (text.find_first_of(L"\r\n") != std::wstring::npos)
    throw EVTConvertError("The value of " + vp::ToUtf8(id) + " holds a line break");
}

}  // namespace

// Takes each value through its variant conversion, with no range or line check on reading.
void TPreferences::Load(TVTAppSettings& settings) {
  using namespace vtviewer;
  ReopenLast = settings.GetVariantValue(kSetReopenLast).AsBoolean();
  ShowSplash = settings.GetVariantValue(kSetShowSplash).AsBoolean();
  BackColor = static_cast<int32_t>(settings.GetVariantValue(kSetBackColor).AsInteger());
  FontColor = static_cast<int32_t>(settings.GetVariantValue(kSetFontColor).AsInteger());
  FontName = settings.GetVariantValue(kSetFontName).AsString();
  TablePath = settings.GetVariantValue(kSetSBCSTranslate).AsString();
}

// Both texts are checked before anything is written, so a rejected value throws and leaves every
// setting as it was.
bool TPreferences::Save(TVTAppSettings& settings) const {
  using namespace vtviewer;
  CheckOneLine(kSetFontName, FontName);
  CheckOneLine(kSetSBCSTranslate, TablePath);
  settings.SetVariantValue(kSetReopenLast, TVTVariant(ReopenLast));
  settings.SetVariantValue(kSetShowSplash, TVTVariant(ShowSplash));
  settings.SetVariantValue(kSetBackColor, TVTVariant(BackColor));
  settings.SetVariantValue(kSetFontColor, TVTVariant(FontColor));
  settings.SetVariantValue(kSetFontName, TVTVariant(FontName));
  // The old path must be read before SetVariantValue replaces it, or the comparison would always
  // see the new path.
  const bool tableChanged = settings.GetVariantValue(kSetSBCSTranslate).AsString() != TablePath;
  settings.SetVariantValue(kSetSBCSTranslate, TVTVariant(TablePath));
  return tableChanged;
}

// Keeps the low 24 bits and drops the top byte of the stored integer, so -1 becomes 0xFFFFFF.
uint32_t PreferenceRGB(int32_t color) { return static_cast<uint32_t>(color) & 0xFFFFFFu; }

std::wstring SharedDataFolder(const std::wstring& commonAppData) {
  return vp::JoinPath(commonAppData, L"Vantrel") + vp::PathDelimiter();
}

// Tries the Translation and SBCSMapping folders under the shared data folder, then a tables folder
// beside the program, and otherwise returns the program folder itself; only the shared choice has
// the path delimiter added here.
std::wstring TranslationTablesFolder(const std::wstring& commonAppData, const std::wstring& programFolder) {
  if (!commonAppData.empty()) {
    const std::wstring shared =
        vp::JoinPath(vp::JoinPath(SharedDataFolder(commonAppData), L"Translation"), L"SBCSMapping") +
        vp::PathDelimiter();
    if (vp::DirectoryExists(shared)) return shared;
  }
  const std::wstring beside = vp::JoinPath(programFolder, L"tables");
  // With an empty program folder no tables folder is checked, and the empty string is returned.
  if (!programFolder.empty() && vp::DirectoryExists(beside)) return beside;
  return programFolder;
}
