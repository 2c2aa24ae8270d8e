#include "viewer/VTMRUList.h"

#include <vector>

#include "platform/VTPlatform.h"

namespace {

std::wstring ClassNameOf(HWND Window) {
  wchar_t name[257] = {};
  const int n = Window ? GetClassNameW(Window, name, 257) : 0;
  return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
}

// The list's values in an open registry key. A value that is not a string reads as missing.
class TRegistryStore : public vtmru::TVTValueStore {
 public:
  explicit TRegistryStore(HKEY Key) : FKey(Key) {}

  bool ReadString(const std::wstring& Name, std::wstring& Value) override {
    // No path is longer than 32767 characters; a larger value is not a file name.
    constexpr DWORD kMaxBytes = 32768 * sizeof(wchar_t);
    DWORD size = 0;
    if (RegGetValueW(FKey, nullptr, Name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size > kMaxBytes)
      return false;
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(FKey, nullptr, Name.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
      return false;
    buffer.back() = L'\0';
    Value.assign(buffer.data());
    return true;
  }

  void WriteString(const std::wstring& Name, const std::wstring& Value) override {
    RegSetValueExW(FKey, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                   static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t)));
  }

  void DeleteValue(const std::wstring& Name) override { RegDeleteValueW(FKey, Name.c_str()); }

 private:
  HKEY FKey;
};

// The list's key, created when missing, open for the object's lifetime; Get() is nullptr when
// it cannot be opened.
class TListKey {
 public:
  explicit TListKey(const std::wstring& Key) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &FKey, nullptr) != ERROR_SUCCESS)
      FKey = nullptr;
  }
  ~TListKey() { if (FKey) RegCloseKey(FKey); }
  TListKey(const TListKey&) = delete;
  TListKey& operator=(const TListKey&) = delete;
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

}  // namespace

TVTMRUList::TVTMRUList(HWND Owner)
    : FOwner(Owner), FRegKey(L"Software\\Vantrel\\MyApplication"), FRegValueName(ClassNameOf(Owner) + L"_MRUList") {}

TVTMRUList::~TVTMRUList() {
  try {
    SaveList();
  } catch (...) {
    // Nothing can be reported at this point; the list was saved after its last change.
  }
}

void TVTMRUList::RegisterParentMenu(HMENU SubMenu, UINT FirstId, TOpenHandler OnOpen) {
  FParentMenu = SubMenu;
  FFirstId = FirstId;
  FParentClick = std::move(OnOpen);
  LoadList();
  BuildMenu();
}

void TVTMRUList::Add(const std::wstring& FileName) {
  // A file opened before the menu was registered joins the stored list, not an empty one.
  if (!FMRUFileNames.Loaded()) LoadList();
  if (!FMRUFileNames.Add(FileName)) return;
  BuildMenu();
  SaveList();
}

bool TVTMRUList::HandleCommand(UINT Id) {
  if (!FParentMenu || Id < FFirstId || Id - FFirstId >= static_cast<UINT>(MaxSize())) return false;
  const size_t index = Id - FFirstId;
  if (index < Count() && FParentClick) {
    const std::wstring file = FileName(index);
    FParentClick(file);
  }
  return true;
}

void TVTMRUList::LoadList() {
  const TListKey key(FRegKey);
  if (!key.Get()) return;
  TRegistryStore store(key.Get());
  FMRUFileNames.LoadList(store, FRegValueName, [](const std::wstring& path) { return vtplatform::FileExists(path); });
}

void TVTMRUList::SaveList() {
  if (!FMRUFileNames.Loaded()) return;
  const TListKey key(FRegKey);
  if (!key.Get()) return;
  TRegistryStore store(key.Get());
  FMRUFileNames.SaveList(store, FRegValueName);
}

void TVTMRUList::BuildMenu() {
  if (!FParentMenu) return;
  for (int n = GetMenuItemCount(FParentMenu); n > 0; --n) DeleteMenu(FParentMenu, 0, MF_BYPOSITION);
  for (size_t i = 0; i < Count(); ++i)
    AppendMenuW(FParentMenu, MF_STRING, FFirstId + static_cast<UINT>(i), vtmru::MenuCaption(i, FileName(i)).c_str());
}
