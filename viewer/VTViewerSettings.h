// The viewer's settings: their names in the settings store and their defaults.
//
// The store ignores a leading "$", "%" or "@", which only says how a value is read, so
// "BackColor" (written with the defaults) and "%BackColor" (read as an integer) name one
// setting.
#pragma once

#include <cstdint>

class TVTAppSettings;

namespace vtviewer {

// Text pane background colour, an integer colour (red in the low byte, then green, blue).
constexpr const wchar_t* kSetBackColor = L"%BackColor";
// Text colour, an integer colour.
constexpr const wchar_t* kSetFontColor = L"%FontColor";
// Typeface of the text pane.
constexpr const wchar_t* kSetFontName = L"FontName";
// Type size; written with the defaults, not read by the viewer.
constexpr const wchar_t* kSetFontSize = L"%FontSize";
// Start-up re-opens the last file.
constexpr const wchar_t* kSetReopenLast = L"@ReopenLast";
// Start-up shows the splash screen.
constexpr const wchar_t* kSetShowSplash = L"@ShowSplash";
// The last file opened successfully.
constexpr const wchar_t* kSetLastFileName = L"LastFileName";
// The translation table file loaded before each open (empty: the built-in table).
constexpr const wchar_t* kSetSBCSTranslate = L"SBCSTranslate";

constexpr int32_t kDefaultBackColor = 16777215;  // white
constexpr int32_t kDefaultFontColor = 0;         // black
constexpr const wchar_t* kDefaultFontName = L"Inconsolata";
constexpr int32_t kDefaultFontSize = 12;
constexpr bool kDefaultReopenLast = true;
constexpr bool kDefaultShowSplash = true;

}  // namespace vtviewer

// Writes the six defaults into the store (BackColor, FontColor, ReopenLast, ShowSplash,
// FontName, FontSize, in this order). Leaves LastFileName and SBCSTranslate alone and does not
// save. The store's OnInitialization, the /RESET start and the error handler call it.
void ApplyViewerDefaults(TVTAppSettings& settings);

// The text pane's colours as stored (colour numbers, red in the low byte). A colour the file
// does not hold, or holds as no number (a file written by hand or by another version), takes
// its default, so such a line never paints black text on a black pane.
struct TVTPaneColors {
  int32_t Back;
  int32_t Text;
};
TVTPaneColors StoredPaneColors(TVTAppSettings& settings);
