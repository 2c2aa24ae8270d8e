/*
 * Works out the print command's numbers without touching a printer. PageCount sizes the dialog at
 * 60 lines a page, and FontCell sizes the character cell from the page. SetLineHeight then swaps
 * in the measured line pitch. LinesOfPages turns the chosen dialog pages into a line range, and
 * TVTPrintedPages splits that range into sheets. FontCell comes before SetLineHeight, and
 * LinesOfPages takes the LinesPerPage that SetLineHeight leaves.
 */
#include "viewer/VTPrintLogic.h"

#include <algorithm>

namespace vtprint {

// Rounds up, so 121 lines give 2 + 1 = 3 pages; zero or negative counts give no pages.
int64_t PageCount(int64_t lineCount) {
  if (lineCount <= 0) return 0;
  return lineCount / kDialogLinesPerPage + (lineCount % kDialogLinesPerPage > 0 ? 1 : 0);
}

// Example: a 2440 x 3200 page at 80 columns leaves 2400 x 3160, giving ColumnWidth 30, CharHeight
// 52 and LinesPerPage 60.
TVTPrintLayout FontCell(int32_t pageWidth, int32_t pageHeight, int32_t displayWidth) {
  TVTPrintLayout l;
  if (displayWidth < 1) displayWidth = 80;
  const int64_t textWidth = static_cast<int64_t>(pageWidth) - 2 * kMargin;
  const int64_t textHeight = static_cast<int64_t>(pageHeight) - 2 * kMargin;
  l.ColumnWidth = static_cast<int32_t>(std::max<int64_t>(1, textWidth / displayWidth));
  l.CharHeight = static_cast<int32_t>(std::max<int64_t>(1, textHeight / kDialogLinesPerPage));
  l.LineHeight = l.CharHeight;
  l.LinesPerPage = static_cast<int32_t>(std::max<int64_t>(1, textHeight / l.LineHeight));
  return l;
}

// On that page a measured height of 55 gives 3160 / 55 = 57 lines a sheet, so sheets no longer
// match the dialog's 60-line pages.
void SetLineHeight(TVTPrintLayout& layout, int32_t pageHeight, int32_t measuredLineHeight) {
  layout.LineHeight = measuredLineHeight >= 1 ? measuredLineHeight : std::max(1, layout.CharHeight);
  const int64_t textHeight = static_cast<int64_t>(pageHeight) - 2 * kMargin;
  layout.LinesPerPage = static_cast<int32_t>(std::max<int64_t>(1, textHeight / layout.LineHeight));
}

TVTLineRange LinesOfPages(int64_t fromPage, int64_t toPage, int32_t linesPerPage, int64_t lineCount) {
  TVTLineRange r;
  const int64_t pages = PageCount(lineCount);
  if (pages == 0) return r;
  const int64_t L = std::max<int32_t>(1, linesPerPage);
  fromPage = std::clamp<int64_t>(fromPage, 1, pages);
  toPage = std::clamp<int64_t>(toPage, 1, pages);
  if (toPage < fromPage) return r;
  // Page numbers are bounded by lineCount / 60 + 1, so these products cannot overflow.
  r.First = (fromPage - 1) * L;
  // With 130 lines at 57 a sheet, pages 2..3 give First 57 and Last 129, since page 3 is the last.
  r.Last = toPage == pages ? lineCount - 1 : std::min(toPage * L, lineCount) - 1;
  if (r.First >= lineCount) {
    r.First = 0;
    r.Last = -1;
  }
  return r;
}

TVTPrintedPages::TVTPrintedPages(const TVTLineRange& range, int32_t linesPerPage)
    : FRange(range), FLinesPerPage(std::max<int32_t>(1, linesPerPage)), FCount(0) {
  // Rounds up: 73 lines at 57 a sheet make 2 sheets.
  if (!FRange.Empty()) FCount = static_cast<size_t>((FRange.Count() + FLinesPerPage - 1) / FLinesPerPage);
}

TVTPrintedPage TVTPrintedPages::operator[](size_t i) const {
  const int64_t first = FRange.First + static_cast<int64_t>(i) * FLinesPerPage;
  return {first, std::min(first + FLinesPerPage - 1, FRange.Last)};
}

TVTPrintedPages PrintedPages(const TVTLineRange& range, int32_t linesPerPage) {
  return TVTPrintedPages(range, linesPerPage);
}

int32_t LineTop(int32_t row, int32_t lineHeight) {
  const int64_t y = kMargin + static_cast<int64_t>(row) * lineHeight;
  // Clamped so that a very large row times height cannot wrap when narrowed to 32 bits.
  return static_cast<int32_t>(std::min<int64_t>(y, INT32_MAX));
}

}  // namespace vtprint
