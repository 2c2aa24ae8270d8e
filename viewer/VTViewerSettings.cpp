// The viewer's default settings.
#include "viewer/VTViewerSettings.h"

#include "common/VTStrUtils.h"
#include "viewer/VTAppSettings.h"

// A colour counts only when its key is present and its stored text passes vtstr::IsNumeric; in any
// other case, such as a hand-typed "red", the default applies: white for the pane, black for the
// text.
TVTPaneColors StoredPaneColors(TVTAppSettings& settings) {
  using namespace vtviewer;
  // The key's text (read without its mark) must be a number.
  auto color = [&](const wchar_t* key, int32_t def) {
    // key + 1 drops the leading "%", so the value is fetched under its bare name and tested as
    // text before the integer read converts it.
    const bool number = settings.HasValue(key) && vtstr::IsNumeric(settings.GetVariantValue(key + 1).AsString());
    return number ? static_cast<int32_t>(settings.GetVariantValue(key).AsInteger()) : def;
  };
  return {color(kSetBackColor, kDefaultBackColor), color(kSetFontColor, kDefaultFontColor)};
}

void ApplyViewerDefaults(TVTAppSettings& settings) {
  using namespace vtviewer;
  settings.SetVariantValue(kSetBackColor, TVTVariant(kDefaultBackColor));
  settings.SetVariantValue(kSetFontColor, TVTVariant(kDefaultFontColor));
  settings.SetVariantValue(kSetReopenLast, TVTVariant(kDefaultReopenLast));
  settings.SetVariantValue(kSetShowSplash, TVTVariant(kDefaultShowSplash));
  settings.SetVariantValue(kSetFontName, TVTVariant(kDefaultFontName));
  settings.SetVariantValue(kSetFontSize, TVTVariant(kDefaultFontSize));
}
