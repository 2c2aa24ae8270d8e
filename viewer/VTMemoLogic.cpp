#include "viewer/VTMemoLogic.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kFallbackDisplayWidth = 80;
// Outline corners are kept well inside the coordinate range drawing functions accept.
constexpr int64_t kPixelLimit = int64_t(1) << 26;

int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t ToPixel(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kPixelLimit, kPixelLimit)); }

// Integer division truncated toward zero, as the cell arithmetic expects, on 64-bit values.
int64_t CellIndex(int32_t pixel, int32_t origin, int32_t cell) {
  return (int64_t(pixel) - origin) / cell;
}

void Append(const wchar_t* s, size_t n, wchar_t* buf, size_t room, size_t& pos) {
  const size_t take = std::min(n, room - pos);
  std::copy(s, s + take, buf + pos);
  pos += take;
}

}  // namespace

int32_t TVTMemoLogic::Count() const {
  return static_cast<int32_t>(
      std::clamp<int64_t>(FSource->Count(), 0, std::numeric_limits<int32_t>::max()));
}

int32_t TVTMemoLogic::EffectiveDisplayWidth() const {
  return FDisplayWidth < 1 ? kFallbackDisplayWidth : FDisplayWidth;
}

int32_t TVTMemoLogic::FontCellWidth(int32_t clientWidth) const {
  const int64_t w = (int64_t(clientWidth) - FBorderLeft) / EffectiveDisplayWidth();
  return w < 0 ? 0 : ToInt32(w);
}

void TVTMemoLogic::LayoutText(int32_t cellWidth, int32_t cellHeight, int32_t clientHeight) {
  fw = std::max(cellWidth, 1);
  fh = std::max(cellHeight, 1);
  FOrgX = FBorderLeft;
  FOrgY = FBorderTop;
  FLinesPerPage = ToInt32(std::max<int64_t>((int64_t(clientHeight) - FBorderTop) / fh, 1));
  const int64_t count = Count();
  int64_t top = FLineNum;
  if (count < int64_t(FLinesPerPage) + top) top = count - FLinesPerPage + 1;
  if (top < 0) top = 0;
  FLineNum = ToInt32(top);
}

int32_t TVTMemoLogic::VisibleRowCount() const {
  const int64_t left = int64_t(Count()) - FLineNum;
  if (FLineNum < 0 || left <= 0) return 0;
  return ToInt32(std::min<int64_t>(FLinesPerPage, left));
}

int32_t TVTMemoLogic::VisibleColumns(int32_t clientWidth) const {
  if (fw < 1) return 0;
  const int64_t cols = (int64_t(clientWidth) - FOrgX + fw - 1) / fw;
  return cols < 0 ? 0 : ToInt32(cols);
}

const TVTMemoScrollInfo& TVTMemoLogic::UpdateScrollBar() {
  FScrollInfo.Min = 0;
  FScrollInfo.Max = Count() - 1;
  FScrollInfo.Page = FLinesPerPage;
  int32_t pos = FLineNum;
  if (pos > FScrollInfo.Max) pos = FScrollInfo.Max;
  if (pos < FScrollInfo.Min) pos = FScrollInfo.Min;
  FScrollInfo.Pos = pos;
  return FScrollInfo;
}

// A top line never goes below 0, whatever range was kept from the last bar update.
bool TVTMemoLogic::SetTop(int64_t top) {
  const int32_t t = ToInt32(std::max<int64_t>(top, 0));
  if (t == FLineNum) return false;
  FLineNum = t;
  return true;
}

bool TVTMemoLogic::ScrollLines(int64_t delta) {
  const int64_t t = FLineNum;
  if (delta < 0 && t > FScrollInfo.Min) return SetTop(std::max<int64_t>(t + delta, FScrollInfo.Min));
  if (delta > 0 && t < FScrollInfo.Max) return SetTop(std::min<int64_t>(t + delta, FScrollInfo.Max));
  return false;
}

// Paging down stops where the last page ends with one empty row; the paint would pull a larger
// top line back there anyway.
bool TVTMemoLogic::ScrollPages(int64_t pages) {
  const int64_t t = FLineNum;
  const int64_t rows = pages * FLinesPerPage;
  if (pages < 0 && t > FScrollInfo.Min) return SetTop(std::max<int64_t>(t + rows, 0));
  if (pages > 0 && t < FScrollInfo.Max)
    return SetTop(std::min<int64_t>(t + rows, int64_t(Count()) - FLinesPerPage + 1));
  return false;
}

bool TVTMemoLogic::DoScroll(TVTScrollCode code, int32_t trackPos) {
  switch (code) {
    case scLineUp:
      return ScrollLines(-1);
    case scLineDown:
      return ScrollLines(1);
    case scPageUp:
      return ScrollPages(-1);
    case scPageDown:
      return ScrollPages(1);
    case scThumbPosition:
    case scThumbTrack:
      return SetTop(std::clamp<int64_t>(trackPos, 0, std::max(FScrollInfo.Max, 0)));
    case scTop:
      return SetTop(0);
    case scBottom:
      return SetTop(FScrollInfo.Max);
    case scEndScroll:
      break;
  }
  return false;
}

