/*
 * Builds the "Find in All Members" tool window and shows search results in a virtual list view.
 * The constructor creates the popup, and WndProc binds the HWND to the object during WM_NCCREATE;
 * the constructor then adds the controls and list columns, and Layout refits them on every size
 * change. The results table is only borrowed through SetResults: the list asks for each cell's
 * text through LVN_GETDISPINFOW, while ResultsChanged only updates the row count and the optional
 * Layer column. The search itself runs elsewhere, driven through OnFind, OnStop, OnFound, OnOpen
 * and OnHide, each called through Run so that an exception becomes status-bar text.
 */
#include "viewer/findallbox.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "platform/VTPlatform.h"
#include "viewer/DorvexIds.h"
#include "viewer/exSystemSupport.h"

namespace {

// Sizes at 96 dots per inch.
constexpr int kClientWidth = 660;
constexpr int kClientHeight = 380;
constexpr int kMinWidth = 460;
constexpr int kMinHeight = 240;
// Top of the results list, below the pattern row and the two rows of check boxes.
constexpr int kListTop = 90;
constexpr int kButtonWidth = 92;
constexpr int kMemberColumn = 100;
constexpr int kLineColumn = 70;
constexpr int kLayerColumn = 170;
constexpr int kMinTextColumn = 120;

// Sub-item 3 exists only while the Layer column is inserted; any index past Text maps to Layer.
TVTFindAllColumn ColumnOf(int sub) {
  switch (sub) {
    case 0: return TVTFindAllColumn::Member;
    case 1: return TVTFindAllColumn::Line;
    case 2: return TVTFindAllColumn::Text;
    default: return TVTFindAllColumn::Layer;
  }
}

}  // namespace

void TfrmFindAll::RegisterWindowClass(HINSTANCE inst) {
  ::RegisterWindowClass(inst, DORVEX_FINDALL_CLASS, WndProc, COLOR_BTNFACE);
}

