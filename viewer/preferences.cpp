/*
 * Runs the modal preferences dialog over a TPrefState that ChangeSettings keeps on its own stack
 * and passes to the dialog procedure through DialogBoxParamW. WM_INITDIALOG stores that state in
 * DWLP_USER, and LoadControls fills the controls from the settings. The colour and font pickers
 * change the working values at once and repaint the preview, but the check boxes and the table
 * path are read only when OK is pressed. SaveControls then writes everything into the store, and
 * WM_DESTROY frees the preview's font and brush before the state goes out of scope.
 */
#include "viewer/preferences.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/VTAppSettings.h"
#include "viewer/VTPreferencesLogic.h"
#include "viewer/exSystemSupport.h"

namespace {

const wchar_t kMessageTitle[] = L"Dorvex";
// The preview's text height in pixels at 96 dots per inch.
const int kPreviewHeight = 20;

// Lives for exactly one DialogBoxParamW call. Values is the working copy that the pickers edit.
// PreviewFont and BackBrush belong to this state: each is swapped for a new one only after the new
// one was created, and both are freed on WM_DESTROY.
struct TPrefState {
  TVTAppSettings* Settings = nullptr;
  TPreferences Values;
  HFONT PreviewFont = nullptr;
  HBRUSH BackBrush = nullptr;
  // The colour dialog's sixteen custom colours, kept while the dialog is open.
  COLORREF CustomColors[16] = {};
};

std::wstring WindowText(HWND wnd) {
  const int n = GetWindowTextLengthW(wnd);
  if (n <= 0) return std::wstring();
  std::vector<wchar_t> buf(static_cast<size_t>(n) + 1);
  // The buffer has room for the terminator. The length comes from what was actually copied,
  // because the text can be shorter than the length asked for a moment before.
  const int got = GetWindowTextW(wnd, buf.data(), n + 1);
  return std::wstring(buf.data(), static_cast<size_t>(got > 0 ? got : 0));
}

// The folder of the running program, without a trailing separator.
std::wstring ProgramFolder() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    // A truncated path comes back with n equal to the buffer size. So the buffer doubles from
    // MAX_PATH (260, 520, … 33280), and the loop gives up once a truncated call already had at
    // least 32768 characters.
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::wstring();
    if (n < buf.size()) return vtplatform::ExtractFileDir(std::wstring(buf.data(), n));
    if (buf.size() >= 32768) return std::wstring();
    buf.resize(buf.size() * 2);
  }
}

void ShowError(HWND owner, const std::wstring& what, const std::wstring& reason) {
  const std::wstring text = what + L"\r\n\r\n" + reason;
  MessageBoxW(owner, text.c_str(), kMessageTitle, MB_ICONERROR | MB_OK);
}

std::wstring HResultText(HRESULT hr) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&text), 0,
                                 nullptr);
  std::wstring s = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == L'\r' || s.back() == L'\n' || s.back() == L' ')) s.pop_back();
  if (s.empty()) {
    wchar_t code[32];
    // An HRESULT with no system text is shown as "Error 0x" followed by eight hex digits.
    swprintf(code, 32, L"Error 0x%08lX", static_cast<unsigned long>(hr));
    s = code;
  }
  return s;
}

