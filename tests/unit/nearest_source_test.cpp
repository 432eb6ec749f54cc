// Nearest-source regridding on the float, int and flag grids.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "grid/array.h"

namespace {

using Floats = std::vector<float>;

template <class Grid>
Grid make_grid(int nx, int ny);
template <>
Array make_grid<Array>(int nx, int ny) {
  return Array(nx, ny, -999.0f);
}
template <>
IntArray make_grid<IntArray>(int nx, int ny) {
  return IntArray(nx, ny, -1);
}
template <>
BoolArray make_grid<BoolArray>(int nx, int ny) {
  return BoolArray(nx, ny);
}

template <class Grid>
using Cell = std::remove_pointer_t<decltype(Grid::data)>;

// Held by the target before the call; every cell must be overwritten.
constexpr int kUnwritten = 99;

template <class Grid>
void regrid(const Grid& src, const Floats& src_x, const Floats& src_y,
            Grid& dst, const Floats& dst_x, const Floats& dst_y) {
  Grid::regrid_discrete(src, src_x.data(), src_y.data(), dst, dst_x.data(),
                        dst_y.data());
}

// Numbers a source: cell (l, i) holds 10 (l + 1) + (i + 1), so that every
// value names its row and column; it fits every element type.
template <class Grid>
void number(Grid& src) {
  for (int l = 0; l < src.ny; ++l)
    for (int i = 0; i < src.nx; ++i)
      src.rows[l][i] = static_cast<Cell<Grid>>(10 * (l + 1) + (i + 1));
}

template <class Grid>
class RegridDiscrete : public ::testing::Test {};
using GridTypes = ::testing::Types<Array, IntArray, BoolArray>;
TYPED_TEST_SUITE(RegridDiscrete, GridTypes);

}  // namespace

TYPED_TEST(RegridDiscrete, WorkedExample) {
  auto src = make_grid<TypeParam>(3, 3);
  number(src);
  auto dst = make_grid<TypeParam>(6, 2);
  for (int k = 0; k < dst.size; ++k)
    dst.data[k] = static_cast<Cell<TypeParam>>(kUnwritten);
  regrid(src, {0, 1, 2}, {0, 1, 2}, dst, {-1, 0.4f, 0.5f, 0.6f, 2, 3},
         {0.5f, 1.7f});
  const int want[2][6] = {{11, 11, 11, 12, 13, 13}, {31, 31, 31, 32, 33, 33}};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 6; ++j)
      EXPECT_EQ(static_cast<int>(dst.rows[k][j]), want[k][j])
          << "row " << k << " column " << j;
}

TYPED_TEST(RegridDiscrete, NearestSourcePointOnEachAxis) {
  // Unevenly spaced source coordinates. The same targets serve as columns
  // and rows, so every pair of the cases below meets in one target cell,
  // half-way on both axes included (which takes S[l][i], the first of the
  // four points).
  const Floats source = {0, 2, 3, 10};
  const struct {
    const char* name;
    float coordinate;
    int nearest;
  } cases[] = {
      {"before the first coordinate", -5, 0},
      {"on the first coordinate", 0, 0},
      {"half-way between 0 and 2: the lower index", 1, 0},
      {"just past half-way", std::nextafter(1.0f, 2.0f), 1},
      {"on an inner coordinate", 2, 1},
      {"half-way between 2 and 3", 2.5f, 1},
      {"on the coordinate that closes the pair below", 3, 2},
      {"half-way between 3 and 10", 6.5f, 2},
      {"past half-way between 3 and 10", 6.6f, 3},
      {"on the last coordinate", 10, 3},
      {"beyond the last coordinate", 11, 3},
  };
  const int n = static_cast<int>(std::size(cases));
  Floats targets;
  for (const auto& c : cases) targets.push_back(c.coordinate);

  auto src = make_grid<TypeParam>(4, 4);
  number(src);
  auto dst = make_grid<TypeParam>(n, n);
  for (int k = 0; k < dst.size; ++k)
    dst.data[k] = static_cast<Cell<TypeParam>>(kUnwritten);
  regrid(src, source, source, dst, targets, targets);
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(std::string("row: ") + cases[k].name);
    for (int j = 0; j < n; ++j) {
      SCOPED_TRACE(std::string("column: ") + cases[j].name);
      EXPECT_EQ(static_cast<int>(dst.rows[k][j]),
                10 * (cases[k].nearest + 1) + (cases[j].nearest + 1));
    }
  }
}