// A dpi of 0 falls back to 96.
TfrmFindAll::TfrmFindAll(HWND owner, HINSTANCE inst, HFONT font, UINT dpi) : FDpi(dpi ? dpi : 96) {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  RECT o = {};
  GetWindowRect(owner, &o);
  RECT r = {0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOOLWINDOW);
  // As wide as the owner allows, along its bottom: the tree and the text above stay in sight.
  const int w = std::max<int>(r.right - r.left, std::min<int>(o.right - o.left - Scale(80), Scale(900)));
  const int h = r.bottom - r.top;
  // this travels as the create parameter so that WndProc can bind the object before other
  // messages. The window is centred on the owner horizontally and placed 30 scaled pixels above
  // the owner's bottom, but never above its top.
  FHandle = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, DORVEX_FINDALL_CLASS, L"Find in All Members",
                            style, o.left + ((o.right - o.left) - w) / 2, std::max<int>(o.top, o.bottom - h - Scale(30)),
                            w, h, owner, nullptr, inst, this);
  if (!FHandle) throw std::runtime_error("The Find in All Members window could not be made");
  // Positions are given at 96 dpi and scaled here; the font is set without a redraw because the
  // control is new.
  auto add = [&](const wchar_t* cls, const wchar_t* text, DWORD st, int x, int y, int cx, int cy, int id,
                 DWORD ex = 0) {
    HWND c = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | st, Scale(x), Scale(y), Scale(cx), Scale(cy),
                             FHandle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
    if (c && font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  add(L"STATIC", L"Fi&nd what:", SS_LEFT, 8, 12, 72, 18, IDC_FINDALL_LABEL);
  add(L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 82, 9, 200, 22, IDC_FINDALL_TEXT, WS_EX_CLIENTEDGE);
  // The same button reads Stop while a search runs (SetRunning), and HandleMessage routes IDOK
  // accordingly.
  add(L"BUTTON", L"&Find", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 300, 8, kButtonWidth, 25, IDOK);
  add(L"BUTTON", L"Match &case", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 82, 40, 110, 20, IDC_FINDALL_CASE);
  add(L"BUTTON", L"&Whole words only", WS_TABSTOP | BS_AUTOCHECKBOX, 200, 40, 140, 20, IDC_FINDALL_WORDS);
  add(L"BUTTON", L"Regular e&xpression", WS_TABSTOP | BS_AUTOCHECKBOX, 348, 40, 150, 20, IDC_FINDALL_REGEX);
  add(L"BUTTON", L"Members that are not &text too", WS_TABSTOP | BS_AUTOCHECKBOX, 82, 62, 210, 20,
      IDC_FINDALL_BINARY);
  add(L"BUTTON", L"Nested &layers too", WS_TABSTOP | BS_AUTOCHECKBOX, 300, 62, 150, 20, IDC_FINDALL_NESTED);
  // With LVS_OWNERDATA the list keeps only a row count; every cell's text is asked for through
  // LVN_GETDISPINFOW.
  FList = add(WC_LISTVIEWW, L"",
              WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 8, kListTop,
              400, 200, IDC_FINDALL_LIST, WS_EX_CLIENTEDGE);
  SendMessageW(FList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  const struct {
    const wchar_t* Caption;
    int Width;
    int Format;
  } columns[] = {{L"Member", kMemberColumn, LVCFMT_LEFT}, {L"Line", kLineColumn, LVCFMT_RIGHT}, {L"Text", 300, LVCFMT_LEFT}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW c = {};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    c.fmt = columns[i].Format;
    c.cx = Scale(columns[i].Width);
    c.pszText = const_cast<wchar_t*>(columns[i].Caption);
    c.iSubItem = i;
    SendMessageW(FList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
  }
  FStatus = add(STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP, 0, 0, 0, 0, IDC_FINDALL_STATUS);
  // WM_SIZE messages sent during CreateWindowExW reached Layout before FList and FStatus existed
  // and were ignored, so the first real layout happens here.
  Layout();
}

TfrmFindAll::~TfrmFindAll() {
  if (FHandle) {
    // Clearing GWLP_USERDATA first makes WndProc send the destruction messages to the default
    // procedure instead of this object, which is being destroyed.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
}

void TfrmFindAll::Show(const std::wstring& proposal) {
  if (!FHandle) return;
  HWND edit = GetDlgItem(FHandle, IDC_FINDALL_TEXT);
  // An empty proposal keeps the pattern already in the box.
  if (!proposal.empty()) SetWindowTextW(edit, proposal.c_str());
  ShowWindow(FHandle, SW_SHOW);
  SetForegroundWindow(FHandle);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

// A true result means the message was consumed here and must not be translated or dispatched
// again.
bool TfrmFindAll::HandleKey(MSG& msg) {
  if (!FHandle || !IsWindowVisible(FHandle)) return false;
  if (msg.hwnd != FHandle && !IsChild(FHandle, msg.hwnd)) return false;
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // F3, F4 and Ctrl+Shift combinations are left to the caller, so those shortcuts keep working
    // while this window has the focus.
    if (msg.wParam == VK_F3 || msg.wParam == VK_F4 || (ctrl && shift)) return false;
    if (msg.wParam == VK_ESCAPE) {
      SendMessageW(FHandle, WM_COMMAND, IDCANCEL, 0);
      return true;
    }
    // Enter in the list opens the selected result rather than letting IsDialogMessageW press the
    // default Find button.
    if (msg.wParam == VK_RETURN && msg.hwnd == FList) {
      const int64_t i = SelectedResult();
      if (i >= 0 && OnOpen) Run([&] { OnOpen(i); });
      return true;
    }
  }
  return IsDialogMessageW(FHandle, &msg) != FALSE;
}

TVTFindAllOptions TfrmFindAll::Options() const {
  TVTFindAllOptions o;
  if (!FHandle) return o;
  HWND edit = GetDlgItem(FHandle, IDC_FINDALL_TEXT);
  const int n = GetWindowTextLengthW(edit);
  // The extra character gives GetWindowTextW room for its terminating null; the string is then cut
  // to the count actually copied.
  std::wstring text(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), n + 1)));
  o.Pattern = text;
  auto checked = [this](int id) { return IsDlgButtonChecked(FHandle, id) == BST_CHECKED; };
  o.MatchCase = checked(IDC_FINDALL_CASE);
  o.WholeWords = checked(IDC_FINDALL_WORDS);
  o.Regex = checked(IDC_FINDALL_REGEX);
  o.Binary = checked(IDC_FINDALL_BINARY);
  o.Recursive = checked(IDC_FINDALL_NESTED);
  return o;
}

void TfrmFindAll::SetResults(const TVTFindAllResults* results) {
  FResults = results;
  ResultsChanged();
}

void TfrmFindAll::ResultsChanged() {
  if (!FList) return;
  // The Layer column appears only while some result lies in another layer; toggling it calls
  // Layout again so that the Text column gives up or takes back the width.
  const bool layer = FResults && FResults->AnyOtherLayer();
  if (layer != FLayerColumn) {
    FLayerColumn = layer;
    if (layer) {
      LVCOLUMNW c = {};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      c.cx = Scale(kLayerColumn);
      c.pszText = const_cast<wchar_t*>(L"Layer");
      c.iSubItem = 3;
      SendMessageW(FList, LVM_INSERTCOLUMNW, 3, reinterpret_cast<LPARAM>(&c));
    } else {
      SendMessageW(FList, LVM_DELETECOLUMN, 3, 0);
    }
    Layout();
  }
  const int count = FResults ? static_cast<int>(FResults->Count()) : 0;
  // The rows already shown stay as they are; new ones are added below them.
  SendMessageW(FList, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  // With no rows, the flags above would leave old rows painted, so the whole list is repainted.
  if (count == 0) InvalidateRect(FList, nullptr, TRUE);
}

void TfrmFindAll::SetRunning(bool running) {
  FRunning = running;
  if (FHandle) SetDlgItemTextW(FHandle, IDOK, running ? L"&Stop" : L"&Find");
}

void TfrmFindAll::SetStatus(const std::wstring& text) {
  if (FStatus) SendMessageW(FStatus, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TfrmFindAll::SelectResult(int64_t i) {
  if (!FList) return;
  LVITEMW it = {};
  it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  it.state = 0;
  // Item -1 applies the state to every row, so all selection and focus are cleared first; a
  // negative i leaves nothing selected.
  SendMessageW(FList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
  if (i < 0) return;
  it.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(FList, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  SendMessageW(FList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(i), FALSE);
}

int64_t TfrmFindAll::SelectedResult() const {
  if (!FList) return -1;
  // Gives -1 when no row is selected.
  return static_cast<int64_t>(SendMessageW(FList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TfrmFindAll::Layout() {
  if (!FHandle || !FList || !FStatus) return;
  SendMessageW(FStatus, WM_SIZE, 0, 0);
  RECT cr, sr;
  GetClientRect(FHandle, &cr);
  GetWindowRect(FStatus, &sr);
  const int w = cr.right;
  // The status bar has just placed itself, and its height is taken off the client area.
  const int bottom = cr.bottom - (sr.bottom - sr.top);
  const int gap = Scale(8);
  const int bx = w - gap - Scale(kButtonWidth);
  HWND edit = GetDlgItem(FHandle, IDC_FINDALL_TEXT);
  // The edit box stretches up to the button at the right edge but stays at least 60 scaled pixels
  // wide.
  MoveWindow(edit, Scale(82), Scale(9), std::max(Scale(60), bx - gap - Scale(82)), Scale(22), TRUE);
  MoveWindow(GetDlgItem(FHandle, IDOK), bx, Scale(8), Scale(kButtonWidth), Scale(25), TRUE);
  const int top = Scale(kListTop);
  MoveWindow(FList, gap, top, std::max(0, w - 2 * gap), std::max(0, bottom - top - Scale(4)), TRUE);
  // The text column takes what the others leave, with room for the vertical scroll bar that
  // the results bring (else a horizontal one appears with it).
  RECT lr;
  GetClientRect(FList, &lr);
  // Example at 96 dpi with a 17-pixel scroll bar: a client 644 wide leaves 627; minus 100 and 70,
  // the Text column gets 457, and never less than 120.
  if (!(GetWindowLongW(FList, GWL_STYLE) & WS_VSCROLL)) lr.right -= GetSystemMetrics(SM_CXVSCROLL);
  const int others = Scale(kMemberColumn) + Scale(kLineColumn) + (FLayerColumn ? Scale(kLayerColumn) : 0);
  SendMessageW(FList, LVM_SETCOLUMNWIDTH, 2, std::max(Scale(kMinTextColumn), static_cast<int>(lr.right) - others));
}

void TfrmFindAll::Run(const std::function<void()>& f) {
  try {
    // Only exceptions derived from std::exception are caught; an empty what() shows as "Unknown
    // error".
    f();
  } catch (const std::exception& e) {
    std::wstring text = vtplatform::FromUtf8(e.what());
    SetStatus(text.empty() ? L"Unknown error" : text);
  }
}

LRESULT CALLBACK TfrmFindAll::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NCCREATE is the first message that carries lpCreateParams; setting FHandle here lets
  // handlers run during creation already see the window.
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    auto* made = static_cast<TfrmFindAll*>(cs->lpCreateParams);
    made->FHandle = wnd;
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
  }
  auto* self = reinterpret_cast<TfrmFindAll*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  // Messages before binding, and after the destructor cleared the pointer, go to the default
  // procedure.
  if (!self) return DefWindowProcW(wnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // Destroyed with its owner: the object outlives the window.
    self->FHandle = self->FList = self->FStatus = nullptr;
    return DefWindowProcW(wnd, msg, wp, lp);
  }
  return self->HandleMessage(msg, wp, lp);
}

LRESULT TfrmFindAll::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsgFound:
      if (OnFound) Run(OnFound);
      return 0;
    case WM_COMMAND:
      // IDOK means Find or Stop depending on FRunning. IDCANCEL, which Escape sends, stops a
      // running search first and hides the window only when idle, so a first Escape stops and a
      // second hides.
      if (LOWORD(wp) == IDOK) {
        if (FRunning) {
          if (OnStop) Run(OnStop);
        } else if (OnFind) {
          Run(OnFind);
        }
      } else if (LOWORD(wp) == IDCANCEL) {
        if (FRunning) {
          if (OnStop) Run(OnStop);
        } else {
          ShowWindow(FHandle, SW_HIDE);
          if (OnHide) Run(OnHide);
        }
      }
      return 0;
    case WM_CLOSE:
      // Closing never destroys the window: it stops any search and hides it, keeping the object
      // and its check boxes for the next Show.
      if (FRunning && OnStop) Run(OnStop);
      ShowWindow(FHandle, SW_HIDE);
      if (OnHide) Run(OnHide);
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize.x = Scale(kMinWidth);
      mm->ptMinTrackSize.y = Scale(kMinHeight);
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr->hwndFrom != FList) break;
      if (hdr->code == LVN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(lp);
        // The buffer is emptied first, so a row beyond the results shows blank rather than stale
        // text.
        if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
          di->item.pszText[0] = L'\0';
          if (FResults && di->item.iItem >= 0 && static_cast<size_t>(di->item.iItem) < FResults->Count()) {
            // FCellText keeps the string alive during the copy; lstrcpynW cuts it to cchTextMax
            // characters, null included.
            FCellText = FResults->ColumnText(static_cast<size_t>(di->item.iItem), ColumnOf(di->item.iSubItem));
            lstrcpynW(di->item.pszText, FCellText.c_str(), di->item.cchTextMax);
          }
        }
        return 0;
      }
      if (hdr->code == NM_DBLCLK) {
        const int item = reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem;
        // A double click on empty space gives iItem -1 and is ignored.
        if (item >= 0 && OnOpen) Run([&] { OnOpen(item); });
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(FHandle, msg, wp, lp);
}
