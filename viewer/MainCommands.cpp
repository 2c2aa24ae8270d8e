// The main window's commands: they act on the selected node's layer (its data set, member or
// view), the file dialogs they ask with, extraction, the information panel's buttons, the
// tree's menu and finding text in the pane.
#include "viewer/main.h"

#include <shellapi.h>
#include <shobjidl.h>

#include <stdexcept>

#include "common/VTTextWriter.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/MainSupport.h"
#include "viewer/VTHelp.h"
#include "viewer/VTMRUList.h"
#include "viewer/VTMemo.h"
#include "viewer/VTPreferencesLogic.h"
#include "viewer/VTViewerSettings.h"
#include "viewer/about.h"
#include "viewer/extract.h"
#include "viewer/preferences.h"

using namespace vtmain;
using vtview::TLayerItem;
using vtview::TLayerItemKind;

namespace {

// Shows an open or save dialog and releases it; the chosen file's path, or empty.
std::wstring ShowFileDialog(IFileDialog* dlg, HWND owner) {
  std::wstring chosen;
  if (SUCCEEDED(dlg->Show(owner))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dlg->GetResult(&item)) && item) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        chosen = path;
        CoTaskMemFree(path);
      }
      item->Release();
    }
  }
  dlg->Release();
  return chosen;
}

}  // namespace

void TfrmMain::OnCommand(int id) {
  if (FMRUList && FMRUList->HandleCommand(static_cast<UINT>(id))) return;
  switch (id) {
    case IDM_OPEN: actOpenXMIAccept(); break;
    case IDM_CLOSE: CloseXMIFile(); break;
    case IDM_EXIT: PostMessageW(FHandle, WM_CLOSE, 0, 0); break;
    case IDM_COPY:
      if (memOutput->SelectionActive()) memOutput->CopyToClipboard();
      break;
    case IDM_COPYALL:
      if (memOutput->Count() > 0 && !memOutput->CopyAllToClipboard())
        ShowMessage(L"This view is too large for the clipboard. Use Save Current Data to write it to a file "
                    L"instead.",
                    MB_ICONINFORMATION);
      break;
    case IDM_SAVEDATA: actSaveDataExecute(); break;
    case IDM_SAVERAW: actSaveRawDataExecute(); break;
    case IDM_PRINT:
      if (memOutput->Count() > 0)
        FPrinter.Print(FHandle, memOutput->Source(), memOutput->DisplayWidth(), memOutput->FontName());
      break;
    case IDM_FIND: actFindExecute(); break;
    case IDM_FINDNEXT: FindNext(true); break;
    case IDM_FINDPREV: FindNext(false); break;
    case IDM_FINDALL: actFindAllExecute(); break;
    case IDM_FINDALLNEXT: FindAllStep(true); break;
    case IDM_FINDALLPREV: FindAllStep(false); break;
    case IDM_PRINTSETUP: FPrinter.PrintSetup(FHandle); break;
    case IDM_EXTRACT: actExtractExecute(); break;
    case IDM_PREFERENCES: actPreferencesExecute(); break;
    case IDM_HELPCONTENTS: OpenHelpDocument(FHandle); break;
    case IDM_TOGGLEPANEL: actTogglePanelExecute(); break;
    case IDM_TOGGLENATIVE: {
      const TXMIViewMode next = vtview::ToggledNativeTranslate(FViewMode);
      if (next != FViewMode) SetViewMode(next);
      RefreshActions();
      break;
    }
    case IDM_VIEWSTRUCTURE:
      // The records of the selected node's data set (a nested library's own XMIT records), or
      // a tape file's blocks.
      if (SelectedParser() || (SelectedItem() && SelectedItem()->Kind == TLayerItemKind::ikTapeFile)) {
        FViewItem = SelectedItem();
        SetViewMode(TXMIViewMode::vmLowLevel);
        RefreshActions();
      }
      break;
    case IDM_ABOUT: actAboutExecute(); break;
    case IDC_SAVE: cmdSaveClick(); break;
    case IDC_LAUNCH: cmdLaunchClick(); break;
    case IDC_OPENLAYER: cmdOpenLayerClick(); break;
    default: break;
  }
}

// ---- Commands ----

