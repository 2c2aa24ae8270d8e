/*
 * TexImageList wraps a Win32 image list whose depth follows the screen's depth and the
 * common-controls major version. Most calls raise EexImageListError until InitializeImageList has
 * created the handle. Icons enter from a module's group-icon resources; among the entries of the
 * list's own size, the one chosen is the best match for a preferred pixel format. Images from
 * another list are read out as top-down BGRA pictures with an opacity map, fitted to this list's
 * size and rebuilt as a colour bitmap plus a monochrome mask. Disabled rendering reads an image
 * back the same way, greys or etches it, and puts it back through Replace, which fires OnChange.
 */
#include "viewer/exImageList.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/VTPlatform.h"
#include "viewer/exFileVersionSupport.h"

using vtimage::TPixelFormat;

// Keeps the wide text for the viewer and hands std::runtime_error a UTF-8 copy for what().
EInvalidOperation::EInvalidOperation(const std::wstring& Message)
    : std::runtime_error(vtplatform::ToUtf8(Message)), FMessage(Message) {}

EexImageListError::EexImageListError(const std::wstring& Message)
    : std::runtime_error(vtplatform::ToUtf8(Message)), FMessage(Message) {}

namespace {

// A picture taken out of an image list: BGRA rows from the top and which pixels are opaque.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Bgra;
  std::vector<bool> Opaque;
  bool HasAlpha = false;  // the alpha bytes carry transparency (a 32-bit image with alpha)
};

// Owns a GDI object.
class TGdiObject {
 public:
  explicit TGdiObject(HGDIOBJ Handle = nullptr) : FHandle(Handle) {}
  // Deleting in the destructor releases the bitmaps on every path out, thrown errors included;
  // copying is removed so only one owner ever deletes a handle.
  ~TGdiObject() {
    if (FHandle != nullptr) DeleteObject(FHandle);
  }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  HGDIOBJ Get() const { return FHandle; }
  HBITMAP Bitmap() const { return static_cast<HBITMAP>(FHandle); }

 private:
  HGDIOBJ FHandle;
};

// Owns a screen device context.
class TScreenDC {
 public:
  TScreenDC() : FDC(GetDC(nullptr)) {}
  ~TScreenDC() {
    if (FDC != nullptr) ReleaseDC(nullptr, FDC);
  }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HDC FDC;
};

BITMAPINFO TopDownInfo(int width, int height, WORD bits) {
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height asks for a top-down layout, so row 0 is the picture's top row.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = bits;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// The pixels of a bitmap as 32-bit BGRA rows from the top; false when they cannot be read.
bool ReadBitmap32(HBITMAP bitmap, int& width, int& height, int& bitsPerPixel, std::vector<uint8_t>& out) {
  BITMAP bm;
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm) return false;
  // Sides are capped at 4096, so the buffer never passes 4096 x 4096 x 4 bytes, 64 MiB.
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidth > 4096 || bm.bmHeight > 4096) return false;
  width = bm.bmWidth;
  height = bm.bmHeight;
  // Reports the bitmap's own depth; the pixels below are always asked for as 32 bits.
  bitsPerPixel = bm.bmBitsPixel * bm.bmPlanes;
  out.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  BITMAPINFO bi = TopDownInfo(width, height, 32);
  TScreenDC dc;
  return GetDIBits(dc.Get(), bitmap, 0, static_cast<UINT>(height), out.data(), &bi, DIB_RGB_COLORS) == height;
}

