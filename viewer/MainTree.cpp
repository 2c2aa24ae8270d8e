// The main window's tree of layers and its views: opening and closing a file, the tree's items
// and what they stand for, a layer opened in place when its node is expanded, the selected
// node's view, the status bar and the commands' enabled states.
#include "viewer/main.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/MainSupport.h"
#include "viewer/VTBackgroundLoad.h"
#include "viewer/VTDamageView.h"
#include "viewer/VTMRUList.h"
#include "viewer/VTMemo.h"
#include "viewer/exImageList.h"
#include "xmit/VTXMILineSources.h"

using namespace vtmain;
using vtview::TLayerChild;
using vtview::TLayerItem;
using vtview::TLayerItemKind;

namespace {

// A tree of more items than this is replaced by an empty one rather than emptied.
constexpr UINT kTreeReplacedFrom = 2000;
constexpr UINT kDropOldTreeAfterMs = 500;
// How many layers that each hold one layer are opened at once below the file.
constexpr int kOpenSingleLayers = 8;

}  // namespace

// ---- Opening and closing ----

HWND TfrmMain::CreateTreeWindow(HWND after) {
  HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS |
                                  TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                              0, 0, 0, 0, FHandle, reinterpret_cast<HMENU>(IDC_TREE), FInstance, nullptr);
  SendMessageW(tree, TVM_SETINDENT, Scale(kTreeIndent), 0);
  if (FUIFont) SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(FUIFont), FALSE);
  if (exImgTreeView && exImgTreeView->Handle()) TreeView_SetImageList(tree, exImgTreeView->Handle(), TVSIL_NORMAL);
  // In the place of the tree it replaces, among the window's controls and in the tab order.
  if (after) SetWindowPos(tree, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return tree;
}

// The timer starts afresh: the tree goes once the window has been idle that long.
void TfrmMain::DropOldTreeLater() {
  if (FOldTree) SetTimer(FHandle, kTimerDropOldTree, kDropOldTreeAfterMs, nullptr);
}

void TfrmMain::DropOldTree() {
  if (!FOldTree) return;
  HWND old = FOldTree;
  FOldTree = nullptr;
  DestroyWindow(old);
}