std::wstring TfrmMain::SelectedCaption() const {
  HTREEITEM sel = TreeView_GetSelection(FTree);
  if (!sel) return L"";
  // A member's caption may carry a mark ("M3 (partial)"); its name is what files are named by.
  const std::wstring member = SelectedMemberName();
  if (!member.empty()) return member;
  wchar_t text[1024] = {};
  TVITEMW it = {};
  it.mask = TVIF_TEXT;
  it.hItem = sel;
  it.pszText = text;
  it.cchTextMax = 1024;
  return TreeView_GetItem(FTree, &it) ? std::wstring(text) : std::wstring();
}

vtcmd::TVTNodeKind TfrmMain::SelectedNodeKind() const {
  const TLayerItem* item = SelectedItem();
  return item ? vtview::DialogNodeKind(item->Kind) : vtcmd::TVTNodeKind::nkNone;
}

// An open or save dialog set up as the command asks (title, filters, folder, name); the chosen
// path or empty.
std::wstring TfrmMain::AskFileName(bool save, const vtcmd::TVTFileDialogSetup& setup) {
  IFileDialog* dlg = nullptr;
  HRESULT hr = save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                       reinterpret_cast<void**>(&dlg))
                    : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                       reinterpret_cast<void**>(&dlg));
  if (FAILED(hr) || !dlg) throw std::runtime_error("The file dialog could not be shown");
  std::vector<COMDLG_FILTERSPEC> filters;
  for (const vtcmd::TVTFileFilter& f : setup.Filters) filters.push_back({f.Description.c_str(), f.Pattern.c_str()});
  if (!filters.empty()) {
    dlg->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
    // The type that matches the default extension is the one selected, so a name that has the
    // extension keeps it (a dialog adds the selected type's extension to a name without it).
    const UINT type = vtcmd::FilterIndexForExtension(setup.Filters, setup.DefaultExt);
    if (type > 0) dlg->SetFileTypeIndex(type);
  }
  if (!setup.Title.empty()) dlg->SetTitle(setup.Title.c_str());
  const std::wstring ext = vtcmd::DialogDefaultExtension(setup.DefaultExt);
  if (!ext.empty()) dlg->SetDefaultExtension(ext.c_str());
  if (!setup.FileName.empty()) dlg->SetFileName(setup.FileName.c_str());
  IShellItem* folder = nullptr;
  if (!setup.Folder.empty() && vtplatform::DirectoryExists(setup.Folder) &&
      SUCCEEDED(SHCreateItemFromParsingName(setup.Folder.c_str(), nullptr, IID_PPV_ARGS(&folder)))) {
    dlg->SetFolder(folder);
    folder->Release();
  }
  FILEOPENDIALOGOPTIONS opts = 0;
  dlg->GetOptions(&opts);
  opts |= FOS_FORCEFILESYSTEM;
  opts |= save ? FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN : FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
  dlg->SetOptions(opts);
  return ShowFileDialog(dlg, FHandle);
}

void TfrmMain::actOpenXMIAccept() {
  const std::wstring chosen = AskFileName(false, vtcmd::OpenDialogSetup());
  if (!chosen.empty() && vtplatform::FileExists(chosen)) OpenXMIFile(chosen);
}

// Save Current Data: the pane's lines as a text file (ANSI code page, CR LF).
void TfrmMain::actSaveDataExecute() {
  if (!FLayers) return;
  const std::wstring chosen = AskFileName(true, vtcmd::SaveDataSetup(SelectedNodeKind(), SelectedCaption(), FXMIFile));
  if (chosen.empty()) return;
  TBusyCursor busy;
  // Line by line: a view made on demand is never held whole.
  TVTLineSource& source = memOutput->Source();
  TVTTextWriter f(chosen);
  const int64_t count = source.Count();
  for (int64_t i = 0; i < count; ++i) f.WriteLine(source.Line(i));
  f.Close();
}

// Save Current Native Data: the selected member's (or data set's) host bytes, from its own
// layer; with the panel shown, what its Save does.
void TfrmMain::actSaveRawDataExecute() {
  TVTXMIParser* parser = SelectedParser();
  if (!parser) return;
  if (FPanelVisible) {
    cmdSaveClick();
    return;
  }
  const std::wstring caption = SelectedCaption();
  const vtcmd::TVTNodeKind kind = SelectedNodeKind();
  const std::wstring chosen = AskFileName(true, vtcmd::SaveRawSetup(kind, caption, FXMIFile));
  if (chosen.empty()) return;
  TBusyCursor busy;
  if (kind == vtcmd::TVTNodeKind::nkDataSet && parser->UnloadType() == TVTUnloadType::utSeq) {
    // A sequential data set's native data: its records' host bytes, one after another (a
    // variable-length record behind its descriptor), as a binary transfer gives them.
    vtplatform::TVTFileStream out(chosen, vtplatform::TVTFileStream::TMode::Create);
    parser->WriteRawRecords([&out](const uint8_t* data, size_t len) { out.Write(data, len); });
    out.Close();
    return;
  }
  parser->SaveRawMemberData(caption, chosen);
}

