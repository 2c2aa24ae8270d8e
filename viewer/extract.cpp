#include "viewer/extract.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <shlwapi.h>

#include <vector>

#include "viewer/DorvexIds.h"
#include "viewer/exSystemSupport.h"

namespace {

const wchar_t kTitle[] = L"Extract All Data From XMI";

struct TExtractState {
  std::wstring Folder;  // in: the folder first shown; out: the folder chosen
  bool Subfolder = true;
  bool Nested = false;  // "Unpack nested libraries too"
};

std::wstring WindowText(HWND wnd) {
  const int n = GetWindowTextLengthW(wnd);
  if (n <= 0) return std::wstring();
  std::vector<wchar_t> buf(static_cast<size_t>(n) + 1);
  const int got = GetWindowTextW(wnd, buf.data(), n + 1);
  return std::wstring(buf.data(), static_cast<size_t>(got > 0 ? got : 0));
}

// The edit box's text as a folder: surrounding blanks and one pair of enclosing quotes (as a
// pasted path may carry) removed.
std::wstring CleanFolder(std::wstring s) {
  auto trim = [&s] {
    const size_t b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos) {
      s.clear();
      return;
    }
    s = s.substr(b, s.find_last_not_of(L" \t") - b + 1);
  };
  trim();
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') {
    s = s.substr(1, s.size() - 2);
    trim();
  }
  return s;
}

// A relative path is taken from base (the folder the dialog first showed), not from whatever
// the program's current folder happens to be.
std::wstring Absolute(const std::wstring& path, const std::wstring& base) {
  if (path.empty() || base.empty() || !PathIsRelativeW(path.c_str())) return path;
  // "\dir" is relative to the current drive only: keep it as typed.
  if (path[0] == L'\\' || path[0] == L'/') return path;
  std::wstring b = base;
  if (b.back() != L'\\' && b.back() != L'/') b += L'\\';
  return b + path;
}

// The nearest existing folder at or above path, for the browser to start in; empty if none.
std::wstring ExistingFolder(std::wstring path) {
  while (!path.empty()) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return path;
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut + 1 == path.size()) break;
    path.erase(cut + 1);
  }
  return std::wstring();
}

// The system's folder picker (the common item dialog in folder mode), starting at and
// pre-filled with start. True with folder set when the user confirmed.
bool PickFolderModern(HWND owner, const std::wstring& start, std::wstring& folder, bool& available) {
  available = false;
  IFileOpenDialog* dlg = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dlg))) ||
      !dlg)
    return false;
  available = true;
  bool chosen = false;
  FILEOPENDIALOGOPTIONS opts = 0;
  dlg->GetOptions(&opts);
  dlg->SetOptions(opts | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dlg->SetTitle(L"Select Directory");
  dlg->SetOkButtonLabel(L"Select");
  const std::wstring existing = ExistingFolder(start);
  if (!existing.empty()) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(existing.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&item))) &&
        item) {
      dlg->SetFolder(item);
      item->Release();
    }
  }
  if (!start.empty()) dlg->SetFileName(start.c_str());
  if (SUCCEEDED(dlg->Show(owner))) {
    IShellItem* result = nullptr;
    if (SUCCEEDED(dlg->GetResult(&result)) && result) {
      PWSTR path = nullptr;
      if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        folder = path;
        chosen = true;
        CoTaskMemFree(path);
      }
      result->Release();
    }
  }
  dlg->Release();
  return chosen;
}

int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

// The classic folder browser, where the common item dialog is missing.
bool PickFolderClassic(HWND owner, const std::wstring& start, std::wstring& folder) {
  const std::wstring existing = ExistingFolder(start);
  BROWSEINFOW bi = {};
  bi.hwndOwner = owner;
  bi.lpszTitle = L"Select Directory";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = BrowseCallback;
  bi.lParam = existing.empty() ? 0 : reinterpret_cast<LPARAM>(existing.c_str());
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return false;
  std::vector<wchar_t> path(32768);
  const bool ok = SHGetPathFromIDListEx(pidl, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT) != FALSE;
  CoTaskMemFree(pidl);
  if (ok) folder = path.data();
  return ok;
}

