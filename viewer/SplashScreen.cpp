#include "viewer/SplashScreen.h"

#include "viewer/DorvexIds.h"

namespace {

// Sizes at 96 dots per inch: the picture, the border around it and the version label.
constexpr int kPictureWidth = 404;
constexpr int kPictureHeight = 255;
constexpr int kBorder = 2;
constexpr int kLabelX = 16, kLabelY = 149, kLabelWidth = 257, kLabelHeight = 25;
constexpr int kLabelFontHeight = 16;
constexpr UINT_PTR kTimerId = 1;

// One splash screen's resources: the picture scaled to the screen's DPI, a brush of it for
// the transparent label, and the label's font.
struct TSplash {
  HBITMAP Picture = nullptr;
  HBRUSH PictureBrush = nullptr;
  HFONT Font = nullptr;
  int Dpi = 96;
  int Scale(int px) const { return MulDiv(px, Dpi, 96); }
  ~TSplash() {
    if (PictureBrush) DeleteObject(PictureBrush);
    if (Picture) DeleteObject(Picture);
    if (Font) DeleteObject(Font);
  }
};

// The picture resource at the window's size: drawn once, scaled with halftone when the
// screen is not at 96 dots per inch.
HBITMAP ScaledPicture(HINSTANCE inst, int width, int height) {
  HBITMAP src = static_cast<HBITMAP>(LoadImageW(inst, L"BMP_SPLASH", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  HDC screen = GetDC(nullptr);
  HBITMAP dst = CreateCompatibleBitmap(screen, width, height);
  HDC to = CreateCompatibleDC(screen);
  HGDIOBJ oldTo = SelectObject(to, dst);
  RECT all = {0, 0, width, height};
  FillRect(to, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (src) {
    BITMAP bm = {};
    GetObjectW(src, sizeof(bm), &bm);
    HDC from = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, src);
    SetStretchBltMode(to, HALFTONE);
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SelectObject(from, oldFrom);
    DeleteDC(from);
    DeleteObject(src);
  }
  SelectObject(to, oldTo);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return dst;
}

LRESULT CALLBACK SplashProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<TSplash*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(wnd, &ps);
      RECT r;
      GetClientRect(wnd, &r);
      // The black border, then the picture inside it.
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (s && s->Picture) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s->Picture);
        const int b = s->Scale(kBorder);
        BitBlt(dc, b, b, r.right - 2 * b, r.bottom - 2 * b, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      EndPaint(wnd, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // The label shows the picture behind it: its background is the picture's brush,
      // aligned to where the label stands.
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      if (s && s->PictureBrush) {
        RECT cr;
        GetWindowRect(reinterpret_cast<HWND>(lp), &cr);
        MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&cr), 2);
        const int b = s->Scale(kBorder);
        SetBrushOrgEx(dc, -(cr.left - b), -(cr.top - b), nullptr);
        return reinterpret_cast<LRESULT>(s->PictureBrush);
      }
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_TIMER:
      if (wp == kTimerId) {
        KillTimer(wnd, kTimerId);
        DestroyWindow(wnd);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) InvalidateRect(wnd, nullptr, FALSE);
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
      delete s;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

}  // namespace

void TfrmSplashScreen::RegisterClass(HINSTANCE inst) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DROPSHADOW;
  wc.lpfnWndProc = SplashProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_APPSTARTING);
  wc.lpszClassName = DORVEX_SPLASH_CLASS;
  RegisterClassExW(&wc);
}

HWND TfrmSplashScreen::Show(HINSTANCE inst, HWND owner, const std::wstring& versionText, bool withTimer) {
  auto* s = new TSplash;
  s->Dpi = static_cast<int>(GetDpiForSystem());
  const int w = s->Scale(kPictureWidth), h = s->Scale(kPictureHeight), b = s->Scale(kBorder);
  s->Picture = ScaledPicture(inst, w, h);
  s->PictureBrush = CreatePatternBrush(s->Picture);
  s->Font = CreateFontW(-s->Scale(kLabelFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");

  // Centred on the screen that holds the owner (or the primary one).
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &mi);
  const int ww = w + 2 * b, wh = h + 2 * b;
  const int x = mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - ww) / 2;
  const int y = mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - wh) / 2;
  HWND wnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, DORVEX_SPLASH_CLASS, L"Dorvex",
                             WS_POPUP, x, y, ww, wh, owner, nullptr, inst, nullptr);
  if (!wnd) {
    delete s;
    return nullptr;
  }
  SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  // Alpha blending at full opacity.
  SetLayeredWindowAttributes(wnd, 0, 255, LWA_ALPHA);
  const std::wstring label = L"Version: " + versionText;
  HWND lab = CreateWindowExW(0, L"STATIC", label.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                             b + s->Scale(kLabelX), b + s->Scale(kLabelY), s->Scale(kLabelWidth),
                             s->Scale(kLabelHeight), wnd, reinterpret_cast<HMENU>(IDC_SPLASH_VERSION), inst,
                             nullptr);
  SendMessageW(lab, WM_SETFONT, reinterpret_cast<WPARAM>(s->Font), FALSE);
  (void)withTimer;  // showing the window starts the timer in any case
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  UpdateWindow(wnd);
  SetTimer(wnd, kTimerId, kInterval, nullptr);
  return wnd;
}