bool TVTMemoLogic::KeyDown(unsigned virtualKey, bool ctrl) {
  switch (virtualKey) {
    case kVTKeyUp:
      return DoScroll(scLineUp, 0);
    case kVTKeyDown:
      return DoScroll(scLineDown, 0);
    case kVTKeyPageUp:
      return DoScroll(scPageUp, 0);
    case kVTKeyPageDown:
      return DoScroll(scPageDown, 0);
    case kVTKeyHome:
      return ctrl && DoScroll(scTop, 0);
    case kVTKeyEnd:
      return ctrl && DoScroll(scBottom, 0);
    default:
      return false;
  }
}

bool TVTMemoLogic::MouseWheel(int32_t delta, unsigned linesPerNotch) {
  if (delta == 0 || linesPerNotch == 0) return false;
  // A turn the other way starts afresh instead of first paying back the other direction.
  if (FWheelRest != 0 && (FWheelRest > 0) != (delta > 0)) FWheelRest = 0;
  const bool pages = linesPerNotch == kVTWheelPageScroll;
  FWheelRest += pages ? int64_t(delta) : int64_t(delta) * linesPerNotch;
  const int64_t steps = FWheelRest / kVTWheelDelta;
  FWheelRest -= steps * kVTWheelDelta;
  if (steps == 0) return false;
  // Turning away from the user moves towards the start of the text.
  return pages ? ScrollPages(-steps) : ScrollLines(-steps);
}

TVTMemoOutline TVTMemoLogic::RectOutline(TVTMemoPoint a, TVTMemoPoint b) const {
  TVTMemoOutline o;
  o.P[0] = {a.X, a.Y};
  o.P[1] = {b.X, a.Y};
  o.P[2] = {b.X, b.Y};
  o.P[3] = {a.X, b.Y};
  o.P[4] = {a.X, a.Y};
  return o;
}

bool TVTMemoLogic::SelectionOutline(TVTMemoOutline& out) const {
  if (FBX1 < 0) return false;
  const int32_t left = ToPixel(FOrgX + int64_t(FBX1) * fw);
  const int32_t top = ToPixel(FOrgY + int64_t(FBY1) * fh);
  const int32_t right = ToPixel(FOrgX + (int64_t(FBX2) + 1) * fw - 1);
  const int32_t bottom = ToPixel(FOrgY + (int64_t(FBY2) + 1) * fh - 1);
  out.P[0] = {left, top};
  out.P[1] = {left, bottom};
  out.P[2] = {right, bottom};
  out.P[3] = {right, top};
  out.P[4] = {left, top};
  return true;
}

bool TVTMemoLogic::RubberBand(TVTMemoOutline& out) const {
  if (!FDrawing) return false;
  out = RectOutline(FOrigin, FDest);
  return true;
}

TVTMemoMouseEffects TVTMemoLogic::MouseDown(TVTMemoPoint p) {
  TVTMemoMouseEffects e;
  TVTMemoOutline o;
  // A second press without a release first takes the old band off the screen.
  if (RubberBand(o)) e.Add(o);
  FDrawing = true;
  FOrigin = FDest = p;
  return e;
}

TVTMemoMouseEffects TVTMemoLogic::MouseMove(TVTMemoPoint p) {
  TVTMemoMouseEffects e;
  if (!FDrawing) return e;
  TVTMemoOutline o;
  if (SelectionOutline(o)) e.Add(o);
  FBX1 = -1;
  e.SelectedData = true;
  e.Add(RectOutline(FOrigin, FDest));
  FDest = p;
  e.Add(RectOutline(FOrigin, FDest));
  return e;
}