// Image Index of a list, laid on a Width x Height picture from the top left (cut or padded with
// transparent pixels).
TPicture ReadImage(HIMAGELIST list, int index, int width, int height) {
  TPicture pic;
  pic.Width = width;
  pic.Height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  pic.Bgra.assign(count * 4, 0);
  pic.Opaque.assign(count, false);

  // The list hands back an icon so that its colour and mask bitmaps can be taken apart.
  HICON icon = ImageList_GetIcon(list, index, ILD_NORMAL);
  if (icon == nullptr) throw EInvalidOperation(L"Unable to read image " + std::to_wstring(index));
  ICONINFO ii;
  std::memset(&ii, 0, sizeof ii);
  const BOOL gotInfo = GetIconInfo(icon, &ii);
  // GetIconInfo gives the caller its own bitmaps, so the icon can go at once and the two bitmaps
  // are owned just below.
  DestroyIcon(icon);
  if (!gotInfo) throw EInvalidOperation(L"Unable to read image " + std::to_wstring(index));
  TGdiObject colour(ii.hbmColor), mask(ii.hbmMask);

  int cw = 0, ch = 0, cbits = 0, mw = 0, mh = 0, mbits = 0;
  std::vector<uint8_t> colourBits, maskBits;
  const bool haveColour = ReadBitmap32(colour.Bitmap(), cw, ch, cbits, colourBits);
  const bool haveMask = ReadBitmap32(mask.Bitmap(), mw, mh, mbits, maskBits);
  if (!haveColour && !haveMask) throw EInvalidOperation(L"Unable to read image " + std::to_wstring(index));

  // Only a 32-bit colour bitmap with at least one non-zero alpha byte is taken as carrying alpha.
  // An all-zero alpha channel falls back to the mask, or to the colour bitmap's extent.
  if (haveColour && cbits == 32) {
    for (size_t i = 3; i < colourBits.size(); i += 4)
      if (colourBits[i] != 0) {
        pic.HasAlpha = true;
        break;
      }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t d = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      // Without a mask every pixel inside the source counts as opaque.
      bool opaque = false;
      if (haveMask) {
        if (x < mw && y < mh) {
          const size_t s = (static_cast<size_t>(y) * static_cast<size_t>(mw) + static_cast<size_t>(x)) * 4;
          // The mask was read at 32 bits too, so black in all three colour bytes marks an opaque
          // pixel.
          opaque = (maskBits[s] | maskBits[s + 1] | maskBits[s + 2]) == 0;  // black: opaque
        }
      } else {
        opaque = x < cw && y < ch;
      }
      if (haveColour && x < cw && y < ch) {
        const size_t s = (static_cast<size_t>(y) * static_cast<size_t>(cw) + static_cast<size_t>(x)) * 4;
        std::memcpy(&pic.Bgra[d * 4], &colourBits[s], 4);
      }
      // With alpha, the alpha byte decides and the mask result is overridden.
      if (pic.HasAlpha) opaque = pic.Bgra[d * 4 + 3] != 0;
      pic.Opaque[d] = opaque;
    }
  }
  return pic;
}

// A picture as a colour bitmap of the given depth (24 or 32 bits) and a monochrome mask (white
// where transparent). Pixels that are wholly transparent are black in the colour bitmap, as the
// list's masked drawing expects.
std::pair<HBITMAP, HBITMAP> MakeBitmaps(const TPicture& pic, int bits) {
  const int w = pic.Width, h = pic.Height;
  BITMAPINFO bi = TopDownInfo(w, h, static_cast<WORD>(bits));
  void* raw = nullptr;
  TScreenDC dc;
  HBITMAP colour = CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, &raw, nullptr, 0);
  if (colour == nullptr || raw == nullptr) {
    if (colour != nullptr) DeleteObject(colour);
    throw EInvalidOperation(L"Unable to create an image bitmap");
  }
  const int bpp = bits / 8;
  // DIB rows end on 4-byte bounds: 13 pixels at 3 bytes make 39 bytes, stored in 40; at 4 bytes a
  // pixel, a row never needs padding.
  const size_t stride = (static_cast<size_t>(w) * static_cast<size_t>(bpp) + 3) & ~static_cast<size_t>(3);
  uint8_t* dst = static_cast<uint8_t*>(raw);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = dst + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      const uint8_t* s = &pic.Bgra[i * 4];
      uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bpp);
      // Clear follows the alpha byte when there is alpha, else the opacity map.
      const bool clear = pic.HasAlpha ? s[3] == 0 : !pic.Opaque[i];
      p[0] = clear ? 0 : s[0];
      p[1] = clear ? 0 : s[1];
      p[2] = clear ? 0 : s[2];
      // A picture without alpha gets it from its mask, so a 32-bit list draws it as it should.
      if (bpp == 4) p[3] = pic.HasAlpha ? s[3] : (pic.Opaque[i] ? 255 : 0);
    }
  }
  GdiFlush();

  // Monochrome rows are padded to 16 bits; a set bit is white (transparent).
  const size_t maskStride = ((static_cast<size_t>(w) + 15) / 16) * 2;
  // Example: 16 pixels wide gives 2 bytes a row, 17 pixels wide gives 4.
  std::vector<uint8_t> maskBits(maskStride * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!pic.Opaque[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])
        maskBits[static_cast<size_t>(y) * maskStride + static_cast<size_t>(x) / 8] |=
            static_cast<uint8_t>(0x80u >> (x % 8));
  HBITMAP mask = CreateBitmap(w, h, 1, 1, maskBits.data());
  // On failure the colour bitmap is deleted here; on success the caller owns both handles.
  if (mask == nullptr) {
    DeleteObject(colour);
    throw EInvalidOperation(L"Unable to create an image mask");
  }
  return {colour, mask};
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

