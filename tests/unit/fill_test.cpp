// Gap filling of float and int grids, and point interpolation in an int grid.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "grid/array.h"
#include "tests/support/fixture.h"

using fixture::bits;
using fixture::from_bits;

namespace {

const float M = -999.0f;  // the missing value of the tables below
const float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class Grid, class Cell>
void load(Grid& g, const std::vector<Cell>& cells) {
  // A fatal assertion returns only from this helper, not from the calling test, which then goes on
  // with cells that were never loaded. The size check comes first because the loop takes its bound
  // from the grid and would read past the end of a shorter vector.
  ASSERT_EQ(cells.size(), static_cast<size_t>(g.size));
  for (int k = 0; k < g.size; ++k) g.data[k] = cells[static_cast<size_t>(k)];
}

std::vector<float> cells_of(const Array& a) {
  return std::vector<float>(a.data, a.data + a.size);
}

// Compares representations instead of values, since == would reject a NaN against itself and
// accept -0.0f for 0.0f.
void expect_same_bits(const Array& a, const std::vector<float>& want) {
  ASSERT_EQ(static_cast<size_t>(a.size), want.size());
  for (int k = 0; k < a.size; ++k)
    EXPECT_EQ(bits(a.data[k]), bits(want[static_cast<size_t>(k)]))
        << "cell " << k << ": " << a.data[k];
}

// Grids before and after gap filling, in row-major order, M marking a gap.
const struct {
  const char* name;
  int nx, ny;
  // Both lists need nx * ny cells: load() checks the first, and the comparison of whole vectors
  // checks the second.
  std::vector<float> before, after;
} kCases[] = {
    {"six by four example",
     6,
     4,
     {M, 2, M, M, 5, M,  //
      M, M, M, M, M, M,  //
      M, M, M, M, M, M,  //
      1, M, 3, M, M, 6},
     {2, 2, 2, 5, 5, 5,  //
      2, 2, 2, 5, 5, 5,  //
      1, 3, 3, 3, 6, 6,  //
      1, 3, 3, 3, 6, 6}},
    {"no gaps", 3, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    {"run from column 0 takes last column", 4, 1, {M, M, 3, 4}, {4, 3, 3, 4}},
    {"odd run: right fills one more",
     6,
     1,
     {1, M, M, M, 5, 6},
     {1, 1, 5, 5, 5, 6}},
    {"run wrapping from the last column",
     6,
     1,
     {M, 2, 3, M, M, M},
     {2, 2, 3, 3, 3, 2}},
    {"wrapping run of four", 6, 1, {M, M, 1, 2, M, M}, {1, 1, 1, 2, 2, 2}},
    {"wrapping odd run", 5, 1, {M, M, 3, 4, M}, {3, 3, 3, 4, 4}},
    {"single gap takes its right", 3, 1, {1, M, 3}, {1, 3, 3}},
    {"single gap in last column takes column 0", 3, 1, {1, 2, M}, {1, 2, 1}},
    {"single value fills the row", 5, 1, {M, M, 7, M, M}, {7, 7, 7, 7, 7}},
    {"single value in column 0", 4, 1, {7, M, M, M}, {7, 7, 7, 7}},
    {"alternating gaps", 6, 1, {M, 1, M, 2, M, 3}, {1, 1, 2, 2, 3, 3}},
    {"first two rows wholly missing",
     2,
     4,
     {M, M,  //
      M, M,  //
      5, 6,  //
      7, 8},
     {7, 8,  //
      5, 6,  //
      5, 6,  //
      7, 8}},
    {"last row wholly missing",
     2,
     3,
     {1, 2,  //
      3, 4,  //
      M, M},
     {1, 2,  //
      3, 4,  //
      1, 2}},
    {"odd row run",
     2,
     5,
     {1, 2,  //
      M, M,  //
      M, M,  //
      M, M,  //
      3, 4},
     {1, 2,  //
      1, 2,  //
      3, 4,  //
      3, 4,  //
      3, 4}},
    {"rows filled after their own gaps",
     3,
     3,
     {M, 9, M,  //
      M, M, M,  //
      M, M, M},
     {9, 9, 9,  //
      9, 9, 9,  //
      9, 9, 9}},
    {"one column is filled across rows alone",
     1,
     6,
     {M, 1, M, M, 2, M},
     {1, 1, 1, 2, 2, 2}},
    {"all missing stays", 3, 2, {M, M, M, M, M, M}, {M, M, M, M, M, M}},
};

}  // namespace

// Each row is filled first, as a ring, and rows still wholly missing are then copied from their
// neighbours, again as a ring. In the six by four example, row 0 has a run over columns 5 and 0:
// column 5 takes 5 from its left and column 0 takes 2 from its right. Rows 1 and 2 then copy rows
// 0 and 3. A run of n cells takes n / 2, rounded down, from the left or from above, and the rest
// from the other side.
TEST(FixMissing, FloatGrids) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Array a(c.nx, c.ny, M);
    load(a, c.before);
    a.fix_missing();
    // Comparing with == is enough here because the tables hold no NaN and no negative zero.
    EXPECT_EQ(cells_of(a), c.after);
  }
}