TYPED_TEST(RegridDiscrete, EmptyTargetsAndSourcesTooSmallAreLeftAlone) {
  // Nothing is read or written for an empty axis: its coordinate vector is
  // empty, and an access through it would fault (or be caught by the
  // sanitizers).
  auto src = make_grid<TypeParam>(3, 3);
  number(src);
  auto no_columns = make_grid<TypeParam>(0, 2);
  regrid(src, {0, 1, 2}, {0, 1, 2}, no_columns, {}, {0.5f, 1.5f});
  auto no_rows = make_grid<TypeParam>(2, 0);
  regrid(src, {0, 1, 2}, {0, 1, 2}, no_rows, {0.5f, 1.5f}, {});

  // A source needs two coordinates per axis to bracket a target.
  auto one_column = make_grid<TypeParam>(1, 3);
  number(one_column);
  auto dst = make_grid<TypeParam>(2, 2);
  for (int k = 0; k < dst.size; ++k)
    dst.data[k] = static_cast<Cell<TypeParam>>(kUnwritten);
  regrid(one_column, {0}, {0, 1, 2}, dst, {0, 1}, {0, 1});
  for (int k = 0; k < dst.size; ++k)
    EXPECT_EQ(static_cast<int>(dst.data[k]), kUnwritten);
}

TEST(RegridDiscrete, FloatsAreCopiedBitForBit) {
  // The nearest value wins even when it is missing or not a number; no
  // neighbour stands in and no arithmetic touches the value.
  const float payload_nan = [] {
    const std::uint32_t bits = 0x7fc01234u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }();
  Array src(2, 2, -999.0f);
  src.rows[0][0] = -999.0f;
  src.rows[0][1] = -0.0f;
  src.rows[1][0] = payload_nan;
  src.rows[1][1] = std::numeric_limits<float>::denorm_min();
  Array dst(2, 2, 0.0f);
  Array::regrid_discrete(src, Floats{0, 1}.data(), Floats{0, 1}.data(), dst,
                         Floats{0.1f, 0.9f}.data(), Floats{0.1f, 0.9f}.data());
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(std::memcmp(&dst.data[k], &src.data[k], sizeof(float)), 0)
        << "cell " << k;
}

TEST(RegridDiscrete, IntsAndFlagBytesAreCopiedAsTheyAre) {
  IntArray ints(2, 2, -1);
  ints.rows[0][0] = -1;  // the grid's missing value
  ints.rows[0][1] = INT_MAX;
  ints.rows[1][0] = INT_MIN;
  ints.rows[1][1] = 7;
  IntArray int_dst(2, 2, 0);
  IntArray::regrid_discrete(ints, Floats{0, 1}.data(), Floats{0, 1}.data(),
                            int_dst, Floats{0.1f, 0.9f}.data(),
                            Floats{0.1f, 0.9f}.data());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(int_dst.data[k], ints.data[k]) << k;

  BoolArray flags(2, 2);
  flags.rows[0][0] = 0;
  flags.rows[0][1] = 1;
  flags.rows[1][0] = 2;
  flags.rows[1][1] = 255;
  BoolArray flag_dst(2, 2);
  BoolArray::regrid_discrete(flags, Floats{0, 1}.data(), Floats{0, 1}.data(),
                             flag_dst, Floats{0.1f, 0.9f}.data(),
                             Floats{0.1f, 0.9f}.data());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(flag_dst.data[k], flags.data[k]) << k;
}