// The preview's face at its fixed height, with a fixed-pitch fallback when the face is missing.
void ApplyPreviewFont(HWND dlg, TPrefState& st) {
  HDC dc = GetDC(dlg);
  // The dots per inch come from the dialog's device context, or 96 when there is none.
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(dlg, dc);
  LOGFONTW lf = {};
  // The negative height asks for a character height. At 144 dpi, MulDiv(20, 144, 96) is 30, so
  // lfHeight is -30.
  lf.lfHeight = -MulDiv(kPreviewHeight, dpi, 96);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lf.lfQuality = DEFAULT_QUALITY;
  // At most LF_FACESIZE-1 characters are copied, so the zeroed last element of lf stays the
  // terminator.
  wcsncpy(lf.lfFaceName, st.Values.FontName.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return;
  // The new font is set before the old one is deleted, so the edit never holds a deleted font. If
  // creation fails, the old font stays in use.
  SendDlgItemMessageW(dlg, IDC_PREF_MEMTEST, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (st.PreviewFont) DeleteObject(st.PreviewFont);
  st.PreviewFont = font;
}

void ApplyPreviewColors(HWND dlg, TPrefState& st) {
  HBRUSH brush = CreateSolidBrush(PreferenceRGB(st.Values.BackColor));
  if (brush) {
    if (st.BackBrush) DeleteObject(st.BackBrush);
    st.BackBrush = brush;
  }
  // The preview is repainted even when no new brush could be made. Its colours come from the
  // WM_CTLCOLOR* handler, which reads Values.
  InvalidateRect(GetDlgItem(dlg, IDC_PREF_MEMTEST), nullptr, TRUE);
}

// The colour dialog preset to color; true (and color set) when the user confirmed.
bool PickColor(HWND dlg, TPrefState& st, int32_t& color) {
  CHOOSECOLORW cc = {};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = dlg;
  cc.rgbResult = PreferenceRGB(color);
  // The custom colours live in the state, so both colour buttons share them while the dialog is
  // open.
  cc.lpCustColors = st.CustomColors;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  // False with an extended error of 0 means the user cancelled, which is not reported.
  if (!ChooseColorW(&cc)) {
    if (const DWORD err = CommDlgExtendedError())
      ShowError(dlg, L"The colour dialog could not be shown.", L"Error " + std::to_wstring(err));
    return false;
  }
  // Only the low 24 bits, the red, green and blue bytes, are kept.
  color = static_cast<int32_t>(cc.rgbResult & 0xFFFFFFu);
  return true;
}

// The font dialog lists fixed-pitch faces only; only the face is taken from it.
void PickFont(HWND dlg, TPrefState& st) {
  LOGFONTW lf = {};
  // Starting from the preview's current LOGFONT lets the dialog open at that font. The face comes
  // from Values and is terminated by hand.
  if (st.PreviewFont) GetObjectW(st.PreviewFont, sizeof(lf), &lf);
  wcsncpy(lf.lfFaceName, st.Values.FontName.c_str(), LF_FACESIZE - 1);
  lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
  CHOOSEFONTW cf = {};
  cf.lStructSize = sizeof(cf);
  cf.hwndOwner = dlg;
  cf.lpLogFont = &lf;
  cf.rgbColors = PreferenceRGB(st.Values.FontColor);
  cf.Flags = CF_FIXEDPITCHONLY | CF_EFFECTS | CF_NOSIZESEL | CF_NOSTYLESEL | CF_INITTOLOGFONTSTRUCT |
             CF_SCREENFONTS;
  if (!ChooseFontW(&cf)) {
    if (const DWORD err = CommDlgExtendedError())
      ShowError(dlg, L"The font dialog could not be shown.", L"Error " + std::to_wstring(err));
    return;
  }
  st.Values.FontName = lf.lfFaceName;
  ApplyPreviewFont(dlg, st);
}

// The open dialog for a translation table, starting where the tables are installed.
void BrowseTable(HWND dlg) {
  IFileOpenDialog* fd = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&fd));
  // This also fails when COM is not initialized on the calling thread. The HRESULT text is then
  // shown.
  if (FAILED(hr) || !fd) {
    ShowError(dlg, L"The file dialog could not be shown.", HResultText(hr));
    return;
  }
  const COMDLG_FILTERSPEC filter = {L"Vantrel Translation Tables (*.ilm)", L"*.ilm"};
  fd->SetFileTypes(1, &filter);
  fd->SetDefaultExtension(L"ilm");
  FILEOPENDIALOGOPTIONS opts = 0;
  fd->GetOptions(&opts);
  fd->SetOptions(opts | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST);
  const std::wstring start = TranslationTablesFolder(vtplatform::CommonAppDataFolder(), ProgramFolder());
  IShellItem* folder = nullptr;
  // The start folder is set only when the helper names one and the shell can parse it. Otherwise
  // the dialog picks its own.
  if (!start.empty() && SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(&folder)))) {
    fd->SetFolder(folder);
    folder->Release();
  }
  hr = fd->Show(dlg);
  if (SUCCEEDED(hr)) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(fd->GetResult(&item)) && item) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        // The path only goes into the edit control. It reaches the settings when OK is pressed.
        SetDlgItemTextW(dlg, IDC_PREF_CODEPAGE, path);
        CoTaskMemFree(path);
      }
      item->Release();
    }
  } else if (hr != HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    ShowError(dlg, L"The file dialog could not be shown.", HResultText(hr));
  }
  fd->Release();
}

