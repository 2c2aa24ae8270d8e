/*
 * Saves a window's normal rectangle and its minimized, maximized or normal state as two values
 * under HKEY_CURRENT_USER named after the window's class, and restores them. Saving happens in the
 * destructor, loading when LoadWinCoordinates is called; the stored rectangle is placed against
 * the current screens through vtplacement before it is applied, and ShowCommand turns a loaded
 * state into a show command.
 */
#include "viewer/VTFormPlacement.h"

#include <algorithm>
#include <climits>

namespace {

std::wstring ClassNameOf(HWND Window) {
  wchar_t name[257] = {};
  // A null window is not asked and GetClassNameW returns 0 on failure, so either gives an empty
  // name; 257 holds a 256-character name and its terminator.
  const int n = Window ? GetClassNameW(Window, name, 257) : 0;
  return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
}

// Closes a registry key when it goes out of scope.
class TRegKey {
 public:
  TRegKey() = default;
  ~TRegKey() { if (FKey) RegCloseKey(FKey); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  // Hands the Reg* functions the slot to fill; the destructor closes whatever key they stored
  // there.
  HKEY* Receive() { return &FKey; }
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

LONG EdgeOf(int Start, int Size) {
  // The sum is taken in long long and clamped, so Start 2,147,483,000 with Size 1,000 gives
  // 2,147,483,647 instead of overflowing.
  return static_cast<LONG>(std::min<long long>(static_cast<long long>(Start) + Size, INT_MAX));
}

}  // namespace

TVTFormPlacement::TVTFormPlacement(HWND Owner)
    : FOwner(Owner),
      FRegKey(L"Software\\Vantrel\\MyApplication"),
      FRegValueName(ClassNameOf(Owner) + L"_WinCoordinates") {}

TVTFormPlacement::~TVTFormPlacement() {
  // Exceptions are swallowed so none escapes a destructor.
  try {
    SaveWinCoordinates();
  } catch (...) {
    // Nothing can be reported while the window goes away.
  }
}

void TVTFormPlacement::SaveWinCoordinates() {
  if (!FOwner || !IsWindow(FOwner)) return;
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof(wp);
  if (!GetWindowPlacement(FOwner, &wp)) return;
  // The state is saved apart because rcNormalPosition holds the restored bounds even while the
  // window is minimized or maximized.
  const vtplacement::TWindowState state = IsIconic(FOwner)   ? vtplacement::wsMinimized
                                          : IsZoomed(FOwner) ? vtplacement::wsMaximized
                                                             : vtplacement::wsNormal;
  TRegKey key;
  // A key that cannot be opened for writing leaves the stored values as they were.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, FRegKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS)
    return;
  const auto bytes = vtplacement::EncodeRect({wp.rcNormalPosition.left, wp.rcNormalPosition.top,
                                              wp.rcNormalPosition.right, wp.rcNormalPosition.bottom});
  RegSetValueExW(key.Get(), FRegValueName.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  const DWORD value = state;
  RegSetValueExW(key.Get(), (FRegValueName + L"-POS").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof(value));
}

vtplacement::TWindowState TVTFormPlacement::LoadWinCoordinates() {
  TRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, FRegKey.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
    return FLoadedState;

  // The rectangle: a 16-byte binary value; anything else (another type, a longer value that
  // does not fit the buffer, a shorter one) is ignored.
  BYTE bytes[vtplacement::kStoredRectSize] = {};
  DWORD type = 0, size = sizeof(bytes);
  vtplacement::TStoredRect stored;
  if (RegQueryValueExW(key.Get(), FRegValueName.c_str(), nullptr, &type, bytes, &size) == ERROR_SUCCESS &&
      type == REG_BINARY && vtplacement::DecodeRect(bytes, size, stored)) {
    vtplacement::TScreens screens;
    screens.PrimaryWidth = GetSystemMetrics(SM_CXSCREEN);
    screens.PrimaryHeight = GetSystemMetrics(SM_CYSCREEN);
    screens.DesktopRight = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screens.DesktopBottom = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // The rectangle is checked against the primary screen and the virtual desktop's right and
    // bottom edges, and applied only when Accepted.
    const vtplacement::TPlacedRect placed = vtplacement::PlaceStoredRect(stored, screens);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    if (placed.Accepted && GetWindowPlacement(FOwner, &wp)) {
      // The normal rectangle is set through the placement (the same coordinates it was saved
      // in); the window keeps its visibility and its state.
      wp.flags = 0;
      // These show commands keep the window's current visibility and state and never activate it,
      // so only the rectangle changes.
      if (!IsWindowVisible(FOwner))
        wp.showCmd = SW_HIDE;
      else if (IsIconic(FOwner))
        wp.showCmd = SW_SHOWMINNOACTIVE;
      else if (IsZoomed(FOwner))
        wp.showCmd = SW_SHOWMAXIMIZED;
      else
        wp.showCmd = SW_SHOWNOACTIVATE;
      wp.rcNormalPosition = {placed.Left, placed.Top, EdgeOf(placed.Left, placed.Width),
                             EdgeOf(placed.Top, placed.Height)};
      SetWindowPlacement(FOwner, &wp);
    }
  }

  // The state, whether or not the rectangle was used: a 32-bit integer value.
  DWORD value = 0;
  type = 0;
  size = sizeof(value);
  if (RegQueryValueExW(key.Get(), (FRegValueName + L"-POS").c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(value)) {
    FLoadedState = vtplacement::StateFromValue(value);
    // A hidden window's state is only recorded and returned, for ShowCommand to use at its first
    // show.
    if (IsWindowVisible(FOwner)) {
      if (FLoadedState == vtplacement::wsMaximized)
        ShowWindow(FOwner, SW_MAXIMIZE);
      else if (FLoadedState == vtplacement::wsMinimized)
        ShowWindow(FOwner, SW_MINIMIZE);
      else if (IsIconic(FOwner) || IsZoomed(FOwner))
        ShowWindow(FOwner, SW_RESTORE);
    }
  }
  return FLoadedState;
}

int TVTFormPlacement::ShowCommand(vtplacement::TWindowState State, int DefaultShowCommand) {
  // Only minimized and maximized override the caller's default.
  switch (State) {
    case vtplacement::wsMaximized: return SW_SHOWMAXIMIZED;
    case vtplacement::wsMinimized: return SW_SHOWMINIMIZED;
    default: return DefaultShowCommand;
  }
}
