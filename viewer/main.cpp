#include "viewer/main.h"

#include <shellapi.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "common/VTStrUtils.h"
#include "common/VTTextWriter.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/SplashScreen.h"
#include "viewer/VTBackgroundLoad.h"
#include "viewer/VTFormPlacement.h"
#include "viewer/VTMRUList.h"
#include "viewer/VTHelp.h"
#include "viewer/VTMemo.h"
#include "viewer/VTPreferencesLogic.h"
#include "viewer/preferences.h"
#include "viewer/VTViewerSettings.h"
#include "viewer/about.h"
#include "viewer/extract.h"
#include "viewer/exFileVersionSupport.h"
#include "viewer/exImageList.h"
#include "viewer/exSystemSupport.h"
#include "xmit/VTXMILineSources.h"

namespace {

// Sizes of the window's parts at 96 dots per inch.
constexpr int kClientWidth = 775;
constexpr int kClientHeight = 424;
constexpr int kSplitterWidth = 4;
constexpr int kPanelHeight = 44;
constexpr int kTreeIndent = 19;
// A tree of more items than this is replaced by an empty one rather than emptied.
constexpr UINT kTreeReplacedFrom = 2000;
// A tree replaced by a close is destroyed by this timer, once the window has shown what
// follows and is idle (destroying tens of thousands of items takes a moment).
constexpr UINT_PTR kTimerDropOldTree = 20;
constexpr UINT kDropOldTreeAfterMs = 500;
constexpr int kMinPaneWidth = 60;
constexpr int kButtonSize = 40;
// Status panels: the file's description at least this wide, then the line counter and the
// view mode.
constexpr int kStatusWidths[3] = {150, 150, 220};

const wchar_t kTitle[] = L"Dorvex";

// Tree node data: the kind in the low byte, a member's index above it.
constexpr LPARAM kNodeFile = 1, kNodeDataSet = 2, kNodeMember = 3, kNodeMessage = 4;
LPARAM MemberNodeData(int32_t i) { return kNodeMember | (static_cast<LPARAM>(i) << 8); }

std::wstring ExceptionText(const std::exception& e) {
  std::wstring text = vtplatform::FromUtf8(e.what());
  return text.empty() ? L"Unknown error" : text;
}

// The busy cursor while the window works; the arrow again when it is done.
class TBusyCursor {
 public:
  TBusyCursor() : FOld(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~TBusyCursor() { SetCursor(FOld ? FOld : LoadCursorW(nullptr, IDC_ARROW)); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  HCURSOR FOld;
};

// The update bracket of the pane's lines: one change notification at its end.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TVTStringList& l) : FList(l) { FList.BeginUpdate(); }
  ~TUpdateBracket() { FList.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TVTStringList& FList;
};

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

// ---- Window classes ----

void TfrmMain::RegisterClasses(HINSTANCE inst) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = DORVEX_MAIN_CLASS;
  wc.hIcon = static_cast<HICON>(LoadImageW(inst, L"APPICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(inst, L"APPICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  RegisterClassExW(&wc);

  RegisterWindowClass(inst, DORVEX_PANEL_CLASS, PanelProc, COLOR_WINDOW);

  TfrmFind::RegisterWindowClass(inst);
}

TfrmMain::TfrmMain(HINSTANCE inst, const std::wstring& firstArgument, int showCommand)
    : FInstance(inst) {
  FVersionText = VersionText();
  // The window starts at its design size or at three quarters of the screen's work area,
  // whichever is larger, centred: hex dumps of 121 columns want the room. (Its size and
  // place are per monitor DPI from then on: WM_DPICHANGED.)
  const UINT dpi = GetDpiForSystem();
  RECT r = {0, 0, MulDiv(kClientWidth, dpi, 96), MulDiv(kClientHeight, dpi, 96)};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  AdjustWindowRectExForDpi(&r, style, TRUE, 0, dpi);
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int w = r.right - r.left, h = r.bottom - r.top;
  const int ww = work.right - work.left, wh = work.bottom - work.top;
  if (w < ww * 3 / 4) w = ww * 3 / 4;
  if (h < wh * 3 / 4) h = wh * 3 / 4;
  const int x = work.left + (ww > w ? (ww - w) / 2 : 0);
  const int y = work.top + (wh > h ? (wh - h) / 2 : 0);
  FHandle = CreateWindowExW(0, DORVEX_MAIN_CLASS, vtview::ClosedCaption(FVersionText).c_str(), style, x, y, w,
                            h, nullptr, nullptr, inst, this);
  if (!FHandle) throw std::runtime_error("Cannot create the main window");
  FormCreate(firstArgument, showCommand);
}

TfrmMain::~TfrmMain() {
  if (FHandle) {
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
  if (FUIFont) DeleteObject(FUIFont);
  if (FPanelBoldFont) DeleteObject(FPanelBoldFont);
  if (FMenu && !IsMenu(FMenu)) FMenu = nullptr;
  if (FAccel) DestroyAcceleratorTable(FAccel);
}

bool TfrmMain::TranslateAccelerator(MSG& msg) {
  // The find box works as a dialog (Tab, Enter for Find Next, Esc to hide it); F3 and Shift+F3
  // still search from there.
  if (FFindBox && FFindBox->HandleKey(msg)) return true;
  return FAccel && FHandle && ::TranslateAcceleratorW(FHandle, FAccel, &msg);
}

int TfrmMain::Scale(int px) const { return MulDiv(px, static_cast<int>(FDpi), 96); }

LRESULT CALLBACK TfrmMain::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* self = static_cast<TfrmMain*>(cs->lpCreateParams);
    self->FHandle = wnd;
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TfrmMain*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(wnd, msg, wp, lp);
  // No exception may cross the system's frames: whatever a handler raises ends here.
  try {
    return self->HandleMessage(msg, wp, lp);
  } catch (const std::exception& e) {
    self->appEventsException(e);
  } catch (...) {
    self->appEventsException(std::runtime_error("Unknown error"));
  }
  return 0;
}

// The information panel forwards its buttons to the main window and colours its labels.
LRESULT CALLBACK TfrmMain::PanelProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      return SendMessageW(GetParent(wnd), msg, wp, lp);
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(wnd, &ps);
      RECT r;
      GetClientRect(wnd, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      // A line under the panel separates it from the text.
      RECT line = {r.left, r.bottom - 1, r.right, r.bottom};
      FillRect(dc, &line, GetSysColorBrush(COLOR_3DSHADOW));
      EndPaint(wnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(wnd, msg, wp, lp);
  }
}

LRESULT TfrmMain::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // A command or a close sent by another thread while a file opens is done once it is open.
  if (FOpening && (msg == WM_COMMAND || msg == WM_CLOSE)) {
    PostMessageW(FHandle, msg, wp, lp);
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      FDpi = GetDpiForWindow(FHandle);
      CreateControls();
      return 0;
    case WM_SIZE:
      if (FStatus) SendMessageW(FStatus, WM_SIZE, 0, 0);
      if (FToolBar) SendMessageW(FToolBar, TB_AUTOSIZE, 0, 0);
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize.x = Scale(320);
      mm->ptMinTrackSize.y = Scale(240);
      return 0;
    }
    case WM_TIMER:
      if (wp == kTimerDropOldTree) {
        KillTimer(FHandle, kTimerDropOldTree);
        DropOldTree();
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      FDpi = HIWORD(wp);
      ApplyFonts();
      FLinePanelCount = -1;  // the line counter is measured again in the new font
      FLinePanelWidth = 0;
      if (FTree) SendMessageW(FTree, TVM_SETINDENT, Scale(kTreeIndent), 0);
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(FHandle, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Layout();
      return 0;
    }
    case WM_SETCURSOR: {
      // The splitter between the tree and the text shows the sizing cursor.
      if (reinterpret_cast<HWND>(wp) == FHandle && LOWORD(lp) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(FHandle, &p);
        const int x0 = Scale(FTreeWidth);
        if (p.x >= x0 && p.x < x0 + Scale(kSplitterWidth)) {
          SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
          return TRUE;
        }
      }
      break;
    }
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lp);
      const int x0 = Scale(FTreeWidth);
      if (x >= x0 && x < x0 + Scale(kSplitterWidth)) {
        FSplitDragging = true;
        SetCapture(FHandle);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (FSplitDragging) {
        RECT cr;
        GetClientRect(FHandle, &cr);
        int x = GET_X_LPARAM(lp);
        const int maxX = cr.right - Scale(kSplitterWidth + kMinPaneWidth);
        if (x > maxX) x = maxX;
        if (x < Scale(kMinPaneWidth)) x = Scale(kMinPaneWidth);
        FTreeWidth = MulDiv(x, 96, static_cast<int>(FDpi));
        Layout();
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (FSplitDragging) {
        FSplitDragging = false;
        if (msg == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_NOTIFY: {
      if (FDestroying) break;
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr->hwndFrom == FTree) {
        if (hdr->code == TVN_SELCHANGEDW) {
          treeXMIChange();
          return 0;
        }
        if (hdr->code == NM_RCLICK) {
          ShowPopupForTree();
          return TRUE;
        }
      } else if (hdr->code == TTN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMTTDISPINFOW*>(lp);
        FTooltip = vtcmd::ToolbarTooltip(static_cast<int32_t>(di->hdr.idFrom));
        di->lpszText = const_cast<wchar_t*>(FTooltip.c_str());
        return 0;
      }
      break;
    }
    case WM_COMMAND:
      OnCommand(LOWORD(wp));
      return 0;
    case WM_INITMENUPOPUP:
      RefreshActions();
      return 0;
    case WM_SETTINGCHANGE:
      ApplyFonts();
      Layout();
      break;
    case WM_CLOSE:
      DestroyWindow(FHandle);
      return 0;
    case WM_DESTROY:
      FormDestroy();
      FDestroying = true;
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
      FHandle = nullptr;
      memOutput = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(FHandle, msg, wp, lp);
}

// ---- Controls and layout ----

void TfrmMain::CreateControls() {
  // The main menu, its shortcuts and the two popup menus, from the command table.
  FMenu = CreateMenu();
  for (const vtcmd::TVTMenu& m : vtcmd::MainMenu()) {
    HMENU sub = CreatePopupMenu();
    FillMenu(sub, m.Items);
    AppendMenuW(FMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), m.Caption);
  }
  SetMenu(FHandle, FMenu);
  FPopTree = CreatePopupMenu();
  FillMenu(FPopTree, vtcmd::TreeMenu());
  FPopData = CreatePopupMenu();
  FillMenu(FPopData, vtcmd::DataMenu());

  std::vector<ACCEL> keys;
  for (const vtcmd::TVTAccelerator& a : vtcmd::Accelerators())
    keys.push_back({static_cast<BYTE>(FVIRTKEY | a.Modifiers), a.Key, static_cast<WORD>(a.Id)});
  FAccel = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));

  CreateToolBar();

  FTree = CreateTreeWindow(nullptr);

  FPanel = CreateWindowExW(0, DORVEX_PANEL_CLASS, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, FHandle,
                           reinterpret_cast<HMENU>(IDC_PANEL), FInstance, nullptr);
  FImgTopPan = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL,
                               0, 0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_IMGTOPPAN), FInstance,
                               nullptr);
  FLabPan1 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                             0, 0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_LABPAN1), FInstance, nullptr);
  FLabPan2 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                             0, 0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_LABPAN2), FInstance, nullptr);
  FCmdLaunch = CreateWindowExW(0, L"BUTTON", L"Launch", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                               0, FPanel, reinterpret_cast<HMENU>(IDC_LAUNCH), FInstance, nullptr);
  FCmdSave = CreateWindowExW(0, L"BUTTON", L"Save", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                             0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_SAVE), FInstance, nullptr);

  memOutput = TVTMemo::Create(FHandle, IDC_MEMO, FInstance);
  if (!memOutput) throw std::runtime_error("Cannot create the text pane");

  FStatus = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                            FHandle, reinterpret_cast<HMENU>(IDC_STATUS), FInstance, nullptr);
  ApplyFonts();
}

