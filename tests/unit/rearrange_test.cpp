// Row flip and circular row rotation of the grid containers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "grid/array.h"
#include "tests/support/fixture.h"

using fixture::bits;
using fixture::from_bits;

namespace {

// Makes grids of the three element types through one interface.
Array* make(Array*, int nx, int ny) { return new Array(nx, ny, -999.0f); }
// The pointer argument is never read: its type alone picks the overload, so the checks can pass a
// null one. The caller owns the returned grid and has to delete it.
IntArray* make(IntArray*, int nx, int ny) { return new IntArray(nx, ny, -1); }
// BoolArray is built without a fill value, a difference that make hides from the templates.
BoolArray* make(BoolArray*, int nx, int ny) { return new BoolArray(nx, ny); }

// The row table must still describe the cells after a rearrangement: with 6 columns, rows[1] has
// to be data + 6. A grid without rows passes, as there is nothing to compare.
template <class Grid>
void expect_rows_point_into_data(const Grid& g) {
  for (int j = 0; j < g.ny; ++j) EXPECT_EQ(g.rows[j], g.data + j * g.nx) << j;
}

// Rotates a two-row grid, row 0 holding 0 .. 5 and row 1 holding 10 .. 15,
// and compares with the expected row 0 (row 1 is that plus 10).
template <class Grid>
void check_rotations() {
  // A positive shift moves cells to the right, column i going to (i + shift) mod 6: with 2, the
  // value 0 lands in column 2. INT_MIN is among the shifts because it has no positive counterpart
  // in int, so negating it before reducing it would overflow.
  const struct {
    int shift;
    std::vector<int> row;
  } cases[] = {
      {2, {4, 5, 0, 1, 2, 3}},       {-2, {2, 3, 4, 5, 0, 1}},
      {6, {0, 1, 2, 3, 4, 5}},       {-6, {0, 1, 2, 3, 4, 5}},
      {0, {0, 1, 2, 3, 4, 5}},       {1, {5, 0, 1, 2, 3, 4}},
      {-1, {1, 2, 3, 4, 5, 0}},      {5, {1, 2, 3, 4, 5, 0}},
      {8, {4, 5, 0, 1, 2, 3}},       {-8, {2, 3, 4, 5, 0, 1}},
      {13, {5, 0, 1, 2, 3, 4}},      {-13, {1, 2, 3, 4, 5, 0}},
      {INT_MAX, {5, 0, 1, 2, 3, 4}},  // INT_MAX = 1 mod 6
      {INT_MIN, {2, 3, 4, 5, 0, 1}},  // INT_MIN = -2 mod 6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    // A new grid for each shift keeps one wrong rotation from spoiling the next case.
    Grid* g = make(static_cast<Grid*>(nullptr), 6, 2);
    using Cell = typename std::remove_pointer<decltype(g->data)>::type;
    for (int i = 0; i < 6; ++i) {
      g->rows[0][i] = static_cast<Cell>(i);
      g->rows[1][i] = static_cast<Cell>(10 + i);
    }
    // Rotation has to move the cells and leave the row table itself in place, so its address is
    // kept for comparison.
    Cell** const table = g->rows;
    g->rotate(c.shift);
    EXPECT_EQ(g->rows, table);
    expect_rows_point_into_data(*g);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(g->rows[0][i], static_cast<Cell>(c.row[static_cast<size_t>(i)]))
          << i;
      // Row 1 shows that each row wraps within itself: after a shift of 1 it has to start with 15,
      // its own last cell, and not with 5 from row 0.
      EXPECT_EQ(g->rows[1][i],
                static_cast<Cell>(10 + c.row[static_cast<size_t>(i)]))
          << i;
    }
    delete g;
  }
}

}  // namespace

TEST(Rotate, FloatRows) { check_rotations<Array>(); }
TEST(Rotate, IntRows) { check_rotations<IntArray>(); }
TEST(Rotate, FlagRows) { check_rotations<BoolArray>(); }