// The colour depth an icon image itself declares (its bitmap header, or a PNG's header);
// 0 when the data is too short or unknown.
int IconImageBits(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 26 bytes reach the IHDR colour type. The chunk length at byte 8 must be at least 13, and the
  // chunk name at byte 12 must be IHDR.
  if (size >= 26 && std::memcmp(data, kPng, 8) == 0) {
    if (std::memcmp(data + 12, "IHDR", 4) != 0 || ReadBE32(data + 8) < 13) return 0;
    const int depth = data[24];
    // Bits per pixel are the sample depth times the samples per pixel: 8-bit RGBA gives 32, and
    // 8-bit palette gives 8.
    switch (data[25]) {  // colour type
      case 0: return depth;      // grey
      case 2: return depth * 3;  // RGB
      case 3: return depth;      // palette
      case 4: return depth * 2;  // grey and alpha
      case 6: return depth * 4;  // RGBA
      default: return 0;
    }
  }
  if (size < 4) return 0;
  const uint32_t headerSize = ReadU32(data);
  if (headerSize == 12) {  // the old core header
    if (size < 12) return 0;
    // The core header keeps planes at byte 8 and bit count at byte 10; zero planes count as one.
    return ReadU16(data + 10) * (ReadU16(data + 8) ? ReadU16(data + 8) : 1);
  }
  // Other headers of 40 bytes or more keep planes at 12 and bit count at 14; a 32-bit, one-plane
  // image gives 32.
  if (headerSize < 40 || size < 16) return 0;
  const int planes = ReadU16(data + 12);
  return ReadU16(data + 14) * (planes ? planes : 1);
}

// The bytes of a resource; null when it is missing.
const uint8_t* ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, size_t& size) {
  size = 0;
  HRSRC res = FindResourceW(module, name, type);
  if (res == nullptr) return nullptr;
  HGLOBAL global = LoadResource(module, res);
  if (global == nullptr) return nullptr;
  const void* p = LockResource(global);
  if (p == nullptr) return nullptr;
  size = SizeofResource(module, res);
  return static_cast<const uint8_t*>(p);
}

}  // namespace

int ComCtlMajorVersion() {
  HMODULE module = nullptr;
  // The library that actually serves this program's image lists (with a manifest, version 6).
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&ImageList_Create)), &module))
    module = GetModuleHandleW(L"comctl32.dll");
  // Neither lookup found the library: 0 stands for an unknown version.
  if (module == nullptr) return 0;
  // A library without a readable version resource also gives 0 rather than an error.
  try {
    TFileVersion v;
    v.LoadFromModuleHandle(module);
    return v.Major();
  } catch (const std::exception&) {
    return 0;
  }
}

TexImageList::TexImageList(const std::wstring& Name, int Width, int Height)
    : FName(Name), FWidth(Width), FHeight(Height) {}

TexImageList::~TexImageList() { DestroyHandle(); }

void TexImageList::DestroyHandle() {
  // The handle is cleared after destroying, so a second call does nothing.
  if (FHandle != nullptr) ImageList_Destroy(FHandle);
  FHandle = nullptr;
}

void TexImageList::RequireInitialized() const {
  if (!FInitialized) throw EexImageListError(FName + L": TexImageList has not been Initialized.");
}

int TexImageList::Count() const { return FHandle != nullptr ? ImageList_GetImageCount(FHandle) : 0; }

void TexImageList::InitializeImageList() {
  int bits = 24;
  {
    TScreenDC dc;
    // Screen depth is bits per pixel times planes; 24 stands when no screen context is obtained.
    if (dc.Get() != nullptr) bits = GetDeviceCaps(dc.Get(), BITSPIXEL) * GetDeviceCaps(dc.Get(), PLANES);
  }
  InitializeImageList(bits, ComCtlMajorVersion());
}

