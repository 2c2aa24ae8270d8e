/*
 * TFileVersion keeps four 16-bit version parts, filled by hand, from dotted text through the
 * vtversion helpers, or from a file's version resource. LoadFromFile asks for the resource's size,
 * reads the whole block, takes its root VS_FIXEDFILEINFO and splits the two file-version words
 * into parts. LoadFromModuleHandle first turns a module into its path with ModuleFileName.
 * VersionText chains these for the running program.
 */
#include "viewer/exFileVersionSupport.h"

#include <vector>

#include "viewer/exSystemSupport.h"

std::wstring TFileVersion::FullVersion() const { return vtversion::FormatFullVersion(Parts()); }

// Parsing into a local first means a format error is thrown before any part changes.
void TFileVersion::SetFullVersion(const std::wstring& Value) {
  const vtversion::TVersionParts p = vtversion::ParseFullVersion(Value);
  FMajor = p.Major;
  FMinor = p.Minor;
  FRelease = p.Release;
  FBuild = p.Build;
}

vtversion::TVersionParts TFileVersion::Parts() const {
  vtversion::TVersionParts p;
  p.Major = FMajor;
  p.Minor = FMinor;
  p.Release = FRelease;
  p.Build = FBuild;
  return p;
}

void TFileVersion::LoadFromFile(const std::wstring& FileName) {
  const std::wstring failure = L"TFileVersion.LoadFromFile: Could not read version info for file: " + FileName;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(FileName.c_str(), &handle);
  if (size == 0) throw ELastOSError(failure);
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(FileName.c_str(), 0, size, block.data())) throw ELastOSError(failure);
  void* fixed = nullptr;
  UINT fixedLen = 0;
  // The root query "\\" yields the fixed block; a block shorter than VS_FIXEDFILEINFO is refused
  // before its fields are read.
  if (!VerQueryValueW(block.data(), L"\\", &fixed, &fixedLen) || fixed == nullptr ||
      fixedLen < sizeof(VS_FIXEDFILEINFO))
    throw ELastOSError(ERROR_RESOURCE_DATA_NOT_FOUND, failure, std::wstring());
  const VS_FIXEDFILEINFO* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  if (info->dwSignature != 0xFEEF04BDu) throw ELastOSError(ERROR_INVALID_DATA, failure, std::wstring());
  const vtversion::TVersionParts p = vtversion::FromFileVersionWords(info->dwFileVersionMS, info->dwFileVersionLS);
  FMajor = p.Major;
  FMinor = p.Minor;
  FRelease = p.Release;
  FBuild = p.Build;
}

void TFileVersion::LoadFromModuleHandle(HMODULE ModuleHandle) {
  const std::wstring path = ModuleFileName(ModuleHandle);
  if (path.empty())
    throw ELastOSError(L"TFileVersion could not load file version info from supplied module handle.");
  LoadFromFile(path);
}

std::wstring ModuleFileName(HMODULE ModuleHandle) {
  // A path longer than the buffer comes back cut short; grow the buffer until it fits.
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    const DWORD n = GetModuleFileNameW(ModuleHandle, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    // A result equal to the buffer size means the path was cut short. The buffer then doubles:
    // 1024, 2048 and so on. The result is empty once 32768 characters still do not fit.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring VersionText() {
  TFileVersion v;
  v.LoadFromModuleHandle(GetModuleHandleW(nullptr));
  return vtversion::VersionText(v.Parts());
}