void TfrmMain::OpenXMIFile(const std::wstring& name, bool salvage) {
  TBusyCursor busy;
  const bool exists = vtplatform::FileExists(name);
  // The new file opens on a thread of its own while the window lets go of the old one (its
  // tree, its view, its layers) and, for a library, builds the tree of members as soon as the
  // directory has been read; the window shows the new file once it has loaded. A file that is
  // no data set (a ZIP archive, a tape image) is opened as far as its list of entries or files.
  std::unique_ptr<TVTLayerTree> layers;
  std::unique_ptr<TVTBackgroundLoad> load;
  std::exception_ptr prepareError;
  if (exists) {
    try {
      layers = std::make_unique<TVTLayerTree>(name);
      // Every data set the tree loads, now or when a layer is opened later, takes the
      // translation table of the preferences (when it names a file) and notes where a
      // sequential data set's records lie, and where every record lies while that takes at
      // most 8 MiB: their views are then shown without a second walk. The file's own data set
      // is watched while it loads, for its tree and member list.
      const std::wstring table = FAppSettings->GetVariantValue(L"SBCSTranslate").AsString();
      auto watcher = std::make_shared<std::atomic<TVTBackgroundLoad*>>(nullptr);
      // Salvage applies to the file's own data set, the first the tree loads; a damaged
      // layer opened later below it shows its error as before.
      auto salvageFirst = std::make_shared<std::atomic<bool>>(salvage);
      layers->SetParserSetup([table, watcher, salvageFirst](TVTXMIParser& p) {
        if (salvageFirst->exchange(false)) p.SetSalvage(true);
        if (!table.empty() && vtplatform::FileExists(table)) p.LoadSBCSTable(table);
        p.SetKeepSequentialIndex(true);
        p.SetKeepRecordIndex(size_t(8) << 20);
        if (TVTBackgroundLoad* l = watcher->load()) l->Watch(p);
      });
      TVTLayerTree* tree = layers.get();
      load = std::make_unique<TVTBackgroundLoad>([tree, watcher](TVTBackgroundLoad& self) {
        watcher->store(&self);
        struct TUnwatch {
          std::atomic<TVTBackgroundLoad*>& W;
          ~TUnwatch() { W.store(nullptr); }
        } unwatch{*watcher};
        TVTLayerNode& root = tree->Root();
        if (root.HasDataSet())
          root.DataSet();
        else
          root.Children();
      });
    } catch (...) {
      prepareError = std::current_exception();
    }
  }
  CloseXMIFile();
  if (!exists) return;
  try {
    FXMIFile = name;
    if (prepareError) std::rethrow_exception(prepareError);
    TVTLayerNode& root = layers->Root();
    const vtview::TTreeFacts* early = load->WaitForTree();
    // A library still loading shows its member list first, then its tree, with the data
    // set's node selected.
    bool earlyList = false;
    if (early) {
      if (load->Loading()) earlyList = ShowEarlyMemberList(*load);
      BuildTree(root, *early);
      if (earlyList) {
        TreeView_SelectItem(FTree, FDSNNode);
        UpdateWindow(FTree);
      }
    }
    WaitForLoad(*load);
    load->Finish();
    FLayers = std::move(layers);
    if (root.Kind() == TVTLayerKind::lkNone) throw std::runtime_error("not a file of a kind the viewer reads");
    FAppSettings->SetVariantValue(L"LastFileName", FXMIFile);
    if (root.HasDataSet()) {
      // The tree built early stands when the loaded file says the same, and so does the
      // member list shown from the directory (where the pane may have been scrolled).
      const vtview::TTreeFacts facts = vtview::TreeFactsOf(root.DataSet());
      FEarlyMemberList = earlyList && facts == *early;
      if (!FEarlyMemberList) memOutput->Clear();
      if (!early || facts != *early) BuildTree(root, facts);
      load.reset();  // early points into it
      ShowDamage(root);
      ShowTree();
    } else {
      load.reset();
      memOutput->Clear();
      BuildLayerTree();
    }
    SetCaption(vtview::OpenCaption(FVersionText, FXMIFile));
    // The arrow keys walk the members at once.
    SetFocus(FTree);
    ShowFileInfo(1);
    RefreshActions();
    if (FMRUList) FMRUList->Add(FXMIFile);
  } catch (const std::exception& e) {
    load.reset();
    // A damaged XMIT file: the box offers to open what can be read of it (once: a salvage
    // load that fails as well gets the plain box).
    TVTLayerTree* failed = layers ? layers.get() : FLayers.get();
    if (!salvage && failed && vtview::CanSalvage(failed->Root(), e)) {
      const std::wstring file = FXMIFile;
      const std::wstring question = vtview::SalvageQuestion(file, e);
      CloseXMIFile();
      layers.reset();
      if (AskYesNo(question, MB_ICONWARNING)) {
        OpenXMIFile(file, true);
        return;
      }
    } else {
      ShowMessage(vtview::OpenErrorText(FXMIFile), MB_ICONERROR);
      CloseXMIFile();
    }
  }
  DropOldTreeLater();
}

// A library whose members' data is still loading: its member list, which the directory
// alone gives, is shown at once. Once the load has ended, the data set node's view is that
// list (see SetViewMode).
bool TfrmMain::ShowEarlyMemberList(TVTBackgroundLoad& load) {
  TVTStringList* list = load.EarlyMemberList();
  if (!list) return false;
  {
    TVTStringList& lines = memOutput->Lines();
    TUpdateBracket bracket(lines);
    memOutput->Clear();
    lines.TakeLinesOf(*list);
    const int32_t width = vtview::ViewModeDisplayWidth(TXMIViewMode::vmMemberList, 0);
    if (width >= 0) memOutput->SetDisplayWidth(width);
  }
  const std::wstring info = vtview::FileInfoText(load.EarlyFileFacts());
  SendMessageW(FStatus, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(info.c_str()));
  FViewMode = TXMIViewMode::vmMemberList;
  ShowViewMode();
  UpdateWindow(FHandle);
  return true;
}