// OK: the controls' values into the store. A value the store refuses is reported and the
// dialog stays open with the store unchanged.
bool SaveControls(HWND dlg, TPrefState& st) {
  st.Values.ReopenLast = IsDlgButtonChecked(dlg, IDC_PREF_REOPEN) == BST_CHECKED;
  st.Values.ShowSplash = IsDlgButtonChecked(dlg, IDC_PREF_SPLASH) == BST_CHECKED;
  st.Values.TablePath = WindowText(GetDlgItem(dlg, IDC_PREF_CODEPAGE));
  bool tableChanged = false;
  try {
    // Save's result says whether the translation table changed. An exception is reported, and
    // false keeps the dialog open.
    tableChanged = st.Values.Save(*st.Settings);
  } catch (const std::exception& e) {
    ShowError(dlg, L"The preferences could not be saved.", vtplatform::FromUtf8(e.what()));
    return false;
  }
  if (tableChanged)
    MessageBoxW(dlg, vtviewer::kCodePageChangedMessage, kMessageTitle, MB_ICONINFORMATION | MB_OK);
  return true;
}

void LoadControls(HWND dlg, TPrefState& st) {
  // Values is overwritten from the store, so the colours and face start from the saved settings
  // every time the dialog opens.
  st.Values.Load(*st.Settings);
  CheckDlgButton(dlg, IDC_PREF_REOPEN, st.Values.ReopenLast ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, IDC_PREF_SPLASH, st.Values.ShowSplash ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(dlg, IDC_PREF_MEMTEST, L"Member Data\r\nMember Data\r\nMember Data");
  SetDlgItemTextW(dlg, IDC_PREF_CODEPAGE, st.Values.TablePath.c_str());
  ApplyPreviewFont(dlg, st);
  ApplyPreviewColors(dlg, st);
}

INT_PTR CALLBACK PreferencesProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages that arrive before WM_INITDIALOG find DWLP_USER still zero, which is why every later
  // case checks st.
  auto* st = reinterpret_cast<TPrefState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      st = reinterpret_cast<TPrefState*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      LoadControls(dlg, *st);
      CentreOnScreen(dlg);
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // The preview (a read-only edit asks with WM_CTLCOLORSTATIC) in the chosen colours.
      if (st && st->BackBrush && reinterpret_cast<HWND>(lp) == GetDlgItem(dlg, IDC_PREF_MEMTEST)) {
        const HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, PreferenceRGB(st->Values.FontColor));
        SetBkColor(dc, PreferenceRGB(st->Values.BackColor));
        return reinterpret_cast<INT_PTR>(st->BackBrush);
      }
      break;
    case WM_COMMAND:
      if (!st || HIWORD(wp) != BN_CLICKED) break;
      switch (LOWORD(wp)) {
        case IDC_PREF_FONTCOLOR:
          if (PickColor(dlg, *st, st->Values.FontColor)) ApplyPreviewColors(dlg, *st);
          return TRUE;
        case IDC_PREF_BACKCOLOR:
          if (PickColor(dlg, *st, st->Values.BackColor)) ApplyPreviewColors(dlg, *st);
          return TRUE;
        case IDC_PREF_FONT:
          PickFont(dlg, *st);
          return TRUE;
        case IDC_PREF_BROWSE:
          BrowseTable(dlg);
          return TRUE;
        case IDOK:
          // EndDialog runs only when SaveControls succeeded. After an error the dialog stays open
          // for a correction.
          if (SaveControls(dlg, *st)) EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          // Escape and the close box also arrive as IDCANCEL, so they too leave the store
          // untouched.
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          break;
      }
      break;
    case WM_DESTROY:
      // The state is still alive here: DialogBoxParamW has not returned yet, so ChangeSettings'
      // frame exists.
      if (st) {
        // The edit must not keep a font that is about to go.
        SendDlgItemMessageW(dlg, IDC_PREF_MEMTEST, WM_SETFONT, 0, FALSE);
        if (st->PreviewFont) DeleteObject(st->PreviewFont);
        if (st->BackBrush) DeleteObject(st->BackBrush);
        st->PreviewFont = nullptr;
        st->BackBrush = nullptr;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void TfrmPreferences::RegisterClass(HINSTANCE inst) {
  // The dialog template names this class, so other programs (and the tests) find the dialog by it.
  RegisterDialogClass(inst, DORVEX_PREFERENCES_CLASS);
}

bool TfrmPreferences::ChangeSettings(HINSTANCE inst, HWND owner, TVTAppSettings& settings) {
  RegisterClass(inst);
  TPrefState st;
  st.Settings = &settings;
  const INT_PTR r = DialogBoxParamW(inst, MAKEINTRESOURCEW(IDD_PREFERENCES), owner, PreferencesProc,
                                    reinterpret_cast<LPARAM>(&st));
  // DialogBoxParamW returns -1 when the dialog could not be created. Any other value comes from
  // EndDialog, and only IDOK means the values were saved.
  if (r == -1) throw ELastOSError(L"The preferences dialog could not be shown.");
  return r == IDOK;
}