TVTMemoMouseEffects TVTMemoLogic::MouseUp(TVTMemoPoint p) {
  TVTMemoMouseEffects e;
  TVTMemoOutline o;
  if (fw == 0) {
    // No text was ever painted, so there are no cells to select: the drag just ends.
    if (RubberBand(o)) e.Add(o);
    FDrawing = false;
    return e;
  }
  e.MouseUp = true;
  if (!FDrawing) return e;
  // The band on the screen is the one to the last move's position: erase that one.
  e.Add(RectOutline(FOrigin, FDest));
  FDrawing = false;
  FDest = p;
  if (SelectionOutline(o)) e.Add(o);
  FBX1 = -1;
  e.SelectedData = true;
  if (FDest == FOrigin) return e;  // a click drops the selection

  const int64_t lastCol = EffectiveDisplayWidth() - 1;
  const int64_t lastRow = std::max(FLinesPerPage, 1) - 1;
  const int32_t bx1 = ToInt32(std::clamp<int64_t>(CellIndex(FOrigin.X, FOrgX, fw), 0, lastCol));
  const int32_t by1 = ToInt32(std::clamp<int64_t>(CellIndex(FOrigin.Y, FOrgY, fh), 0, lastRow));
  const int32_t bx2 = ToInt32(std::clamp<int64_t>(CellIndex(FDest.X, FOrgX, fw), 0, lastCol));
  const int32_t by2 = ToInt32(std::clamp<int64_t>(CellIndex(FDest.Y, FOrgY, fh), 0, lastRow));
  // A drag that ends left of or above its start selects nothing.
  if (bx2 < bx1 || by2 < by1) return e;
  FBX1 = bx1;
  FBX2 = bx2;
  FBY1 = by1;
  FBY2 = by2;
  if (SelectionOutline(o)) e.Add(o);
  return e;
}

TVTMemoMouseEffects TVTMemoLogic::CancelDrag() {
  TVTMemoMouseEffects e;
  TVTMemoOutline o;
  if (RubberBand(o)) e.Add(o);
  FDrawing = false;
  return e;
}

void TVTMemoLogic::NewData() {
  FBX1 = -1;
  FLineNum = 0;
  FWheelRest = 0;
}

void TVTMemoLogic::SelectInLine(int64_t line, int64_t column, int64_t length) {
  const int64_t count = Count();
  if (line < 0 || line >= count || column < 0 || length < 1) return;
  const int64_t rows = std::max(FLinesPerPage, 1);
  // The line goes to the top row, or as near as the layout lets it come on the last page (so
  // the block's row stays right at the next paint).
  const int64_t top = std::max<int64_t>(std::min<int64_t>(line, count - rows + 1), 0);
  FLineNum = ToInt32(top);
  FWheelRest = 0;
  FBX1 = ToInt32(column);
  FBX2 = ToInt32(column + length - 1);
  FBY1 = FBY2 = ToInt32(line - top);
}

std::wstring TVTMemoLogic::SelectedText() const {
  std::wstring out;
  if (FBX1 < 0) return out;
  const int64_t count = Count();
  const size_t first = size_t(FBX1);
  const size_t width = size_t(int64_t(FBX2) - FBX1 + 1);
  for (int64_t r = FBY1; r <= FBY2; ++r) {
    const int64_t i = int64_t(FLineNum) + r;
    if (i < 0) continue;
    if (i >= count) break;  // rows below the end add nothing
    const std::wstring line = FSource->Line(i);
    if (first < line.size()) out.append(line, first, width);
    out += L"\r\n";
  }
  return out;
}

size_t TVTMemoLogic::JoinedLength(const TVTStringList& lines, bool trailingBreak) {
  size_t n = 0;
  for (const std::wstring& line : lines.Lines()) n += line.size() + 2;
  if (!trailingBreak && n > 0) n -= 2;
  return n;
}

size_t TVTMemoLogic::CopyJoined(const TVTStringList& lines, bool trailingBreak, wchar_t* buf,
                                size_t cch) {
  if (buf == nullptr || cch == 0) return 0;
  const size_t room = cch - 1;
  const std::vector<std::wstring>& all = lines.Lines();
  size_t pos = 0;
  for (size_t i = 0; i < all.size() && pos < room; ++i) {
    Append(all[i].data(), all[i].size(), buf, room, pos);
    if (trailingBreak || i + 1 < all.size()) Append(L"\r\n", 2, buf, room, pos);
  }
  buf[pos] = L'\0';
  return pos;
}

bool TVTMemoLogic::JoinedLength(TVTLineSource& lines, bool trailingBreak, size_t limit, size_t& length) {
  const int64_t count = lines.Count();
  // Every line adds at least its break: a cheap answer for views with very many lines.
  if (count > 0 && uint64_t(count) > limit / 2 + 1) return false;
  size_t n = 0;
  for (int64_t i = 0; i < count; ++i) {
    n += lines.Line(i).size() + 2;
    if (n - (trailingBreak ? 0 : 2) > limit) return false;
  }
  if (!trailingBreak && n > 0) n -= 2;
  length = n;
  return true;
}

size_t TVTMemoLogic::CopyJoined(TVTLineSource& lines, bool trailingBreak, wchar_t* buf, size_t cch) {
  if (buf == nullptr || cch == 0) return 0;
  const size_t room = cch - 1;
  const int64_t count = lines.Count();
  size_t pos = 0;
  for (int64_t i = 0; i < count && pos < room; ++i) {
    const std::wstring line = lines.Line(i);
    Append(line.data(), line.size(), buf, room, pos);
    if (trailingBreak || i + 1 < count) Append(L"\r\n", 2, buf, room, pos);
  }
  buf[pos] = L'\0';
  return pos;
}
