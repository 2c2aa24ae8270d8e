#include "viewer/VTFind.h"

#include <algorithm>
#include <limits>

wchar_t VTFoldCase(wchar_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  auto to = [](uint32_t v) { return static_cast<wchar_t>(v); };
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? to(u + 0x20) : c;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return to(u + 0x20);
  if (u >= 0x100 && u <= 0x17F) {
    if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F) return c;
    if (u == 0x178) return to(0xFF);
    // Pairs of capital and small letter: capitals on even codes, except in the runs
    // 0x139..0x148 and 0x179..0x17E, where they are on odd codes.
    const bool oddCapitals = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    return ((u % 2 == 1) == oddCapitals) ? to(u + 1) : c;
  }
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return to(u + 0x20);
  if (u >= 0x410 && u <= 0x42F) return to(u + 0x20);
  if (u >= 0x400 && u <= 0x40F) return to(u + 0x50);
  return c;
}

namespace {

void Fold(const std::wstring& in, std::wstring& out) {
  out.resize(in.size());
  std::transform(in.begin(), in.end(), out.begin(), VTFoldCase);
}

}  // namespace

TVTFindOutcome VTFindText(TVTLineSource& lines, const TVTFindRequest& request, int64_t line,
                          int64_t column, TVTFindHit& hit, const std::function<bool()>& cancelled,
                          int64_t checkEvery) {
  const int64_t count = lines.Count();
  if (request.Text.empty() || count <= 0) return TVTFindOutcome::NotFound;
  if (checkEvery < 1) checkEvery = 1;
  std::wstring pattern = request.Text;
  if (!request.MatchCase) Fold(request.Text, pattern);
  constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();

  // The first line searched and the column bound in it; the other lines are searched whole.
  if (request.Down) {
    if (line >= count) return TVTFindOutcome::NotFound;
    if (line < 0) line = 0, column = 0;
    column = std::max<int64_t>(column, 0);
  } else {
    if (line < 0) return TVTFindOutcome::NotFound;
    if (line >= count) line = count - 1, column = kEnd;
  }
  std::wstring folded;  // reused for every line
  int64_t sinceCheck = 0;
  for (int64_t i = line; i >= 0 && i < count; i += request.Down ? 1 : -1) {
    if (sinceCheck-- == 0) {
      if (cancelled && cancelled()) return TVTFindOutcome::Cancelled;
      sinceCheck = checkEvery - 1;
    }
    const std::wstring text = lines.Line(i);
    const std::wstring* hay = &text;
    if (!request.MatchCase) {
      Fold(text, folded);
      hay = &folded;
    }
    size_t at = std::wstring::npos;
    if (request.Down) {
      const int64_t from = i == line ? column : 0;
      if (uint64_t(from) <= hay->size()) at = hay->find(pattern, size_t(from));
    } else {
      const int64_t before = i == line ? column : kEnd;
      // A match must start before the column: the last start allowed is column - 1.
      if (before > 0)
        at = hay->rfind(pattern, uint64_t(before - 1) >= hay->size() ? std::wstring::npos : size_t(before - 1));
    }
    if (at != std::wstring::npos) {
      hit.Line = i;
      hit.Column = int64_t(at);
      return TVTFindOutcome::Found;
    }
  }
  return TVTFindOutcome::NotFound;
}
