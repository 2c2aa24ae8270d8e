#include "viewer/VTMemo.h"

#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <new>

#include "viewer/DorvexIds.h"

// The logic names scroll requests and keys with the platform's numbers.
static_assert(scLineUp == SB_LINEUP && scLineDown == SB_LINEDOWN && scPageUp == SB_PAGEUP &&
                  scPageDown == SB_PAGEDOWN && scThumbPosition == SB_THUMBPOSITION &&
                  scThumbTrack == SB_THUMBTRACK && scTop == SB_TOP && scBottom == SB_BOTTOM &&
                  scEndScroll == SB_ENDSCROLL,
              "scroll codes");
static_assert(kVTKeyPageUp == VK_PRIOR && kVTKeyPageDown == VK_NEXT && kVTKeyEnd == VK_END &&
                  kVTKeyHome == VK_HOME && kVTKeyUp == VK_UP && kVTKeyDown == VK_DOWN,
              "key codes");
static_assert(kVTWheelDelta == WHEEL_DELTA && kVTWheelPageScroll == WHEEL_PAGESCROLL, "wheel");

namespace {

const wchar_t kDefaultFontName[] = L"Inconsolata";

TVTMemoPoint PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

HFONT MakeFont(const std::wstring& face, int height, int width) {
  return CreateFontW(height, width, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// The face at its default height with the given average character width (0: its natural
// width). The default height is measured on a font made with height 0 and passed on explicitly,
// since some GDI implementations (wine's) ignore the width of a font whose height is 0.
HFONT MakeScreenFont(HDC dc, const std::wstring& face, int width) {
  HFONT natural = MakeFont(face, 0, 0);
  if (natural == nullptr || width <= 0) return natural;
  TEXTMETRICW tm{};
  HGDIOBJ old = SelectObject(dc, natural);
  const bool measured = GetTextMetricsW(dc, &tm) != FALSE && tm.tmHeight > 0;
  SelectObject(dc, old);
  if (!measured) return natural;
  HFONT scaled = MakeFont(face, tm.tmHeight, width);
  if (scaled == nullptr) return natural;
  DeleteObject(natural);
  return scaled;
}

}  // namespace

bool TVTMemo::RegisterClass(HINSTANCE instance) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, DORVEX_MEMO_CLASS, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TVTMemo::WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = nullptr;  // every paint covers the whole client area
  wc.lpszClassName = DORVEX_MEMO_CLASS;
  return RegisterClassExW(&wc) != 0;
}

TVTMemo* TVTMemo::Create(HWND parent, int id, HINSTANCE instance, DWORD exStyle) {
  HWND wnd = CreateWindowExW(exStyle, DORVEX_MEMO_CLASS, L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS, 0,
                             0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             instance, nullptr);
  return wnd ? FromHandle(wnd) : nullptr;
}

TVTMemo* TVTMemo::FromHandle(HWND wnd) {
  if (wnd == nullptr) return nullptr;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  wchar_t cls[64];
  if (pid != GetCurrentProcessId() || GetClassNameW(wnd, cls, 64) == 0 ||
      _wcsicmp(cls, DORVEX_MEMO_CLASS) != 0)
    return nullptr;
  return reinterpret_cast<TVTMemo*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
}

TVTMemo::TVTMemo(HWND wnd) : FHandle(wnd) {
  FPenRubber = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
  FLines.OnChange = [this] {
    FLogic.SetSource(nullptr);
    FSource.reset();
    NewData();
  };
}

void TVTMemo::SetSource(std::unique_ptr<TVTLineSource> source) {
  FLogic.SetSource(source.get());
  FSource = std::move(source);
  NewData();
}

void TVTMemo::Clear() {
  // A list already empty raises no change: the source goes here either way.
  FLogic.SetSource(nullptr);
  FSource.reset();
  FLines.Clear();
  NewData();
}

void TVTMemo::ShowMatch(int64_t line, int64_t column, int64_t length) {
  Raise(OnSelectedData);
  FLogic.SelectInLine(line, column, length);
  ScrollChanged();
}

TVTMemo::~TVTMemo() {
  FLines.OnChange = nullptr;
  if (FSB) DeleteObject(FSB);
  if (FPenRubber) DeleteObject(FPenRubber);
}

LRESULT CALLBACK TVTMemo::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    TVTMemo* made = new (std::nothrow) TVTMemo(wnd);
    if (made == nullptr) return FALSE;
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    return DefWindowProcW(wnd, msg, wParam, lParam);
  }
  auto* self = reinterpret_cast<TVTMemo*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(wnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    delete self;
    return DefWindowProcW(wnd, msg, wParam, lParam);
  }
  // An exception must not unwind through the window system's frames; a failed message (out of
  // memory for a large copy, a throwing event handler) is dropped instead.
  try {
    return self->HandleMessage(msg, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

LRESULT TVTMemo::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SIZE:
      Invalidate();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTTAB;

    case WM_VSCROLL: {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      if (!GetScrollInfo(FHandle, SB_VERT, &si)) return 0;
      if (FLogic.DoScroll(static_cast<TVTScrollCode>(LOWORD(wParam)), si.nTrackPos))
        ScrollChanged();
      return 0;
    }
    case WM_KEYDOWN:
      if (FLogic.KeyDown(static_cast<unsigned>(wParam), GetKeyState(VK_CONTROL) < 0))
        ScrollChanged();
      return 0;
    case WM_MOUSEWHEEL: {
      // Ctrl and Shift with the wheel mean zoom and sideways elsewhere; the pane has neither,
      // so those turns go on to the parent.
      if (GET_KEYSTATE_WPARAM(wParam) & (MK_CONTROL | MK_SHIFT)) break;
      UINT lines = 3;
      if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
      if (FLogic.MouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), lines)) ScrollChanged();
      return 0;
    }

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (GetFocus() != FHandle && IsWindowVisible(FHandle) && IsWindowEnabled(FHandle))
        SetFocus(FHandle);
      if (msg == WM_LBUTTONDOWN) {
        // The capture lets a drag that ends outside the control still finish here.
        SetCapture(FHandle);
        ApplyMouse(FLogic.MouseDown(PointOf(lParam)));
      }
      return 0;
    case WM_MOUSEMOVE:
      ApplyMouse(FLogic.MouseMove(PointOf(lParam)));
      return 0;
    case WM_LBUTTONUP: {
      const TVTMemoMouseEffects e = FLogic.MouseUp(PointOf(lParam));
      if (GetCapture() == FHandle) ReleaseCapture();
      ApplyMouse(e);
      return 0;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Before any text was painted a button-up raises nothing; the right button still opens
      // the popup menu (the default handling sends WM_CONTEXTMENU).
      if (FLogic.CellWidth() != 0) Raise(OnMouseUp);
      break;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != FHandle) ApplyMouse(FLogic.CancelDrag());
      return 0;
    case WM_CONTEXTMENU:
      if (FPopupMenu == nullptr) break;
      ShowPopupMenu(lParam);
      return 0;

    // Read-only text for screen readers and test tools: the lines joined by CR LF. A view of
    // more than kClipboardLimit characters answers as empty: making it all for one message
    // would block the window for a long time and could not be handed over anyway.
    case WM_GETTEXTLENGTH: {
      size_t n = 0;
      return TVTMemoLogic::JoinedLength(Source(), false, kClipboardLimit, n) ? static_cast<LRESULT>(n) : 0;
    }
    case WM_GETTEXT: {
      size_t n = 0;
      if (!TVTMemoLogic::JoinedLength(Source(), false, kClipboardLimit, n)) {
        if (lParam != 0 && wParam > 0) *reinterpret_cast<wchar_t*>(lParam) = L'\0';
        return 0;
      }
      return static_cast<LRESULT>(TVTMemoLogic::CopyJoined(
          Source(), false, reinterpret_cast<wchar_t*>(lParam), static_cast<size_t>(wParam)));
    }
    case WM_SETTEXT:
      return FALSE;
    default:
      break;
  }
  return DefWindowProcW(FHandle, msg, wParam, lParam);
}

