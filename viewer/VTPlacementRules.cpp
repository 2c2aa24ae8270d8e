/*
 * Turns the main window's stored rectangle into 16 bytes and back, decides whether a decoded
 * rectangle is used and where it puts the window, and reads the stored window state. EncodeRect
 * and DecodeRect write and read left, top, right and bottom at offsets 0, 4, 8 and 12 through
 * PutInt32 and GetInt32. PlaceStoredRect works on the decoded values in 64-bit arithmetic and
 * brings the results back into int with ToInt.
 */
#include "viewer/VTPlacementRules.h"

#include <algorithm>
#include <limits>

namespace vtplacement {

namespace {

// Writes the low byte first whatever the host's byte order, so 0x01020304 is stored as 04 03 02
// 01.
void PutInt32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

// Saturates instead of wrapping: a width of 5000000000 becomes INT_MAX rather than a negative
// size.
int ToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::array<uint8_t, kStoredRectSize> EncodeRect(const TStoredRect& Rect) {
  std::array<uint8_t, kStoredRectSize> bytes{};
  PutInt32(bytes.data(), Rect.Left);
  PutInt32(bytes.data() + 4, Rect.Top);
  PutInt32(bytes.data() + 8, Rect.Right);
  PutInt32(bytes.data() + 12, Rect.Bottom);
  return bytes;
}

bool DecodeRect(const uint8_t* Data, size_t Size, TStoredRect& Rect) {
  if (!Data || Size != kStoredRectSize) return false;
  Rect.Left = GetInt32(Data);
  Rect.Top = GetInt32(Data + 4);
  Rect.Right = GetInt32(Data + 8);
  Rect.Bottom = GetInt32(Data + 12);
  return true;
}

TPlacedRect PlaceStoredRect(const TStoredRect& Rect, const TScreens& Screens) {
  // 64-bit arithmetic: the stored values are untrusted and their differences may not fit 32 bits.
  const int64_t left = Rect.Left, top = Rect.Top;
  const int64_t width = int64_t{Rect.Right} - left, height = int64_t{Rect.Bottom} - top;
  TPlacedRect placed;
  // The bounds are strict: a rectangle exactly 200 pixels wide is rejected, and a top equal to the
  // primary height is too.
  if (left < 0 || left > Screens.PrimaryWidth || width <= 200 || height <= 200 || top >= Screens.PrimaryHeight)
    return placed;
  const int w = ToInt(width), h = ToInt(height);
  int64_t x = left, y = top;
  // With DesktopRight 1920, x 1800 and w 400 the window moves to x 1520 so that its right edge is
  // 1920.
  if (x + w > Screens.DesktopRight) x = int64_t{Screens.DesktopRight} - w;
  if (y + h > Screens.DesktopBottom) y = int64_t{Screens.DesktopBottom} - h;
  placed.Accepted = true;
  // A window wider or taller than the desktop gives a negative x or y here, which ends at 0, so
  // such a window still reaches past the right or bottom edge.
  placed.Left = ToInt(std::max<int64_t>(x, 0));
  placed.Top = ToInt(std::max<int64_t>(y, 0));
  placed.Width = w;
  placed.Height = h;
  return placed;
}

TWindowState StateFromValue(uint32_t Value) {
  const uint32_t low = Value & 0xFFu;
  // Only the low byte counts: 0x102 gives maximised, while 5 and 0x1FF give normal.
  return low > 2 ? wsNormal : static_cast<TWindowState>(low);
}

}  // namespace vtplacement
