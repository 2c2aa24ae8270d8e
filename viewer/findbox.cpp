/*
 * Builds and runs the small modeless find box. The constructor makes a hidden tool window near the
 * owner's bottom right corner and scales every child control from 96-dpi design units. WndProc
 * ties the window to the object through the creation parameter it stores in GWLP_USERDATA. Show
 * fills and focuses the text, HandleKey passes the box's keyboard messages to the dialog manager,
 * and Request reads the controls back. Find Next and Cancel reach the owner through OnFindNext and
 * OnHide. The window can be destroyed with its owner before the object is, so WM_NCDESTROY clears
 * FHandle, which each method checks first.
 */
#include "viewer/findbox.h"

#include <algorithm>
#include <stdexcept>

#include "viewer/DorvexIds.h"
#include "viewer/exSystemSupport.h"

void TfrmFind::RegisterWindowClass(HINSTANCE inst) {
  ::RegisterWindowClass(inst, DORVEX_FIND_CLASS, WndProc, COLOR_BTNFACE);
}

// A dpi of 0 falls back to 96, because MulDiv with 0 would make every scaled size 0.
TfrmFind::TfrmFind(HWND owner, HINSTANCE inst, HFONT font, UINT dpi) : FDpi(dpi ? dpi : 96) {
  // Not WS_CLIPCHILDREN: the box paints the ground under its group box, which the radio
  // buttons inside it show through.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // The client size is 392 by 90 design pixels, so at 144 dpi it is 588 by 135; AdjustWindowRectEx
  // then adds the tool window's caption and frame.
  RECT r = {0, 0, Scale(392), Scale(90)};
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOOLWINDOW);
  RECT o = {};
  GetWindowRect(owner, &o);
  // Near the owner's bottom right corner: a match is scrolled to the top of the pane, where
  // the box would hide it.
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The right edge sits 40 scaled pixels left of the owner's right edge. The top sits 60 scaled
  // pixels above the owner's bottom, but never above the owner's top when the owner is too short.
  FHandle = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, DORVEX_FIND_CLASS, L"Find", style,
                            o.right - w - Scale(40), std::max<int>(o.top, o.bottom - h - Scale(60)), w, h, owner,
                            nullptr, inst, this);
  if (!FHandle) throw std::runtime_error("The find box could not be made");
  // Each control is placed in design units scaled here, and its id is its control id; without a
  // font it keeps the system font.
  auto add = [&](const wchar_t* cls, const wchar_t* text, DWORD st, int x, int y, int w, int h, int id,
                 DWORD ex = 0) {
    HWND c = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | st, Scale(x), Scale(y), Scale(w), Scale(h),
                             FHandle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
    if (c && font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  };
  add(L"STATIC", L"Fi&nd what:", SS_LEFT, 8, 12, 70, 18, IDC_FIND_LABEL);
  add(L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 80, 9, 200, 22, IDC_FIND_TEXT, WS_EX_CLIENTEDGE);
  // WS_GROUP on each tab stop starts a new dialog group, and Down joins the group Up starts, so
  // the arrow keys move between the two radio buttons.
  add(L"BUTTON", L"Match &case", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 8, 50, 110, 20, IDC_FIND_CASE);
  add(L"BUTTON", L"Direction", BS_GROUPBOX, 130, 36, 150, 46, IDC_FIND_GROUP);
  add(L"BUTTON", L"&Up", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 142, 55, 55, 20, IDC_FIND_UP);
  add(L"BUTTON", L"&Down", BS_AUTORADIOBUTTON, 205, 55, 65, 20, IDC_FIND_DOWN);
  add(L"BUTTON", L"&Find Next", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 292, 8, 92, 25, IDOK);
  add(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 292, 40, 92, 25, IDCANCEL);
  // Down starts checked, so a fresh box searches downwards.
  CheckRadioButton(FHandle, IDC_FIND_UP, IDC_FIND_DOWN, IDC_FIND_DOWN);
}

TfrmFind::~TfrmFind() {
  if (FHandle) {
    // Clearing the pointer first makes WndProc find no object during DestroyWindow, so no callback
    // runs on a half-destroyed object.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
}

void TfrmFind::Show(const std::wstring& proposal) {
  if (!FHandle) return;
  HWND edit = GetDlgItem(FHandle, IDC_FIND_TEXT);
  if (!proposal.empty()) SetWindowTextW(edit, proposal.c_str());
  ShowWindow(FHandle, SW_SHOW);
  SetForegroundWindow(FHandle);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

bool TfrmFind::HandleKey(MSG& msg) {
  if (!FHandle || !IsWindowVisible(FHandle)) return false;
  // Messages of other windows, and any message while the box is hidden, return false so the main
  // window's accelerators still see them.
  if (msg.hwnd != FHandle && !IsChild(FHandle, msg.hwnd)) return false;
  // F3 is refused before IsDialogMessageW can consume it, so the main window's shortcut searches
  // again.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_F3) return false;
  return IsDialogMessageW(FHandle, &msg) != FALSE;
}

TVTFindRequest TfrmFind::Request() const {
  TVTFindRequest r;
  if (!FHandle) return r;
  HWND edit = GetDlgItem(FHandle, IDC_FIND_TEXT);
  const int n = GetWindowTextLengthW(edit);
  // The buffer holds one extra character for the terminator, and it is cut to the count
  // GetWindowTextW reports; an empty edit gives an empty text.
  std::wstring text(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), n + 1)));
  r.Text = text;
  r.MatchCase = IsDlgButtonChecked(FHandle, IDC_FIND_CASE) == BST_CHECKED;
  // Down holds unless Up is checked, so it is also true when neither radio button is checked.
  r.Down = IsDlgButtonChecked(FHandle, IDC_FIND_UP) != BST_CHECKED;
  return r;
}

LRESULT CALLBACK TfrmFind::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    // The pointer arrives as the last argument of CreateWindowExW; messages before WM_NCCREATE see
    // a null self.
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<TfrmFind*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  switch (msg) {
    case WM_COMMAND:
      if (!self) break;
      if (LOWORD(wp) == IDOK) {
        if (self->OnFindNext) self->OnFindNext();
      } else if (LOWORD(wp) == IDCANCEL) {
        // Cancel only hides the box, so the text and options are kept for the next Show.
        ShowWindow(wnd, SW_HIDE);
        if (self->OnHide) self->OnHide();
      }
      return 0;
    case WM_CLOSE:
      // The close box goes through IDCANCEL, so it hides the box and fires OnHide instead of
      // destroying the window.
      SendMessageW(wnd, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_NCDESTROY:
      // Destroyed with its owner: the object outlives the window.
      if (self) self->FHandle = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}
