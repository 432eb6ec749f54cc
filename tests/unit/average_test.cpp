// Area-weighted regridding with the sign-majority rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "grid/array.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Stands in the last source column and row, which only close the cells
// before them: any read of it with a non-zero weight, and any product of it
// with a zero weight, turns the result into infinity or not-a-number.
const float kPoison = std::numeric_limits<float>::infinity();
const float P = kPoison;  // short for the tables
// Held by the target before the call; every cell must be overwritten.
const float kUnwritten = 12345.0f;

using Floats = std::vector<float>;

Floats transpose(const Floats& cells, size_t nx, size_t ny) {
  Floats out(cells.size());
  for (size_t j = 0; j < ny; ++j)
    for (size_t i = 0; i < nx; ++i) out[i * ny + j] = cells[j * nx + i];
  return out;
}

// Regrids `values` (row-major, src_x.size() columns) onto the target
// coordinates and returns the target cells, row-major.
Floats regrid(const Floats& src_x, const Floats& src_y, const Floats& values,
              const Floats& dst_x, const Floats& dst_y) {
  Array src(static_cast<int>(src_x.size()), static_cast<int>(src_y.size()),
            -999.0f);
  for (int k = 0; k < src.size; ++k) src.data[k] = values[size_t(k)];
  Array dst(static_cast<int>(dst_x.size()), static_cast<int>(dst_y.size()),
            -999.0f);
  dst = kUnwritten;
  Array::regrid_average(src, src_x.data(), src_y.data(), dst, dst_x.data(),
                        dst_y.data());
  return Floats(dst.data, dst.data + dst.size);
}

// Exact comparison; a not-a-number expectation matches any not-a-number.
void expect_cells(const Floats& got, const Floats& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    if (std::isnan(want[k]))
      EXPECT_TRUE(std::isnan(got[k])) << "cell " << k << ": " << got[k];
    else
      EXPECT_EQ(got[k], want[k]) << "cell " << k;
  }
}

struct Case {
  const char* name;
  Floats src_x, src_y;
  Floats values;  // src_y.size() rows of src_x.size() cells
  Floats dst_x, dst_y;
  Floats want;  // dst_y.size() rows of dst_x.size() cells
};

// Runs a case as given and with the two axes exchanged, which must give the
// transposed result.
void check(const Case& c) {
  SCOPED_TRACE(c.name);
  {
    SCOPED_TRACE("as given");
    expect_cells(regrid(c.src_x, c.src_y, c.values, c.dst_x, c.dst_y), c.want);
  }
  {
    SCOPED_TRACE("axes exchanged");
    expect_cells(regrid(c.src_y, c.src_x,
                        transpose(c.values, c.src_x.size(), c.src_y.size()),
                        c.dst_y, c.dst_x),
                 transpose(c.want, c.dst_x.size(), c.dst_y.size()));
  }
}

}  // namespace

TEST(RegridAverage, WorkedExample) {
  // Target edges 0.25, 1.25, 2.25 on both axes: each target cell takes
  // 0.75 of its first source column and row and 0.25 of the second, so the
  // four weights are 0.5625, 0.1875, 0.1875 and 0.0625.
  const Floats axis = {0, 1, 2, 3};
  const Floats centres = {0.75f, 1.75f};
  // The grids are laid out row by row.
  // clang-format off
  const Case cases[] = {
      {"positive area larger: the -999 takes no part",
       axis, axis,
       {   4, 8, 1, P,
        -999, 2, 3, P,
           5, 6, 7, P,
           P, P, P, P},
       centres, centres,
       // (0, 1) and (1, 1) have only positive values: plain means.
       {static_cast<float>(3.875 / 0.8125), 5.25f,
        -999.0f,                            3.25f}},
      {"-999 at (0, 0): the non-positive area is larger",
       axis, axis,
       {-999, 8, 1, P,
           4, 2, 3, P,
           5, 6, 7, P,
           P, P, P, P},
       centres, centres,
       {-999.0f, 5.25f,
        3.9375f, 3.25f}},
  };
  // clang-format on
  for (const auto& c : cases) check(c);
  EXPECT_EQ(regrid(axis, axis, cases[0].values, centres, centres)[0],
            4.7692308f);
}

