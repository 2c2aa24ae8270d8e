// TfrmMain: the viewer's main window. The open file's layers as a tree on the left (the file,
// a ZIP archive's entries, a tape's files, each data set with its members, and below a member
// that holds a layer that layer again, opened when expanded), the selected node's text view on
// the right with the information panel for embedded files above it, a tool bar and a status
// bar. Its code is split by concern: main.cpp (window, layout, start-up), MainTree.cpp (the
// tree of layers and its views), MainCommands.cpp (the commands).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "viewer/VTAppSettings.h"
#include "viewer/VTCommands.h"
#include "viewer/VTFind.h"
#include "viewer/VTFindAll.h"
#include "viewer/VTLayerView.h"
#include "viewer/VTPrint.h"
#include "viewer/VTViewLogic.h"
#include "viewer/findallbox.h"
#include "viewer/findbox.h"
#include "xmit/VTXMIParser.h"

class TVTBackgroundLoad;
class TVTMemo;
class TexImageList;
class TVTFormPlacement;
class TVTMRUList;

class TfrmMain {
 public:
  // Registers the window classes of the main window and its panel.
  static void RegisterClasses(HINSTANCE inst);
  // Creates the window and runs start-up with the program's first command-line argument.
  TfrmMain(HINSTANCE inst, const std::wstring& firstArgument, int showCommand);
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  HWND Handle() const { return FHandle; }
  // Keyboard shortcuts of the main window's commands.
  bool TranslateAccelerator(MSG& msg);

  // Any error that no command catches: shown in a message box; the settings stay as they are.
  void appEventsException(const std::exception& e);

 private:
  static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK PanelProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

  void CreateControls();
  void CreateToolBar();
  void FillMenu(HMENU menu, const std::vector<vtcmd::TVTMenuItem>& items);
  void ApplyFonts();
  void Layout();
  void LayoutStatusBar();
  int Scale(int px) const;

  // Start-up and shutdown.
  void FormCreate(const std::wstring& firstArgument, int showCommand);
  void FormDestroy();
  void appSettingsInitialization();
  void ShowSplash(bool withTimer);
  void FillImageLists();

  // Opening, closing and showing the file.
  // Salvage: the file's data set is loaded with salvage (after the user chose to open the
  // readable part of a damaged file).
  void OpenXMIFile(const std::wstring& name, bool salvage = false);
  void CloseXMIFile();
  // The tree's nodes for a file that is a data set (all expanded, none selected); then the
  // data set node selected, which shows its view.
  void BuildTree(TVTLayerNode& root, const vtview::TTreeFacts& facts);
  // The tree's nodes for a file of other layers (a ZIP archive, a tape image): the file and
  // what it holds, opened down to the first data set while each layer holds only one.
  void BuildLayerTree();
  // A data set that a salvage load passed over damage in: its Damaged node below the data set
  // node, and its members that damage cut or lost marked.
  void ShowDamage(TVTLayerNode& root);
  // Tree items and what they stand for.
  HTREEITEM AddItem(HTREEITEM parent, const vtview::TLayerChild& child);
  void AddMembers(HTREEITEM dataSet, TVTLayerNode* node, const std::vector<std::wstring>& members);
  vtview::TLayerItem* ItemOf(HTREEITEM item) const;
  vtview::TLayerItem* SelectedItem() const;
  // The data set the selected node's views and commands read; null when it has none.
  TVTXMIParser* SelectedParser() const;
  // Makes the items below an item that were not made yet (a layer opened in place); a layer
  // that fails shows its error as an item of its own. False when nothing is below it.
  bool FillItem(HTREEITEM item);
  void OnItemExpanding(NMTREEVIEWW& nm, LRESULT& result);
  void OnGetDispInfo(NMTVDISPINFOW& di);
  // Whether a member holds a layer (read once, from its first bytes).
  bool MemberHoldsLayer(vtview::TLayerItem& item);
  bool ShowEarlyMemberList(TVTBackgroundLoad& load);
  void WaitForLoad(TVTBackgroundLoad& load);
  void ShowTree();
  // An empty tree control, placed after `after` among the controls when given.
  HWND CreateTreeWindow(HWND after);
  // The tree control a close replaced: destroyed now, or by a timer once the window is idle.
  void DropOldTree();
  void DropOldTreeLater();
  void treeXMIChange();
  void SetViewMode(TXMIViewMode mode);
  void ShowViewMode();
  void ShowFileInfo(int kind);
  void memOutputNewScrollPos();
  void RefreshActions();
  void SetPanelVisible(bool visible);
  void SetCaption(const std::wstring& text);

