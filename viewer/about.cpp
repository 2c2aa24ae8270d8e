#include "viewer/about.h"

#include <commctrl.h>

#include "viewer/DorvexIds.h"
#include "viewer/exSystemSupport.h"
#include "viewer/VTHelp.h"
#include "viewer/res/resource.h"

namespace {

struct TAboutState {
  const std::wstring* Version = nullptr;
  HFONT TitleFont = nullptr;
};

INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<TAboutState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<TAboutState*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      // The label's own caption followed directly by the version.
      wchar_t caption[64] = {};
      GetDlgItemTextW(dlg, IDC_ABOUT_VERSION, caption, 64);
      const std::wstring text = std::wstring(caption) + *st->Version;
      SetDlgItemTextW(dlg, IDC_ABOUT_VERSION, text.c_str());
      // The product's name in a larger, bold face of the dialog's font.
      HFONT base = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
      LOGFONTW lf = {};
      if (base && GetObjectW(base, sizeof(lf), &lf)) {
        lf.lfWeight = FW_BOLD;
        lf.lfHeight = lf.lfHeight * 3 / 2;
        st->TitleFont = CreateFontIndirectW(&lf);
        SendDlgItemMessageW(dlg, IDC_ABOUT_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(st->TitleFont), FALSE);
      }
      CentreOnScreen(dlg);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      // A white box, as the picture's background.
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
      SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_NOTIFY: {
      // Both links open the help document: its sections on questions and on the other tools.
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if ((hdr->idFrom == IDC_ABOUT_LINK_MAIL || hdr->idFrom == IDC_ABOUT_LINK_WEB) &&
          (hdr->code == NM_CLICK || hdr->code == NM_RETURN)) {
        OpenHelpDocument(dlg);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (st && st->TitleFont) {
        DeleteObject(st->TitleFont);
        st->TitleFont = nullptr;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void TfrmAbout::RegisterClass(HINSTANCE inst) {
  // The dialog template names this class, so other programs (and the tests) find the box by it.
  RegisterDialogClass(inst, DORVEX_ABOUT_CLASS, COLOR_WINDOW);
}

void TfrmAbout::ShowModal(HINSTANCE inst, HWND owner, const std::wstring& versionText) {
  TAboutState st;
  st.Version = &versionText;
  DialogBoxParamW(inst, MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProc, reinterpret_cast<LPARAM>(&st));
}
