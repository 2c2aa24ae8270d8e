#include "viewer/VTPrint.h"

// The print property sheet's declarations need the COM base types.
#include <objbase.h>
#include <cderr.h>
#include <commdlg.h>
#include <winspool.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/VTPlatform.h"
#include "viewer/VTPrintLogic.h"

namespace {

const wchar_t kDocumentName[] = L"Vantrel Dorvex";

std::string Utf8(const std::wstring& s) { return vtplatform::ToUtf8(s); }

// The system's text for an error code, without its line end.
std::wstring SystemText(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (text.empty()) text = L"error " + std::to_wstring(code);
  return text;
}

[[noreturn]] void FailWithLastError(const wchar_t* what) {
  const DWORD code = GetLastError();
  throw std::runtime_error(Utf8(std::wstring(what) + L": " + SystemText(code)));
}

bool AnyPrinterInstalled() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
  return needed > 0;
}

[[noreturn]] void NoPrinter() { throw std::runtime_error("No printer is installed"); }

// The common dialogs' own error codes, in words.
[[noreturn]] void DialogFailed(const wchar_t* dialog, DWORD code) {
  switch (code) {
    case PDERR_NODEFAULTPRN:
    case PDERR_NODEVICES: NoPrinter();
    case PDERR_PRINTERNOTFOUND:
      throw std::runtime_error(Utf8(std::wstring(dialog) + L" failed: the chosen printer was not found"));
    case PDERR_CREATEICFAILURE:
      throw std::runtime_error(Utf8(std::wstring(dialog) + L" failed: the printer could not be opened"));
    default: {
      wchar_t hex[16];
      wsprintfW(hex, L"%04lX", static_cast<unsigned long>(code));
      throw std::runtime_error(Utf8(std::wstring(dialog) + L" failed: the dialog reported error " + hex));
    }
  }
}