  // Commands.
  void OnCommand(int id);
  void actOpenXMIAccept();
  void actSaveDataExecute();
  void actSaveRawDataExecute();
  void actPreferencesExecute();
  void actExtractExecute();
  void ApplyPaneSettings(bool withFace);
  std::wstring AskFileName(bool save, const vtcmd::TVTFileDialogSetup& setup);
  std::wstring SelectedCaption() const;
  vtcmd::TVTNodeKind SelectedNodeKind() const;
  void actAboutExecute();
  void cmdSaveClick();
  void cmdLaunchClick();
  // The panel's "Open": the selected member's layer opened below it.
  void cmdOpenLayerClick();
  void actTogglePanelExecute();
  // Find: the find box (made at its first use, then shown and hidden), and a search from the
  // current position (the selected block, else the top line) in the given direction.
  void actFindExecute();
  void FindNext(bool down);
  void ShowPopupForTree();
  // Find in All Members (MainFindAll.cpp): its window (made at its first use), the search on a
  // thread of its own over the selected node's layer, the batches it hands over, and a result
  // shown: its member selected in the tree (nested layers opened as needed), the match marked.
  void actFindAllExecute();
  void FindAllStart();
  // Cancels the search and waits for its thread; the results stay.
  void FindAllStop();
  void FindAllTake();
  void FindAllShow(int64_t i);
  void FindAllStep(bool forward);
  // The tree item of a member (or, member empty, of a data set) of the layer at path below the
  // file; null when there is none.
  HTREEITEM FindAllTreeItem(const std::wstring& layerPath, const std::wstring& member);
  HTREEITEM DataSetItemUnder(HTREEITEM h, TVTLayerNode* node);
  HTREEITEM MemberItemUnder(HTREEITEM dataSet, const std::wstring& member);
  void SetFindAllStatus(const std::wstring& text);

  // The member the selected node stands for; empty for other nodes.
  std::wstring SelectedMemberName() const;
  // The member the view shows (FViewItem); empty when the view shows none.
  std::wstring ViewMemberName() const;
  void ShowMessage(const std::wstring& text, UINT flags);
  // A question with Yes and No; true for Yes.
  bool AskYesNo(const std::wstring& text, UINT flags);

  HINSTANCE FInstance;
  HWND FHandle = nullptr;
  HWND FToolBar = nullptr;
  HWND FTree = nullptr;
  // A large tree let go of by a close, destroyed a moment later (see CloseXMIFile).
  HWND FOldTree = nullptr;
  HWND FStatus = nullptr;
  HWND FPanel = nullptr;
  HWND FImgTopPan = nullptr;
  HWND FLabPan1 = nullptr;
  HWND FLabPan2 = nullptr;
  HWND FCmdLaunch = nullptr;
  HWND FCmdSave = nullptr;
  HWND FCmdOpenLayer = nullptr;
  HWND FSplash = nullptr;  // while it is shown; it destroys itself
  HMENU FMenu = nullptr;
  HMENU FPopTree = nullptr;  // the tree's menu (right click on the selected node)
  HMENU FPopData = nullptr;  // the text pane's menu
  std::wstring FTooltip;     // the tool bar's tooltip being shown
  TVTPrinter FPrinter;
  HACCEL FAccel = nullptr;
  HFONT FUIFont = nullptr;
  HFONT FPanelBoldFont = nullptr;
  HICON FPanelIcon = nullptr;
  TVTMemo* memOutput = nullptr;  // the window owns it
  bool FDestroying = false;
  // A file is being opened: the window answers what other threads send it (a query of the
  // status bar, say), and any command that arrives meanwhile waits for the open to end.
  bool FOpening = false;
  // The pane shows a library's member list taken from its directory while the file loaded;
  // the member list view of the loaded file keeps those lines.
  bool FEarlyMemberList = false;
  std::unique_ptr<TexImageList> exImgToolbar;
  std::unique_ptr<TexImageList> exImgToolbarDis;
  std::unique_ptr<TexImageList> exImgTreeView;
  UINT FDpi = 96;
  int FTreeWidth = 270;  // in pixels at 96 dpi
  bool FPanelVisible = false;
  bool FSplitDragging = false;
  bool FTogglePanelChecked = true;

  // The window's own state.
  std::unique_ptr<TVTAppSettings> FAppSettings;
  TXMIViewMode FViewMode = TXMIViewMode::vmNone;
  TVTXMIMemberContentType FContentType = TVTXMIMemberContentType::ctUnknown;
  // The open file's layers, opened as the tree is expanded, and one item per tree node (the
  // tree items' data point at them). The file's name is that of the outer file, whatever layer
  // is shown.
  std::unique_ptr<TVTLayerTree> FLayers;
  std::deque<vtview::TLayerItem> FItems;
  // The item whose view the pane shows (the file node keeps the view it finds).
  vtview::TLayerItem* FViewItem = nullptr;
  std::wstring FXMIFile;
  HTREEITEM FRootNode = nullptr;
  HTREEITEM FDSNNode = nullptr;
  HTREEITEM FMessageNode = nullptr;
  std::wstring FDerivedExt;
  std::wstring FNewName;
  // Window placement and the recent-files list, kept in the registry.
  std::unique_ptr<TVTFormPlacement> FPlacement;
  std::unique_ptr<TVTMRUList> FMRUList;
  HMENU FRecentMenu = nullptr;  // the submenu "&Reopen a Recent XMI File"
  // Temporary files of "Launch", deleted at shutdown.
  std::vector<std::wstring> FTempFiles;
  std::wstring FVersionText;
  std::unique_ptr<TfrmFind> FFindBox;
  // The line counter's width in pixels, measured for the view's line count (0: the design width).
  int FLinePanelWidth = 0;
  int64_t FLinePanelCount = -1;
  TVTFindRequest FFindRequest;
  std::unique_ptr<TfrmFindAll> FFindAllBox;
  std::unique_ptr<TVTFindAllResults> FFindAllResults;
  // Declared after the results: destroyed first, so its thread ends before they go.
  std::unique_ptr<TVTFindAllRun> FFindAllRun;
  int64_t FFindAllCurrent = -1;
};
