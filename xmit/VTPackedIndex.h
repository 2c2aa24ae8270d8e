// TVTPackedIndex: a compact table of rows of N nondecreasing columns (a record's first line,
// its file offset, ...), built once by appending rows in order and then searched.
//
// Rows are kept in groups. A group whose rows step evenly (every row the one before plus the
// same differences, as the records of a fixed-length data set do) keeps only its first row
// and the step, whatever its length; such groups that continue one another are merged. Other
// rows go in groups of at most 64 that keep their first row in full and each row's
// differences from it in 32 bits (a group ends sooner where a difference would not fit).
// So a regular file of millions of records takes a few bytes, an irregular one 4 bytes per
// column and row.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

template <size_t N>
class TVTPackedIndex {
 public:
  using TRow = std::array<int64_t, N>;
  static constexpr size_t kGroup = 64;

  // Appends a row; no column may be below the previous row's.
  void Add(const TRow& r) {
    // A row that continues the last even group only makes it longer.
    if (FEvenOpen) {
      // Compared column by column: this runs for every record of a load, and the array's
      // operator== may become a call of memcmp.
      bool next = true;
      for (size_t c = 0; c < N; ++c) next &= r[c] == FNext[c];
      if (next) {
        ++FCount;
        for (size_t c = 0; c < N; ++c) FNext[c] += FGroups.back().Step[c];
        return;
      }
      FEvenOpen = false;
    }
    FPending[FPendingCount++] = r;
    ++FCount;
    if (FPendingCount == kGroup) Flush();
  }
  // Appends k rows, r, r + step, r + 2 step, ..., as k calls of Add would: a run that
  // continues the last even group only makes it longer, in one step.
  void AddRun(TRow r, const TRow& step, int64_t k) {
    while (k > 0) {
      if (FEvenOpen) {
        bool continues = true;
        for (size_t c = 0; c < N; ++c) continues &= r[c] == FNext[c] && step[c] == FGroups.back().Step[c];
        if (continues) {
          FCount += k;
          for (size_t c = 0; c < N; ++c) FNext[c] += k * step[c];
          return;
        }
      }
      Add(r);
      for (size_t c = 0; c < N; ++c) r[c] += step[c];
      --k;
    }
  }
  // Ends the appending (required before any search): files the last rows and gives back the
  // room the vectors grew into.
  void Done() {
    Flush();
    FGroups.shrink_to_fit();
    FDelta.shrink_to_fit();
  }
  int64_t Size() const { return FCount; }
  size_t Bytes() const { return FGroups.capacity() * sizeof(TGroup) + FDelta.capacity() * sizeof(uint32_t); }
  // Groups kept (for tests and figures).
  size_t GroupCount() const { return FGroups.size(); }

  // Row i (0 <= i < Size()).
  TRow At(int64_t i) const {
    const size_t g = static_cast<size_t>(
        std::upper_bound(FGroups.begin(), FGroups.end(), i,
                         [](int64_t v, const TGroup& x) { return v < x.FirstRow; }) -
        FGroups.begin() - 1);
    const TGroup& x = FGroups[g];
    const int64_t k = i - x.FirstRow;
    TRow r;
    for (size_t c = 0; c < N; ++c)
      r[c] = x.DeltaAt < 0 ? x.Base[c] + k * x.Step[c]
                           : x.Base[c] + FDelta[static_cast<size_t>(x.DeltaAt + k) * N + c];
    return r;
  }

  // The last row whose column col is at most k; -1 when there is none.
  int64_t Find(int64_t k, size_t col = 0) const {
    // The first group whose first row's column exceeds k; rows of later groups exceed it too.
    const size_t lo = static_cast<size_t>(
        std::upper_bound(FGroups.begin(), FGroups.end(), k,
                         [col](int64_t v, const TGroup& x) { return v < x.Base[col]; }) -
        FGroups.begin());
    if (lo == 0) return -1;
    const size_t g = lo - 1;
    const TGroup& x = FGroups[g];
    const int64_t rows = (g + 1 < FGroups.size() ? FGroups[g + 1].FirstRow : FCount) - x.FirstRow;
    const int64_t d = k - x.Base[col];  // 0 <= d
    if (x.DeltaAt < 0) {
      if (x.Step[col] == 0) return x.FirstRow + rows - 1;
      return x.FirstRow + std::min(d / x.Step[col], rows - 1);
    }
    int64_t a = 0, b = rows;  // the first row of the group whose difference exceeds d
    while (a < b) {
      const int64_t mid = a + (b - a) / 2;
      if (static_cast<int64_t>(FDelta[static_cast<size_t>(x.DeltaAt + mid) * N + col]) <= d) a = mid + 1;
      else b = mid;
    }
    return x.FirstRow + a - 1;
  }

 private:
  struct TGroup {
    int64_t FirstRow;
    int64_t DeltaAt;  // row of FDelta where its differences start; -1 for an even group
    TRow Base;        // its first row
    TRow Step;        // for an even group: the difference between consecutive rows
  };

  static TRow Diff(const TRow& a, const TRow& b) {
    TRow d;
    for (size_t c = 0; c < N; ++c) d[c] = a[c] - b[c];
    return d;
  }