// The panel's "Save": the member's host bytes to a file the user names.
void TfrmMain::cmdSaveClick() {
  const std::wstring member = SelectedMemberName();
  TVTXMIParser* parser = SelectedParser();
  if (!parser || member.empty()) return;
  const std::wstring chosen = AskFileName(true, vtcmd::SaveEmbeddedSetup(FContentType, FDerivedExt, FNewName));
  if (chosen.empty()) return;
  TBusyCursor busy;
  parser->SaveRawMemberData(member, chosen);
}

// The panel's "Open": the member's layer below it, its data set selected (which shows its
// member list), as expanding the member does.
void TfrmMain::cmdOpenLayerClick() {
  const HTREEITEM sel = TreeView_GetSelection(FTree);
  const TLayerItem* item = SelectedItem();
  if (!sel || !item || item->Kind != TLayerItemKind::ikMember) return;
  TreeView_Expand(FTree, sel, TVE_EXPAND);
  HTREEITEM target = TreeView_GetChild(FTree, sel);
  for (HTREEITEM c = target; c; c = TreeView_GetNextSibling(FTree, c)) {
    const TLayerItem* ci = ItemOf(c);
    if (ci && ci->Kind == TLayerItemKind::ikDataSet) {
      target = c;
      break;
    }
  }
  if (target) {
    TreeView_SelectItem(FTree, target);
    TreeView_EnsureVisible(FTree, target);
  }
  SetFocus(FTree);
}

