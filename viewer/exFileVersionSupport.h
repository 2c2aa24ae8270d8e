// The version of a program file, read from its version resource.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "viewer/VTVersionText.h"

// Four 16-bit parts, all 0 until set or loaded.
class TFileVersion {
 public:
  uint16_t Major() const { return FMajor; }
  uint16_t Minor() const { return FMinor; }
  uint16_t Release() const { return FRelease; }
  uint16_t Build() const { return FBuild; }
  void SetMajor(uint16_t Value) { FMajor = Value; }
  void SetMinor(uint16_t Value) { FMinor = Value; }
  void SetRelease(uint16_t Value) { FRelease = Value; }
  void SetBuild(uint16_t Value) { FBuild = Value; }

  // "major.minor.release.build" in decimal.
  std::wstring FullVersion() const;
  // Takes exactly that form (each part 0 to 65535); anything else raises
  // vtversion::EVersionFormatError and leaves the parts as they were.
  void SetFullVersion(const std::wstring& Value);

  vtversion::TVersionParts Parts() const;

  // Reads the file version of a file's version resource; raises ELastOSError when the file has
  // none (or cannot be read).
  void LoadFromFile(const std::wstring& FileName);
  // The same for the file a loaded module came from; raises ELastOSError when the module's path
  // cannot be found.
  void LoadFromModuleHandle(HMODULE ModuleHandle);

 private:
  uint16_t FMajor = 0;
  uint16_t FMinor = 0;
  uint16_t FRelease = 0;
  uint16_t FBuild = 0;
};

// The path of a loaded module's file, however long; empty when it cannot be found.
std::wstring ModuleFileName(HMODULE ModuleHandle);

// The running program's version as the viewer shows it: major, minor and release of its own
// file version, joined by "." (for example 1.0.0). Raises ELastOSError when the program carries
// no version resource.
std::wstring VersionText();