// wine's PostScript printer driver fails on fonts with CFF (PostScript) outlines, which
// Inconsolata has; there the text is printed in a fixed-pitch TrueType face instead.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
bool HasPostScriptOutlines(HDC dc) {
  const DWORD cffTag = static_cast<DWORD>('C') | (static_cast<DWORD>('F') << 8) | (static_cast<DWORD>('F') << 16) |
                       (static_cast<DWORD>(' ') << 24);
  return GetFontData(dc, cffTag, 0, nullptr, 0) != GDI_ERROR;
}
HFONT MakePrinterFont(const vtprint::TVTPrintLayout& l, const wchar_t* face) {
  return CreateFontW(l.CharHeight, l.ColumnWidth, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// Printer resources released however printing ends.
class TPrinterDC {
 public:
  explicit TPrinterDC(HDC dc) : FDC(dc) {}
  ~TPrinterDC() {
    if (FInDoc) AbortDoc(FDC);
    if (FDC) DeleteDC(FDC);
  }
  TPrinterDC(const TPrinterDC&) = delete;
  TPrinterDC& operator=(const TPrinterDC&) = delete;
  HDC Handle() const { return FDC; }
  bool FInDoc = false;

 private:
  HDC FDC;
};

class TFontHandle {
 public:
  explicit TFontHandle(HFONT f) : FFont(f) {}
  ~TFontHandle() {
    if (FFont) DeleteObject(FFont);
  }
  TFontHandle(const TFontHandle&) = delete;
  TFontHandle& operator=(const TFontHandle&) = delete;
  HFONT Handle() const { return FFont; }

 private:
  HFONT FFont;
};

// A font selected into a device context for as long as the object lives.
class TSelectFont {
 public:
  TSelectFont(HDC dc, HFONT f) : FDC(dc), FOld(SelectObject(dc, f)) {}
  ~TSelectFont() {
    if (FOld) SelectObject(FDC, FOld);
  }
  TSelectFont(const TSelectFont&) = delete;
  TSelectFont& operator=(const TSelectFont&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FOld;
};

}  // namespace

TVTPrinter::~TVTPrinter() { ForgetPrinter(); }

void TVTPrinter::ForgetPrinter() {
  if (FDevMode) GlobalFree(FDevMode);
  if (FDevNames) GlobalFree(FDevNames);
  FDevMode = nullptr;
  FDevNames = nullptr;
}

void TVTPrinter::PrintSetup(HWND owner) {
  if (!AnyPrinterInstalled()) NoPrinter();
  for (int attempt = 0; attempt < 2; ++attempt) {
    PRINTDLGW pd = {};
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = owner;
    pd.hDevMode = FDevMode;
    pd.hDevNames = FDevNames;
    pd.Flags = PD_PRINTSETUP;
    const BOOL ok = PrintDlgW(&pd);
    // The dialog may hand back new handles in place of the ones it was given.
    FDevMode = pd.hDevMode;
    FDevNames = pd.hDevNames;
    if (ok) return;
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return;  // Cancel
    // A printer kept from an earlier use that has gone: start again with the default one.
    if (attempt == 0 && (code == PDERR_PRINTERNOTFOUND || code == PDERR_DNDMMISMATCH) && (FDevMode || FDevNames)) {
      ForgetPrinter();
      continue;
    }
    DialogFailed(L"Print setup", code);
  }
}

HDC TVTPrinter::ChoosePages(HWND owner, int64_t pageCount, int64_t& fromPage, int64_t& toPage) {
  const DWORD maxPage = static_cast<DWORD>(pageCount > 0xFFFFFFF0LL ? 0xFFFFFFF0LL : pageCount);
  for (int attempt = 0; attempt < 2; ++attempt) {
    PRINTPAGERANGE range = {1, maxPage};
    PRINTDLGEXW pd = {};
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = owner;
    pd.hDevMode = FDevMode;
    pd.hDevNames = FDevNames;
    // "All" is chosen at first; the page boxes are preset to 1 .. the last page.
    pd.Flags = PD_ALLPAGES | PD_NOSELECTION | PD_NOCURRENTPAGE | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
    pd.nPageRanges = 1;
    pd.nMaxPageRanges = 1;
    pd.lpPageRanges = &range;
    pd.nMinPage = 1;
    pd.nMaxPage = maxPage;
    pd.nCopies = 1;
    pd.nStartPage = START_PAGE_GENERAL;
    const HRESULT hr = PrintDlgExW(&pd);
    if (hr == E_NOTIMPL) return ChoosePagesClassic(owner, pageCount, fromPage, toPage);
    if (FAILED(hr)) {
      if (pd.hDC) DeleteDC(pd.hDC);
      const DWORD code = CommDlgExtendedError();
      if (attempt == 0 && (code == PDERR_PRINTERNOTFOUND || code == PDERR_DNDMMISMATCH) && (FDevMode || FDevNames)) {
        ForgetPrinter();
        continue;
      }
      if (code != 0) DialogFailed(L"Printing", code);
      throw std::runtime_error(Utf8(L"Printing failed: " + SystemText(static_cast<DWORD>(hr))));
    }
    FDevMode = pd.hDevMode;
    FDevNames = pd.hDevNames;
    if (pd.dwResultAction != PD_RESULT_PRINT) {
      // Cancel, or Apply then Cancel (the printer and its settings are kept).
      if (pd.hDC) DeleteDC(pd.hDC);
      return nullptr;
    }
    if (!pd.hDC) throw std::runtime_error("Printing failed: the printer could not be opened");
    fromPage = 1;
    toPage = pageCount;
    // A range that differs from the preset counts as chosen even without the flag: wine's
    // dialog hands back the pages the user typed but not the flag that says so.
    const bool rangeChosen = (pd.Flags & PD_PAGENUMS) || range.nFromPage != 1 || range.nToPage != maxPage;
    if (rangeChosen && pd.nPageRanges >= 1) {
      fromPage = range.nFromPage;
      toPage = range.nToPage;
      if (toPage < fromPage) std::swap(fromPage, toPage);
    }
    return pd.hDC;
  }
  return nullptr;
}

// The older print dialog, for systems whose print property sheet is missing.
HDC TVTPrinter::ChoosePagesClassic(HWND owner, int64_t pageCount, int64_t& fromPage, int64_t& toPage) {
  const WORD maxPage = static_cast<WORD>(pageCount > 0xFFFF ? 0xFFFF : pageCount);
  PRINTDLGW pd = {};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = owner;
  pd.hDevMode = FDevMode;
  pd.hDevNames = FDevNames;
  pd.Flags = PD_ALLPAGES | PD_NOSELECTION | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
  pd.nFromPage = 1;
  pd.nToPage = maxPage;
  pd.nMinPage = 1;
  pd.nMaxPage = maxPage;
  pd.nCopies = 1;
  const BOOL ok = PrintDlgW(&pd);
  FDevMode = pd.hDevMode;
  FDevNames = pd.hDevNames;
  if (!ok) {
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return nullptr;
    DialogFailed(L"Printing", code);
  }
  if (!pd.hDC) throw std::runtime_error("Printing failed: the printer could not be opened");
  fromPage = 1;
  toPage = pageCount;
  if (pd.Flags & PD_PAGENUMS) {
    fromPage = pd.nFromPage;
    toPage = pd.nToPage;
    // The last page the old dialog can name stands for the end of a longer text.
    if (toPage == 0xFFFF) toPage = pageCount;
  }
  return pd.hDC;
}

void TVTPrinter::Print(HWND owner, TVTLineSource& lines, int32_t displayWidth, const std::wstring& face) {
  const int64_t count = lines.Count();
  if (count == 0) return;
  if (!AnyPrinterInstalled()) NoPrinter();
  const int64_t pages = vtprint::PageCount(count);
  int64_t fromPage = 1, toPage = pages;
  TPrinterDC dc(ChoosePages(owner, pages, fromPage, toPage));
  if (!dc.Handle()) return;

  const int32_t pageWidth = GetDeviceCaps(dc.Handle(), HORZRES);
  const int32_t pageHeight = GetDeviceCaps(dc.Handle(), VERTRES);
  vtprint::TVTPrintLayout layout = vtprint::FontCell(pageWidth, pageHeight, displayWidth);
  std::unique_ptr<TFontHandle> font(
      new TFontHandle(MakePrinterFont(layout, face.empty() ? L"Inconsolata" : face.c_str())));
  if (!font->Handle()) FailWithLastError(L"Printing failed: the printer font could not be made");
  std::unique_ptr<TSelectFont> selected(new TSelectFont(dc.Handle(), font->Handle()));
  if (RunningUnderWine() && HasPostScriptOutlines(dc.Handle())) {
    selected.reset();
    font.reset(new TFontHandle(MakePrinterFont(layout, L"Courier New")));
    if (!font->Handle()) FailWithLastError(L"Printing failed: the printer font could not be made");
    selected.reset(new TSelectFont(dc.Handle(), font->Handle()));
  }
  SIZE probe = {};
  GetTextExtentPoint32W(dc.Handle(), L"lgq", 3, &probe);
  vtprint::SetLineHeight(layout, pageHeight, probe.cy);

  const vtprint::TVTLineRange range = vtprint::LinesOfPages(fromPage, toPage, layout.LinesPerPage, count);
  if (range.Empty()) return;  // the chosen pages lie beyond the text
  DOCINFOW doc = {};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = kDocumentName;
  if (!OutputFile.empty()) doc.lpszOutput = OutputFile.c_str();
  if (StartDocW(dc.Handle(), &doc) <= 0) {
    const DWORD code = GetLastError();
    if (code == ERROR_CANCELLED) return;  // the user cancelled the "print to file" name
    throw std::runtime_error(Utf8(L"Printing failed: " + SystemText(code)));
  }
  dc.FInDoc = true;
  SetBkMode(dc.Handle(), TRANSPARENT);
  for (const vtprint::TVTPrintedPage& page : vtprint::PrintedPages(range, layout.LinesPerPage)) {
    if (StartPage(dc.Handle()) <= 0) FailWithLastError(L"Printing failed");
    // Some drivers reset the device context at each page: select the font again.
    SelectObject(dc.Handle(), font->Handle());
    SetBkMode(dc.Handle(), TRANSPARENT);
    int32_t row = 0;
    for (int64_t i = page.First; i <= page.Last; ++i, ++row) {
      const std::wstring line = lines.Line(i);
      const int len = static_cast<int>(line.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : line.size());
      if (len > 0) TextOutW(dc.Handle(), vtprint::kMargin, vtprint::LineTop(row, layout.LineHeight), line.c_str(), len);
    }
    if (EndPage(dc.Handle()) <= 0) FailWithLastError(L"Printing failed");
  }
  if (EndDoc(dc.Handle()) <= 0) FailWithLastError(L"Printing failed");
  dc.FInDoc = false;
}