TEST(RegridAverage, CellsThatMeetSourceCellsExactly) {
  // The grids are laid out row by row.
  // clang-format off
  const Case cases[] = {
      // Edges 1.4, 3.2, 5 all fall in source interval 0 (p == q, r == s).
      {"target cells inside source cell (0, 0)",
       {0, 10, 20}, {0, 10, 20},
       {0.1f,    -7, P,
           3, -0.3f, P,
           P,     P, P},
       {2.3f, 4.1f}, {2.3f, 4.1f},
       {0.1f, 0.1f,
        0.1f, 0.1f}},
      {"target cells inside source cell (1, 1)",
       {0, 10, 20}, {0, 10, 20},
       {0.1f,    -7, P,
           3, -0.3f, P,
           P,     P, P},
       {12, 14}, {12, 14},
       {-0.3f, -0.3f,
        -0.3f, -0.3f}},
      // Edges 0, 1, 2, 3 coincide with the source coordinates: the low side
      // of each cell has a factor of zero, so every target cell takes its
      // source value, whatever the signs of its neighbours.
      {"edges on the source coordinates",
       {0, 1, 2, 3}, {0, 1, 2, 3},
       {    5, -999, 0.7f, P,
        -2.5f,    0,    8, P,
        1e-3f,   -1, 1e6f, P,
            P,    P,    P, P},
       {0.5f, 1.5f, 2.5f}, {0.5f, 1.5f, 2.5f},
       {    5, -999, 0.7f,
        -2.5f,    0,    8,
        1e-3f,   -1, 1e6f}},
      // An edge equal to a source coordinate stays in the interval below it,
      // so the zero factor falls on the source cell below the edge: the
      // not-a-number in cell (1, 1) reaches the target cells above and right
      // of it through that zero, and never the ones below or left of it.
      {"edges on the source coordinates, zero factor below the edge",
       {0, 1, 2, 3}, {0, 1, 2, 3},
       {1,    2, 3, P,
        4, kNaN, 6, P,
        7,    8, 9, P,
        P,    P, P, P},
       {0.5f, 1.5f, 2.5f}, {0.5f, 1.5f, 2.5f},
       {1,    2,    3,
        4, kNaN, kNaN,
        7, kNaN, kNaN}},
      // The edges 3 (inner) and 0, 3 (clipped outer) make the first cell span
      // source columns 0 to 2 with factor 1 each, and the second lie in
      // interval 2 alone. The last source column and row are never read.
      {"a cell over the whole source: plain mean of one sign",
       {0, 1, 2, 3}, {0, 1, 2, 3},
       {1, 2, 3, P,
        4, 5, 6, P,
        7, 8, 9, P,
        P, P, P, P},
       {1.5f, 4.5f}, {1.5f, 4.5f},
       {5, 6,
        8, 9}},
      {"a cell over the whole source: only non-positive values",
       {0, 1, 2, 3}, {0, 1, 2, 3},
       {-1, -2, -3, P,
        -4,  0, -6, P,
        -7, -8, -9, P,
         P,  P,  P, P},
       {1.5f, 4.5f}, {1.5f, 4.5f},
       {static_cast<float>(-40.0 / 9.0), -6,
        -8,                              -9}},
  };
  // clang-format on
  for (const auto& c : cases) check(c);
}

