// The main window's placement between runs, without a window: how the stored rectangle and state
// are encoded, and which stored rectangle is accepted and where it puts the window.
// TVTFormPlacement (VTFormPlacement.h) reads and writes them in the registry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vtplacement {

// Window states as stored: 0 normal, 1 minimised, 2 maximised.
enum TWindowState : uint8_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The window's normal (restored) rectangle, in pixels.
struct TStoredRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// The stored form of a rectangle: left, top, right, bottom as 32-bit signed little-endian integers.
constexpr size_t kStoredRectSize = 16;
std::array<uint8_t, kStoredRectSize> EncodeRect(const TStoredRect& Rect);
// False (Rect untouched) unless Size is exactly kStoredRectSize.
bool DecodeRect(const uint8_t* Data, size_t Size, TStoredRect& Rect);

// The screens the window is placed on: the primary screen's size, and the right and bottom edges
// of the whole desktop (all monitors: the virtual screen's origin plus its size; with the primary
// screen at the desktop's top left corner these are the desktop's width and height).
struct TScreens {
  int PrimaryWidth = 0;
  int PrimaryHeight = 0;
  int DesktopRight = 0;
  int DesktopBottom = 0;
};

// Where a stored rectangle puts the window; Accepted is false when the rectangle is ignored.
struct TPlacedRect {
  bool Accepted = false;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// A stored rectangle is used only when its left edge lies on the primary screen (0 to its width),
// its top above the primary screen's bottom, and it is more than 200 pixels wide and high. The
// window then keeps the rectangle's size and is moved left and up as far as needed to end within
// the desktop, but never to a negative left or top. Sizes beyond the range of int are cut to it.
TPlacedRect PlaceStoredRect(const TStoredRect& Rect, const TScreens& Screens);

// The state of a stored value: its low 8 bits; anything above 2 counts as normal.
TWindowState StateFromValue(uint32_t Value);

}  // namespace vtplacement
