/*
 * Gives the main window's commands as static tables, plus the small functions that turn those
 * tables into what Win32 needs. Actions holds every command; the menus, tool bar and popup menus
 * point to commands only by id and may give their own caption. MenuItemText, ToolbarTooltip,
 * Accelerators and PlacesOf look each id up in Actions or scan the item lists again. The file
 * dialog setups build their filters from "description|pattern" strings through ParseFilter, and
 * FilterIndexForExtension finds an extension among those filters again.
 */
#include "viewer/VTCommands.h"

#include "common/VTStrUtils.h"

#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "xmit/VTXMIExtract.h"

namespace vtcmd {

namespace {

using CT = TVTXMIMemberContentType;
using K = TVTMenuItemKind;

// A Command item; a null caption makes MenuItemText use the action's own caption.
TVTMenuItem Cmd(int32_t id, const wchar_t* caption = nullptr, const wchar_t* tooltip = nullptr) {
  return {K::Command, id, caption, tooltip};
}
// A separator has id 0 and no texts, so MenuItemText gives it an empty string and PlacesOf never
// counts it.
TVTMenuItem Sep() { return {K::Separator, 0, nullptr, nullptr}; }

// The proposed name of a save dialog: the node's caption + ext for a member or the data set,
// nothing for any other node. A name from a damaged file could hold characters no file name
// may carry; they become "_" (ordinary host names are unchanged).
std::wstring ProposedName(TVTNodeKind kind, const std::wstring& caption, const wchar_t* ext) {
  // Only member and data set nodes get a proposed name; a file, message or empty selection
  // proposes none.
  if (kind != TVTNodeKind::nkMember && kind != TVTNodeKind::nkDataSet) return std::wstring();
  if (caption.empty()) return std::wstring();
  // For example, the caption "PAYROLL" with ".txt" gives "PAYROLL.txt".
  return SafeFileName(caption) + ext;
}

}  // namespace

const std::vector<TVTAction>& Actions() {
  // A function-local static, built once on the first call; FindAction hands out pointers into it,
  // and they stay valid for the program's life. Only actTogglePanel is checkable.
  static const std::vector<TVTAction> actions = {
      {IDM_OPEN, L"actOpenXMI", L"&Open...", L"Open", 0, 'O', kModCtrl, L"Ctrl+O", false},
      {IDM_EXIT, L"actExit", L"E&xit", L"Exit", 1, 0, 0, L"", false},
      {IDM_CLOSE, L"actCloseXMI", L"&Close XMI File", L"", -1, 0, 0, L"", false},
      {IDM_PRINTSETUP, L"actPrintSetup", L"Print Set&up...", L"Print Setup", -1, 0, 0, L"", false},
      {IDM_HELPCONTENTS, L"actHelpContents", L"Help Contents", L"Link to the help contents", 5, 0, 0, L"",
       false},
      {IDM_COPY, L"actCopy", L"Copy Selected Text", L"Copy Selected Text", 2, 'C', kModCtrl, L"Ctrl+C", false},
      {IDM_EXTRACT, L"actExtract", L"Extract all data from this XMI", L"Extract the data", 8, 0, 0, L"", false},
      {IDM_SAVEDATA, L"actSaveData", L"&Save Current Data", L"Save the current data", 14, 0, 0, L"", false},
      {IDM_ABOUT, L"actAbout", L"About Vantrel Dorvex", L"", 15, 0, 0, L"", false},
      {IDM_VIEWSTRUCTURE, L"actViewXMIStructure", L"&View XMI Data Structure", L"", -1, 0, 0, L"", false},
      {IDM_SAVERAW, L"actSaveRawData", L"Save Current &Native Data...", L"", -1, 0, 0, L"", false},
      {IDM_PREFERENCES, L"actPreferences", L"Application &Preferences", L"", -1, 0, 0, L"", false},
      {IDM_PRINT, L"actPrint", L"&Print...", L"Print the current data", 9, 'P', kModCtrl, L"Ctrl+P", false},
      {IDM_COPYALL, L"actCopyAll", L"Copy current view to clipboard", L"", -1, 0, 0, L"", false},
      {IDM_TOGGLEPANEL, L"actTogglePanel", L"Show the Information Panel", L"", -1, 0, 0, L"", true},
      {IDM_TOGGLENATIVE, L"actToggleNativeTranslate", L"Toggle Native/Translated Mode", L"", -1, 0, 0, L"",
       false},
      {IDM_FIND, L"actFind", L"&Find...", L"Find text in the current view", -1, 'F', kModCtrl, L"Ctrl+F", false},
      {IDM_FINDNEXT, L"actFindNext", L"Find &Next", L"", -1, kKeyF3, 0, L"F3", false},
      {IDM_FINDPREV, L"actFindPrevious", L"Find &Previous", L"", -1, kKeyF3, kModShift, L"Shift+F3", false},
      {IDM_FINDALL, L"actFindAll", L"Find in &All Members...", L"Find text in every member", -1, 'F',
       uint8_t(kModCtrl | kModShift), L"Ctrl+Shift+F", false},
      {IDM_FINDALLNEXT, L"actFindAllNext", L"Next &Result", L"", -1, kKeyF4, 0, L"F4", false},
      {IDM_FINDALLPREV, L"actFindAllPrevious", L"Previous Res&ult", L"", -1, kKeyF4, kModShift, L"Shift+F4",
       false},
  };
  return actions;
}

const TVTAction* FindAction(int32_t id) {
  // A linear search over the 22 actions; if an id were listed twice, the first entry would win.
  for (const TVTAction& a : Actions())
    if (a.Id == id) return &a;
  return nullptr;
}

std::vector<TVTAccelerator> Accelerators() {
  // Only actions with a nonzero Key get an accelerator; Find and Find in All share 'F' and differ
  // only by Modifiers (Ctrl against Ctrl+Shift), as F3 and Shift+F3 do.
  std::vector<TVTAccelerator> keys;
  for (const TVTAction& a : Actions())
    if (a.Key != 0) keys.push_back({a.Modifiers, a.Key, a.Id});
  return keys;
}

const std::vector<TVTMenu>& MainMenu() {
  // Items may override the action's caption here: Save Data reads "&Save Current Data..." in the
  // menu. The RecentFiles item has id 0 and carries its own caption.
  static const std::vector<TVTMenu> menu = {
      {L"&File",
       {Cmd(IDM_OPEN, L"&Open XMI File..."),
        {K::RecentFiles, 0, L"&Reopen a Recent XMI File", nullptr},
        Sep(),
        Cmd(IDM_SAVEDATA, L"&Save Current Data..."),
        Cmd(IDM_SAVERAW),
        Cmd(IDM_CLOSE),
        Sep(),
        Cmd(IDM_PRINT),
        Cmd(IDM_PRINTSETUP),
        Sep(),
        Cmd(IDM_EXIT)}},
      {L"&Edit",
       {Cmd(IDM_COPY), Cmd(IDM_COPYALL, L"Copy All Data"), Sep(), Cmd(IDM_FIND), Cmd(IDM_FINDNEXT),
        Cmd(IDM_FINDPREV), Sep(), Cmd(IDM_FINDALL), Cmd(IDM_FINDALLNEXT), Cmd(IDM_FINDALLPREV)}},
      {L"&Tools", {Cmd(IDM_EXTRACT), Sep(), Cmd(IDM_PREFERENCES)}},
      {L"&View",
       {Cmd(IDM_TOGGLEPANEL), Sep(), Cmd(IDM_TOGGLENATIVE), Sep(),
        Cmd(IDM_VIEWSTRUCTURE, L"&XMI Low-Level Data &Structure")}},
      {L"&Help", {Cmd(IDM_HELPCONTENTS, L"&Contents", L"Help Contents"), Sep(), Cmd(IDM_ABOUT)}},
  };
  return menu;
}

const std::vector<TVTMenuItem>& ToolBar() {
  // The action of every button listed here has an image index of 0 or more, so no button is left
  // without a picture.
  static const std::vector<TVTMenuItem> bar = {Cmd(IDM_OPEN),  Sep(),         Cmd(IDM_SAVEDATA),
                                               Cmd(IDM_PRINT), Cmd(IDM_COPY), Cmd(IDM_EXTRACT),
                                               Sep(),          Cmd(IDM_HELPCONTENTS), Cmd(IDM_ABOUT)};
  return bar;
}

const std::vector<TVTMenuItem>& TreeMenu() {
  static const std::vector<TVTMenuItem> menu = {Cmd(IDM_SAVEDATA), Cmd(IDM_SAVERAW), Sep(), Cmd(IDM_EXTRACT)};
  return menu;
}

const std::vector<TVTMenuItem>& DataMenu() {
  // Copy All is renamed "Copy &All" here, which differs from its main menu caption "Copy All
  // Data".
  static const std::vector<TVTMenuItem> menu = {Cmd(IDM_COPY),     Cmd(IDM_COPYALL, L"Copy &All"),
                                                Cmd(IDM_FIND),
                                                Sep(),             Cmd(IDM_SAVEDATA),
                                                Cmd(IDM_SAVERAW),  Sep(),
                                                Cmd(IDM_TOGGLENATIVE), Sep(),
                                                Cmd(IDM_PRINT)};
  return menu;
}

std::wstring MenuItemText(const TVTMenuItem& item) {
  if (item.Kind == K::Separator) return std::wstring();
  // RecentFiles has id 0, which names no action, so it takes only its own caption and never gets a
  // shortcut.
  if (item.Kind == K::RecentFiles) return item.Caption ? item.Caption : L"";
  const TVTAction* a = FindAction(item.Id);
  // The item's caption wins, then the action's; an unknown id with no caption gives "".
  std::wstring text = item.Caption ? item.Caption : (a ? a->Caption : L"");
  // For example, Cmd(IDM_OPEN, L"&Open XMI File...") gives "&Open XMI File...\tCtrl+O", with the
  // tab separating the caption from the shortcut text.
  if (a && a->ShortcutText[0] != L'\0') {
    text += L'\t';
    text += a->ShortcutText;
  }
  return text;
}

std::wstring StripAccelerator(const std::wstring& caption) {
  std::wstring out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    // A doubled "&&" gives one "&" and skips its second character; a lone "&", even a trailing
    // one, is dropped. So "E&xit" gives "Exit" and "A&&B" gives "A&B".
    if (caption[i] == L'&') {
      if (i + 1 < caption.size() && caption[i + 1] == L'&') {
        out += L'&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

std::wstring ToolbarTooltip(int32_t id) {
  const TVTAction* a = FindAction(id);
  if (!a) return std::wstring();
  // actAbout has an empty tooltip, so its button shows its caption with the "&" marks stripped.
  if (a->Tooltip[0] != L'\0') return a->Tooltip;
  return StripAccelerator(a->Caption);
}

uint32_t PlacesOf(int32_t id) {
  uint32_t places = 0;
  // The scan ORs in the flag for every Command item with this id. For example, IDM_SAVEDATA sits
  // in all four places: 1|2|4|8 = 15, while IDM_EXIT gives 1.
  auto scan = [&](const std::vector<TVTMenuItem>& items, uint32_t flag) {
    for (const TVTMenuItem& it : items)
      if (it.Kind == K::Command && it.Id == id) places |= flag;
  };
  for (const TVTMenu& m : MainMenu()) scan(m.Items, kInMainMenu);
  scan(ToolBar(), kInToolBar);
  scan(TreeMenu(), kInTreeMenu);
  scan(DataMenu(), kInDataMenu);
  return places;
}

std::wstring HelpFilePath(const std::wstring& programFolder) {
  // An empty folder gives the bare file name, which the caller then resolves against the current
  // folder.
  if (programFolder.empty()) return HelpFileName();
  return vtplatform::JoinPath(programFolder, HelpFileName());
}

std::vector<TVTFileFilter> ParseFilter(const std::wstring& text) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  // The "<=" makes a trailing "|" yield a final empty part, and an empty text yields one empty
  // part. "A|*.a|B" gives three parts; the pairing below stops at i=0, so "B" is dropped.
  while (start <= text.size()) {
    const size_t bar = text.find(L'|', start);
    if (bar == std::wstring::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<TVTFileFilter> filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    // A pair is skipped only when both sides are empty (as from "||"); a pair with one empty side
    // is kept.
    if (parts[i].empty() && parts[i + 1].empty()) continue;
    filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

std::wstring DialogDefaultExtension(const std::wstring& ext) {
  size_t i = 0;
  while (i < ext.size() && (ext[i] == L'*' || ext[i] == L'.')) ++i;
  return ext.substr(i);
}

TVTFileDialogSetup OpenDialogSetup() {
  TVTFileDialogSetup s;
  s.Title = L"Open";
  s.DefaultExt = L".xmi";
  // The first filter lists every readable kind, so the dialog opens on it.
  s.Filters = ParseFilter(
      L"All readable files|*.xmi; *.xmit; *.zip; *.aws; *.het; *.trs; *.terse|"
      L"XMIT files (*.xmi, *.xmit)|*.xmi; *.xmit|ZIP archives (*.zip)|*.zip|"
      L"Tape images (*.aws, *.het)|*.aws; *.het|TERSE files (*.trs, *.terse)|*.trs; *.terse|"
      L"All Files (*.*)|*.*");
  return s;
}

TVTFileDialogSetup SaveDataSetup(TVTNodeKind kind, const std::wstring& nodeCaption, const std::wstring& xmiFile) {
  TVTFileDialogSetup s;
  s.DefaultExt = L".txt";
  s.Filters = ParseFilter(L"Text Files (*.txt)|*.txt");
  s.Folder = vtplatform::ExtractFileDir(xmiFile);
  s.FileName = ProposedName(kind, nodeCaption, L".txt");
  return s;
}

TVTFileDialogSetup SaveRawSetup(TVTNodeKind kind, const std::wstring& nodeCaption, const std::wstring& xmiFile) {
  TVTFileDialogSetup s;
  s.DefaultExt = L".dat";
  // With these three filters, FilterIndexForExtension(s.Filters, L".dat") gives 2.
  s.Filters = ParseFilter(L"Text Files (*.txt)|*.txt|Data Files (*.dat)|*.dat|All Files (*.*)|*.*");
  s.Folder = vtplatform::ExtractFileDir(xmiFile);
  s.FileName = ProposedName(kind, nodeCaption, L".dat");
  return s;
}

std::wstring EmbeddedFilterText(TVTXMIMemberContentType ct) {
  switch (ct) {
    case CT::ctAWS: return L"*.aws (AWSTAPE files)|*.aws";
    case CT::ctEXE: return L"*.exe (Executable files)|*.exe";
    case CT::ctXMI: return L"*.xmi (Mainframe XMI files)|*.xmi";
    case CT::ctZIP: return L"*.zip (ZIP archives)|*.zip";
    case CT::ctPDF: return L"*.pdf (Adobe PDF Files)|*.pdf";
    // Every other content type gets the .dat filter.
    default: return L"*.dat (.dat files)|*.dat";
  }
}

TVTFileDialogSetup SaveEmbeddedSetup(TVTXMIMemberContentType ct, const std::wstring& derivedExt,
                                   const std::wstring& newName) {
  TVTFileDialogSetup s;
  s.Title = L"Save Embedded Data";
  s.DefaultExt = derivedExt;
  s.Filters = ParseFilter(EmbeddedFilterText(ct));
  // newName is split into its folder and its name; an empty name stays empty, so no name is
  // proposed, and SafeFileName is applied only to a non-empty one.
  s.Folder = vtplatform::ExtractFileDir(newName);
  const std::wstring name = vtplatform::ExtractFileName(newName);
  s.FileName = name.empty() ? name : SafeFileName(name);
  return s;
}

unsigned FilterIndexForExtension(const std::vector<TVTFileFilter>& filters, const std::wstring& ext) {
  if (ext.empty()) return 0;
  // ".dat" and "dat" both become "*.DAT"; each mask is compared upper-cased, so letter case never
  // matters.
  const std::wstring want = vtstr::UpperAscii(L"*" + (ext[0] == L'.' ? ext : L"." + ext));
  for (size_t i = 0; i < filters.size(); ++i) {
    // A pattern may list several masks separated by ";".
    std::wstring masks = vtstr::UpperAscii(filters[i].Pattern) + L";";
    size_t start = 0;
    for (size_t semi = masks.find(L';'); semi != std::wstring::npos; semi = masks.find(L';', start)) {
      if (vtstr::Trim(masks.substr(start, semi - start)) == want) return static_cast<unsigned>(i + 1);
      start = semi + 1;
    }
  }
  return 0;
}

}  // namespace vtcmd
