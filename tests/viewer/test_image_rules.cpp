#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/VTImageRules.h"
#include "viewer/VTVersionText.h"

using namespace vtimage;

namespace {

const char* FormatName(TPixelFormat f) {
  static const char* const names[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                      "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
  return names[static_cast<int>(f)];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Disabled pictures

TEST(ImageRules, DisabledGreyOfPrimaries) {
  const struct { uint8_t r, g, b, grey; } cases[] = {
      {0, 0, 0, 88},       {255, 255, 255, 215}, {255, 0, 0, 126}, {0, 255, 0, 163},
      {0, 0, 255, 101},    {128, 128, 128, 152}, {1, 1, 1, 88},    {253, 253, 253, 214},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DisabledGrey(c.r, c.g, c.b), c.grey) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(ImageRules, RenderDisabled32BitKeepsAlphaAndRowPadding) {
  // Two rows of two BGRA pixels, each row followed by 4 padding bytes that must stay.
  std::vector<uint8_t> px = {
      0, 0, 0, 255,       255, 255, 255, 0,   0xEE, 0xEE, 0xEE, 0xEE,
      255, 0, 0, 128,     0, 0, 255, 7,       0xEE, 0xEE, 0xEE, 0xEE,
  };
  RenderDisabledPixels(px.data(), px.size(), 2, 2, 12, 4);
  const std::vector<uint8_t> want = {
      88, 88, 88, 255,    215, 215, 215, 0,   0xEE, 0xEE, 0xEE, 0xEE,
      101, 101, 101, 128, 126, 126, 126, 7,   0xEE, 0xEE, 0xEE, 0xEE,
  };
  EXPECT_EQ(px, want);
}

TEST(ImageRules, RenderDisabled24Bit) {
  // Three BGR pixels per row padded to 12 bytes; the last row ends without padding.
  std::vector<uint8_t> px = {
      0, 0, 0,  255, 255, 255,  0, 255, 0,  0xEE, 0xEE, 0xEE,
      10, 20, 30, 0, 0, 255,    1, 1, 1,
  };
  RenderDisabledPixels(px.data(), px.size(), 3, 2, 12, 3);
  const uint8_t g = DisabledGrey(30, 20, 10);
  const std::vector<uint8_t> want = {
      88, 88, 88,  215, 215, 215,  163, 163, 163,  0xEE, 0xEE, 0xEE,
      g, g, g,     126, 126, 126,  88, 88, 88,
  };
  EXPECT_EQ(px, want);
}

TEST(ImageRules, RenderDisabledRefusesBuffersThatDoNotFit) {
  std::vector<uint8_t> px(2 * 12 + 7, 0);  // two rows of 12 bytes need at least 12 + 8 bytes
  const struct { size_t size; int w, h; size_t stride; int bpp; } bad[] = {
      {px.size(), 2, 2, 12, 2},   // unknown pixel size
      {px.size(), 4, 2, 12, 4},   // a row longer than its stride
      {19, 2, 2, 12, 4},          // the last row does not fit
      {px.size(), 2, 4, 12, 4},   // more rows than the buffer holds
      {7, 2, 1, 8, 4},            // not even one row
      {px.size(), -1, 2, 12, 4},  // negative width
  };
  for (const auto& b : bad)
    EXPECT_THROW(RenderDisabledPixels(px.data(), b.size, b.w, b.h, b.stride, b.bpp), std::invalid_argument)
        << b.size << " " << b.w << "x" << b.h << " stride " << b.stride << " bpp " << b.bpp;
  EXPECT_NO_THROW(RenderDisabledPixels(px.data(), 20, 2, 2, 12, 4));
  EXPECT_NO_THROW(RenderDisabledPixels(nullptr, 0, 0, 0, 0, 4));
}

TEST(ImageRules, EtchedShape) {
  // A 4 x 3 picture: an L of three pixels; the right-hand and bottom edges cut the highlight.
  //   X . . X
  //   X X . .
  //   . . . .
  const std::vector<bool> shape = {true, false, false, true,  //
                                   true, true,  false, false,  //
                                   false, false, false, false};
  const TEtchedImage e = EtchImage(shape, 4, 3);
  const TEtchPixel F = TEtchPixel::Face, H = TEtchPixel::Highlight, S = TEtchPixel::Shadow;
  const std::vector<TEtchPixel> pixels = {S, F, F, S,  //
                                          S, S, F, F,  //
                                          F, H, H, F};
  EXPECT_EQ(e.Pixels, pixels);
  // The shape widened one pixel to the right and down (nothing wraps round the edges); the
  // pixel under (0,0)'s highlight is the shape itself and stays shadow.
  const std::vector<bool> opaque = {true, false, false, true,  //
                                    true, true,  false, false,  //
                                    false, true, true, false};
  EXPECT_EQ(e.NewOpaque, opaque);
  EXPECT_THROW(EtchImage(shape, 3, 3), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Colour depths

TEST(ImageRules, DisplayFormatAndBits) {
  const struct { int screen; TPixelFormat format; int bits; } cases[] = {
      {1, TPixelFormat::pf1bit, 1},      {4, TPixelFormat::pf4bit, 4},     {8, TPixelFormat::pf8bit, 8},
      {15, TPixelFormat::pf15bit, 15},   {16, TPixelFormat::pf16bit, 16},  {24, TPixelFormat::pf24bit, 24},
      {32, TPixelFormat::pf32bit, 32},   {0, TPixelFormat::pfCustom, 24},  {2, TPixelFormat::pfCustom, 24},
      {12, TPixelFormat::pfCustom, 24},  {48, TPixelFormat::pfCustom, 24},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayPixelFormat(c.screen), c.format) << c.screen;
    EXPECT_EQ(BitsPerPixel(DisplayPixelFormat(c.screen)), c.bits) << c.screen;
  }
  EXPECT_EQ(BitsPerPixel(TPixelFormat::pfDevice), 24);
}

TEST(ImageRules, ListDepthsForScreenAndLibrary) {
  // Screen depth and common-controls major version (0: not loaded) -> the depth the list keeps,
  // the depth it prefers and the bits it looks for among an icon's images.
  const struct { int screen, comctl; TPixelFormat internal, prefered; int choice; } cases[] = {
      {32, 6, TPixelFormat::pf32bit, TPixelFormat::pf32bit, 32},
      {32, 5, TPixelFormat::pf24bit, TPixelFormat::pf24bit, 24},
      {32, 0, TPixelFormat::pf24bit, TPixelFormat::pf24bit, 24},
      {24, 6, TPixelFormat::pf24bit, TPixelFormat::pf24bit, 24},
      {16, 6, TPixelFormat::pf24bit, TPixelFormat::pf16bit, 24},
      {15, 6, TPixelFormat::pf24bit, TPixelFormat::pf15bit, 15},
      {8, 6, TPixelFormat::pf24bit, TPixelFormat::pf8bit, 4},
      {4, 5, TPixelFormat::pf24bit, TPixelFormat::pf4bit, 4},
      {1, 5, TPixelFormat::pf24bit, TPixelFormat::pf1bit, 4},
      {12, 6, TPixelFormat::pf24bit, TPixelFormat::pfCustom, 24},
  };
  for (const auto& c : cases) {
    const TPixelFormat internal = InternalPixelFormat(c.screen, c.comctl);
    const TPixelFormat prefered = PreferedPixelFormat(c.screen, internal);
    EXPECT_EQ(internal, c.internal) << c.screen << " bpp, comctl " << c.comctl << ": " << FormatName(internal);
    EXPECT_EQ(prefered, c.prefered) << c.screen << " bpp, comctl " << c.comctl << ": " << FormatName(prefered);
    EXPECT_EQ(IconChoiceBits(prefered), c.choice) << c.screen << " bpp, comctl " << c.comctl;
  }
  EXPECT_EQ(IconChoiceBits(TPixelFormat::pfDevice), 24);
}

// ---------------------------------------------------------------------------------------------
// Choice of an icon image

TEST(ImageRules, IconEntryChoice) {
  // The viewer's own icons: 16, 24, 32 and 48 pixels in 32 bits, then the same in 8 bits.
  const std::vector<TIconEntry> ours = {{16, 16, 32}, {24, 24, 32}, {32, 32, 32}, {48, 48, 32},
                                        {16, 16, 8},  {24, 24, 8},  {32, 32, 8},  {48, 48, 8}};
  // An older style of icon: 4 and 8 bits only, and a duplicate 8-bit image.
  const std::vector<TIconEntry> old = {{32, 32, 4}, {32, 32, 8}, {16, 16, 4}, {32, 32, 8}, {16, 16, 8}};
  const struct {
    const std::vector<TIconEntry>* entries;
    int size;
    TPixelFormat prefered;
    int want;
  } cases[] = {
      {&ours, 16, TPixelFormat::pf32bit, 0},   // exact depth
      {&ours, 32, TPixelFormat::pf32bit, 2},
      {&ours, 32, TPixelFormat::pf24bit, 6},   // no 24-bit image: the deepest below, 8 bits
      {&ours, 16, TPixelFormat::pf16bit, 4},   // 16 looks for 24, finds 8
      {&ours, 48, TPixelFormat::pf8bit, 7},    // 8 or fewer look for 4: none; 8 bits beats nothing
      {&ours, 20, TPixelFormat::pf32bit, -1},  // no image of the size
      {&old, 32, TPixelFormat::pf8bit, 0},     // 4 bits wanted and found
      {&old, 32, TPixelFormat::pf32bit, 1},    // deepest below 32: the first 8-bit image
      {&old, 16, TPixelFormat::pf24bit, 4},
      {&old, 16, TPixelFormat::pf4bit, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseIconEntry(*c.entries, c.size, c.size, c.prefered), c.want)
        << c.size << " px, " << FormatName(c.prefered);
  EXPECT_EQ(ChooseIconEntry({}, 16, 16, TPixelFormat::pf32bit), -1);
  // Width and height must both match.
  EXPECT_EQ(ChooseIconEntry({{16, 32, 32}, {32, 16, 32}}, 16, 16, TPixelFormat::pf32bit), -1);
  // Among images deeper than wanted, the shallowest.
  EXPECT_EQ(ChooseIconEntry({{16, 16, 32}, {16, 16, 8}, {16, 16, 24}}, 16, 16, TPixelFormat::pf1bit), 1);
}

// ---------------------------------------------------------------------------------------------
// Version numbers

TEST(VersionText, PartsAndTexts) {
  using namespace vtversion;
  const TVersionParts p = FromFileVersionWords(0x00020002u, 0x0011002Au);
  EXPECT_EQ(p.Major, 2);
  EXPECT_EQ(p.Minor, 2);
  EXPECT_EQ(p.Release, 17);
  EXPECT_EQ(p.Build, 42);
  EXPECT_EQ(VersionText(p), L"2.2.17");
  EXPECT_EQ(FormatFullVersion(p), L"2.2.17.42");
  const TVersionParts top = FromFileVersionWords(0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(FormatFullVersion(top), L"65535.65535.65535.65535");
  EXPECT_EQ(VersionText(TVersionParts()), L"0.0.0");
}

TEST(VersionText, ParseFullVersion) {
  using namespace vtversion;
  const struct { const wchar_t* text; const wchar_t* back; } good[] = {
      {L"1.0.0.0", L"1.0.0.0"},
      {L"2.2.17.42", L"2.2.17.42"},
      {L"65535.65535.65535.65535", L"65535.65535.65535.65535"},
      {L"007.0.0.01", L"7.0.0.1"},
  };
  for (const auto& g : good) EXPECT_EQ(FormatFullVersion(ParseFullVersion(g.text)), g.back) << g.text;

  const wchar_t* bad[] = {L"",         L"1.2.3",       L"1.2.3.4.5",   L"1..3.4",
                          L"1.2.3.",   L".1.2.3",      L"65536.0.0.0", L"1.2.3.70000",
                          L"1.2.3.4 ", L" 1.2.3.4",    L"-1.2.3.4",    L"+1.2.3.4",
                          L"1,2,3,4",  L"a.b.c.d",     L"1.2.3.4x",    L"99999999999999999999.0.0.0"};
  for (const wchar_t* b : bad) {
    try {
      ParseFullVersion(b);
      ADD_FAILURE() << "accepted: " << std::string(b, b + std::wstring(b).size());
    } catch (const EVersionFormatError& e) {
      EXPECT_EQ(e.Message(), L"TFileVersion.SetFullVersion: Full version must be in the form \"n.n.n.n\"");
      EXPECT_STREQ(e.what(), "TFileVersion.SetFullVersion: Full version must be in the form \"n.n.n.n\"");
    }
  }
}