void Browse(HWND dlg) {
  HWND edit = GetDlgItem(dlg, IDC_EXTRACT_PATH);
  auto* st = reinterpret_cast<TExtractState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  const std::wstring start = Absolute(CleanFolder(WindowText(edit)), st ? st->Folder : std::wstring());
  // COM is normally running on this thread already; this only makes sure of it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::wstring folder;
  bool available = false;
  bool chosen = PickFolderModern(dlg, start, folder, available);
  if (!available) chosen = PickFolderClassic(dlg, start, folder);
  if (SUCCEEDED(com)) CoUninitialize();
  if (chosen) {
    SetWindowTextW(edit, folder.c_str());
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  SetFocus(edit);
}

// The browse button lies over the edit box's right end: the text stays clear of it.
void FitBrowseButton(HWND dlg) {
  HWND edit = GetDlgItem(dlg, IDC_EXTRACT_PATH);
  HWND button = GetDlgItem(dlg, IDC_EXTRACT_BROWSE);
  RECT er, br;
  GetWindowRect(edit, &er);
  GetWindowRect(button, &br);
  const int inner = GetSystemMetrics(SM_CXEDGE);
  const int margin = er.right - br.left - inner + 2;
  if (margin > 0) SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, margin));
  // Above the edit box, so that the box never paints over it.
  SetWindowPos(button, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(GetDlgItem(dlg, IDC_EXTRACT_LABEL), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ExtractProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<TExtractState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<TExtractState*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      SetDlgItemTextW(dlg, IDC_EXTRACT_PATH, st->Folder.c_str());
      CheckDlgButton(dlg, IDC_EXTRACT_SUBDIR, BST_CHECKED);
      CheckDlgButton(dlg, IDC_EXTRACT_NESTED, st->Nested ? BST_CHECKED : BST_UNCHECKED);
      FitBrowseButton(dlg);
      CentreOnScreen(dlg);
      HWND edit = GetDlgItem(dlg, IDC_EXTRACT_PATH);
      SetFocus(edit);
      SendMessageW(edit, EM_SETSEL, 0, -1);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_EXTRACT_BROWSE:
          if (HIWORD(wp) == BN_CLICKED) Browse(dlg);
          return TRUE;
        case IDOK: {
          const std::wstring folder = Absolute(CleanFolder(WindowText(GetDlgItem(dlg, IDC_EXTRACT_PATH))), st->Folder);
          if (folder.empty()) {
            MessageBoxW(dlg, L"Enter the folder to extract to.", kTitle, MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(dlg, IDC_EXTRACT_PATH));
            return TRUE;
          }
          st->Folder = folder;
          st->Subfolder = IsDlgButtonChecked(dlg, IDC_EXTRACT_SUBDIR) == BST_CHECKED;
          st->Nested = IsDlgButtonChecked(dlg, IDC_EXTRACT_NESTED) == BST_CHECKED;
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void TfrmExtract::RegisterClass(HINSTANCE inst) {
  // The template names this class, so that other programs (and the tests) find the dialog.
  RegisterDialogClass(inst, DORVEX_EXTRACT_CLASS);
}

bool TfrmExtract::Execute(HINSTANCE inst, HWND owner, std::wstring& folder, bool& subfolder, bool& nested) {
  RegisterClass(inst);
  TExtractState st;
  st.Folder = folder;
  st.Nested = nested;
  const INT_PTR r = DialogBoxParamW(inst, MAKEINTRESOURCEW(IDD_EXTRACT), owner, ExtractProc,
                                    reinterpret_cast<LPARAM>(&st));
  if (r != IDOK) return false;
  folder = st.Folder;
  subfolder = st.Subfolder;
  nested = st.Nested;
  return true;
}