  // Files the pending rows: as the continuation of an even group, as a new even group, or
  // row by row in groups of differences.
  void Flush() {
    const size_t n = FPendingCount;
    if (n == 0) return;
    FPendingCount = 0;
    const int64_t first = FCount - static_cast<int64_t>(n);
    const TRow step = n >= 2 ? Diff(FPending[1], FPending[0]) : TRow{};
    bool even = true;
    for (size_t i = 2; i < n && even; ++i) even = Diff(FPending[i], FPending[i - 1]) == step;
    if (even && !FGroups.empty()) {
      TGroup& last = FGroups.back();
      if (last.DeltaAt < 0 && (n == 1 || step == last.Step)) {
        const int64_t k = first - last.FirstRow;  // the pending first row's place in that group
        bool follows = true;
        for (size_t c = 0; c < N && follows; ++c) follows = FPending[0][c] == last.Base[c] + k * last.Step[c];
        if (follows) {  // the group simply grows (its end is the next group's start)
          OpenEven(FPending[n - 1]);
          return;
        }
      }
    }
    if (even && n >= 2) {
      FGroups.push_back({first, -1, FPending[0], step});
      OpenEven(FPending[n - 1]);
      return;
    }
    for (size_t i = 0; i < n; ++i) AddDelta(first + static_cast<int64_t>(i), FPending[i]);
  }

  // The last group is even and its last row is last: rows that continue it skip the pending.
  void OpenEven(const TRow& last) {
    const TRow& step = FGroups.back().Step;
    for (size_t c = 0; c < N; ++c) FNext[c] = last[c] + step[c];
    FEvenOpen = true;
  }

  void AddDelta(int64_t row, const TRow& r) {
    bool start = FGroups.empty() || FGroups.back().DeltaAt < 0 ||
                 row - FGroups.back().FirstRow >= static_cast<int64_t>(kGroup);
    if (!start)
      for (size_t c = 0; c < N; ++c)
        if (r[c] - FGroups.back().Base[c] > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) start = true;
    if (start) FGroups.push_back({row, static_cast<int64_t>(FDelta.size() / N), r, TRow{}});
    const TGroup& g = FGroups.back();
    for (size_t c = 0; c < N; ++c) FDelta.push_back(static_cast<uint32_t>(r[c] - g.Base[c]));
  }

  int64_t FCount = 0;
  std::array<TRow, kGroup> FPending{};
  size_t FPendingCount = 0;
  bool FEvenOpen = false;  // the last group is even and FNext is the row that would continue it
  TRow FNext{};
  std::vector<TGroup> FGroups;
  std::vector<uint32_t> FDelta;  // N differences per row of the groups of differences
};

// Where the records of a sequential data set lie, as the views of its records find them: for
// each logical record of the file that holds some, the records before it, its file offset and
// the lines of the record dump before it (each record: a title, the dump's title line, its
// data lines of 32 bytes, two empty lines).
struct TVTSeqRecordIndex {
  TVTPackedIndex<3> Rows;  // records before, file offset, dump lines before
  int64_t Records = 0;     // records so far
  int64_t DumpLines = 0;   // record dump lines so far

  // The logical record at pos, len bytes, holding pieces (at least 1) records of the same length.
  void Add(int64_t pos, int64_t len, int64_t pieces) {
    Rows.Add({Records, pos, DumpLines});
    Records += pieces;
    DumpLines += LinesOf(len, pieces);
  }
  // k logical records like the one at pos, each stride bytes after the one before.
  void AddRun(int64_t pos, int64_t len, int64_t pieces, int64_t stride, int64_t k) {
    const int64_t lines = LinesOf(len, pieces);
    Rows.AddRun({Records, pos, DumpLines}, {pieces, stride, lines}, k);
    Records += k * pieces;
    DumpLines += k * lines;
  }
  void Done() { Rows.Done(); }
  // The dump lines of a logical record of len bytes that holds pieces records.
  static int64_t LinesOf(int64_t len, int64_t pieces) {
    const int64_t each = pieces == 1 ? len : len / pieces;  // most records are alone
    return pieces * (4 + (each + 31) / 32);
  }
};

// Where every logical record of a file lies, as the low-level view finds them: its first line
// (each record: a title, the dump's title line, its data lines of 32 bytes, a blank line) and
// its file offset.
struct TVTRecordIndex {
  TVTPackedIndex<2> Rows;  // first line, file offset
  int64_t Lines = 0;       // lines so far

  void Add(int64_t pos, int64_t len) {
    Rows.Add({Lines, pos});
    Lines += LinesOf(len);
  }
  // k records like the one at pos, each stride bytes after the one before.
  void AddRun(int64_t pos, int64_t len, int64_t stride, int64_t k) {
    const int64_t lines = LinesOf(len);
    Rows.AddRun({Lines, pos}, {lines, stride}, k);
    Lines += k * lines;
  }
  void Done() { Rows.Done(); }
  // The lines of a record of len bytes.
  static int64_t LinesOf(int64_t len) { return 3 + (len + 31) / 32; }
};