TEST(FixMissing, IntGridsFollowTheSameRules) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    IntArray g(c.nx, c.ny, -999);
    std::vector<int> before, after;
    // The casts lose nothing, as the tables hold whole numbers only, and M becomes the -999 given
    // to the grid as its missing value.
    for (float v : c.before) before.push_back(static_cast<int>(v));
    for (float v : c.after) after.push_back(static_cast<int>(v));
    load(g, before);
    g.fix_missing();
    EXPECT_EQ(std::vector<int>(g.data, g.data + g.size), after);
  }
}

TEST(FixMissing, ValuesAreCopiedBitForBit) {
  // A NaN with a payload and a negative zero next to gaps reach the gaps
  // unchanged; NaN is never itself a gap.
  const float payload = from_bits(0x7fc01234u);
  Array a(5, 2, M);
  load(a, std::vector<float>{M, payload, M, -0.0f, M,  //
                             kNaN, M, M, M, M});
  a.fix_missing();
  // In row 0 the last and first columns form one run of two across the edge, so column 4 takes
  // -0.0f and column 0 the payload; the single gap in column 2 takes its right neighbour. Row 1
  // has one value, which goes all round.
  expect_same_bits(a, {payload, payload, -0.0f, -0.0f, -0.0f,  //
                       kNaN, kNaN, kNaN, kNaN, kNaN});
}

TEST(FixMissing, NegativeZeroIsMissingWhenMissingIsZero) {
  // Both zeros form one run of three: one cell from the left, two from the
  // right.
  Array a(6, 1, 0.0f);
  load(a, std::vector<float>{3, -0.0f, 0.0f, -0.0f, 8, 9});
  a.fix_missing();
  EXPECT_EQ(cells_of(a), (std::vector<float>{3, 3, 8, 8, 8, 9}));

  // Every cell is missing, whichever sign its zero has: nothing moves.
  Array z(2, 2, -0.0f);
  const std::vector<float> zeros = {0.0f, -0.0f, -0.0f, 0.0f};
  load(z, zeros);
  z.fix_missing();
  expect_same_bits(z, zeros);
}

// NaN compares unequal even to itself, so no cell matches the missing value. If NaN cells did
// count as gaps, the 1 would spread over row 0 and from there over row 1.
TEST(FixMissing, NaNMissingValueMarksNoGap) {
  Array a(3, 2, kNaN);
  const std::vector<float> cells = {kNaN, 1, kNaN, kNaN, kNaN, kNaN};
  load(a, cells);
  a.fix_missing();
  expect_same_bits(a, cells);
}

TEST(FixMissing, GridsWithoutCellsAreLeftAlone) {
  // No columns: nothing to read or fill (sanitizers catch a stray read).
  Array no_columns(0, 3, M);
  // Kept to show that the call leaves the row table itself in place.
  float** const table = no_columns.rows;
  no_columns.fix_missing();
  EXPECT_EQ(no_columns.rows, table);
  // Rows of zero cells all start at the same address.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(no_columns.rows[j], no_columns.data);

  IntArray no_rows(4, 0, -1);
  no_rows.fix_missing();
  EXPECT_EQ(no_rows.ny, 0);
  EXPECT_EQ(no_rows.size, 0);
}

