// Finding a text in the lines of a view: forward from a position or backward before it, never
// wrapping round, with or without regard to case, stoppable part-way. The lines are read one at
// a time through the view's line source, so a view made on demand is searched without being
// held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/VTLineSource.h"

// What to look for and which way.
struct TVTFindRequest {
  std::wstring Text;
  bool MatchCase = false;
  bool Down = true;
};

// Where a match starts (line index and column, both from 0). Its length is the text's.
struct TVTFindHit {
  int64_t Line = -1;
  int64_t Column = -1;
};

enum class TVTFindOutcome { Found, NotFound, Cancelled };

// The character a case-blind comparison uses: the small letter of a capital in the Latin
// (Basic, Latin-1, Extended-A), Greek and Cyrillic letters, any other character itself.
wchar_t VTFoldCase(wchar_t c);

// Searches the lines for request.Text. Down: the first match that starts at (line, column) or
// after it; up: the last match that starts before (line, column). Positions past either end are
// taken as that end. An empty text is never found. Every checkEvery lines (and before the first)
// cancelled is asked, and a true answer ends the search with Cancelled; it may be empty.
TVTFindOutcome VTFindText(TVTLineSource& lines, const TVTFindRequest& request, int64_t line,
                          int64_t column, TVTFindHit& hit,
                          const std::function<bool()>& cancelled = nullptr,
                          int64_t checkEvery = 4096);