void TVTMemo::NewData() {
  FLogic.NewData();
  Invalidate();
}

void TVTMemo::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}

void TVTMemo::SetFontName(const std::wstring& name) {
  FFontName = name.empty() ? std::wstring(kDefaultFontName) : name;
  Invalidate();
}

void TVTMemo::SetFontColor(COLORREF c) {
  FFontColor = c;
  Invalidate();
}

void TVTMemo::SetColor(COLORREF c) {
  FColor = c;
  Invalidate();
}

// The off-screen image is exactly as large as the client area.
void TVTMemo::RecreateBuffer() {
  if (FSB) DeleteObject(FSB);
  FSB = nullptr;
  RECT rc{};
  GetClientRect(FHandle, &rc);
  FSBWidth = rc.right;
  FSBHeight = rc.bottom;
  if (FSBWidth <= 0 || FSBHeight <= 0) return;
  HDC screen = GetDC(FHandle);
  FSB = CreateCompatibleBitmap(screen, FSBWidth, FSBHeight);
  ReleaseDC(FHandle, screen);
}

// Draws the visible page into the off-screen image with a font whose cells make DisplayWidth
// columns fill the width, adds the outlines, copies the image to the screen in one operation
// and updates the scroll bar.
void TVTMemo::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  RECT rc{};
  GetClientRect(FHandle, &rc);
  if (FSB == nullptr || FSBWidth != rc.right || FSBHeight != rc.bottom) RecreateBuffer();
  if (FSB != nullptr) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(mem, FSB);
    HBRUSH back = CreateSolidBrush(FColor);
    FillRect(mem, &rc, back);
    DeleteObject(back);
    SetTextColor(mem, FFontColor);
    SetBkMode(mem, TRANSPARENT);

    HFONT font = MakeScreenFont(mem, FFontName, FLogic.FontCellWidth(rc.right));
    HGDIOBJ oldFont = font ? SelectObject(mem, font) : nullptr;
    if (FLogic.Count() > 0) {
      SIZE cell{};
      GetTextExtentPoint32W(mem, L"0", 1, &cell);
      FLogic.LayoutText(cell.cx, cell.cy, rc.bottom);
      // Only the rows of the page, and of each line only what can show.
      TVTLineSource& source = Source();
      const int64_t top = FLogic.LineNum();
      const int32_t rows = FLogic.VisibleRowCount();
      const size_t cols = static_cast<size_t>(FLogic.VisibleColumns(rc.right));
      for (int32_t r = 0; r < rows; ++r) {
        // A line that cannot be made (the file changed under the view) shows empty rather
        // than leaving the paint unfinished.
        std::wstring line;
        try {
          line = source.Line(top + r);
        } catch (const std::exception&) {
        }
        const UINT n = static_cast<UINT>(std::min(line.size(), cols));
        if (n > 0)
          ExtTextOutW(mem, FLogic.OrgX(), FLogic.OrgY() + r * FLogic.CellHeight(), 0, nullptr,
                      line.data(), n, nullptr);
      }
    }
    if (font) {
      SelectObject(mem, oldFont);
      DeleteObject(font);
    }

    // The outlines are part of the picture, so any repaint keeps the screen and the XOR
    // drawing of later mouse moves in step.
    TVTMemoOutline outlines[2];
    int count = 0;
    if (FLogic.SelectionOutline(outlines[count])) ++count;
    if (FLogic.RubberBand(outlines[count])) ++count;
    DrawOutlines(mem, outlines, count);

    BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
  }
  EndPaint(FHandle, &ps);
  UpdateScrollBar();
}