TEST(Interpolate, BilinearValueTruncatedTowardZero) {
  const float x2[] = {0, 1}, y2[] = {0, 1};
  // Uneven spacing shows which pair is used outside the range: x = 4 extends the pair 1 .. 3,
  // giving 10 + 1.5 * 20 = 40.
  const float x3[] = {0, 1, 3};
  const struct {
    const char* name;
    int nx;
    std::vector<int> cells;  // two rows
    // Passed without a length, so it must hold nx coordinates: x2 goes with nx 2 and x3 with nx 3.
    const float* src_x;
    float x, y;
    // Outside the source the weights leave 0 .. 1: x = 2 in row 0 gives -1 * 10 + 2 * 20 = 30.
    // Sums beyond the int range stop at its limits. 16777217 has no exact float, so it comes back
    // intact only if the cell is not rounded to float on the way.
    int want;
  } cases[] = {
      {"centre", 2, {10, 20, 30, 40}, x2, 0.5f, 0.5f, 25},
      {"12.5 truncated", 2, {10, 20, 30, 40}, x2, 0.25f, 0.0f, 12},
      {"extrapolated right along row 0", 2, {10, 20, 30, 40}, x2, 2, 0, 30},
      {"extrapolated left", 2, {10, 20, 30, 40}, x2, -1, 1, 20},
      {"extrapolated below", 2, {10, 20, 30, 40}, x2, 0, -1, -10},
      {"grid point", 2, {10, 20, 30, 40}, x2, 1, 1, 40},
      {"-1.5 truncated toward zero", 2, {-1, -2, -1, -2}, x2, 0.5f, 0.5f, -1},
      {"missing value enters the sum",
       2,
       {-999, 1, 1, 1},
       x2,
       0.5f,
       0.5f,
       -249},
      {"cell beyond float precision",
       2,
       {16777217, 0, 0, 0},
       x2,
       0,
       0,
       16777217},
      {"on an inner coordinate", 3, {0, 10, 30, 0, 10, 30}, x3, 1, 0, 10},
      {"right of the last pair", 3, {0, 10, 30, 0, 10, 30}, x3, 4, 0, 40},
      {"left of the first pair", 3, {0, 10, 30, 0, 10, 30}, x3, -1, 0, -10},
      {"above int range", 2, {INT_MAX, INT_MAX, 0, 0}, x2, 0, -1, INT_MAX},
      {"below int range", 2, {INT_MIN, INT_MIN, 0, 0}, x2, 0, -1, INT_MIN},
      {"int minimum at a grid point",
       2,
       {INT_MAX, INT_MIN, 0, 0},
       x2,
       1,
       0,
       INT_MIN},
      {"int maximum at a grid point",
       2,
       {INT_MAX, INT_MIN, 0, 0},
       x2,
       0,
       0,
       INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -7, so a result that fell back to the missing value cannot pass unnoticed.
    IntArray g(c.nx, 2, -7);
    load(g, c.cells);
    EXPECT_EQ(g.interpolate(c.x, c.y, c.src_x, y2), c.want);
  }
}

// Converting a NaN to int is undefined in C++, so such a sum has to be caught before the
// conversion; limiting it to the int range with ordinary comparisons would not catch it.
TEST(Interpolate, NotANumberSumGivesMissing) {
  const float x[] = {0, 1}, y[] = {0, 1};
  const float inf = std::numeric_limits<float>::infinity();
  IntArray g(2, 2, -7);
  load(g, std::vector<int>{10, 20, 30, 40});
  EXPECT_EQ(g.interpolate(kNaN, 0.5f, x, y), -7);
  EXPECT_EQ(g.interpolate(0.5f, kNaN, x, y), -7);
  // An infinite coordinate weights one cell by +inf and its neighbour by -inf.
  EXPECT_EQ(g.interpolate(inf, 0.5f, x, y), -7);
  EXPECT_EQ(g.interpolate(0.5f, -inf, x, y), -7);
}
