// The image lists' decisions that need no window: which colour depth a list keeps and prefers,
// which image of a group icon it takes, and how a picture turns into its disabled form.
// TexImageList (exImageList.h) applies these to real image lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vtimage {

// Colour depths of pictures, as the image lists name them.
enum class TPixelFormat : uint8_t {
  pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom
};

// Bits per pixel of a format (pfDevice and pfCustom count as 24).
int BitsPerPixel(TPixelFormat Format);

// The format of a screen with the given bits per pixel: 1, 4, 8, 15, 16, 24 and 32 have their
// own format, anything else is pfCustom.
TPixelFormat DisplayPixelFormat(int ScreenBits);

// The depth a list keeps its images in: 32 bits (with transparency) when the screen has 32 bits
// per pixel and the common-controls library is version 6 or later, else 24 bits.
// ComCtlMajor is 0 when the library is not loaded.
TPixelFormat InternalPixelFormat(int ScreenBits, int ComCtlMajor);

// The depth a list asks for when it chooses among an icon's images: 24 bits on a 32-bit screen
// whose list keeps 24 bits, otherwise the screen's own format.
TPixelFormat PreferedPixelFormat(int ScreenBits, TPixelFormat Internal);

// The bits per pixel an icon image is looked for at: the format's bits, except that 16 becomes 24
// and 8 or fewer become 4.
int IconChoiceBits(TPixelFormat Prefered);

// One image of a group icon: its size and the colour depth of the image itself.
struct TIconEntry {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;
};

// The image an icon of Width x Height is made from, among Entries, for a list that prefers
// Prefered: of the entries of exactly that size, the first whose depth equals the wanted bits
// (IconChoiceBits), else the deepest one below them, else the shallowest one above them (a
// picture in more colours than the screen shows beats no picture). -1 when no entry has the size.
int ChooseIconEntry(const std::vector<TIconEntry>& Entries, int Width, int Height, TPixelFormat Prefered);

// The grey of a disabled pixel: (((77 r + 151 g + 28 b) / 256) + 176) / 2. Black gives 88 and
// white 215: a light grey picture.
uint8_t DisabledGrey(uint8_t Red, uint8_t Green, uint8_t Blue);

// Turns the pixels of a bottom-up or top-down picture into their disabled grey, in place.
// BytesPerPixel is 3 (B, G, R) or 4 (B, G, R, A; the alpha byte is left as it is); Stride is the
// distance in bytes between the starts of two rows (at least Width * BytesPerPixel). Bytes
// between the end of a row's pixels and the next row are not touched. Throws
// std::invalid_argument when the sizes do not fit the buffer.
void RenderDisabledPixels(uint8_t* Bits, size_t BufferSize, int Width, int Height, size_t Stride,
                          int BytesPerPixel);

// The etched look of a disabled picture for screens with few colours, made from the picture's
// shape (Opaque: true for each pixel that is not transparent, rows from the top). The result:
// every pixel is the button-face colour except the shape moved one pixel right and down, in the
// highlight colour, with the shape itself in the shadow colour drawn over it. NewOpaque is the
// shape widened by one pixel to the right and down, so that the offset highlight shows.
enum class TEtchPixel : uint8_t { Face, Highlight, Shadow };
struct TEtchedImage {
  std::vector<TEtchPixel> Pixels;  // Width * Height, rows from the top
  std::vector<bool> NewOpaque;     // Width * Height, rows from the top
};
TEtchedImage EtchImage(const std::vector<bool>& Opaque, int Width, int Height);

}  // namespace vtimage
