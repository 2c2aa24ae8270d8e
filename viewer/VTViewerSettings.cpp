// The viewer's default settings.
#include "viewer/VTViewerSettings.h"

#include "viewer/VTAppSettings.h"

void ApplyViewerDefaults(TVTAppSettings& settings) {
  using namespace vtviewer;
  settings.SetVariantValue(kSetBackColor, TVTVariant(kDefaultBackColor));
  settings.SetVariantValue(kSetFontColor, TVTVariant(kDefaultFontColor));
  settings.SetVariantValue(kSetReopenLast, TVTVariant(kDefaultReopenLast));
  settings.SetVariantValue(kSetShowSplash, TVTVariant(kDefaultShowSplash));
  settings.SetVariantValue(kSetFontName, TVTVariant(kDefaultFontName));
  settings.SetVariantValue(kSetFontSize, TVTVariant(kDefaultFontSize));
}
