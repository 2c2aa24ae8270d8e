// The main window's Find in All Members: the window, the search on its own thread (its own
// layers over the same file: nothing of the tree's is shared with it), the batches it hands
// over, and a result shown in the tree and the text pane.
#include "viewer/main.h"

#include <algorithm>
#include <exception>

#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/MainSupport.h"
#include "viewer/VTMemo.h"

using namespace vtmain;
using vtview::TLayerItem;
using vtview::TLayerItemKind;

namespace {

// The views that show a member's (or a sequential data set's) lines as the search reads them.
bool LineView(TXMIViewMode m) {
  return m == TXMIViewMode::vmTextTranslated || m == TXMIViewMode::vmTextNative || m == TXMIViewMode::vmRecordText;
}

}  // namespace

// Ctrl+Shift+F: the window, its pattern selected (a selected block of one row proposes its text).
void TfrmMain::actFindAllExecute() {
  if (!FFindAllBox) {
    FFindAllBox = std::make_unique<TfrmFindAll>(FHandle, FInstance, FUIFont, FDpi);
    FFindAllBox->OnFind = [this] { FindAllStart(); };
    FFindAllBox->OnStop = [this] {
      if (FFindAllRun) FFindAllRun->Cancel();
    };
    FFindAllBox->OnFound = [this] { FindAllTake(); };
    FFindAllBox->OnOpen = [this](int64_t i) { FindAllShow(i); };
    // Closing the window ends its search; the results stay for F4.
    FFindAllBox->OnHide = [this] {
      FindAllStop();
      SetFocus(memOutput ? memOutput->Handle() : FHandle);
    };
    FFindAllBox->SetResults(FFindAllResults.get());
  }
  std::wstring proposal;
  if (memOutput->SelectionActive() && memOutput->Logic().BY1() == memOutput->Logic().BY2()) {
    proposal = memOutput->SelectedText();
    if (proposal.size() >= 2 && proposal.compare(proposal.size() - 2, 2, L"\r\n") == 0)
      proposal.resize(proposal.size() - 2);
  }
  FFindAllBox->Show(proposal);
}

void TfrmMain::SetFindAllStatus(const std::wstring& text) {
  if (FFindAllBox) FFindAllBox->SetStatus(text);
}

// Searches the selected node's layer (the file node: everything) with the window's options.
void TfrmMain::FindAllStart() {
  if (!FFindAllBox) return;
  FindAllStop();
  const TVTFindAllOptions options = FFindAllBox->Options();
  if (!FLayers) {
    SetFindAllStatus(L"No file is open.");
    return;
  }
  if (options.Pattern.empty()) {
    SetFindAllStatus(L"Type the text to find.");
    return;
  }
  const TLayerItem* item = SelectedItem();
  if (!item) item = ItemOf(FRootNode);
  TVTLayerNode* node = item && item->Node ? item->Node : &FLayers->Root();
  // The layer's path below the file, which the search's own tree resolves again.
  std::wstring layerPath;
  for (const TVTLayerNode* n = node; n && n->Parent(); n = n->Parent())
    layerPath = layerPath.empty() ? n->Name() : n->Name() + L"/" + layerPath;
  FFindAllCurrent = -1;
  FFindAllBox->SetResults(nullptr);
  FFindAllResults = std::make_unique<TVTFindAllResults>(FXMIFile, node->Path());
  FFindAllBox->SetResults(FFindAllResults.get());
  // The parsers of the search read with the translation table the view reads with.
  const std::wstring table = FAppSettings->GetVariantValue(L"SBCSTranslate").AsString();
  auto setup = [table](TVTXMIParser& p) {
    if (!table.empty() && vtplatform::FileExists(table)) p.LoadSBCSTable(table);
  };
  const HWND box = FFindAllBox->Handle();
  FFindAllRun = std::make_unique<TVTFindAllRun>(FXMIFile, layerPath, options, setup,
                                                [box] { PostMessageW(box, TfrmFindAll::kMsgFound, 0, 0); });
  FFindAllBox->SetRunning(true);
  SetFindAllStatus(L"Searching...");
  RefreshActions();
}

void TfrmMain::FindAllStop() {
  if (!FFindAllRun) return;
  FFindAllRun->Cancel();
  FFindAllRun->Join();
  FindAllTake();
}

// What the search found since the last batch, and how far it is; its end.
void TfrmMain::FindAllTake() {
  if (!FFindAllRun || !FFindAllResults) return;
  std::vector<TVTFindAllHit> batch;
  const TVTFindAllProgress p = FFindAllRun->Take(batch);
  const bool first = FFindAllResults->Count() == 0;
  for (const TVTFindAllHit& m : batch)
    if (!FFindAllResults->Add(m)) break;
  if (!p.Running) {
    FFindAllRun->Join();
    FFindAllRun.reset();
  }
  if (FFindAllBox) {
    FFindAllBox->ResultsChanged();
    if (!p.Running) FFindAllBox->SetRunning(false);
    SetFindAllStatus(VTFindAllStatusText(p, FFindAllResults->Count(), FFindAllResults->Cap()));
  }
  // F4 and Shift+F4 are offered from the first result on.
  if (!p.Running || (first && FFindAllResults->Count() > 0)) RefreshActions();
}