// Waits for the load to end. Meanwhile the window answers the messages other threads and
// processes send it, but takes no input: what the user does waits in the queue.
void TfrmMain::WaitForLoad(TVTBackgroundLoad& load) {
  FOpening = true;
  struct TEnd {
    bool& Flag;
    ~TEnd() { Flag = false; }
  } end{FOpening};
  MSG msg;
  while (!load.WaitForEnd(std::chrono::milliseconds(5)))
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void TfrmMain::CloseXMIFile() {
  // A search of the file ends first (its thread reads the file), and its results go with it.
  FindAllStop();
  FFindAllCurrent = -1;
  if (FFindAllBox) {
    FFindAllBox->SetResults(nullptr);
    FFindAllBox->SetStatus(L"");
  }
  FFindAllResults.reset();
  // The pane's view may read through a data set: it goes first, the layers last.
  if (memOutput) memOutput->Clear();
  FEarlyMemberList = false;
  FViewItem = nullptr;
  FXMIFile.clear();
  SetCaption(vtview::ClosedCaption(FVersionText));
  if (FTree) {
    // A tree control removes its items one at a time, which for tens of thousands of members
    // takes a noticeable moment: such a tree is hidden and an empty one takes its place at
    // once; the old one is destroyed once the window has shown what follows and is idle
    // (while a file loads, the window's thread builds that file's tree).
    if (TreeView_GetCount(FTree) > kTreeReplacedFrom) {
      DropOldTree();
      HWND old = FTree;
      const bool focused = GetFocus() == old;
      FTree = CreateTreeWindow(old);
      SetWindowLongPtrW(old, GWLP_ID, 0);
      ShowWindow(old, SW_HIDE);
      FOldTree = old;
      Layout();
      if (focused) SetFocus(FTree);
      DropOldTreeLater();
    } else {
      TreeView_DeleteAllItems(FTree);
    }
    FRootNode = FDSNNode = FMessageNode = nullptr;
  }
  FItems.clear();
  FLayers.reset();
  FViewMode = TXMIViewMode::vmNone;
  if (memOutput) memOutput->Clear();
  SetWindowTextW(FLabPan1, L"");
  SetWindowTextW(FLabPan2, L"");
  if (FPanelVisible) SetPanelVisible(false);
  ShowViewMode();
  ShowFileInfo(2);
  RefreshActions();
}

// ---- The tree's items ----

HTREEITEM TfrmMain::AddItem(HTREEITEM parent, const TLayerChild& child) {
  FItems.push_back(child.Item);
  TVINSERTSTRUCTW ins = {};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = const_cast<wchar_t*>(child.Caption.c_str());
  ins.item.iImage = ins.item.iSelectedImage = child.Image;
  ins.item.cChildren = child.Expandable ? 1 : 0;
  ins.item.lParam = reinterpret_cast<LPARAM>(&FItems.back());
  return reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// A member's picture and expand button are asked for when it is shown (OnGetDispInfo): only
// the members in sight are looked at, so a library of many members opens as fast as ever.
void TfrmMain::AddMembers(HTREEITEM dataSet, TVTLayerNode* node, const std::vector<std::wstring>& members) {
  TVINSERTSTRUCTW ins = {};
  ins.hParent = dataSet;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.iImage = ins.item.iSelectedImage = I_IMAGECALLBACK;
  ins.item.cChildren = I_CHILDRENCALLBACK;
  for (size_t i = 0; i < members.size(); ++i) {
    TLayerItem item;
    item.Kind = TLayerItemKind::ikMember;
    item.Node = node;
    item.Member = static_cast<int32_t>(i);
    FItems.push_back(item);
    ins.item.pszText = const_cast<wchar_t*>(members[i].c_str());
    ins.item.lParam = reinterpret_cast<LPARAM>(&FItems.back());
    SendMessageW(FTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
  }
}

TLayerItem* TfrmMain::ItemOf(HTREEITEM item) const {
  if (!item) return nullptr;
  TVITEMW it = {};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  if (!TreeView_GetItem(FTree, &it)) return nullptr;
  return reinterpret_cast<TLayerItem*>(it.lParam);
}

// None while a file loads: its layers are the loading thread's until then.
TLayerItem* TfrmMain::SelectedItem() const {
  if (!FLayers || !FTree) return nullptr;
  return ItemOf(TreeView_GetSelection(FTree));
}

TVTXMIParser* TfrmMain::SelectedParser() const {
  const TLayerItem* item = SelectedItem();
  if (!item) return nullptr;
  try {
    return vtview::ItemParser(*item);
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool TfrmMain::MemberHoldsLayer(TLayerItem& item) {
  if (item.HoldsLayer < 0) {
    try {
      TVTXMIParser& p = item.Node->DataSet();
      item.HoldsLayer = vtview::MemberLayerKind(p, p.MemberName(item.Member)) != TVTLayerKind::lkNone ? 1 : 0;
    } catch (const std::exception&) {
      item.HoldsLayer = 0;
    }
  }
  return item.HoldsLayer == 1;
}

void TfrmMain::OnGetDispInfo(NMTVDISPINFOW& di) {
  TLayerItem* item = ItemOf(di.item.hItem);
  if (!item || item->Kind != TLayerItemKind::ikMember) return;
  // While the file loads nothing is read; the tree asks again once it is shown.
  const bool known = FLayers && !FOpening;
  const bool holds = known && MemberHoldsLayer(*item);
  const int image = holds ? int(vtview::kImageNested) : int(vtview::kImageMember);
  if (di.item.mask & TVIF_CHILDREN) di.item.cChildren = holds ? 1 : 0;
  if (di.item.mask & TVIF_IMAGE) di.item.iImage = image;
  if (di.item.mask & TVIF_SELECTEDIMAGE) di.item.iSelectedImage = image;
  if (known) di.item.mask |= TVIF_DI_SETITEM;
}

void TfrmMain::OnItemExpanding(NMTREEVIEWW& nm, LRESULT& result) {
  if (!(nm.action & TVE_EXPAND) || !FLayers || FOpening) return;
  const TLayerItem* item = ItemOf(nm.itemNew.hItem);
  if (!item || item->Filled) return;
  // Nothing below it after all: no expansion, and no button.
  if (!FillItem(nm.itemNew.hItem)) result = TRUE;
}

bool TfrmMain::FillItem(HTREEITEM h) {
  TLayerItem* item = ItemOf(h);
  if (!item) return false;
  if (item->Filled) return TreeView_GetChild(FTree, h) != nullptr;
  item->Filled = true;
  std::vector<TLayerChild> children;
  {
    TBusyCursor busy;
    try {
      children = vtview::ItemChildren(*item);
    } catch (const std::exception& e) {
      children.push_back(vtview::ErrorChild(*item, e));
    }
  }
  SendMessageW(FTree, WM_SETREDRAW, FALSE, 0);
  for (const TLayerChild& c : children) {
    const HTREEITEM added = AddItem(h, c);
    if (c.Item.Kind == TLayerItemKind::ikDataSet) {
      AddMembers(added, c.Item.Node, c.Members);
      if (c.ExpandNow && !c.Members.empty()) TreeView_Expand(FTree, added, TVE_EXPAND);
    }
  }
  SendMessageW(FTree, WM_SETREDRAW, TRUE, 0);
  if (children.empty()) {
    TVITEMW it = {};
    it.mask = TVIF_CHILDREN;
    it.hItem = h;
    it.cChildren = 0;
    TreeView_SetItem(FTree, &it);
    return false;
  }
  // The item's picture and panel may say more now that its layer is open.
  if (item == SelectedItem()) ShowFileInfo(1);
  return true;
}

void TfrmMain::BuildTree(TVTLayerNode& root, const vtview::TTreeFacts& facts) {
  SendMessageW(FTree, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(FTree);
  FItems.clear();
  FViewItem = nullptr;
  FRootNode = FDSNNode = FMessageNode = nullptr;

  TLayerChild file = vtview::FileItem(root);
  file.Item.Filled = true;
  FRootNode = AddItem(TVI_ROOT, file);
  if (facts.HasMessage) {
    TLayerChild m;
    m.Item.Kind = TLayerItemKind::ikMessage;
    m.Item.Node = &root;
    m.Item.Filled = true;
    m.Caption = vtview::MessageNodeCaption();
    m.Image = vtview::kImageMessage;
    FMessageNode = AddItem(FRootNode, m);
  }
  TLayerChild ds;
  ds.Item.Kind = TLayerItemKind::ikDataSet;
  ds.Item.Node = &root;
  ds.Item.Filled = true;
  ds.Caption = facts.DSName;
  ds.Image = vtview::DataSetImage(facts.UnloadType, facts.RecordFormat);
  ds.Expandable = !facts.Members.empty();
  FDSNNode = AddItem(FRootNode, ds);
  AddMembers(FDSNNode, &root, facts.Members);
  TreeView_Expand(FTree, FRootNode, TVE_EXPAND);
  TreeView_Expand(FTree, FDSNNode, TVE_EXPAND);
  // The tree measures its items here: for a library built while it loads, that is done
  // before the load ends.
  SendMessageW(FTree, WM_SETREDRAW, TRUE, 0);
}

void TfrmMain::ShowDamage(TVTLayerNode& root) {
  const std::vector<TLayerChild> node = vtview::DamageNode(root);
  if (node.empty() || !FRootNode || !FDSNNode) return;
  TVTXMIParser& p = root.DataSet();
  const vtview::TDamageView damage(p);
  for (HTREEITEM c = TreeView_GetChild(FTree, FDSNNode); c; c = TreeView_GetNextSibling(FTree, c)) {
    const TLayerItem* item = ItemOf(c);
    if (!item || item->Kind != TLayerItemKind::ikMember) continue;
    const std::wstring name = p.MemberName(item->Member);
    if (damage.Mark(name) == vtview::TDamageMark::dmNone) continue;
    std::wstring caption = damage.MemberCaption(name);
    TVITEMW it = {};
    it.mask = TVIF_TEXT;
    it.hItem = c;
    it.pszText = caption.data();
    TreeView_SetItem(FTree, &it);
  }
  const HTREEITEM h = AddItem(FRootNode, node[0]);
  FillItem(h);
  TreeView_Expand(FTree, h, TVE_EXPAND);
}

void TfrmMain::BuildLayerTree() {
  SendMessageW(FTree, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(FTree);
  FItems.clear();
  FViewItem = nullptr;
  FRootNode = FDSNNode = FMessageNode = nullptr;
  TVTLayerNode& root = FLayers->Root();
  TLayerChild file = vtview::FileItem(root);
  file.Image = vtview::LayerImage(root.Kind());
  FRootNode = AddItem(TVI_ROOT, file);
  // Down through layers that hold one layer each (a ZIP archive holding one tape image), to
  // the first that holds several or a data set; that one is selected.
  HTREEITEM h = FRootNode;
  HTREEITEM selected = FRootNode;
  for (int depth = 0; h && depth < kOpenSingleLayers; ++depth) {
    FillItem(h);
    TreeView_Expand(FTree, h, TVE_EXPAND);
    selected = h;
    HTREEITEM single = nullptr;
    int expandable = 0;
    for (HTREEITEM c = TreeView_GetChild(FTree, h); c; c = TreeView_GetNextSibling(FTree, c)) {
      const TLayerItem* ci = ItemOf(c);
      if (!ci) continue;
      if (ci->Kind == TLayerItemKind::ikDataSet) {
        selected = c;
        expandable = -1;
        break;
      }
      TVITEMW it = {};
      it.mask = TVIF_CHILDREN;
      it.hItem = c;
      if (TreeView_GetItem(FTree, &it) && it.cChildren != 0) {
        ++expandable;
        single = c;
      }
    }
    h = expandable == 1 ? single : nullptr;
  }
  SendMessageW(FTree, WM_SETREDRAW, TRUE, 0);
  TreeView_SelectSetFirstVisible(FTree, FRootNode);
  if (TreeView_GetSelection(FTree) == selected)
    treeXMIChange();
  else
    TreeView_SelectItem(FTree, selected);
  UpdateWindow(FHandle);
}

void TfrmMain::ShowTree() {
  TreeView_SelectSetFirstVisible(FTree, FRootNode);
  // The node may be selected already (a library's member list shown while the file loaded):
  // its view is then set up for the loaded file all the same.
  if (TreeView_GetSelection(FTree) == FDSNNode)
    treeXMIChange();
  else
    TreeView_SelectItem(FTree, FDSNNode);
  UpdateWindow(FHandle);
}

std::wstring TfrmMain::SelectedMemberName() const {
  const TLayerItem* item = SelectedItem();
  TVTXMIParser* parser = SelectedParser();
  if (!item || !parser || item->Kind != TLayerItemKind::ikMember) return L"";
  return parser->MemberName(item->Member);
}

std::wstring TfrmMain::ViewMemberName() const {
  if (!FViewItem || FViewItem->Kind != TLayerItemKind::ikMember) return L"";
  return FViewItem->Node->DataSet().MemberName(FViewItem->Member);
}

// ---- The selected node's view ----

void TfrmMain::treeXMIChange() {
  HTREEITEM sel = TreeView_GetSelection(FTree);
  TLayerItem* item = SelectedItem();
  if (!sel || !item) {
    FViewMode = TXMIViewMode::vmNone;
    return;
  }
  SetWindowTextW(FLabPan1, L"");
  SetWindowTextW(FLabPan2, L"");
  ShowWindow(FCmdOpenLayer, SW_HIDE);
  bool panelText = false;
  TVTXMIParser* parser = SelectedParser();
  switch (item->Kind) {
    case TLayerItemKind::ikMember: {
      if (!parser) break;
      FViewItem = item;
      const std::wstring member = parser->MemberName(item->Member);
      FContentType = parser->GetContentType(member);
      const TVTLayerKind holds =
          MemberHoldsLayer(*item) ? vtview::MemberLayerKind(*parser, member) : TVTLayerKind::lkNone;
      const vtview::TInfoPanel panel = vtview::MemberInfoPanel(FContentType, holds);
      if (panel.Has) {
        SetWindowTextW(FLabPan1, panel.Line1.c_str());
        SetWindowTextW(FLabPan2, panel.Line2.c_str());
        FDerivedExt = panel.DerivedExt;
        // Proposed beside the outer file, whatever layer the member lies in.
        FNewName = vtplatform::JoinPath(vtplatform::ExtractFileDir(FXMIFile), member + FDerivedExt);
        ShowWindow(FCmdLaunch, panel.LaunchVisible ? SW_SHOW : SW_HIDE);
        ShowWindow(FCmdOpenLayer, panel.OpenVisible ? SW_SHOW : SW_HIDE);
        panelText = true;
      }
      RefreshActions();
      SetViewMode(vtview::MemberViewFor(FContentType));
      break;
    }
    case TLayerItemKind::ikDataSet:
      if (!parser) break;
      FViewItem = item;
      if (parser->UnloadType() != TVTUnloadType::utSeq) {
        FContentType = TVTXMIMemberContentType::ctEmpty;
        SetViewMode(TXMIViewMode::vmMemberList);
      } else {
        FContentType = parser->GetContentType(L"");
        SetViewMode(vtview::SequentialViewFor(parser->LRECL(), FContentType));
      }
      break;
    case TLayerItemKind::ikMessage:
      FViewItem = item;
      SetViewMode(TXMIViewMode::vmMessage);
      break;
    case TLayerItemKind::ikFile:
      // The file node of a data set keeps the view as it is; that of an archive or a tape
      // says what it holds.
      if (parser) break;
      FViewItem = item;
      SetViewMode(TXMIViewMode::vmLayer);
      break;
    default:
      FViewItem = item;
      SetViewMode(TXMIViewMode::vmLayer);
      break;
  }
  ShowFileInfo(1);
  SetPanelVisible(panelText);
  UpdateWindow(FHandle);
  RefreshActions();
  ShowViewMode();
}

void TfrmMain::SetViewMode(TXMIViewMode mode) {
  if (std::exchange(FEarlyMemberList, false) && mode == TXMIViewMode::vmMemberList) {
    FViewMode = mode;
    ShowViewMode();
    return;
  }
  TVTStringList& lines = memOutput->Lines();
  TVTXMIParser* parser = nullptr;
  if (FViewItem) {
    try {
      parser = vtview::ItemParser(*FViewItem);
    } catch (const std::exception&) {
      parser = nullptr;
    }
  }
  // The large views are made on demand from the file; the member list, the message and a
  // layer's summary are lists. The list is emptied (which drops any earlier view) before a
  // new source is set.
  std::unique_ptr<TVTLineSource> source;
  {
    TUpdateBracket bracket(lines);
    TBusyCursor busy;
    memOutput->Clear();
    int32_t measure = 0;
    auto longest = [&] {
      for (size_t i = 0; i < lines.Count(); ++i)
        if (static_cast<int32_t>(lines[i].size()) > measure) measure = static_cast<int32_t>(lines[i].size());
    };
    if (mode == TXMIViewMode::vmLayer) {
      if (FViewItem)
        for (const std::wstring& l : vtview::LayerSummaryLines(*FViewItem)) lines.Add(l);
      longest();
      memOutput->SetDisplayWidth(vtview::ViewModeDisplayWidth(mode, measure));
    } else if (mode == TXMIViewMode::vmLowLevel && FViewItem && FViewItem->Kind == TLayerItemKind::ikTapeFile) {
      // A tape file's low level: its blocks.
      for (const std::wstring& l : vtview::TapeBlockLines(*FViewItem->Node)) lines.Add(l);
      memOutput->SetDisplayWidth(vtview::ViewModeDisplayWidth(mode, 0));
    } else if (parser) {
      const std::wstring member = ViewMemberName();
      switch (mode) {
        case TXMIViewMode::vmNone:
        case TXMIViewMode::vmLayer: break;
        case TXMIViewMode::vmLowLevel: source = MakeLowLevelSource(*parser); break;
        case TXMIViewMode::vmMemberList: parser->GetMemberList(lines); break;
        case TXMIViewMode::vmHexDumpTranslate:
        case TXMIViewMode::vmHexDumpNative:
          parser->SetConvertData(vtview::ViewModeTranslates(mode));
          source = MakeMemberSource(*parser, member, true, vtview::ViewModeTranslates(mode));
          break;
        case TXMIViewMode::vmTextTranslated:
        case TXMIViewMode::vmTextNative:
          measure = parser->MaxRecordLength(member);
          parser->SetConvertData(vtview::ViewModeTranslates(mode));
          source = MakeMemberSource(*parser, member, false, vtview::ViewModeTranslates(mode));
          break;
        case TXMIViewMode::vmRecordText:
          measure = parser->LRECL();
          source = MakeRecordTextSource(*parser);
          break;
        case TXMIViewMode::vmRecordDump: source = MakeRecordDumpSource(*parser); break;
        case TXMIViewMode::vmMessage:
          parser->GetMessageLines(lines);
          longest();
          break;
      }
      const int32_t width = vtview::ViewModeDisplayWidth(mode, measure);
      if (width >= 0) memOutput->SetDisplayWidth(width);
    }
  }
  if (source) memOutput->SetSource(std::move(source));
  FViewMode = mode;
  ShowViewMode();
}

// ---- Status bar and commands' states ----

void TfrmMain::ShowViewMode() {
  const std::wstring text = vtview::ViewModeStatusText(FViewMode);
  SendMessageW(FStatus, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(text.c_str()));
}

// Status panel 0: what the selected node is (kind 1; the file's facts for the nodes of a plain
// XMIT file), or that the file was closed (kind 2).
void TfrmMain::ShowFileInfo(int kind) {
  std::wstring text;
  if (kind == 1 && FLayers) {
    const TLayerItem* item = SelectedItem();
    if (!item) item = ItemOf(FRootNode);
    if (item) {
      try {
        text = vtview::ItemStatusText(*item, vtview::ItemParser(*item));
      } catch (const std::exception& e) {
        text = L"Damaged: " + ExceptionText(e);
      }
    }
  } else if (kind == 2) {
    text = vtview::FileClosedText();
  }
  SendMessageW(FStatus, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TfrmMain::memOutputNewScrollPos() {
  const int64_t count = memOutput->Count();
  const std::wstring text = vtview::ScrollPosText(memOutput->LineNum(), count);
  // The line counter grows to hold the view's longest text ("Line: 80,530,615 of 80,530,653").
  if (count != FLinePanelCount) {
    FLinePanelCount = count;
    int width = Scale(kStatusWidths[1]);
    if (HDC dc = GetDC(FStatus)) {
      const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(FStatus, WM_GETFONT, 0, 0)));
      const std::wstring widest = vtview::ScrollPosText(count > 0 ? count - 1 : 0, count);
      SIZE extent = {};
      if (GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &extent))
        width = std::max(width, static_cast<int>(extent.cx) + Scale(16));
      SelectObject(dc, old);
      ReleaseDC(FStatus, dc);
    }
    if (width != FLinePanelWidth) {
      FLinePanelWidth = width;
      LayoutStatusBar();
    }
  }
  SendMessageW(FStatus, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

void TfrmMain::RefreshActions() {
  if (!memOutput) return;
  vtview::TActionInputs in;
  in.HasLines = memOutput->Count() > 0;
  in.SelectionActive = memOutput->SelectionActive();
  in.FileOpen = FLayers != nullptr;
  in.PanelHasText = GetWindowTextLengthW(FLabPan1) > 0;
  in.ViewMode = FViewMode;
  vtview::TActionStates s = vtview::RefreshActions(in);
  // The commands act on the selected node's layer: what it offers.
  if (const TLayerItem* item = SelectedItem()) {
    const vtview::TLayerCommands c = vtview::CommandsFor(*item, SelectedParser() != nullptr);
    s.SaveRawData = s.SaveRawData && c.SaveRaw;
    s.ViewXMIStructure = s.ViewXMIStructure && c.LowLevel;
    s.Extract = s.Extract && c.Extract;
  }
  auto enable = [this](int id, bool on) {
    const UINT flags = MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED);
    for (HMENU m : {FMenu, FPopTree, FPopData})
      if (m) EnableMenuItem(m, static_cast<UINT>(id), flags);
    if (FToolBar) SendMessageW(FToolBar, TB_ENABLEBUTTON, id, MAKELPARAM(on ? TRUE : FALSE, 0));
  };
  enable(IDM_PRINT, s.Print);
  enable(IDM_COPYALL, s.CopyAll);
  enable(IDM_SAVEDATA, s.SaveData);
  enable(IDM_SAVERAW, s.SaveRawData);
  enable(IDM_COPY, s.Copy);
  enable(IDM_EXTRACT, s.Extract);
  enable(IDM_VIEWSTRUCTURE, s.ViewXMIStructure);
  enable(IDM_TOGGLEPANEL, s.TogglePanel);
  enable(IDM_TOGGLENATIVE, s.ToggleNativeTranslate);
  for (int id : {IDM_FIND, IDM_FINDNEXT, IDM_FINDPREV}) enable(id, s.Find);
  enable(IDM_FINDALL, FLayers != nullptr);
  const bool results = FFindAllResults && FFindAllResults->Count() > 0;
  enable(IDM_FINDALLNEXT, results);
  enable(IDM_FINDALLPREV, results);
}