void TexImageList::InitializeImageList(int ScreenBits, int ComCtlMajor) {
  // The list is marked uninitialized and stripped of its handle first, so a failure below leaves
  // it unusable rather than half made.
  FInitialized = false;
  DestroyHandle();
  FDisplayPixelFormat = vtimage::DisplayPixelFormat(ScreenBits);
  FInternalPixelFormat = vtimage::InternalPixelFormat(ScreenBits, ComCtlMajor);
  FPreferedPixelFormat = vtimage::PreferedPixelFormat(ScreenBits, FInternalPixelFormat);
  // Only a 32-bit internal format gets a 32-bit list; every other format is created as 24 bits.
  UINT flags = vtimage::BitsPerPixel(FInternalPixelFormat) == 32 ? ILC_COLOR32 : ILC_COLOR24;
  if (FMasked) flags |= ILC_MASK;
  // A zero or negative size leaves no handle, which is reported as an invalid list.
  if (FWidth > 0 && FHeight > 0) FHandle = ImageList_Create(FWidth, FHeight, flags, 0, FAllocBy);
  if (FHandle == nullptr) throw EInvalidOperation(L"Invalid ImageList");
  FInitialized = true;
}

int TexImageList::AddIconResource(HMODULE ModuleHandle, const std::wstring& ResourceName, TPixelFormat Prefered) {
  RequireInitialized();
  size_t groupSize = 0;
  const uint8_t* group = ResourceBytes(ModuleHandle, ResourceName.c_str(), RT_GROUP_ICON, groupSize);
  // The group data starts with 6 bytes, whose last two hold the entry count.
  if (group == nullptr || groupSize < 6) return -1;
  const size_t count = ReadU16(group + 4);
  // The count must fit the data: 48 bytes hold at most (48 - 6) / 14 = 3 entries.
  if (count > (groupSize - 6) / 14) return -1;  // entries of 14 bytes each

  // The images of the list's size, each with the depth its own header declares.
  std::vector<vtimage::TIconEntry> entries;
  std::vector<std::pair<const uint8_t*, size_t>> images;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = group + 6 + i * 14;
    // A size byte of 0 stands for 256.
    const int w = e[0] ? e[0] : 256;
    const int h = e[1] ? e[1] : 256;
    if (w != FWidth || h != FHeight) continue;
    size_t size = 0;
    // Bytes 12 and 13 of the entry give the id of the RT_ICON resource that holds the image.
    const uint8_t* data = ResourceBytes(ModuleHandle, MAKEINTRESOURCEW(ReadU16(e + 12)), RT_ICON, size);
    if (data == nullptr) continue;
    // Entries whose data declares no known depth are skipped, so entries and images stay paired by
    // index.
    const int bits = IconImageBits(data, size);
    if (bits <= 0) continue;
    vtimage::TIconEntry entry;
    entry.Width = w;
    entry.Height = h;
    entry.BitCount = bits;
    entries.push_back(entry);
    images.emplace_back(data, size);
  }
  const int chosen = vtimage::ChooseIconEntry(entries, FWidth, FHeight, Prefered);
  if (chosen < 0) return -1;

  const auto& image = images[static_cast<size_t>(chosen)];
  // 0x00030000 is the icon format version the call expects; the image is made at the list's size.
  HICON icon = CreateIconFromResourceEx(const_cast<PBYTE>(image.first), static_cast<DWORD>(image.second), TRUE,
                                        0x00030000, FWidth, FHeight, LR_DEFAULTCOLOR);
  if (icon == nullptr) return -1;
  // Index -1 appends the icon; the list keeps its own copy, so the icon is destroyed afterwards.
  const int index = ImageList_ReplaceIcon(FHandle, -1, icon);
  DestroyIcon(icon);
  return index;
}

int TexImageList::AddNumberedIconResources(HMODULE ModuleHandle, const std::wstring& ResourceNamePrefix) {
  RequireInitialized();
  return AddNumberedIconResources(ModuleHandle, ResourceNamePrefix, FPreferedPixelFormat);
}

int TexImageList::AddNumberedIconResources(HMODULE ModuleHandle, const std::wstring& ResourceNamePrefix,
                                           TPixelFormat Prefered) {
  RequireInitialized();
  // The list is emptied first, so it ends up holding only this numbered run.
  ImageList_RemoveAll(FHandle);
  int added = 0;
  while (AddIconResource(ModuleHandle, ResourceNamePrefix + std::to_wstring(added), Prefered) >= 0) ++added;
  return added;
}

void TexImageList::AddImages(const TexImageList& Source) {
  Source.RequireInitialized();
  AddImages(Source.Handle());
}