void TfrmMain::FindAllStep(bool forward) {
  if (!FFindAllResults) return;
  int64_t current = FFindAllBox ? FFindAllBox->SelectedResult() : -1;
  if (current < 0) current = FFindAllCurrent;
  const int64_t next = FFindAllResults->Step(current, forward, true);
  if (next >= 0) FindAllShow(next);
}

// The result's member selected in the tree (the layers down to it opened), its view shown
// with the match's line scrolled into sight and the match marked.
void TfrmMain::FindAllShow(int64_t i) {
  if (!FFindAllResults || !FLayers || i < 0 || i >= static_cast<int64_t>(FFindAllResults->Count())) return;
  const size_t r = static_cast<size_t>(i);
  FFindAllCurrent = i;
  if (FFindAllBox) FFindAllBox->SelectResult(i);
  HTREEITEM h = nullptr;
  try {
    h = FindAllTreeItem(FFindAllResults->LayerPath(r), FFindAllResults->Member(r));
  } catch (const std::exception& e) {
    SetFindAllStatus(ExceptionText(e));
    return;
  }
  if (!h) {
    SetFindAllStatus(L"The result's member is not in the tree.");
    return;
  }
  if (TreeView_GetSelection(FTree) != h)
    TreeView_SelectItem(FTree, h);
  else if (FViewItem != ItemOf(h) || !LineView(FViewMode))
    treeXMIChange();
  TreeView_EnsureVisible(FTree, h);
  const int64_t line = FFindAllResults->Line(r);
  if (line > 0 && LineView(FViewMode) && line <= memOutput->Count())
    memOutput->ShowMatch(line - 1, FFindAllResults->Column(r), FFindAllResults->Length(r));
  RefreshActions();
}

HTREEITEM TfrmMain::FindAllTreeItem(const std::wstring& layerPath, const std::wstring& member) {
  TVTLayerNode* target = layerPath.empty() ? &FLayers->Root() : &FLayers->Resolve(layerPath);
  std::vector<TVTLayerNode*> chain;
  for (TVTLayerNode* n = target; n; n = n->Parent()) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());
  // From the file's item down: each layer's item below the one before (a member that holds a
  // layer below its data set's item; a sequential data set's records below its item).
  HTREEITEM h = FRootNode;
  for (size_t k = 1; k < chain.size() && h; ++k) {
    TVTLayerNode* n = chain[k];
    HTREEITEM next = nullptr;
    if (n->Role() == TVTNodeRole::nrMember) {
      const HTREEITEM ds = DataSetItemUnder(h, n->Parent());
      next = ds ? MemberItemUnder(ds, n->Name()) : nullptr;
    } else {
      FillItem(h);
      TreeView_Expand(FTree, h, TVE_EXPAND);
      for (HTREEITEM c = TreeView_GetChild(FTree, h); c && !next; c = TreeView_GetNextSibling(FTree, c)) {
        const TLayerItem* ci = ItemOf(c);
        if (!ci) continue;
        if (ci->Node == n && (ci->Kind == TLayerItemKind::ikZipEntry || ci->Kind == TLayerItemKind::ikTapeFile ||
                              ci->Kind == TLayerItemKind::ikRecords)) {
          next = c;
        } else if (ci->Kind == TLayerItemKind::ikDataSet && ci->Node == n->Parent()) {
          FillItem(c);
          TreeView_Expand(FTree, c, TVE_EXPAND);
          for (HTREEITEM g = TreeView_GetChild(FTree, c); g && !next; g = TreeView_GetNextSibling(FTree, g)) {
            const TLayerItem* gi = ItemOf(g);
            if (gi && gi->Node == n && gi->Kind == TLayerItemKind::ikRecords) next = g;
          }
        }
      }
    }
    h = next;
  }
  if (!h) return nullptr;
  const HTREEITEM ds = DataSetItemUnder(h, target);
  if (!ds || member.empty()) return ds;
  return MemberItemUnder(ds, member);
}

HTREEITEM TfrmMain::DataSetItemUnder(HTREEITEM h, TVTLayerNode* node) {
  const TLayerItem* hi = ItemOf(h);
  if (hi && hi->Kind == TLayerItemKind::ikDataSet && hi->Node == node) return h;
  FillItem(h);
  TreeView_Expand(FTree, h, TVE_EXPAND);
  for (HTREEITEM c = TreeView_GetChild(FTree, h); c; c = TreeView_GetNextSibling(FTree, c)) {
    const TLayerItem* ci = ItemOf(c);
    if (ci && ci->Kind == TLayerItemKind::ikDataSet && ci->Node == node) return c;
  }
  return nullptr;
}

HTREEITEM TfrmMain::MemberItemUnder(HTREEITEM dataSet, const std::wstring& member) {
  const TLayerItem* di = ItemOf(dataSet);
  if (!di || !di->Node) return nullptr;
  TVTXMIParser& p = di->Node->DataSet();
  int32_t index = -1;
  const int32_t n = p.MemberCount();
  for (int32_t i = 0; i < n && index < 0; ++i)
    if (p.MemberName(i) == member) index = i;
  if (index < 0) return nullptr;
  TreeView_Expand(FTree, dataSet, TVE_EXPAND);
  for (HTREEITEM c = TreeView_GetChild(FTree, dataSet); c; c = TreeView_GetNextSibling(FTree, c)) {
    const TLayerItem* ci = ItemOf(c);
    if (ci && ci->Kind == TLayerItemKind::ikMember && ci->Member == index) return c;
  }
  return nullptr;
}