TEST(RegridAverage, SignMajority) {
  // Target centres 1 and 2 over a source with coordinates 0 .. 3: target
  // cell (0, 0) spans 0.5 .. 1.5 on both axes and takes a quarter of each of
  // the source cells (0, 0), (0, 1), (1, 0) and (1, 1).
  const struct {
    const char* name;
    float v00, v01, v10, v11;
    float want;
  } cases[] = {
      {"positives only: plain mean", 1, 2, 3, 4, 2.5f},
      {"non-positives only: plain mean", 0, -1, -2, -5, -2.0f},
      {"zeros tie with positives: non-positive mean", 0, 3, 0, 3, 0.0f},
      {"-0.0 counts as non-positive", -0.0f, 7, -0.0f, 7, 0.0f},
      {"larger positive area ignores -999", -999, 3, 5, 4, 4.0f},
      {"-999 ties with positives and wins", -999, 3, -999, 3, -999.0f},
      {"all -999", -999, -999, -999, -999, -999.0f},
      {"larger non-positive area: mean of -999 and 0", -999, 0, 0, 6, -333.0f},
      {"not-a-number in the smaller non-positive area is ignored", kNaN, 2, 2,
       2, 2.0f},
      {"not-a-number ties with positives", kNaN, 2, kNaN, 2, kNaN},
  };
  const Floats axis = {0, 1, 2, 3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Floats values = {c.v00, c.v01, 1, 1,  //
                           c.v10, c.v11, 1, 1,  //
                           1,     1,     1, 1,  //
                           1,     1,     1, 1};
    const Floats got = regrid(axis, axis, values, {1, 2}, {1, 2});
    expect_cells({got[0]}, {c.want});
  }
}

TEST(RegridAverage, EdgesBeyondTheSourceRange) {
  // Columns: centres 1, 3, 5 give the edges 0, 2, 4, 6. The last is clipped
  // to 2; the inner edge 4 is not, and stays in interval 1. The second cell
  // (2 .. 4, one interval) gets the factor (2 - 2) + (4 - 1) = 3, the third
  // (4 .. 2) the factor (2 - 4) + (2 - 1) = -1: its weights are negative,
  // so neither sign group counts as present and the cell takes T / W.
  // Rows: edges 0.25, 1.25 and 2.25, clipped to 2.
  // The grids are laid out row by row.
  // clang-format off
  const Case c = {"inner edge beyond the last source coordinate",
                  {0, 1, 2}, {0, 1, 2},
                  { 2,  4, P,
                   -1, -1, P,
                    P,  P, P},
                  {1, 3, 5}, {0.75f, 1.75f},
                  { 3,  4, 2.75f,
                   -1, -1,    -1}};
  // clang-format on
  check(c);
}

TEST(RegridAverage, EdgesAreSinglePrecision) {
  // Regression guard: the midpoint of 1 and the next float above it rounds
  // to 1, a source coordinate, so the first target cell lies wholly in
  // source column 0 and the second wholly in column 1. Edges kept in double
  // precision would blend the two columns in the first cell.
  const float above_one = std::nextafter(1.0f, 2.0f);
  // The grids are laid out row by row.
  // clang-format off
  const Case c = {"midpoint rounds onto a source coordinate",
                  {0, 1, 2}, {0, 1, 2},
                  {10, 20, P,
                   30, 40, P,
                    P,  P, P},
                  {1.0f, above_one}, {0.5f, 1.5f},
                  {10, 20,
                   30, 40}};
  // clang-format on
  check(c);
}

TEST(RegridAverage, GridsTooSmallAreLeftAsTheyWere) {
  // A target needs two centres per axis to place its edges, and a source two
  // coordinates per axis to bracket them.
  const Floats axis = {0, 1, 2};
  const Floats values(9, 1.0f);
  const struct {
    const char* name;
    Floats src_x, src_y, dst_x, dst_y;
  } cases[] = {
      {"one target column", axis, axis, {0.5f}, {0.5f, 1.5f}},
      {"one target row", axis, axis, {0.5f, 1.5f}, {0.5f}},
      {"no target columns", axis, axis, {}, {0.5f, 1.5f}},
      {"one source column",
       {0},
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       {0.5f, 1.5f},
       {0.5f, 1.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Floats got = regrid(c.src_x, c.src_y, values, c.dst_x, c.dst_y);
    expect_cells(got, Floats(got.size(), kUnwritten));
  }
}
