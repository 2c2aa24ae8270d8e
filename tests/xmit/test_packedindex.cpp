// The packed index answers exactly what a plain table of its rows answers, for rows that step
// evenly, rows that do not, and both mixed, whether added one by one or in runs, and it keeps
// even runs in a few groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "xmit/VTPackedIndex.h"

namespace {

using TRow = TVTPackedIndex<3>::TRow;

// The last row whose column col is at most k, by a walk of the plain table.
int64_t PlainFind(const std::vector<TRow>& rows, int64_t k, size_t col) {
  int64_t found = -1;
  for (size_t i = 0; i < rows.size() && rows[i][col] <= k; ++i) found = static_cast<int64_t>(i);
  return found;
}

void ExpectSameAnswers(const std::vector<TRow>& rows, const std::string& what) {
  SCOPED_TRACE(what);
  TVTPackedIndex<3> index;
  for (const TRow& r : rows) index.Add(r);
  index.Done();
  ASSERT_EQ(index.Size(), static_cast<int64_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(index.At(static_cast<int64_t>(i)), rows[i]) << "row " << i;
  // Every key around every row, in each column (the values on, between and beyond the rows).
  for (size_t col = 0; col < 3; ++col) {
    std::vector<int64_t> keys = {-1, 0};
    for (const TRow& r : rows) keys.insert(keys.end(), {r[col] - 1, r[col], r[col] + 1});
    for (int64_t k : keys) ASSERT_EQ(index.Find(k, col), PlainFind(rows, k, col)) << "column " << col << " key " << k;
  }

  // The same rows appended as runs (rows that step evenly, cut at random places) make the
  // same index.
  std::mt19937 rng(11);
  TVTPackedIndex<3> runs;
  for (size_t i = 0; i < rows.size();) {
    TRow step{};
    size_t n = 1;
    if (i + 1 < rows.size()) {
      for (size_t c = 0; c < 3; ++c) step[c] = rows[i + 1][c] - rows[i][c];
      n = 2;
      auto follows = [&](size_t j) {
        for (size_t c = 0; c < 3; ++c)
          if (rows[j][c] - rows[j - 1][c] != step[c]) return false;
        return true;
      };
      while (i + n < rows.size() && follows(i + n)) ++n;
      n = 1 + rng() % n;
    }
    runs.AddRun(rows[i], step, static_cast<int64_t>(n));
    i += n;
  }
  runs.Done();
  ASSERT_EQ(runs.Size(), index.Size());
  EXPECT_EQ(runs.GroupCount(), index.GroupCount());
  EXPECT_EQ(runs.Bytes(), index.Bytes());
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(runs.At(static_cast<int64_t>(i)), rows[i]) << "row " << i;
}

}  // namespace

TEST(PackedIndex, SameAnswersAsAPlainTable) {
  std::mt19937_64 rng(7);
  struct Case {
    const char* name;
    std::vector<TRow> rows;
  };
  std::vector<Case> cases;
  auto even = [](int64_t n, TRow start, TRow step) {
    std::vector<TRow> v;
    for (int64_t i = 0; i < n; ++i) v.push_back({start[0] + i * step[0], start[1] + i * step[1], start[2] + i * step[2]});
    return v;
  };
  cases.push_back({"empty", {}});
  cases.push_back({"one row", {{5, 100, 0}}});
  cases.push_back({"even, not a whole group", even(37, {0, 10, 0}, {7, 82, 1})});
  cases.push_back({"even, many groups", even(1000, {0, 0, 0}, {1, 82, 7})});
  cases.push_back({"even with a column that stays", even(300, {3, 9, 4}, {0, 82, 1})});
  // Records of no lines: the same key many times over.
  cases.push_back({"keys that repeat", even(200, {10, 0, 0}, {0, 1, 0})});
  {
    std::vector<TRow> v;
    TRow r = {0, 0, 0};
    for (int i = 0; i < 700; ++i) {
      v.push_back(r);
      r = {r[0] + static_cast<int64_t>(rng() % 9), r[1] + 1 + static_cast<int64_t>(rng() % 300),
           r[2] + static_cast<int64_t>(rng() % 2)};
    }
    cases.push_back({"irregular", v});
  }
  {
    // Even runs that end in the middle of a group, with irregular rows between them, and a run
    // that goes on with another step.
    std::vector<TRow> v = even(100, {0, 0, 0}, {3, 82, 1});
    TRow r = v.back();
    for (int i = 0; i < 5; ++i) v.push_back(r = {r[0] + 2 + i, r[1] + 50 + i * 13, r[2] + 1});
    for (const TRow& x : even(150, {r[0] + 3, r[1] + 82, r[2] + 1}, {3, 82, 1})) v.push_back(x);
    r = v.back();
    for (const TRow& x : even(90, {r[0] + 9, r[1] + 255, r[2] + 1}, {9, 255, 1})) v.push_back(x);
    cases.push_back({"mixed", v});
  }
  {
    // Differences beyond 32 bits: offsets of a file past 4 GiB, jumps of 5 GiB.
    std::vector<TRow> v;
    int64_t pos = int64_t(3) << 32;
    for (int i = 0; i < 200; ++i) {
      v.push_back({i, pos, i / 3});
      pos += (i % 50 == 49) ? (int64_t(5) << 30) : 1000 + i;
    }
    cases.push_back({"beyond 32 bits", v});
  }
  for (const Case& c : cases) ExpectSameAnswers(c.rows, c.name);
}

TEST(PackedIndex, EvenRunsTakeNoRoomPerRow) {
  // A million records of a fixed-length data set: one group, whatever the count.
  TVTPackedIndex<3> index;
  for (int64_t i = 0; i < 1000000; ++i) index.Add({i, 1000 + i * 82, i * 7});
  index.Done();
  EXPECT_EQ(index.GroupCount(), 1u);
  EXPECT_LT(index.Bytes(), 256u);
  EXPECT_EQ(index.Find(6999999, 2), 999999);
  EXPECT_EQ(index.At(123456)[1], 1000 + 123456 * 82);

  // Irregular rows cost their differences: 4 bytes per column and row, and a little more.
  TVTPackedIndex<2> odd;
  int64_t pos = 0;
  for (int64_t i = 0; i < 100000; ++i) odd.Add({i, pos += 80 + (i * 7919) % 200});
  odd.Done();
  EXPECT_LE(odd.Bytes(), size_t(100000) * 8 + size_t(100000) / 64 * 64 + 64);
}
