// The main window's commands as data: each action with its caption, tooltip, tool bar picture
// and shortcut; the menus, the tool bar and the two popup menus that offer them; the file
// dialogs of the open and save commands with their titles, filters, default extensions and
// proposed names. The Win32 layer builds its menus, buttons, accelerators and dialogs from
// these answers, so what the user sees is decided (and tested) here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xmit/VTXMIParser.h"

namespace vtcmd {

// Modifier keys of a shortcut. The values are those of the accelerator table's key flags
// (FSHIFT, FCONTROL, FALT), so the Win32 layer only adds FVIRTKEY.
enum : uint8_t { kModShift = 0x04, kModCtrl = 0x08, kModAlt = 0x10 };
// Virtual keys of shortcuts that are no letter (the values of VK_*).
enum : uint16_t { kKeyF3 = 0x72, kKeyF4 = 0x73 };

// One command. Texts are never null; an empty tooltip or shortcut text means none.
struct TVTAction {
  int32_t Id;                   // the WM_COMMAND identifier (IDM_*)
  const wchar_t* Name;          // "actOpenXMI", ...
  const wchar_t* Caption;       // with its "&" accelerator mark
  const wchar_t* Tooltip;
  int32_t ImageIndex;           // picture of the tool bar's image list; -1 for none
  uint16_t Key;                 // virtual key of the shortcut; 0 for none
  uint8_t Modifiers;            // kMod* flags of the shortcut
  const wchar_t* ShortcutText;  // "Ctrl+O"
  bool Checkable;               // a check item (its mark starts set, flips on every use)
};

// Every command, in the order of the command table.
const std::vector<TVTAction>& Actions();
// The command with this id, or null.
const TVTAction* FindAction(int32_t id);

// A keyboard shortcut of the main window.
struct TVTAccelerator {
  uint8_t Modifiers;
  uint16_t Key;
  int32_t Id;
};
std::vector<TVTAccelerator> Accelerators();

// Items of a menu or of the tool bar.
enum class TVTMenuItemKind {
  Command,     // Id names an action
  Separator,
  RecentFiles  // the submenu of recent files (Caption); its items are the recent-files list's
};
struct TVTMenuItem {
  TVTMenuItemKind Kind;
  int32_t Id;               // for Command
  const wchar_t* Caption;   // null: the action's caption
  const wchar_t* Tooltip;   // null: the action's tooltip
};
// A drop-down menu of the menu bar.
struct TVTMenu {
  const wchar_t* Caption;
  std::vector<TVTMenuItem> Items;
};

// The menu bar: File, Edit, Tools, View, Help.
const std::vector<TVTMenu>& MainMenu();
// The tool bar's buttons, left to right (Command items and separators).
const std::vector<TVTMenuItem>& ToolBar();
// The tree's menu (a right click on the selected node).
const std::vector<TVTMenuItem>& TreeMenu();
// The text pane's menu.
const std::vector<TVTMenuItem>& DataMenu();

// The text of a menu item: its caption, and "\t" + the shortcut when its command has one.
std::wstring MenuItemText(const TVTMenuItem& item);
// A tool bar button's tooltip: the action's tooltip; a button whose action has none shows its
// caption without the "&" marks, so that no button is left without a name.
std::wstring ToolbarTooltip(int32_t id);
// A caption without its "&" accelerator marks ("&&" gives "&").
std::wstring StripAccelerator(const std::wstring& caption);

// Where the commands are offered (flags).
enum : uint32_t {
  kInMainMenu = 1,
  kInToolBar = 2,
  kInTreeMenu = 4,
  kInDataMenu = 8
};
uint32_t PlacesOf(int32_t id);

// The information panel's buttons, which are no actions of their own.
inline const wchar_t* LaunchButtonCaption() { return L"Launch"; }
inline const wchar_t* SaveButtonCaption() { return L"Save"; }

// The file name of the help document, which lies beside the program.
inline const wchar_t* HelpFileName() { return L"Dorvex-Help.html"; }
// The help document's path for a program in this folder.
std::wstring HelpFilePath(const std::wstring& programFolder);

// ---- File dialogs ----

// One entry of a dialog's file types: "Text Files (*.txt)" and "*.txt".
struct TVTFileFilter {
  std::wstring Description;
  std::wstring Pattern;
  bool operator==(const TVTFileFilter& o) const { return Description == o.Description && Pattern == o.Pattern; }
};
// Splits a filter written as "description|pattern|description|pattern". A trailing
// description without its pattern is dropped.
std::vector<TVTFileFilter> ParseFilter(const std::wstring& text);

// Everything a file dialog is given. Empty strings mean "the platform's own": its default
// title, its last folder, no proposed name.
struct TVTFileDialogSetup {
  std::wstring Title;
  std::wstring DefaultExt;  // with its dot (".txt")
  std::vector<TVTFileFilter> Filters;
  std::wstring Folder;      // start folder
  std::wstring FileName;    // proposed name, without folder
};
// The default extension as the common item dialogs take it: no leading "*" or ".".
std::wstring DialogDefaultExtension(const std::wstring& ext);
// The 1-based index of the first filter whose pattern names the extension (".dat" matches
// "*.dat"; letter case ignored); 0 when none does.
unsigned FilterIndexForExtension(const std::vector<TVTFileFilter>& filters, const std::wstring& ext);

// What the selected tree node is.
enum class TVTNodeKind { nkNone, nkFile, nkDataSet, nkMember, nkMessage };

// "Open": the kinds of file the viewer reads (XMIT files, ZIP archives, tape images,
// TERSE files; all of them first) and all files.
TVTFileDialogSetup OpenDialogSetup();
// "Save Current Data": text, proposed node caption + ".txt" for a member or the data set,
// starting in the open file's folder.
TVTFileDialogSetup SaveDataSetup(TVTNodeKind kind, const std::wstring& nodeCaption, const std::wstring& xmiFile);
// "Save Current Native Data": host bytes, proposed node caption + ".dat".
TVTFileDialogSetup SaveRawSetup(TVTNodeKind kind, const std::wstring& nodeCaption, const std::wstring& xmiFile);
// "Save Embedded Data": the embedded file's own kind. newName is the proposed full path
// (the open file's folder + member + derivedExt).
TVTFileDialogSetup SaveEmbeddedSetup(TVTXMIMemberContentType ct, const std::wstring& derivedExt,
                                   const std::wstring& newName);
// The filter of the embedded-data dialog, in its "|" form, by content type.
std::wstring EmbeddedFilterText(TVTXMIMemberContentType ct);

}  // namespace vtcmd
