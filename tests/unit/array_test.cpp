// The grid containers and their simple members.
#include "grid/array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Array, ConstructionFillsWithMissingAndPointsRowsIntoData) {
  Array a(3, 2, -999.0f);
  EXPECT_EQ(a.size, 6);
  // The constructor takes columns, then rows, then the missing value, and fills every cell with
  // that value.
  for (int k = 0; k < a.size; ++k) EXPECT_EQ(a.data[k], -999.0f);
  EXPECT_EQ(a.rows[0], a.data);
  // Rows lie end to end in data, so with 3 columns row 1 starts at index 1 * 3 = 3.
  EXPECT_EQ(&a.rows[1][0], &a.data[3]);
}

TEST(Array, AssignFillsResetRestoresMissing) {
  Array a(4, 3, -999.0f);
  a = 5.0f;
  for (int k = 0; k < a.size; ++k) EXPECT_EQ(a.data[k], 5.0f);
  // Filling leaves the missing value alone; reset() depends on that to bring -999 back.
  EXPECT_EQ(a.missing, -999.0f);
  a.reset();
  for (int k = 0; k < a.size; ++k) EXPECT_EQ(a.data[k], -999.0f);
}

TEST(Array, MaskSetsUnflaggedCellsAndIgnoresOtherShapes) {
  Array a(3, 2, -1.0f);
  a = 7.0f;
  BoolArray flags(3, 2);
  flags.rows[0][1] = 1;
  flags.rows[1][2] = 9;  // any non-zero byte is true
  a.mask(flags);
  // Cells run row by row: the flags at [0][1] and [1][2] are indices 1 and 1 * 3 + 2 = 5, which
  // keep 7 while the rest become missing.
  const float want[] = {-1, 7, -1, -1, -1, 7};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a.data[k], want[k]) << k;

  Array b(3, 2, -1.0f);
  b = 7.0f;
  // 2 x 3 has the same 6 cells as 3 x 2, so comparing sizes alone would not tell these shapes
  // apart.
  BoolArray other(2, 3);
  b.mask(other);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(b.data[k], 7.0f);
}

TEST(Array, MissingRowQueries) {
  Array a(4, 3, -999.0f);
  a.rows[1][2] = 3.0f;
  EXPECT_TRUE(a.all_missing(0));
  EXPECT_FALSE(a.all_missing(1));
  EXPECT_EQ(a.count_missing(1), 3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 4; ++i) a.rows[2][i] = nan;
  // NaN does not equal -999, so a row full of it counts as having no missing cells.
  EXPECT_FALSE(a.all_missing(2));
  EXPECT_EQ(a.count_missing(2), 0);

  Array empty_rows(0, 2, -999.0f);
  // A row without columns holds no cell that differs from the missing value, so the answer is
  // true.
  EXPECT_TRUE(empty_rows.all_missing(1));

  // A not-a-number missing value makes no cell missing, not even NaN cells.
  Array n(2, 1, nan);
  EXPECT_FALSE(n.all_missing(0));
  EXPECT_EQ(n.count_missing(0), 0);
}

TEST(Array, CopyRow) {
  Array a(3, 3, 0.0f);
  for (int k = 0; k < a.size; ++k) a.data[k] = static_cast<float>(k);
  // The source row comes first: row 2 (6, 7, 8) overwrites row 0 and itself stays unchanged.
  a.copy_row(2, 0);
  const float want[] = {6, 7, 8, 3, 4, 5, 6, 7, 8};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(a.data[k], want[k]) << k;
  a.copy_row(1, 1);
  EXPECT_EQ(a.rows[1][0], 3.0f);
}

TEST(IntArray, MembersWorkOnInts) {
  IntArray g(3, 2, -1);
  for (int k = 0; k < g.size; ++k) EXPECT_EQ(g.data[k], -1);
  g = 4;
  g.rows[0][1] = -1;
  EXPECT_EQ(g.count_missing(0), 1);
  EXPECT_FALSE(g.all_missing(0));
  BoolArray flags(3, 2);
  // No flag is set, so every cell turns to -1, including those that held 4.
  g.mask(flags);
  EXPECT_TRUE(g.all_missing(0));
  EXPECT_TRUE(g.all_missing(1));
  g.rows[1][2] = 8;
  g.copy_row(1, 0);
  EXPECT_EQ(g.rows[0][2], 8);
  g.reset();
  EXPECT_EQ(g.rows[0][2], -1);
}

TEST(BoolArray, StartsAllFalse) {
  BoolArray b(5, 4);
  EXPECT_EQ(b.size, 20);
  for (int k = 0; k < b.size; ++k) EXPECT_EQ(b.data[k], 0);
  EXPECT_EQ(&b.rows[3][0], &b.data[15]);
}

TEST(Array3, LayersAreIndependent) {
  Array3 s(4, 3, 12, -999.0f);
  EXPECT_EQ(s.size, 4 * 3 * 12);
  s.layers[5]->rows[2][3] = 1.5f;
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(s.layers[k]->nx, 4);
    EXPECT_EQ(s.layers[k]->ny, 3);
    EXPECT_EQ(s.layers[k]->missing, -999.0f);
    if (k != 5) {
      EXPECT_EQ(s.layers[k]->rows[2][3], -999.0f) << k;
    }
  }
  EXPECT_NE(s.layers[0]->data, s.layers[1]->data);
}

// The one check of sizes before containers are made from sizes that come
// from outside: every count and the cells of all layers within int.
TEST(FitsIntSizes, EachCountAndTheProduct) {
  // The max + 1 cases need a long wider than int. With 12 layers, max / 12 = 178956970 gives
  // 2147483640 cells, which fits, and one column more gives 2147483652, which does not. 65536 *
  // 65536 is 2^32, which would wrap to 0 in 32 bits. A zero count beside max + 1 makes the product
  // 0, so each count needs its own check.
  const long max = 2147483647L;
  const struct {
    long nx, ny, layers;
    bool fits;
  } cases[] = {
      {720, 360, 12, true},
      {0, 0, 0, true},
      {max, 1, 1, true},
      {max / 12, 1, 12, true},
      {max / 12 + 1, 1, 12, false},
      {65536, 65536, 1, false},
      {46341, 46341, 1, false},
      {46340, 46340, 1, true},
      {max + 1, 0, 1, false},
      {0, max + 1, 1, false},
      {1, 1, max + 1, false},
      {-1, 4, 1, false},
      {4, -1, 1, false},
      {4, 4, -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fits_int_sizes(c.nx, c.ny, c.layers), c.fits)
        << c.nx << " x " << c.ny << " x " << c.layers;
  EXPECT_TRUE(fits_int_sizes(46340, 46340));
}
