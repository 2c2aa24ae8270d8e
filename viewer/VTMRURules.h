// The recent-files list without a window or registry: which files it holds and in what order,
// how it is read from and written to a store of named string values, and the captions of its
// menu items. TVTMRUList (VTMRUList.h) keeps it in the registry and shows it as a submenu.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vtmru {

// Named string values (the registry key on Windows; a map in the tests).
class TVTValueStore {
 public:
  virtual ~TVTValueStore() = default;
  // False when the value is missing or is not a string.
  virtual bool ReadString(const std::wstring& Name, std::wstring& Value) = 0;
  virtual void WriteString(const std::wstring& Name, const std::wstring& Value) = 0;
  // Removing a missing value does nothing.
  virtual void DeleteValue(const std::wstring& Name) = 0;
};

// The name of entry Number (1 = most recent): the base name followed by the number in decimal.
std::wstring ValueName(const std::wstring& BaseName, int Number);

// The caption of menu item Index (0-based) for Path: "&" + (Index + 1) + " " + Path, with every
// "&" of the path doubled so that the path is shown as written and only the digit is the item's
// keyboard accelerator.
std::wstring MenuCaption(size_t Index, const std::wstring& Path);

// The recent file paths, most recent first, at most MaxSize of them.
class TVTMRUFileNames {
 public:
  using TFileExists = std::function<bool(const std::wstring&)>;

  explicit TVTMRUFileNames(int MaxSize = 9);

  int MaxSize() const { return FMaxSize; }
  size_t Count() const { return FMRUFileNames.size(); }
  const std::wstring& FileName(size_t Index) const { return FMRUFileNames.at(Index); }
  const std::vector<std::wstring>& FileNames() const { return FMRUFileNames; }
  // True once LoadList has read the store.
  bool Loaded() const { return FLoaded; }

  // Puts FileName at the top (exact, case-sensitive comparison): an entry already at the top
  // changes nothing, one further down moves to the top, a new one is inserted there and the
  // oldest entry beyond MaxSize is dropped. True when the list changed (the menu and the store
  // then need updating).
  bool Add(const std::wstring& FileName);

  // Replaces the list by the values BaseName1 ... BaseName<MaxSize> of Store: each trimmed of
  // blanks at both ends, kept when not empty, naming an existing file (FileExists) and not
  // already in the list.
  void LoadList(TVTValueStore& Store, const std::wstring& BaseName, const TFileExists& FileExists);

  // Writes entry i as BaseName<i + 1> and removes the numbered values above Count (up to
  // MaxSize), so that the store holds exactly the list. Does nothing before LoadList: a list
  // that was never read must not overwrite or clear the stored one.
  void SaveList(TVTValueStore& Store, const std::wstring& BaseName) const;

 private:
  int FMaxSize;
  bool FLoaded = false;
  std::vector<std::wstring> FMRUFileNames;
};

}  // namespace vtmru
