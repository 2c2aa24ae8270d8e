// TVTMRUList: the recently opened files, kept in the current user's registry key RegKey as the
// string values <class>_MRUList1 ... <class>_MRUList9 (1 = most recent, <class> the owner
// window's class name), and shown as the items of a submenu whose commands open them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "viewer/DorvexIds.h"
#include "viewer/VTMRURules.h"

class TVTMRUList {
 public:
  using TOpenHandler = std::function<void(const std::wstring&)>;

  explicit TVTMRUList(HWND Owner);
  // Saves the list (when it was read).
  ~TVTMRUList();
  TVTMRUList(const TVTMRUList&) = delete;
  TVTMRUList& operator=(const TVTMRUList&) = delete;

  // The key below HKEY_CURRENT_USER; "Software\Vantrel\MyApplication" until set.
  const std::wstring& RegKey() const { return FRegKey; }
  void SetRegKey(const std::wstring& Key) { FRegKey = Key; }
  // The owner's class name + "_MRUList".
  const std::wstring& RegValueName() const { return FRegValueName; }
  int MaxSize() const { return FMRUFileNames.MaxSize(); }

  // Reads the list from the registry (dropping files that no longer exist) and fills SubMenu with
  // one item per file, command ids FirstId ... FirstId + Count() - 1. OnOpen is called with the
  // file of a chosen item (HandleCommand).
  void RegisterParentMenu(HMENU SubMenu, UINT FirstId = IDM_MRU_FIRST, TOpenHandler OnOpen = nullptr);
  void RegisterParentMenu(HMENU SubMenu, TOpenHandler OnOpen) {
    RegisterParentMenu(SubMenu, IDM_MRU_FIRST, std::move(OnOpen));
  }

  // Puts a file at the top of the list; when that changes the list, rebuilds the menu and saves.
  void Add(const std::wstring& FileName);

  // For WM_COMMAND: true when Id is one of the list's commands; an item that holds a file calls
  // OnOpen with that file (a copy: OnOpen may Add and so reorder the list).
  bool HandleCommand(UINT Id);

  size_t Count() const { return FMRUFileNames.Count(); }
  const std::wstring& FileName(size_t Index) const { return FMRUFileNames.FileName(Index); }

 private:
  void LoadList();
  void SaveList();
  void BuildMenu();

  HWND FOwner;
  std::wstring FRegKey;
  std::wstring FRegValueName;
  HMENU FParentMenu = nullptr;
  UINT FFirstId = IDM_MRU_FIRST;
  TOpenHandler FParentClick;
  vtmru::TVTMRUFileNames FMRUFileNames;
};