void TexImageList::AddImages(HIMAGELIST Source) {
  RequireInitialized();
  // A null source, or one whose icon size cannot be read, adds nothing.
  if (Source == nullptr) return;
  int sw = 0, sh = 0;
  if (!ImageList_GetIconSize(Source, &sw, &sh)) return;
  const int n = ImageList_GetImageCount(Source);
  for (int i = 0; i < n; ++i) {
    TPicture pic = ReadImage(Source, i, sw, sh);
    // A source of another size is cut or padded from the top left; the extra pixels stay
    // transparent.
    if (sw != FWidth || sh != FHeight) {
      // Laid on a picture of this list's size from the top left.
      TPicture fitted;
      fitted.Width = FWidth;
      fitted.Height = FHeight;
      fitted.HasAlpha = pic.HasAlpha;
      fitted.Bgra.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight) * 4, 0);
      fitted.Opaque.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), false);
      for (int y = 0; y < FHeight && y < sh; ++y)
        for (int x = 0; x < FWidth && x < sw; ++x) {
          const size_t d = static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
          const size_t s = static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x);
          std::memcpy(&fitted.Bgra[d * 4], &pic.Bgra[s * 4], 4);
          fitted.Opaque[d] = pic.Opaque[s];
        }
      pic = std::move(fitted);
    }
    // Rebuilt at the list's internal depth.
    const std::pair<HBITMAP, HBITMAP> bitmaps = MakeBitmaps(pic, vtimage::BitsPerPixel(FInternalPixelFormat));
    TGdiObject colour(bitmaps.first), mask(bitmaps.second);
    // ImageList_Add copies the bitmaps, so the owners above delete them once the call returns; the
    // mask is passed only for a masked list.
    if (ImageList_Add(FHandle, colour.Bitmap(), FMasked ? mask.Bitmap() : nullptr) < 0)
      throw EInvalidOperation(L"Unable to add image");
  }
}

void TexImageList::RenderImageDisabled(int Index) {
  RequireInitialized();
  // Indexes outside 0 to Count() - 1 raise an error before anything is read.
  if (Index < 0 || Index >= Count())
    throw EexImageListError(FName + L": image index " + std::to_wstring(Index) + L" out of range.");
  TPicture pic = ReadImage(FHandle, Index, FWidth, FHeight);
  const size_t n = pic.Opaque.size();

  // Displays of 16 bits or more get the greyed pixels; fewer bits get the etched look.
  if (vtimage::BitsPerPixel(FDisplayPixelFormat) >= 16) {
    const int bits = vtimage::BitsPerPixel(FInternalPixelFormat);
    if (bits != 24 && bits != 32)
      throw EexImageListError(FName + L":TexImageList Pixel Format must be at least 24bit to support render operations.");
    // Every pixel turns grey, the alpha stays; without alpha the mask keeps the shape.
    vtimage::RenderDisabledPixels(pic.Bgra.data(), pic.Bgra.size(), pic.Width, pic.Height,
                                  static_cast<size_t>(pic.Width) * 4, 4);
  } else {
    // Few colours: the etched look in the system's button colours.
    const vtimage::TEtchedImage etched = vtimage::EtchImage(pic.Opaque, pic.Width, pic.Height);
    const COLORREF colours[3] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT),
                                 GetSysColor(COLOR_BTNSHADOW)};
    for (size_t i = 0; i < n; ++i) {
      // Each etched pixel value picks face, highlight or shadow from the table above.
      const COLORREF c = colours[static_cast<int>(etched.Pixels[i])];
      pic.Bgra[i * 4] = GetBValue(c);
      pic.Bgra[i * 4 + 1] = GetGValue(c);
      pic.Bgra[i * 4 + 2] = GetRValue(c);
      // Alpha is zeroed and HasAlpha cleared below, so MakeBitmaps takes transparency from the new
      // opacity map.
      pic.Bgra[i * 4 + 3] = 0;
    }
    pic.Opaque = etched.NewOpaque;
    pic.HasAlpha = false;
  }
  const std::pair<HBITMAP, HBITMAP> bitmaps = MakeBitmaps(pic, vtimage::BitsPerPixel(FInternalPixelFormat));
  TGdiObject colour(bitmaps.first), mask(bitmaps.second);
  Replace(Index, colour.Bitmap(), mask.Bitmap());
}

void TexImageList::RenderImagesDisabled() {
  RequireInitialized();
  const int n = Count();
  // Each image is rendered in turn, so OnChange fires once per image.
  for (int i = 0; i < n; ++i) RenderImageDisabled(i);
}

void TexImageList::Replace(int Index, HBITMAP Image, HBITMAP Mask) {
  RequireInitialized();
  if (FHandle == nullptr || !ImageList_Replace(FHandle, Index, Image, FMasked ? Mask : nullptr))
    throw EInvalidOperation(L"Unable to Replace Image");
  if (OnChange) OnChange();
}
