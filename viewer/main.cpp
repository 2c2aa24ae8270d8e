// The main window: its classes, messages, controls and layout, start-up and shutdown.
#include "viewer/main.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/MainSupport.h"
#include "viewer/SplashScreen.h"
#include "viewer/VTFormPlacement.h"
#include "viewer/VTMRUList.h"
#include "viewer/VTMemo.h"
#include "viewer/VTViewerSettings.h"
#include "viewer/exFileVersionSupport.h"
#include "viewer/exImageList.h"
#include "viewer/exSystemSupport.h"

using namespace vtmain;

namespace {

// Sizes of the window's parts at 96 dots per inch.
constexpr int kClientWidth = 775;
constexpr int kClientHeight = 424;
constexpr int kSplitterWidth = 4;
constexpr int kPanelHeight = 44;
constexpr int kMinPaneWidth = 60;
constexpr int kButtonSize = 40;

const wchar_t kTitle[] = L"Dorvex";

}  // namespace

std::wstring vtmain::ExceptionText(const std::exception& e) {
  std::wstring text = vtplatform::FromUtf8(e.what());
  // An exception with an empty what() still gives a readable message.
  return text.empty() ? L"Unknown error" : text;
}

// ---- Window classes ----

void TfrmMain::RegisterClasses(HINSTANCE inst) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  // CS_DBLCLKS lets the window receive double-click messages.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class brush given as a system colour index must be that index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = DORVEX_MAIN_CLASS;
  // The large and small icons come from the same resource, each loaded at its own system metric
  // size.
  wc.hIcon = static_cast<HICON>(LoadImageW(inst, L"APPICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(inst, L"APPICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  RegisterClassExW(&wc);

  RegisterWindowClass(inst, DORVEX_PANEL_CLASS, PanelProc, COLOR_WINDOW);

  // The find boxes' classes are registered up front, because the boxes are made only at their
  // first use.
  TfrmFind::RegisterWindowClass(inst);
  TfrmFindAll::RegisterWindowClass(inst);
}

TfrmMain::TfrmMain(HINSTANCE inst, const std::wstring& firstArgument, int showCommand)
    : FInstance(inst) {
  FVersionText = VersionText();
  // The window starts at its design size or at three quarters of the screen's work area,
  // whichever is larger, centred: hex dumps of 121 columns want the room. (Its size and
  // place are per monitor DPI from then on: WM_DPICHANGED.)
  const UINT dpi = GetDpiForSystem();
  // The design client size is scaled by the system dpi; at 144 dpi, 775 by 424 becomes 1162 by 636
  // before the frame is added.
  RECT r = {0, 0, MulDiv(kClientWidth, dpi, 96), MulDiv(kClientHeight, dpi, 96)};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // TRUE because the window has a menu, which the outer size must include.
  AdjustWindowRectExForDpi(&r, style, TRUE, 0, dpi);
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int w = r.right - r.left, h = r.bottom - r.top;
  const int ww = work.right - work.left, wh = work.bottom - work.top;
  // On a 1920 by 1040 work area, three quarters is 1440 by 780, so a smaller design size grows to
  // that.
  if (w < ww * 3 / 4) w = ww * 3 / 4;
  if (h < wh * 3 / 4) h = wh * 3 / 4;
  // A window larger than the work area starts at the work area's left or top edge and is not
  // centred.
  const int x = work.left + (ww > w ? (ww - w) / 2 : 0);
  const int y = work.top + (wh > h ? (wh - h) / 2 : 0);
  // The this pointer is the creation parameter that WndProc stores at WM_NCCREATE; WM_CREATE, and
  // with it CreateControls, runs before CreateWindowExW returns.
  FHandle = CreateWindowExW(0, DORVEX_MAIN_CLASS, vtview::ClosedCaption(FVersionText).c_str(), style, x, y, w,
                            h, nullptr, nullptr, inst, this);
  if (!FHandle) throw std::runtime_error("Cannot create the main window");
  FormCreate(firstArgument, showCommand);
}

TfrmMain::~TfrmMain() {
  if (FHandle) {
    // With the pointer cleared, the messages DestroyWindow sends go to DefWindowProcW and no
    // longer reach HandleMessage.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
  // The fonts are deleted only after the window, whose controls use them, is gone.
  if (FUIFont) DeleteObject(FUIFont);
  if (FPanelBoldFont) DeleteObject(FPanelBoldFont);
  if (FMenu && !IsMenu(FMenu)) FMenu = nullptr;
  if (FAccel) DestroyAcceleratorTable(FAccel);
}

bool TfrmMain::TranslateAccelerator(MSG& msg) {
  // The find box works as a dialog (Tab, Enter for Find Next, Esc to hide it); F3 and Shift+F3
  // still search from there.
  if (FFindBox && FFindBox->HandleKey(msg)) return true;
  // The same for Find in All Members; F4, Shift+F4 and Ctrl+Shift+F reach the shortcuts.
  if (FFindAllBox && FFindAllBox->HandleKey(msg)) return true;
  // Without a table or a window nothing is translated; the boxes get the first chance so their
  // Tab, Enter and Esc win.
  return FAccel && FHandle && ::TranslateAcceleratorW(FHandle, FAccel, &msg);
}

int TfrmMain::Scale(int px) const { return MulDiv(px, static_cast<int>(FDpi), 96); }

LRESULT CALLBACK TfrmMain::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* self = static_cast<TfrmMain*>(cs->lpCreateParams);
    // FHandle is set here, because the handlers that run inside CreateWindowExW, such as
    // WM_CREATE, already use it.
    self->FHandle = wnd;
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TfrmMain*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE and after WM_NCDESTROY have no object and get the default
  // handling.
  if (!self) return DefWindowProcW(wnd, msg, wp, lp);
  // No exception may cross the system's frames: whatever a handler raises ends here.
  try {
    return self->HandleMessage(msg, wp, lp);
  } catch (const std::exception& e) {
    self->appEventsException(e);
  } catch (...) {
    self->appEventsException(std::runtime_error("Unknown error"));
  }
  // A message whose handler threw returns 0 after the error is shown.
  return 0;
}

// The information panel forwards its buttons to the main window and colours its labels.
LRESULT CALLBACK TfrmMain::PanelProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Button commands go to the main window, where OnCommand handles the panel's buttons like
      // menu commands.
      return SendMessageW(GetParent(wnd), msg, wp, lp);
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The system colour brush is owned by the system and must not be deleted.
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
    // Each posted copy returns to the queue, and it is posted again until FOpening is false.
    PostMessageW(FHandle, msg, wp, lp);
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      // FDpi must be known before CreateControls, because every size passes through Scale.
      FDpi = GetDpiForWindow(FHandle);
      CreateControls();
      return 0;
    case WM_SIZE:
      // The status bar and the toolbar size themselves first, because Layout reads their heights.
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
      // The timer is killed first, so DropOldTree runs only once for each time the timer is set.
      if (wp == kTimerDropOldTree) {
        KillTimer(FHandle, kTimerDropOldTree);
        DropOldTree();
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // HIWORD carries the new vertical dpi, and lp points to the rectangle the system suggests.
      FDpi = HIWORD(wp);
      ApplyFonts();
      FLinePanelCount = -1;  // the line counter is measured again in the new font
      FLinePanelWidth = 0;
      // The tree's indent is a design size too, so it is scaled again.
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
        // At 120 dpi with FTreeWidth 200, x0 is 250 and the splitter is 5 pixels wide, so x from
        // 250 to 254 hits it.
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
        // With the capture, moves and the release keep arriving while the mouse is outside the
        // window.
        SetCapture(FHandle);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (FSplitDragging) {
        RECT cr;
        GetClientRect(FHandle, &cr);
        int x = GET_X_LPARAM(lp);
        // At 96 dpi with an 800-pixel client, x is kept between 60 and 736, so both panes stay at
        // least 60 pixels wide.
        const int maxX = cr.right - Scale(kSplitterWidth + kMinPaneWidth);
        if (x > maxX) x = maxX;
        if (x < Scale(kMinPaneWidth)) x = Scale(kMinPaneWidth);
        // The width is stored in 96-dpi units so it survives a DPI change; x 300 at 144 dpi stores
        // 200.
        FTreeWidth = MulDiv(x, 96, static_cast<int>(FDpi));
        Layout();
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (FSplitDragging) {
        FSplitDragging = false;
        // On WM_CAPTURECHANGED the capture is already gone, so only the button release gives it
        // back.
        if (msg == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_NOTIFY: {
      // After WM_DESTROY, notifications from controls being destroyed get only the default
      // handling.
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
        if (hdr->code == TVN_ITEMEXPANDINGW) {
          LRESULT result = FALSE;
          OnItemExpanding(*reinterpret_cast<NMTREEVIEWW*>(lp), result);
          // OnItemExpanding sets the result; TRUE keeps the item from expanding.
          return result;
        }
        if (hdr->code == TVN_GETDISPINFOW) {
          OnGetDispInfo(*reinterpret_cast<NMTVDISPINFOW*>(lp));
          return 0;
        }
      } else if (hdr->code == TTN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMTTDISPINFOW*>(lp);
        // The text is kept in a member, because the tooltip reads the pointer after the handler
        // returns.
        FTooltip = vtcmd::ToolbarTooltip(static_cast<int32_t>(di->hdr.idFrom));
        di->lpszText = const_cast<wchar_t*>(FTooltip.c_str());
        return 0;
      }
      break;
    }
    case WM_COMMAND:
      // The command id comes the same way from menus, accelerators, toolbar buttons and the
      // panel's forwarded buttons.
      OnCommand(LOWORD(wp));
      return 0;
    case WM_INITMENUPOPUP:
      // The actions are refreshed just before a menu opens, so its items show the current state.
      RefreshActions();
      return 0;
    case WM_SETTINGCHANGE:
      ApplyFonts();
      Layout();
      // break, not return, so the default handling also sees the change.
      break;
    case WM_CLOSE:
      DestroyWindow(FHandle);
      return 0;
    case WM_DESTROY:
      // FormDestroy runs before FDestroying is set, so notifications caused during it are still
      // handled.
      FormDestroy();
      FDestroying = true;
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
      FHandle = nullptr;
      // With memOutput null, Layout returns at once for any later message.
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
  // Each top-level entry of the command table becomes a popup menu.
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

  // The panel is made without WS_VISIBLE; SetPanelVisible shows it.
  FPanel = CreateWindowExW(0, DORVEX_PANEL_CLASS, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, FHandle,
                           reinterpret_cast<HMENU>(IDC_PANEL), FInstance, nullptr);
  FImgTopPan = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL,
                               0, 0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_IMGTOPPAN), FInstance,
                               nullptr);
  FLabPan1 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                             0, 0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_LABPAN1), FInstance, nullptr);
  FLabPan2 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                             0, 0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_LABPAN2), FInstance, nullptr);
  // Launch and the open-in-place button start hidden, and Layout places them only while they are
  // visible.
  FCmdLaunch = CreateWindowExW(0, L"BUTTON", L"Launch", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                               0, FPanel, reinterpret_cast<HMENU>(IDC_LAUNCH), FInstance, nullptr);
  FCmdSave = CreateWindowExW(0, L"BUTTON", L"Save", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                             0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_SAVE), FInstance, nullptr);
  FCmdOpenLayer = CreateWindowExW(0, L"BUTTON", vtview::OpenInPlaceCaption(), WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON,
                                  0, 0, 0, 0, FPanel, reinterpret_cast<HMENU>(IDC_OPENLAYER), FInstance, nullptr);

  memOutput = TVTMemo::Create(FHandle, IDC_MEMO, FInstance);
  // The throw is caught in WndProc, which shows the error and returns 0 for WM_CREATE.
  if (!memOutput) throw std::runtime_error("Cannot create the text pane");

  FStatus = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                            FHandle, reinterpret_cast<HMENU>(IDC_STATUS), FInstance, nullptr);
  // The fonts are applied last, once every control they go to exists.
  ApplyFonts();
}