void TfrmMain::FillMenu(HMENU menu, const std::vector<vtcmd::TVTMenuItem>& items) {
  for (const vtcmd::TVTMenuItem& it : items) {
    switch (it.Kind) {
      case vtcmd::TVTMenuItemKind::Separator:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case vtcmd::TVTMenuItemKind::RecentFiles:
        FRecentMenu = CreatePopupMenu();
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(FRecentMenu), it.Caption);
        break;
      case vtcmd::TVTMenuItemKind::Command: {
        const vtcmd::TVTAction* a = vtcmd::FindAction(it.Id);
        UINT flags = MF_STRING;
        // The check item starts with its mark set.
        if (a && a->Checkable) flags |= MF_CHECKED;
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(it.Id), vtcmd::MenuItemText(it).c_str());
        break;
      }
    }
  }
}

void TfrmMain::CreateToolBar() {
  FToolBar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0, 0,
                             0, FHandle, reinterpret_cast<HMENU>(IDC_TOOLBAR), FInstance, nullptr);
  SendMessageW(FToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  std::vector<TBBUTTON> buttons;
  for (const vtcmd::TVTMenuItem& it : vtcmd::ToolBar()) {
    TBBUTTON b = {};
    if (it.Kind == vtcmd::TVTMenuItemKind::Command) {
      const vtcmd::TVTAction* a = vtcmd::FindAction(it.Id);
      b.iBitmap = a ? a->ImageIndex : I_IMAGENONE;
      b.idCommand = it.Id;
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = BTNS_BUTTON;
    } else {
      b.fsStyle = BTNS_SEP;
    }
    buttons.push_back(b);
  }
  SendMessageW(FToolBar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
}

void TfrmMain::ApplyFonts() {
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof(ncm);
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0, FDpi))
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  HFONT ui = CreateFontIndirectW(&ncm.lfMessageFont);
  LOGFONTW bold = ncm.lfMessageFont;
  bold.lfWeight = FW_BOLD;
  HFONT boldFont = CreateFontIndirectW(&bold);
  for (HWND w : {FTree, FStatus, FLabPan2, FCmdLaunch, FCmdSave, FToolBar})
    if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(ui), TRUE);
  if (FLabPan1) SendMessageW(FLabPan1, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont), TRUE);
  if (FUIFont) DeleteObject(FUIFont);
  if (FPanelBoldFont) DeleteObject(FPanelBoldFont);
  FUIFont = ui;
  FPanelBoldFont = boldFont;
  if (FToolBar) {
    SendMessageW(FToolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(32, 32));
    SendMessageW(FToolBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(Scale(kButtonSize), Scale(kButtonSize)));
    SendMessageW(FToolBar, TB_AUTOSIZE, 0, 0);
  }
  LayoutStatusBar();
}

