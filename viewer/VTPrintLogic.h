// The print command's arithmetic, free of any printer: how many pages the print dialog offers,
// the character cell and lines per page on a page of a given size, and which lines of the text
// pane each printed page carries.
#pragma once

#include <cstdint>
#include <cstddef>

namespace vtprint {

// Lines per page that the print dialog's page numbers assume.
constexpr int32_t kDialogLinesPerPage = 60;
// Blank border of the printed area (printer pixels); the text starts at (kMargin, kMargin).
constexpr int32_t kMargin = 20;

// Pages offered by the print dialog for this many lines: one per 60 lines begun.
int64_t PageCount(int64_t lineCount);

// The printer font's character cell and the page's line pitch.
struct TVTPrintLayout {
  int32_t ColumnWidth = 1;   // average character width: the text width over DisplayWidth columns
  int32_t CharHeight = 1;    // character height: the text height over 60 lines
  int32_t LineHeight = 1;    // measured height of a line in that font
  int32_t LinesPerPage = 1;  // lines that fit on a page at that pitch
};
// The font's cell for a page of pageWidth x pageHeight printer pixels and a pane of
// displayWidth columns (below 1 counts as 80). Never below 1, whatever the page size.
TVTPrintLayout FontCell(int32_t pageWidth, int32_t pageHeight, int32_t displayWidth);
// Completes the layout with the line height measured in the printer font (below 1 counts as
// the character height).
void SetLineHeight(TVTPrintLayout& layout, int32_t pageHeight, int32_t measuredLineHeight);

// The lines of a page range, first and last inclusive; empty when Last < First.
struct TVTLineRange {
  int64_t First = 0;
  int64_t Last = -1;
  bool Empty() const { return Last < First; }
  int64_t Count() const { return Empty() ? 0 : Last - First + 1; }
};
// The lines printed for pages fromPage..toPage of L lines each, of lineCount lines. A range
// that reaches the dialog's last page takes every remaining line, so that no line is lost
// when the printer's pages hold fewer lines than the 60 the dialog assumed. Page numbers are
// clamped to 1..PageCount.
TVTLineRange LinesOfPages(int64_t fromPage, int64_t toPage, int32_t linesPerPage, int64_t lineCount);

// One printed sheet: the lines it carries.
struct TVTPrintedPage {
  int64_t First = 0;
  int64_t Last = -1;
};
// The sheets of a range, L lines each (the last may hold fewer). Each sheet is worked out when
// it is asked for, so a range of millions of lines takes no memory of its own.
class TVTPrintedPages {
 public:
  TVTPrintedPages(const TVTLineRange& range, int32_t linesPerPage);
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  TVTPrintedPage operator[](size_t i) const;

  class iterator {
   public:
    iterator(const TVTPrintedPages* pages, size_t i) : FPages(pages), FIndex(i) {}
    TVTPrintedPage operator*() const { return (*FPages)[FIndex]; }
    iterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator!=(const iterator& o) const { return FIndex != o.FIndex; }

   private:
    const TVTPrintedPages* FPages;
    size_t FIndex;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, FCount); }

 private:
  TVTLineRange FRange;
  int64_t FLinesPerPage;
  size_t FCount;
};
TVTPrintedPages PrintedPages(const TVTLineRange& range, int32_t linesPerPage);
// Vertical position of the row-th line of a sheet (0-based).
int32_t LineTop(int32_t row, int32_t lineHeight);

}  // namespace vtprint