void TfrmMain::FillMenu(HMENU menu, const std::vector<vtcmd::TVTMenuItem>& items) {
  for (const vtcmd::TVTMenuItem& it : items) {
    switch (it.Kind) {
      case vtcmd::TVTMenuItemKind::Separator:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case vtcmd::TVTMenuItemKind::RecentFiles:
        // The recent-files submenu is made empty here; FormCreate hands it to the recent-files
        // list.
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
  // The button structure's size must be sent before any button is added.
  SendMessageW(FToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  std::vector<TBBUTTON> buttons;
  for (const vtcmd::TVTMenuItem& it : vtcmd::ToolBar()) {
    TBBUTTON b = {};
    if (it.Kind == vtcmd::TVTMenuItemKind::Command) {
      const vtcmd::TVTAction* a = vtcmd::FindAction(it.Id);
      // A command the table does not know gets a button without an image.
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
  // The metrics for the window's own dpi are tried first; the system-dpi call is the fallback.
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0, FDpi))
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  HFONT ui = CreateFontIndirectW(&ncm.lfMessageFont);
  LOGFONTW bold = ncm.lfMessageFont;
  bold.lfWeight = FW_BOLD;
  HFONT boldFont = CreateFontIndirectW(&bold);
  // Every control but the first panel line gets the message font; that line gets the bold copy.
  for (HWND w : {FTree, FStatus, FLabPan2, FCmdLaunch, FCmdSave, FCmdOpenLayer, FToolBar})
    if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(ui), TRUE);
  if (FLabPan1) SendMessageW(FLabPan1, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont), TRUE);
  // The old fonts are deleted only after each control has the new ones, so no control keeps a
  // deleted font.
  if (FUIFont) DeleteObject(FUIFont);
  if (FPanelBoldFont) DeleteObject(FPanelBoldFont);
  FUIFont = ui;
  FPanelBoldFont = boldFont;
  if (FToolBar) {
    // The bitmaps stay 32 by 32 to match the image lists, while the buttons scale with the dpi.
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
  // Each entry is a part's right edge, and -1 takes the last part to the window's edge.
  rights[2] = -1;
  rights[1] = cr.right - Scale(kStatusWidths[2]);
  // The measured width of the line counter is used once it is known, and the default width until
  // then.
  rights[0] = rights[1] - (FLinePanelWidth > 0 ? FLinePanelWidth : Scale(kStatusWidths[1]));
  // The clamps keep the description at least its minimum width and give no part a negative width.
  if (rights[0] < Scale(kStatusWidths[0])) rights[0] = Scale(kStatusWidths[0]);
  if (rights[1] < rights[0]) rights[1] = rights[0];
  SendMessageW(FStatus, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights));
}

void TfrmMain::Layout() {
  // WM_SIZE can arrive while the controls are still being made, so Layout does nothing until they
  // exist.
  if (!FTree || !FStatus || !memOutput) return;
  LayoutStatusBar();
  RECT cr;
  GetClientRect(FHandle, &cr);
  RECT tr = {}, sr = {};
  if (FToolBar) GetWindowRect(FToolBar, &tr);
  GetWindowRect(FStatus, &sr);
  // Without a toolbar, tr stays empty and the panes start at the top.
  const int top = tr.bottom - tr.top;
  const int bottom = cr.bottom - (sr.bottom - sr.top);
  const int height = bottom > top ? bottom - top : 0;
  int treeW = Scale(FTreeWidth);
  // The tree is kept narrow enough for the splitter to fit in the client area.
  if (treeW > cr.right - Scale(kSplitterWidth)) treeW = cr.right - Scale(kSplitterWidth);
  if (treeW < 0) treeW = 0;
  const int rightX = treeW + Scale(kSplitterWidth);
  const int rightW = cr.right > rightX ? cr.right - rightX : 0;
  // The moves are deferred so the tree, the panel and the text change together.
  HDWP dwp = BeginDeferWindowPos(3);
  dwp = DeferWindowPos(dwp, FTree, nullptr, 0, top, treeW, height, SWP_NOZORDER);
  // The panel: the picture at the left, the buttons at its right edge (Open, Launch, Save), the
  // two lines between; it grows when the second line needs more than one line of text at this
  // width.
  int memoTop = top;
  const int pic = Scale(32), bw = Scale(75), bh = Scale(25), gap = Scale(6);
  // At rightW 600 and 96 dpi, Save is at 519, Launch at 438 and the open button at 357. The labels
  // start at 44 and are 307 wide.
  int bx = rightW - gap - bw;
  if (FPanelVisible && IsWindowVisible(FCmdLaunch)) bx -= gap + bw;
  const int launchX = bx;
  if (FPanelVisible && IsWindowVisible(FCmdOpenLayer)) bx -= gap + bw;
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
    // The measuring rectangle is at least 1 wide, so DT_CALCRECT wraps the text even when no room
    // is left.
    RECT tr = {0, 0, lw > 0 ? lw : 1, 0};
    DrawTextW(dc, text.c_str(), len, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // The second line is always at least one line high, even when empty.
    secondH = tr.bottom > lineH ? tr.bottom : lineH;
    SelectObject(dc, old);
    ReleaseDC(FPanel, dc);
  }
  // Lines of 16 and 32 pixels at 96 dpi give 3+16+32+6 = 57, more than the 44 minimum, so the
  // panel grows.
  const int ph = std::max(Scale(kPanelHeight), Scale(3) + lineH + secondH + Scale(6));
  if (FPanelVisible) {
    dwp = DeferWindowPos(dwp, FPanel, nullptr, rightX, top, rightW, ph, SWP_NOZORDER);
    memoTop += ph;
  }
  dwp = DeferWindowPos(dwp, memOutput->Handle(), nullptr, rightX, memoTop, rightW,
                       bottom > memoTop ? bottom - memoTop : 0, SWP_NOZORDER);
  EndDeferWindowPos(dwp);

  if (FPanelVisible) {
    // The panel's children are placed in panel coordinates, centred vertically in its height.
    MoveWindow(FImgTopPan, gap, (ph - pic) / 2, pic, pic, TRUE);
    MoveWindow(FCmdSave, rightW - gap - bw, (ph - bh) / 2, bw, bh, TRUE);
    if (IsWindowVisible(FCmdLaunch)) MoveWindow(FCmdLaunch, launchX, (ph - bh) / 2, bw, bh, TRUE);
    if (IsWindowVisible(FCmdOpenLayer)) MoveWindow(FCmdOpenLayer, bx, (ph - bh) / 2, bw, bh, TRUE);
    MoveWindow(FLabPan1, lx, Scale(3), lw, lineH, TRUE);
    MoveWindow(FLabPan2, lx, Scale(3) + lineH, lw, secondH, TRUE);
  }
  // The whole window is invalidated so the splitter gap is repainted with the class brush.
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TfrmMain::SetPanelVisible(bool visible) {
  FPanelVisible = visible;
  ShowWindow(FPanel, visible ? SW_SHOW : SW_HIDE);
  Layout();
}

void TfrmMain::SetCaption(const std::wstring& text) { SetWindowTextW(FHandle, text.c_str()); }

void TfrmMain::ShowMessage(const std::wstring& text, UINT flags) {
  // MB_OK is added to the caller's flags, which carry only the icon.
  MessageBoxW(FHandle, text.c_str(), kTitle, flags | MB_OK);
}

bool TfrmMain::AskYesNo(const std::wstring& text, UINT flags) {
  return MessageBoxW(FHandle, text.c_str(), kTitle, flags | MB_YESNO) == IDYES;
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

  // With /RESET the defaults are applied and saved; a failed save is shown but does not stop the
  // start.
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
  // The recent-files list and the placement keep their values under the same registry key.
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
  // The splash screen is shown after the window, so it stands above it.
  if (FAppSettings->GetVariantValue(L"@ShowSplash").AsBoolean()) ShowSplash(true);

  FillImageLists();

  FXMIFile.clear();
  FLayers.reset();

  memOutput->OnNewScrollPos = [this] { memOutputNewScrollPos(); };
  memOutput->SetPopupMenu(FPopData);
  memOutput->OnMouseUp = [this] { RefreshActions(); };

  RefreshActions();
  SetCaption(vtview::ClosedCaption(FVersionText));

  // The window is painted now, before a file that may take long to open.
  UpdateWindow(FHandle);

  // A file named on the command line takes precedence; the last file is reopened only when it
  // still exists.
  if (!cmd.FileName.empty()) {
    OpenXMIFile(cmd.FileName);
  } else if (FAppSettings->GetVariantValue(L"@ReopenLast").AsBoolean()) {
    const std::wstring last = FAppSettings->GetVariantValue(L"LastFileName").AsString();
    if (!last.empty() && vtplatform::FileExists(last)) OpenXMIFile(last);
  }
}

void TfrmMain::FormDestroy() {
  // The file is closed first, and the placement is saved while the window still exists, since this
  // runs at WM_DESTROY.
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
  // Temporary files are removed only when they still exist.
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
  // The disabled toolbar list starts as a copy of the normal images and is then rendered disabled.
  exImgToolbarDis->AddImages(*exImgToolbar);
  exImgToolbarDis->RenderImagesDisabled();
  exImgTreeView->InitializeImageList();
  exImgTreeView->AddNumberedIconResources(self, L"ICON_MainImageList_");

  SendMessageW(FToolBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(exImgToolbar->Handle()));
  SendMessageW(FToolBar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(exImgToolbarDis->Handle()));
  SendMessageW(FToolBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(Scale(kButtonSize), Scale(kButtonSize)));
  SendMessageW(FToolBar, TB_AUTOSIZE, 0, 0);
  TreeView_SetImageList(FTree, exImgTreeView->Handle(), TVSIL_NORMAL);

  // The panel icon is loaded at 32 pixels scaled to the dpi current at start-up.
  FPanelIcon = static_cast<HICON>(LoadImageW(FInstance, L"ICON_INFOPANEL", IMAGE_ICON, Scale(32), Scale(32), 0));
  if (FPanelIcon) SendMessageW(FImgTopPan, STM_SETICON, reinterpret_cast<WPARAM>(FPanelIcon), 0);
  // Layout runs again because the image lists change the toolbar's height.
  Layout();
}

