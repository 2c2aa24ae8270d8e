/*
 * Implements the image lists' depth choices, icon-image selection and two disabled looks as plain
 * functions on numbers and pixel buffers. DisplayPixelFormat and InternalPixelFormat both start
 * from the screen's bits. PreferedPixelFormat combines them, and IconChoiceBits turns the result
 * into the depth that ChooseIconEntry searches for. RenderDisabledPixels greys a colour buffer
 * through DisabledGrey, while EtchImage works from a transparency mask alone.
 */
#include "viewer/VTImageRules.h"

#include <stdexcept>

namespace vtimage {

int BitsPerPixel(TPixelFormat Format) {
  switch (Format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit: return 15;
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf32bit: return 32;
    case TPixelFormat::pf24bit:
    case TPixelFormat::pfDevice:
    case TPixelFormat::pfCustom: break;
  }
  // pf24bit, pfDevice and pfCustom all reach this line and count as 24.
  return 24;
}

TPixelFormat DisplayPixelFormat(int ScreenBits) {
  switch (ScreenBits) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 15: return TPixelFormat::pf15bit;
    case 16: return TPixelFormat::pf16bit;
    case 24: return TPixelFormat::pf24bit;
    case 32: return TPixelFormat::pf32bit;
    default: return TPixelFormat::pfCustom;
  }
}

TPixelFormat InternalPixelFormat(int ScreenBits, int ComCtlMajor) {
  // ComCtlMajor above 5 means version 6 or later; 0, for a library that is not loaded, gives
  // pf24bit.
  return ScreenBits == 32 && ComCtlMajor > 5 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
}

TPixelFormat PreferedPixelFormat(int ScreenBits, TPixelFormat Internal) {
  // A 32-bit screen whose list keeps 24 bits asks for 24 rather than pf32bit, so icons are picked
  // at the depth the list stores.
  if (ScreenBits == 32 && Internal == TPixelFormat::pf24bit) return TPixelFormat::pf24bit;
  return DisplayPixelFormat(ScreenBits);
}

int IconChoiceBits(TPixelFormat Prefered) {
  int bits = BitsPerPixel(Prefered);
  // Example: pf16bit gives 24, pf8bit and pf1bit give 4, and pfCustom counts as 24 and stays 24.
  if (bits == 16) return 24;
  if (bits <= 8) return 4;
  return bits;
}

int ChooseIconEntry(const std::vector<TIconEntry>& Entries, int Width, int Height, TPixelFormat Prefered) {
  const int bits = IconChoiceBits(Prefered);
  int below = -1, above = -1;
  for (size_t i = 0; i < Entries.size(); ++i) {
    const TIconEntry& e = Entries[i];
    if (e.Width != Width || e.Height != Height) continue;
    // An exact depth returns at once, so the first of equal entries wins. Example: wanted 24 with
    // entries of 8, 32 and 4 bits leaves below at the 8-bit entry.
    if (e.BitCount == bits) return static_cast<int>(i);
    if (e.BitCount < bits) {
      if (below < 0 || e.BitCount > Entries[below].BitCount) below = static_cast<int>(i);
    } else if (above < 0 || e.BitCount < Entries[above].BitCount) {
      above = static_cast<int>(i);
    }
  }
  // Both stay -1 when no entry has the requested size.
  return below >= 0 ? below : above;
}

uint8_t DisabledGrey(uint8_t Red, uint8_t Green, uint8_t Blue) {
  // The weights add up to 256, so luma is a weighted mean within 0..255; mid-grey 128 gives (128 +
  // 176) / 2 = 152.
  const unsigned luma = (77u * Red + 151u * Green + 28u * Blue) / 256u;
  return static_cast<uint8_t>((luma + 176u) / 2u);
}

void RenderDisabledPixels(uint8_t* Bits, size_t BufferSize, int Width, int Height, size_t Stride,
                          int BytesPerPixel) {
  if (BytesPerPixel != 3 && BytesPerPixel != 4)
    throw std::invalid_argument("RenderDisabledPixels: 3 or 4 bytes per pixel");
  if (Width < 0 || Height < 0) throw std::invalid_argument("RenderDisabledPixels: negative size");
  if (Width == 0 || Height == 0) return;
  // Height is above 0 here, so rows - 1 cannot wrap. The check needs (rows - 1) * Stride +
  // rowBytes <= BufferSize, written as a division to avoid overflow; Width 10, 3 bytes, Stride 32
  // and Height 4 need 126 bytes.
  const size_t rowBytes = static_cast<size_t>(Width) * static_cast<size_t>(BytesPerPixel);
  const size_t rows = static_cast<size_t>(Height);
  // The last row needs only its pixels, not a whole stride.
  if (Bits == nullptr || Stride < rowBytes || BufferSize < rowBytes ||
      (rows - 1) > (BufferSize - rowBytes) / Stride)
    throw std::invalid_argument("RenderDisabledPixels: picture larger than its buffer");
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* p = Bits + y * Stride;
    for (int x = 0; x < Width; ++x, p += BytesPerPixel) {
      // Pixels are stored B, G, R, so p[2] is red; a 4-byte pixel's alpha is stepped over by p +=
      // BytesPerPixel.
      const uint8_t grey = DisabledGrey(p[2], p[1], p[0]);
      p[0] = p[1] = p[2] = grey;
    }
  }
}

TEtchedImage EtchImage(const std::vector<bool>& Opaque, int Width, int Height) {
  if (Width < 0 || Height < 0) throw std::invalid_argument("EtchImage: negative size");
  const size_t w = static_cast<size_t>(Width), h = static_cast<size_t>(Height);
  if (Opaque.size() != w * h) throw std::invalid_argument("EtchImage: shape does not match the size");
  TEtchedImage out;
  // The first pass marks highlights and widens NewOpaque; the second paints the shape as shadow,
  // so shadow wins wherever both meet.
  out.Pixels.assign(w * h, TEtchPixel::Face);
  out.NewOpaque = Opaque;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      if (!Opaque[y * w + x]) continue;
      // Pixels in the last column or row have no lower-right neighbour and add nothing; in a 3x3
      // picture, pixel (0,0) marks index 4.
      if (x + 1 < w && y + 1 < h) {
        const size_t d = (y + 1) * w + (x + 1);
        // The highlight only where the shape itself does not cover it.
        if (!Opaque[d]) out.Pixels[d] = TEtchPixel::Highlight;
        out.NewOpaque[d] = true;
      }
    }
  }
  for (size_t i = 0; i < w * h; ++i)
    if (Opaque[i]) out.Pixels[i] = TEtchPixel::Shadow;
  return out;
}

}  // namespace vtimage