// Extract all: the folder and the boxes from the dialog, then the selected node's data set (at
// the file node, everything), or with "Unpack nested libraries too" that layer and every layer
// below it; the progress in the status bar and the outcome (or what failed) in a message box.
void TfrmMain::actExtractExecute() {
  const TLayerItem* item = SelectedItem();
  if (!FLayers) return;
  if (!item) item = ItemOf(FRootNode);
  if (!item || !item->Node) return;
  TVTXMIParser* parser = SelectedParser();
  std::wstring folder = vtplatform::ExtractFileDir(FXMIFile);
  if (!folder.empty() && folder.back() != vtplatform::PathDelimiter()) folder += vtplatform::PathDelimiter();
  bool subfolder = true;
  bool nested = false;
  if (!TfrmExtract::Execute(FInstance, FHandle, folder, subfolder, nested)) return;
  auto progress = [this](const TVTExtractStep& step) {
    const std::wstring text = ExtractProgressText(step);
    SendMessageW(FStatus, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    UpdateWindow(FHandle);
    UpdateWindow(FStatus);
  };
  TExtractOutcome outcome;
  {
    TBusyCursor busy;
    // A file of several data sets (an archive, a tape) has no one data set: all of them.
    if (nested || !parser)
      outcome = RunLayerExtraction(*item->Node, folder, subfolder, progress);
    else
      outcome = RunExtraction(*parser, folder, subfolder, progress);
  }
  ShowFileInfo(1);
  ShowMessage(outcome.Message, TfrmExtract::OutcomeFlags(outcome));
}

// Preferences: whether confirmed or cancelled, the pane takes the stored colours and face.
void TfrmMain::actPreferencesExecute() {
  TfrmPreferences::ChangeSettings(FInstance, FHandle, *FAppSettings);
  ApplyPaneSettings(true);
}

void TfrmMain::ApplyPaneSettings(bool withFace) {
  const TVTPaneColors colors = StoredPaneColors(*FAppSettings);
  memOutput->SetFontColor(PreferenceRGB(colors.Text));
  memOutput->SetColor(PreferenceRGB(colors.Back));
  if (withFace) memOutput->SetFontName(FAppSettings->GetVariantValue(L"FontName").AsString());
}

void TfrmMain::actTogglePanelExecute() {
  FTogglePanelChecked = !FTogglePanelChecked;
  CheckMenuItem(FMenu, IDM_TOGGLEPANEL, MF_BYCOMMAND | (FTogglePanelChecked ? MF_CHECKED : MF_UNCHECKED));
  SetPanelVisible(!FPanelVisible);
}

// The panel's "Launch": the member's host bytes to a temporary file with the embedded file's
// extension, opened with the program the system associates with it. The files (and the empty
// ones the system made to reserve their names) are deleted at shutdown.
void TfrmMain::cmdLaunchClick() {
  const std::wstring member = SelectedMemberName();
  TVTXMIParser* parser = SelectedParser();
  if (!parser || member.empty()) return;
  const std::wstring reserved = vtplatform::TempFileName(L"VT_");
  FTempFiles.push_back(reserved);
  const std::wstring name = reserved + FDerivedExt;
  FTempFiles.push_back(name);
  {
    TBusyCursor busy;
    parser->SaveRawMemberData(member, name);
  }
  ShellExecuteW(FHandle, L"open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TfrmMain::actAboutExecute() { TfrmAbout::ShowModal(FInstance, FHandle, FVersionText); }

void TfrmMain::ShowPopupForTree() {
  // A right click on the selected node opens the tree's menu; on another node it selects it.
  POINT p;
  GetCursorPos(&p);
  TVHITTESTINFO hit = {};
  hit.pt = p;
  ScreenToClient(FTree, &hit.pt);
  HTREEITEM item = TreeView_HitTest(FTree, &hit);
  if (!item || !(hit.flags & TVHT_ONITEM)) return;
  if (item != TreeView_GetSelection(FTree)) {
    TreeView_SelectItem(FTree, item);
    UpdateWindow(FHandle);
    return;
  }
  RefreshActions();
  TrackPopupMenu(FPopTree, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, FHandle, nullptr);
}

// ---- Find ----

// Ctrl+F: the find box, its text selected (a selected block of one row proposes its text).
void TfrmMain::actFindExecute() {
  if (!FFindBox) {
    FFindBox = std::make_unique<TfrmFind>(FHandle, FInstance, FUIFont, FDpi);
    FFindBox->OnFindNext = [this] {
      try {
        FFindRequest = FFindBox->Request();
        FindNext(FFindRequest.Down);
      } catch (const std::exception& e) {
        appEventsException(e);
      }
    };
    FFindBox->OnHide = [this] { SetFocus(memOutput ? memOutput->Handle() : FHandle); };
  }
  std::wstring proposal;
  if (memOutput->SelectionActive() && memOutput->Logic().BY1() == memOutput->Logic().BY2()) {
    proposal = memOutput->SelectedText();
    if (proposal.size() >= 2 && proposal.compare(proposal.size() - 2, 2, L"\r\n") == 0)
      proposal.resize(proposal.size() - 2);
  }
  FFindBox->Show(proposal);
}

// Searches from just after (down) or before (up) the selected block's start, or from the top
// line without a selection. A long search shows the busy cursor and stops at Esc.
void TfrmMain::FindNext(bool down) {
  if (FFindRequest.Text.empty()) {
    actFindExecute();
    return;
  }
  if (!memOutput || memOutput->Count() == 0) return;
  const TVTMemoLogic& logic = memOutput->Logic();
  int64_t line = memOutput->LineNum();
  int64_t column = 0;
  if (logic.SelectionActive()) {
    line += logic.BY1();
    column = int64_t(logic.BX1()) + (down ? 1 : 0);
  }
  TVTFindRequest request = FFindRequest;
  request.Down = down;
  TVTFindHit hit;
  TVTFindOutcome outcome;
  {
    TBusyCursor busy;
    // Esc pressed while searching (other keys typed meanwhile are dropped with it).
    auto escape = [] {
      MSG m;
      bool stop = false;
      while (PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
        if (m.wParam == VK_ESCAPE) stop = true;
      return stop;
    };
    outcome = VTFindText(memOutput->Source(), request, line, column, hit, escape, 2048);
  }
  if (outcome == TVTFindOutcome::Found) {
    memOutput->ShowMatch(hit.Line, hit.Column, static_cast<int64_t>(request.Text.size()));
    RefreshActions();
  } else if (outcome == TVTFindOutcome::NotFound) {
    ShowMessage(L"Cannot find \"" + request.Text + L"\"", MB_ICONINFORMATION);
  }
}

