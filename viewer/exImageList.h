// An image list that loads numbered icon resources at its own size and colour depth and can turn
// its images into disabled (greyed or, on screens with few colours, etched) versions.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "viewer/VTImageRules.h"

// An operation the list cannot carry out ("Invalid ImageList", "Unable to Replace Image").
class EInvalidOperation : public std::runtime_error {
 public:
  explicit EInvalidOperation(const std::wstring& Message);
  const std::wstring& Message() const { return FMessage; }

 private:
  std::wstring FMessage;
};

// A list used before InitializeImageList, or asked to render in a depth it cannot.
// The message begins with the list's name.
class EexImageListError : public std::runtime_error {
 public:
  explicit EexImageListError(const std::wstring& Message);
  const std::wstring& Message() const { return FMessage; }

 private:
  std::wstring FMessage;
};

class TexImageList {
 public:
  // A list of Width x Height images, masked, growing by 4; unusable until InitializeImageList.
  TexImageList(const std::wstring& Name, int Width, int Height);
  ~TexImageList();
  TexImageList(const TexImageList&) = delete;
  TexImageList& operator=(const TexImageList&) = delete;

  // Empties the list and (re)creates the platform list for the current screen. A handle taken
  // from Handle() before is no longer valid afterwards.
  void InitializeImageList();
  // The same for a given screen depth and common-controls major version (0: not loaded).
  void InitializeImageList(int ScreenBits, int ComCtlMajor);

  // Appends the image of group icon ResourceName (matched without regard to case) that suits the
  // list's size and Prefered; its index, or -1 when the resource, a fitting image or the icon
  // cannot be had.
  int AddIconResource(HMODULE ModuleHandle, const std::wstring& ResourceName, vtimage::TPixelFormat Prefered);
  // Empties the list, then adds Prefix + "0", Prefix + "1", ... until one cannot be added.
  // Returns the number added.
  int AddNumberedIconResources(HMODULE ModuleHandle, const std::wstring& ResourceNamePrefix);
  int AddNumberedIconResources(HMODULE ModuleHandle, const std::wstring& ResourceNamePrefix,
                               vtimage::TPixelFormat Prefered);
  // Appends copies of every image of another list (cut or padded to this list's size).
  void AddImages(const TexImageList& Source);
  void AddImages(HIMAGELIST Source);

  // Replaces one image, or every image, by its disabled form.
  void RenderImageDisabled(int Index);
  void RenderImagesDisabled();

  // Replaces image Index and its mask (a monochrome bitmap, white where transparent), then
  // calls OnChange.
  void Replace(int Index, HBITMAP Image, HBITMAP Mask);

  // Called after an image was replaced (controls showing the list repaint).
  std::function<void()> OnChange;

  const std::wstring& Name() const { return FName; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Masked() const { return FMasked; }
  void SetMasked(bool Value) { FMasked = Value; }  // takes effect at the next initialisation
  int AllocBy() const { return FAllocBy; }
  void SetAllocBy(int Value) { FAllocBy = Value > 0 ? Value : 1; }
  bool Initialized() const { return FInitialized; }
  vtimage::TPixelFormat DisplayPixelFormat() const { return FDisplayPixelFormat; }
  vtimage::TPixelFormat InternalPixelFormat() const { return FInternalPixelFormat; }
  vtimage::TPixelFormat PreferedPixelFormat() const { return FPreferedPixelFormat; }

  // The platform list (null before initialisation); the list keeps owning it.
  HIMAGELIST Handle() const { return FHandle; }
  // Number of images (0 before initialisation).
  int Count() const;

 private:
  void RequireInitialized() const;
  void DestroyHandle();

  std::wstring FName;
  int FWidth;
  int FHeight;
  bool FMasked = true;
  int FAllocBy = 4;
  HIMAGELIST FHandle = nullptr;
  vtimage::TPixelFormat FDisplayPixelFormat = vtimage::TPixelFormat::pfDevice;
  vtimage::TPixelFormat FInternalPixelFormat = vtimage::TPixelFormat::pf24bit;
  vtimage::TPixelFormat FPreferedPixelFormat = vtimage::TPixelFormat::pfDevice;
  bool FInitialized = false;
};

// Major version of the common-controls library this program uses; 0 when it cannot be read.
int ComCtlMajorVersion();