// The bar is always shown, and disabled while the whole text fits.
void TVTMemo::UpdateScrollBar() {
  const TVTMemoScrollInfo& v = FLogic.UpdateScrollBar();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = v.Min;
  si.nMax = std::max(v.Max, v.Min);
  si.nPage = static_cast<UINT>(std::max(v.Page, 0));
  si.nPos = v.Pos;
  SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
  Raise(OnNewScrollPos);
}

void TVTMemo::ScrollChanged() {
  UpdateScrollBar();
  Invalidate();
  UpdateWindow(FHandle);
}

void TVTMemo::DrawOutlines(HDC dc, const TVTMemoOutline* outlines, int count) {
  if (count <= 0) return;
  const int oldMode = SetROP2(dc, R2_XORPEN);
  HGDIOBJ oldPen = SelectObject(dc, FPenRubber);
  for (int i = 0; i < count; ++i) {
    POINT pts[5];
    for (int k = 0; k < 5; ++k) pts[k] = {outlines[i].P[k].X, outlines[i].P[k].Y};
    Polyline(dc, pts, 5);
  }
  SelectObject(dc, oldPen);
  SetROP2(dc, oldMode);
}

void TVTMemo::ApplyMouse(const TVTMemoMouseEffects& e) {
  if (e.XorCount > 0) {
    HDC dc = GetDC(FHandle);
    DrawOutlines(dc, e.Xor, e.XorCount);
    ReleaseDC(FHandle, dc);
  }
  if (e.SelectedData) Raise(OnSelectedData);
  if (e.MouseUp) Raise(OnMouseUp);
}

void TVTMemo::ShowPopupMenu(LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (pt.x == -1 && pt.y == -1) {  // from the keyboard: at the text's top-left corner
    pt = {FLogic.BorderLeft(), FLogic.BorderTop()};
    ClientToScreen(FHandle, &pt);
  }
  TrackPopupMenu(FPopupMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0,
                 GetAncestor(FHandle, GA_ROOT), nullptr);
}

// Puts length characters made by fill on the clipboard as Unicode text. Another program may
// hold the clipboard for a moment, so opening it is tried a few times.
static void PutTextOnClipboard(HWND owner, size_t length,
                               const std::function<void(wchar_t*, size_t)>& fill) {
  bool open = false;
  for (int attempt = 0; attempt < 10 && !(open = OpenClipboard(owner) != FALSE); ++attempt)
    Sleep(20);
  if (!open) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t));
  if (mem != nullptr) {
    auto* p = static_cast<wchar_t*>(GlobalLock(mem));
    if (p != nullptr) {
      fill(p, length + 1);
      GlobalUnlock(mem);
      if (SetClipboardData(CF_UNICODETEXT, mem) == nullptr) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

void TVTMemo::CopyToClipboard() {
  const std::wstring text = SelectedText();
  PutTextOnClipboard(FHandle, text.size(), [&text](wchar_t* p, size_t cch) {
    std::copy(text.begin(), text.end(), p);
    p[cch - 1] = L'\0';
  });
}

bool TVTMemo::CopyAllToClipboard() {
  size_t length = 0;
  if (!TVTMemoLogic::JoinedLength(Source(), true, kClipboardLimit, length)) return false;
  PutTextOnClipboard(FHandle, length, [this](wchar_t* p, size_t cch) {
    TVTMemoLogic::CopyJoined(Source(), true, p, cch);
  });
  return true;
}