// The line counter and the view mode keep their widths at the right; the file's description
// takes the rest, so every panel stays readable whatever the window's width.
void TfrmMain::LayoutStatusBar() {
  if (!FStatus) return;
  RECT cr;
  GetClientRect(FHandle, &cr);
  int rights[3];
  rights[2] = -1;
  rights[1] = cr.right - Scale(kStatusWidths[2]);
  rights[0] = rights[1] - (FLinePanelWidth > 0 ? FLinePanelWidth : Scale(kStatusWidths[1]));
  if (rights[0] < Scale(kStatusWidths[0])) rights[0] = Scale(kStatusWidths[0]);
  if (rights[1] < rights[0]) rights[1] = rights[0];
  SendMessageW(FStatus, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights));
}

void TfrmMain::Layout() {
  if (!FTree || !FStatus || !memOutput) return;
  LayoutStatusBar();
  RECT cr;
  GetClientRect(FHandle, &cr);
  RECT tr = {}, sr = {};
  if (FToolBar) GetWindowRect(FToolBar, &tr);
  GetWindowRect(FStatus, &sr);
  const int top = tr.bottom - tr.top;
  const int bottom = cr.bottom - (sr.bottom - sr.top);
  const int height = bottom > top ? bottom - top : 0;
  int treeW = Scale(FTreeWidth);
  if (treeW > cr.right - Scale(kSplitterWidth)) treeW = cr.right - Scale(kSplitterWidth);
  if (treeW < 0) treeW = 0;
  const int rightX = treeW + Scale(kSplitterWidth);
  const int rightW = cr.right > rightX ? cr.right - rightX : 0;
  HDWP dwp = BeginDeferWindowPos(3);
  dwp = DeferWindowPos(dwp, FTree, nullptr, 0, top, treeW, height, SWP_NOZORDER);
  // The panel: the picture at the left, the buttons at its right edge, the two lines between;
  // it grows when the second line needs more than one line of text at this width.
  int memoTop = top;
  const int pic = Scale(32), bw = Scale(75), bh = Scale(25), gap = Scale(6);
  int bx = rightW - gap - bw;
  if (FPanelVisible && IsWindowVisible(FCmdLaunch)) bx -= gap + bw;
  const int lx = gap + pic + gap;
  const int lw = bx - gap - lx > 0 ? bx - gap - lx : 0;
  int lineH = 0, secondH = 0;
  if (FPanelVisible) {
    HDC dc = GetDC(FPanel);
    HGDIOBJ old = SelectObject(dc, FUIFont ? static_cast<HGDIOBJ>(FUIFont) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    lineH = tm.tmHeight + tm.tmExternalLeading;
    const int len = GetWindowTextLengthW(FLabPan2);
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    GetWindowTextW(FLabPan2, &text[0], len + 1);
    text.resize(static_cast<size_t>(len));
    RECT tr = {0, 0, lw > 0 ? lw : 1, 0};
    DrawTextW(dc, text.c_str(), len, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    secondH = tr.bottom > lineH ? tr.bottom : lineH;
    SelectObject(dc, old);
    ReleaseDC(FPanel, dc);
  }
  const int ph = std::max(Scale(kPanelHeight), Scale(3) + lineH + secondH + Scale(6));
  if (FPanelVisible) {
    dwp = DeferWindowPos(dwp, FPanel, nullptr, rightX, top, rightW, ph, SWP_NOZORDER);
    memoTop += ph;
  }
  dwp = DeferWindowPos(dwp, memOutput->Handle(), nullptr, rightX, memoTop, rightW,
                       bottom > memoTop ? bottom - memoTop : 0, SWP_NOZORDER);
  EndDeferWindowPos(dwp);

  if (FPanelVisible) {
    MoveWindow(FImgTopPan, gap, (ph - pic) / 2, pic, pic, TRUE);
    MoveWindow(FCmdSave, rightW - gap - bw, (ph - bh) / 2, bw, bh, TRUE);
    if (IsWindowVisible(FCmdLaunch)) MoveWindow(FCmdLaunch, bx, (ph - bh) / 2, bw, bh, TRUE);
    MoveWindow(FLabPan1, lx, Scale(3), lw, lineH, TRUE);
    MoveWindow(FLabPan2, lx, Scale(3) + lineH, lw, secondH, TRUE);
  }
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TfrmMain::SetPanelVisible(bool visible) {
  FPanelVisible = visible;
  ShowWindow(FPanel, visible ? SW_SHOW : SW_HIDE);
  Layout();
}

void TfrmMain::SetCaption(const std::wstring& text) { SetWindowTextW(FHandle, text.c_str()); }

void TfrmMain::ShowMessage(const std::wstring& text, UINT flags) {
  MessageBoxW(FHandle, text.c_str(), kTitle, flags | MB_OK);
}

void TfrmMain::appEventsException(const std::exception& e) {
  ShowMessage(ExceptionText(e), MB_ICONERROR);
}

// ---- Start-up and shutdown ----

void TfrmMain::appSettingsInitialization() { ApplyViewerDefaults(*FAppSettings); }

void TfrmMain::FormCreate(const std::wstring& firstArgument, int showCommand) {
  const vtview::TCommandLine cmd = vtview::ParseFirstArgument(firstArgument);

  FAppSettings = std::make_unique<TVTAppSettings>();
  FAppSettings->SetAppName(L"Dorvex");
  FAppSettings->SetOnInitialization([](TVTAppSettings& s) { ApplyViewerDefaults(s); });
  FAppSettings->LoadSettings();

  FTempFiles.clear();
  FViewMode = TXMIViewMode::vmNone;

  if (cmd.Reset) {
    appSettingsInitialization();
    try {
      FAppSettings->SaveSettings();
    } catch (const std::exception& e) {
      appEventsException(e);
    }
  } else {
    FAppSettings->LoadSettings();
  }

  // The stored colours; the stored face waits for the preferences command.
  ApplyPaneSettings(false);

  // The recent-files list and the window's placement from the registry; with /RESET the
  // design position replaces the stored one.
  FMRUList = std::make_unique<TVTMRUList>(FHandle);
  FMRUList->SetRegKey(L"Software\\Vantrel\\Dorvex");
  FMRUList->RegisterParentMenu(FRecentMenu, [this](const std::wstring& f) { OpenXMIFile(f); });
  FPlacement = std::make_unique<TVTFormPlacement>(FHandle);
  FPlacement->SetRegKey(L"Software\\Vantrel\\Dorvex");
  if (cmd.Reset)
    FPlacement->SaveWinCoordinates();
  else
    FPlacement->LoadWinCoordinates();

  // The window is shown before the splash screen, which then stands above it, and before a
  // file is opened, so that a large file loads in a visible window.
  ShowWindow(FHandle, TVTFormPlacement::ShowCommand(FPlacement->LoadedState(), showCommand));
  if (FAppSettings->GetVariantValue(L"@ShowSplash").AsBoolean()) ShowSplash(true);

  FillImageLists();

  FXMIFile.clear();
  FParser.reset();

  memOutput->OnNewScrollPos = [this] { memOutputNewScrollPos(); };
  memOutput->SetPopupMenu(FPopData);
  memOutput->OnMouseUp = [this] { RefreshActions(); };

  RefreshActions();
  SetCaption(vtview::ClosedCaption(FVersionText));

  UpdateWindow(FHandle);

  if (!cmd.FileName.empty()) {
    OpenXMIFile(cmd.FileName);
  } else if (FAppSettings->GetVariantValue(L"@ReopenLast").AsBoolean()) {
    const std::wstring last = FAppSettings->GetVariantValue(L"LastFileName").AsString();
    if (!last.empty() && vtplatform::FileExists(last)) OpenXMIFile(last);
  }
}

void TfrmMain::FormDestroy() {
  CloseXMIFile();
  if (FPlacement) {
    FPlacement->SaveWinCoordinates();
    FPlacement.reset();
  }
  FMRUList.reset();
  if (FAppSettings) {
    try {
      FAppSettings->SaveSettings();
    } catch (const std::exception& e) {
      appEventsException(e);
    }
  }
  for (const std::wstring& f : FTempFiles)
    if (vtplatform::FileExists(f)) vtplatform::RemoveFile(f);
  FTempFiles.clear();
  FAppSettings.reset();
}

void TfrmMain::ShowSplash(bool withTimer) {
  FSplash = TfrmSplashScreen::Show(FInstance, FHandle, FVersionText, withTimer);
}

void TfrmMain::FillImageLists() {
  HMODULE self = GetModuleHandleW(nullptr);
  exImgToolbar = std::make_unique<TexImageList>(L"exImgToolbar", 32, 32);
  exImgToolbarDis = std::make_unique<TexImageList>(L"exImgToolbarDis", 32, 32);
  exImgTreeView = std::make_unique<TexImageList>(L"exImgTreeView", 16, 16);
  exImgToolbar->InitializeImageList();
  exImgToolbarDis->InitializeImageList();
  exImgToolbar->AddNumberedIconResources(self, L"ICON_MainImageList_");
  exImgToolbarDis->AddImages(*exImgToolbar);
  exImgToolbarDis->RenderImagesDisabled();
  exImgTreeView->InitializeImageList();
  exImgTreeView->AddNumberedIconResources(self, L"ICON_MainImageList_");

  SendMessageW(FToolBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(exImgToolbar->Handle()));
  SendMessageW(FToolBar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(exImgToolbarDis->Handle()));
  SendMessageW(FToolBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(Scale(kButtonSize), Scale(kButtonSize)));
  SendMessageW(FToolBar, TB_AUTOSIZE, 0, 0);
  TreeView_SetImageList(FTree, exImgTreeView->Handle(), TVSIL_NORMAL);

  FPanelIcon = static_cast<HICON>(LoadImageW(FInstance, L"ICON_INFOPANEL", IMAGE_ICON, Scale(32), Scale(32), 0));
  if (FPanelIcon) SendMessageW(FImgTopPan, STM_SETICON, reinterpret_cast<WPARAM>(FPanelIcon), 0);
  Layout();
}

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

void TfrmMain::OpenXMIFile(const std::wstring& name) {
  TBusyCursor busy;
  const bool exists = vtplatform::FileExists(name);
  // The new file loads on a thread of its own while the window lets go of the old one (its
  // tree, its view, its parser) and, for a library, builds the tree of members as soon as
  // the directory has been read; the window shows the new file once it has loaded.
  std::unique_ptr<TVTXMIParser> parser;
  std::unique_ptr<TVTBackgroundLoad> load;
  std::exception_ptr prepareError;
  if (exists) {
    try {
      parser = std::make_unique<TVTXMIParser>();
      // The translation table of the preferences, when it names a file.
      const std::wstring table = FAppSettings->GetVariantValue(L"SBCSTranslate").AsString();
      if (!table.empty() && vtplatform::FileExists(table)) parser->LoadSBCSTable(table);
      // The load notes where a sequential data set's records lie, and where every record lies
      // while that takes at most 8 MiB (any regular file, a library of a million records):
      // their views are then shown without a second walk of the file.
      parser->SetKeepSequentialIndex(true);
      parser->SetKeepRecordIndex(size_t(8) << 20);
      load = std::make_unique<TVTBackgroundLoad>(*parser, name);
    } catch (...) {
      prepareError = std::current_exception();
    }
  }
  CloseXMIFile();
  if (!exists) return;
  try {
    FXMIFile = name;
    if (prepareError) std::rethrow_exception(prepareError);
    const vtview::TTreeFacts* early = load->WaitForTree();
    // A library still loading shows its member list first, then its tree, with the data
    // set's node selected.
    bool earlyList = false;
    if (early) {
      if (load->Loading()) earlyList = ShowEarlyMemberList(*load);
      BuildTree(*early);
      if (earlyList) {
        TreeView_SelectItem(FTree, FDSNNode);
        UpdateWindow(FTree);
      }
    }
    WaitForLoad(*load);
    load->Finish();
    FParser = std::move(parser);
    FAppSettings->SetVariantValue(L"LastFileName", FXMIFile);
    // The tree built early stands when the loaded file says the same, and so does the
    // member list shown from the directory (where the pane may have been scrolled).
    const vtview::TTreeFacts facts = vtview::TreeFactsOf(*FParser);
    FEarlyMemberList = earlyList && facts == *early;
    if (!FEarlyMemberList) memOutput->Clear();
    if (!early || facts != *early) BuildTree(facts);
    load.reset();
    ShowTree();
    SetCaption(vtview::OpenCaption(FVersionText, FXMIFile));
    // The arrow keys walk the members at once.
    SetFocus(FTree);
    ShowFileInfo(1);
    RefreshActions();
    if (FMRUList) FMRUList->Add(FXMIFile);
  } catch (const std::exception&) {
    load.reset();
    ShowMessage(vtview::OpenErrorText(FXMIFile), MB_ICONERROR);
    CloseXMIFile();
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
  // The pane's view may read through the parser: it goes first.
  if (memOutput) memOutput->Clear();
  FEarlyMemberList = false;
  FParser.reset();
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
  FViewMode = TXMIViewMode::vmNone;
  if (memOutput) memOutput->Clear();
  SetWindowTextW(FLabPan1, L"");
  SetWindowTextW(FLabPan2, L"");
  if (FPanelVisible) SetPanelVisible(false);
  ShowViewMode();
  ShowFileInfo(2);
  RefreshActions();
}

void TfrmMain::BuildTree(const vtview::TTreeFacts& facts) {
  SendMessageW(FTree, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(FTree);
  FRootNode = FDSNNode = FMessageNode = nullptr;

  auto add = [this](HTREEITEM parent, const std::wstring& text, int image, LPARAM data) {
    TVINSERTSTRUCTW ins = {};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = const_cast<wchar_t*>(text.c_str());
    ins.item.iImage = ins.item.iSelectedImage = image;
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  };

  FRootNode = add(TVI_ROOT, vtplatform::ExtractFileName(FXMIFile), vtview::kImageFile, kNodeFile);
  if (facts.HasMessage) FMessageNode = add(FRootNode, vtview::MessageNodeCaption(), vtview::kImageMessage, kNodeMessage);
  FDSNNode = add(FRootNode, facts.DSName, vtview::DataSetImage(facts.UnloadType, facts.RecordFormat), kNodeDataSet);
  for (size_t i = 0; i < facts.Members.size(); ++i)
    add(FDSNNode, facts.Members[i], vtview::kImageMember, MemberNodeData(static_cast<int32_t>(i)));
  TreeView_Expand(FTree, FRootNode, TVE_EXPAND);
  TreeView_Expand(FTree, FDSNNode, TVE_EXPAND);
  // The tree measures its items here: for a library built while it loads, that is done
  // before the load ends.
  SendMessageW(FTree, WM_SETREDRAW, TRUE, 0);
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

TfrmMain::TNodeKind TfrmMain::NodeKind(HTREEITEM item) const {
  if (!item) return TNodeKind::nkNone;
  TVITEMW it = {};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  if (!TreeView_GetItem(FTree, &it)) return TNodeKind::nkNone;
  switch (it.lParam & 0xFF) {
    case kNodeFile: return TNodeKind::nkFile;
    case kNodeDataSet: return TNodeKind::nkDataSet;
    case kNodeMember: return TNodeKind::nkMember;
    case kNodeMessage: return TNodeKind::nkMessage;
    default: return TNodeKind::nkNone;
  }
}

std::wstring TfrmMain::SelectedMemberName() const {
  HTREEITEM sel = TreeView_GetSelection(FTree);
  TVITEMW it = {};
  it.mask = TVIF_PARAM;
  it.hItem = sel;
  if (!sel || !FParser || !TreeView_GetItem(FTree, &it) || (it.lParam & 0xFF) != kNodeMember) return L"";
  return FParser->MemberName(static_cast<int32_t>(it.lParam >> 8));
}

void TfrmMain::treeXMIChange() {
  HTREEITEM sel = TreeView_GetSelection(FTree);
  if (!sel || !FParser) {
    FViewMode = TXMIViewMode::vmNone;
    return;
  }
  SetWindowTextW(FLabPan1, L"");
  SetWindowTextW(FLabPan2, L"");
  bool panelText = false;
  switch (NodeKind(sel)) {
    case TNodeKind::nkMember: {
      const std::wstring member = SelectedMemberName();
      FContentType = FParser->GetContentType(member);
      const vtview::TInfoPanel panel = vtview::InfoPanelFor(FContentType);
      if (panel.Has) {
        SetWindowTextW(FLabPan1, panel.Line1.c_str());
        SetWindowTextW(FLabPan2, panel.Line2.c_str());
        FDerivedExt = panel.DerivedExt;
        FNewName = vtplatform::JoinPath(vtplatform::ExtractFileDir(FParser->XMIFile()), member + FDerivedExt);
        ShowWindow(FCmdLaunch, panel.LaunchVisible ? SW_SHOW : SW_HIDE);
        panelText = true;
      }
      RefreshActions();
      SetViewMode(vtview::MemberViewFor(FContentType));
      break;
    }
    case TNodeKind::nkDataSet:
      if (FParser->UnloadType() != TVTUnloadType::utSeq) {
        FContentType = TVTXMIMemberContentType::ctEmpty;
        SetViewMode(TXMIViewMode::vmMemberList);
      } else {
        FContentType = FParser->GetContentType(L"");
        SetViewMode(vtview::SequentialViewFor(FParser->LRECL(), FContentType));
      }
      break;
    case TNodeKind::nkMessage:
      SetViewMode(TXMIViewMode::vmMessage);
      break;
    default:
      // The file node keeps the view as it is.
      break;
  }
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
  // The large views are made on demand from the file; the member list and the message are
  // lists. The list is emptied (which drops any earlier view) before a new source is set.
  std::unique_ptr<TVTLineSource> source;
  {
    TUpdateBracket bracket(lines);
    TBusyCursor busy;
    memOutput->Clear();
    if (FParser) {
      const std::wstring member = SelectedMemberName();
      int32_t measure = 0;
      switch (mode) {
        case TXMIViewMode::vmNone: break;
        case TXMIViewMode::vmLowLevel: source = MakeLowLevelSource(*FParser); break;
        case TXMIViewMode::vmMemberList: FParser->GetMemberList(lines); break;
        case TXMIViewMode::vmHexDumpTranslate:
        case TXMIViewMode::vmHexDumpNative:
          FParser->SetConvertData(vtview::ViewModeTranslates(mode));
          source = MakeMemberSource(*FParser, member, true, vtview::ViewModeTranslates(mode));
          break;
        case TXMIViewMode::vmTextTranslated:
        case TXMIViewMode::vmTextNative:
          measure = FParser->MaxRecordLength(member);
          FParser->SetConvertData(vtview::ViewModeTranslates(mode));
          source = MakeMemberSource(*FParser, member, false, vtview::ViewModeTranslates(mode));
          break;
        case TXMIViewMode::vmRecordText:
          measure = FParser->LRECL();
          source = MakeRecordTextSource(*FParser);
          break;
        case TXMIViewMode::vmRecordDump: source = MakeRecordDumpSource(*FParser); break;
        case TXMIViewMode::vmMessage:
          FParser->GetMessageLines(lines);
          for (size_t i = 0; i < lines.Count(); ++i)
            if (static_cast<int32_t>(lines[i].size()) > measure) measure = static_cast<int32_t>(lines[i].size());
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

void TfrmMain::ShowFileInfo(int kind) {
  std::wstring text;
  if (kind == 1 && FParser)
    text = vtview::FileInfoText(vtview::FileFactsOf(*FParser));
  else if (kind == 2)
    text = vtview::FileClosedText();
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
  in.FileOpen = FParser != nullptr;
  in.PanelHasText = GetWindowTextLengthW(FLabPan1) > 0;
  in.ViewMode = FViewMode;
  const vtview::TActionStates s = vtview::RefreshActions(in);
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
}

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
      if (FParser) SetViewMode(TXMIViewMode::vmLowLevel);
      break;
    case IDM_ABOUT: actAboutExecute(); break;
    case IDC_SAVE: cmdSaveClick(); break;
    case IDC_LAUNCH: cmdLaunchClick(); break;
    default: break;
  }
}

// ---- Commands ----

std::wstring TfrmMain::SelectedCaption() const {
  HTREEITEM sel = TreeView_GetSelection(FTree);
  if (!sel) return L"";
  wchar_t text[1024] = {};
  TVITEMW it = {};
  it.mask = TVIF_TEXT;
  it.hItem = sel;
  it.pszText = text;
  it.cchTextMax = 1024;
  return TreeView_GetItem(FTree, &it) ? std::wstring(text) : std::wstring();
}

vtcmd::TVTNodeKind TfrmMain::SelectedNodeKind() const {
  switch (NodeKind(TreeView_GetSelection(FTree))) {
    case TNodeKind::nkFile: return vtcmd::TVTNodeKind::nkFile;
    case TNodeKind::nkDataSet: return vtcmd::TVTNodeKind::nkDataSet;
    case TNodeKind::nkMember: return vtcmd::TVTNodeKind::nkMember;
    case TNodeKind::nkMessage: return vtcmd::TVTNodeKind::nkMessage;
    default: return vtcmd::TVTNodeKind::nkNone;
  }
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
  if (!FParser) return;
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

// Save Current Native Data: the member's host bytes; with the panel shown, what its Save does.
void TfrmMain::actSaveRawDataExecute() {
  if (!FParser) return;
  if (FPanelVisible) {
    cmdSaveClick();
    return;
  }
  const std::wstring caption = SelectedCaption();
  const vtcmd::TVTNodeKind kind = SelectedNodeKind();
  const std::wstring chosen = AskFileName(true, vtcmd::SaveRawSetup(kind, caption, FXMIFile));
  if (chosen.empty()) return;
  TBusyCursor busy;
  if (kind == vtcmd::TVTNodeKind::nkDataSet && FParser->UnloadType() == TVTUnloadType::utSeq) {
    // A sequential data set's native data: its records' host bytes, one after another (a
    // variable-length record behind its descriptor), as a binary transfer gives them.
    vtplatform::TVTFileStream out(chosen, vtplatform::TVTFileStream::TMode::Create);
    FParser->WriteRawRecords([&out](const uint8_t* data, size_t len) { out.Write(data, len); });
    out.Close();
    return;
  }
  FParser->SaveRawMemberData(caption, chosen);
}

// The panel's "Save": the member's host bytes to a file the user names.
void TfrmMain::cmdSaveClick() {
  const std::wstring member = SelectedMemberName();
  if (!FParser || member.empty()) return;
  const std::wstring chosen = AskFileName(true, vtcmd::SaveEmbeddedSetup(FContentType, FDerivedExt, FNewName));
  if (chosen.empty()) return;
  TBusyCursor busy;
  FParser->SaveRawMemberData(member, chosen);
}

// Extract all: the folder and the subfolder box from the dialog, then every member, with the
// progress in the status bar and the outcome (or what failed) in a message box.
void TfrmMain::actExtractExecute() {
  if (!FParser) return;
  std::wstring folder = vtplatform::ExtractFileDir(FXMIFile);
  if (!folder.empty() && folder.back() != vtplatform::PathDelimiter()) folder += vtplatform::PathDelimiter();
  bool subfolder = true;
  if (!TfrmExtract::Execute(FInstance, FHandle, folder, subfolder)) return;
  TExtractOutcome outcome;
  {
    TBusyCursor busy;
    outcome = RunExtraction(*FParser, folder, subfolder, [this](const TVTExtractStep& step) {
      const std::wstring text = ExtractProgressText(step);
      SendMessageW(FStatus, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
      UpdateWindow(FHandle);
      UpdateWindow(FStatus);
    });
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
  if (!FParser || member.empty()) return;
  const std::wstring reserved = vtplatform::TempFileName(L"VT_");
  FTempFiles.push_back(reserved);
  const std::wstring name = reserved + FDerivedExt;
  FTempFiles.push_back(name);
  {
    TBusyCursor busy;
    FParser->SaveRawMemberData(member, name);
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
