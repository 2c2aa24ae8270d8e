/*
 * Keeps the recent-files list in order and converts it to and from a store of numbered string
 * values, plus menu captions. LoadList sets FLoaded, and SaveList writes nothing until it has, so
 * a list that was never read cannot overwrite the stored one.
 */
#include "viewer/VTMRURules.h"

#include <algorithm>

#include "common/VTStrUtils.h"

namespace vtmru {

std::wstring ValueName(const std::wstring& BaseName, int Number) {
  return BaseName + std::to_wstring(Number);
}

std::wstring MenuCaption(size_t Index, const std::wstring& Path) {
  std::wstring caption = L"&" + std::to_wstring(Index + 1) + L" ";
  caption.reserve(caption.size() + Path.size() + 8);
  for (const wchar_t c : Path) {
    // For example, index 0 with path "A&B" gives "&1 A&&B".
    if (c == L'&') caption += L'&';
    caption += c;
  }
  return caption;
}

// A MaxSize of 0 or below becomes 1, so the list can always hold one entry.
TVTMRUFileNames::TVTMRUFileNames(int MaxSize) : FMaxSize(std::max(MaxSize, 1)) {}

bool TVTMRUFileNames::Add(const std::wstring& FileName) {
  const auto found = std::find(FMRUFileNames.begin(), FMRUFileNames.end(), FileName);
  if (found == FMRUFileNames.begin() && found != FMRUFileNames.end()) return false;
  if (found != FMRUFileNames.end()) {
    // Rotating [begin, found] by one puts found first and shifts the entries above it down:
    // [a,b,c] plus c gives [c,a,b].
    std::rotate(FMRUFileNames.begin(), found, found + 1);
    return true;
  }
  FMRUFileNames.insert(FMRUFileNames.begin(), FileName);
  // Only one entry was inserted, so at most the single oldest entry is cut off.
  if (FMRUFileNames.size() > static_cast<size_t>(FMaxSize)) FMRUFileNames.resize(static_cast<size_t>(FMaxSize));
  return true;
}

void TVTMRUFileNames::LoadList(TVTValueStore& Store, const std::wstring& BaseName,
                               const TFileExists& FileExists) {
  FMRUFileNames.clear();
  for (int i = 1; i <= FMaxSize; ++i) {
    std::wstring value;
    // Missing or skipped numbers leave no gap: stored values 1 and 3 load as entries 0 and 1.
    if (!Store.ReadString(ValueName(BaseName, i), value)) continue;
    value = vtstr::Trim(value);
    if (value.empty()) continue;
    // Lists written by earlier versions may hold a stale copy of an entry above the last one.
    if (std::find(FMRUFileNames.begin(), FMRUFileNames.end(), value) != FMRUFileNames.end()) continue;
    if (FileExists && !FileExists(value)) continue;
    FMRUFileNames.push_back(std::move(value));
  }
  FLoaded = true;
}

void TVTMRUFileNames::SaveList(TVTValueStore& Store, const std::wstring& BaseName) const {
  if (!FLoaded) return;
  // With MaxSize 9 and 2 entries, values 1 and 2 are written and values 3 to 9 are deleted.
  for (int i = 0; i < FMaxSize; ++i) {
    const std::wstring name = ValueName(BaseName, i + 1);
    if (static_cast<size_t>(i) < FMRUFileNames.size())
      Store.WriteString(name, FMRUFileNames[static_cast<size_t>(i)]);
    else
      Store.DeleteValue(name);
  }
}

}  // namespace vtmru