TEST(Rotate, ThereAndBackRestoresEveryBit) {
  // A global-sized row, with NaN payloads, negative zero and infinity.
  const int nx = 720;
  Array a(nx, 3, -999.0f);
  // The values all differ, so a misplaced cell cannot pass unnoticed.
  for (int k = 0; k < a.size; ++k) a.data[k] = static_cast<float>(k) * 0.37f;
  a.data[0] = from_bits(0x7fc0beefu);
  a.data[719] = -0.0f;
  a.data[800] = from_bits(0xffc00001u);
  a.data[1439] = -std::numeric_limits<float>::infinity();
  // Bit patterns are compared because a NaN is unequal to itself and -0.0 equals 0.0.
  std::vector<std::uint32_t> before;
  for (int k = 0; k < a.size; ++k) before.push_back(bits(a.data[k]));

  for (int shift : {1, 7, 359, 360, 361, 719, 720, 1000, -1, -360, -1000}) {
    SCOPED_TRACE(shift);
    a.rotate(shift);
    // Row 1's first cell came from column (0 - shift) mod nx.
    const int from = ((-shift) % nx + nx) % nx;
    EXPECT_EQ(bits(a.rows[1][0]), before[static_cast<size_t>(nx + from)]);
    a.rotate(-shift);
    // Stopping at the first difference matters, as the next shift starts from this same grid and
    // relies on it being restored.
    for (int k = 0; k < a.size; ++k)
      ASSERT_EQ(bits(a.data[k]), before[static_cast<size_t>(k)]) << k;
  }
}

TEST(Rotate, FlagBytesKeepTheirValue) {
  BoolArray b(4, 1);
  const unsigned char flags[] = {7, 0, 255, 1};
  // Copying raw bytes puts values other than 0 and 1 into the flags, so a rotation that turned
  // them into plain truth values would be noticed.
  std::memcpy(b.data, flags, 4);
  b.rotate(1);
  const unsigned char want[] = {1, 7, 0, 255};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.data[i], want[i]) << i;
}

TEST(Rotate, GridsWithoutCellsAreLeftAlone) {
  // No columns: the shift must not be reduced by a division by zero.
  for (int shift : {0, 3, -3}) {
    SCOPED_TRACE(shift);
    Array no_columns(0, 2, -999.0f);
    no_columns.rotate(shift);
    expect_rows_point_into_data(no_columns);
    IntArray no_rows(3, 0, -1);
    no_rows.rotate(shift);
    EXPECT_EQ(no_rows.size, 0);
    BoolArray flags(0, 0);
    flags.rotate(shift);
    EXPECT_EQ(flags.size, 0);
  }
}

namespace {

// Flips grids of two columns and compares every cell; flipping again must
// restore the grid.
template <class Grid>
void check_flips() {
  // With an odd number of rows the middle one stays where it is, as 3, 4 does in the case of three
  // rows.
  const struct {
    int ny;
    std::vector<int> before, after;  // two columns per row
  } cases[] = {
      {0, {}, {}},
      {1, {1, 2}, {1, 2}},
      {3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
      {4, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 8, 5, 6, 3, 4, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ny);
    Grid* g = make(static_cast<Grid*>(nullptr), 2, c.ny);
    using Cell = typename std::remove_pointer<decltype(g->data)>::type;
    // The lambda holds the pointer, not the cells, so each call copies the grid's current state,
    // widened to int.
    const auto cells = [g] {
      return std::vector<int>(g->data, g->data + g->size);
    };
    for (int k = 0; k < g->size; ++k)
      g->data[k] = static_cast<Cell>(c.before[static_cast<size_t>(k)]);
    Cell** const table = g->rows;
    g->flip_rows();
    EXPECT_EQ(g->rows, table);
    expect_rows_point_into_data(*g);
    EXPECT_EQ(cells(), c.after);
    g->flip_rows();
    EXPECT_EQ(cells(), c.before);
    delete g;
  }
}

}  // namespace

TEST(FlipRows, FloatRows) { check_flips<Array>(); }
TEST(FlipRows, IntRows) { check_flips<IntArray>(); }
TEST(FlipRows, FlagRows) { check_flips<BoolArray>(); }

TEST(FlipRows, FlagBytesKeepTheirValue) {
  BoolArray b(2, 2);
  const unsigned char flags[] = {7, 0, 255, 1};
  std::memcpy(b.data, flags, 4);
  b.flip_rows();
  // The two rows change places as wholes: 255, 1 comes first, and the order within a row is kept.
  const unsigned char want[] = {255, 1, 7, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.data[i], want[i]) << i;
}

TEST(FlipRows, MovesValuesBitForBit) {
  Array a(2, 2, -999.0f);
  a.rows[0][0] = from_bits(0x7fc01234u);
  a.rows[0][1] = -0.0f;
  a.rows[1][0] = 1.0f;
  a.rows[1][1] = 2.0f;
  a.flip_rows();
  EXPECT_EQ(bits(a.rows[1][0]), 0x7fc01234u);
  EXPECT_EQ(bits(a.rows[1][1]), bits(-0.0f));
  EXPECT_EQ(a.rows[0][0], 1.0f);
  EXPECT_EQ(a.rows[0][1], 2.0f);
}
