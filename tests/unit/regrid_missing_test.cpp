// Missing cells in the wrap-around regridding: propagated, filled and kept
// where nearest, and the rows beyond the source.
#include "grid/regrid_missing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "grid/array.h"
#include "tests/support/fixture.h"

using fixture::bits;

namespace {

constexpr float M = -999.0f;

// Source columns at 0, 90, 180, 270 (the wrap-around cell runs to 360) and
// rows at -60, -20, 20, 60. The targets: columns 45, 90, 135, 180, 225 in
// the pairs (0, 1), (0, 1), (1, 2), (1, 2), (2, 3) and 315, 350 in the
// wrap-around cell (3, 0); rows -80 (beyond the first row), -40, -20 in the
// pair (0, 1), 0 in (1, 2), 40 and 80 (beyond the last row) in (2, 3).
const float kSrcX[] = {0, 90, 180, 270};
const float kSrcY[] = {-60, -20, 20, 60};
const float kDstX[] = {45, 90, 135, 180, 225, 315, 350};
const float kDstY[] = {-80, -40, -20, 0, 40, 80};
constexpr int kNx = 7;
constexpr int kNy = 6;

// A source whose cells differ, with the listed cells (row, column) missing.
void fill_source(Array& src, const std::vector<std::pair<int, int>>& holes) {
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      src.rows[j][i] = static_cast<float>(10 * j + i) + 0.25f * i * j;
  for (const auto& [j, i] : holes) src.rows[j][i] = M;
}

// The target's missing cells as one text line per row, "x" missing.
std::vector<std::string> mask_of(const Array& dst) {
  std::vector<std::string> rows;
  for (int m = 0; m < dst.ny; ++m) {
    std::string row;
    for (int l = 0; l < dst.nx; ++l) row += dst.rows[m][l] == M ? 'x' : '.';
    rows.push_back(row);
  }
  return rows;
}

void blend(const Array& src, Array& dst) {
  Array::regrid_circular_x(src, kSrcX, kSrcY, dst, kDstX, kDstY, 360);
}

// Every target cell that is not missing holds, bit for bit, the cell of
// `want`.
void expect_kept(const Array& got, const Array& want) {
  for (int k = 0; k < got.size; ++k)
    if (got.data[k] != M) {
      EXPECT_EQ(bits(got.data[k]), bits(want.data[k])) << k;
    }
}

const std::vector<std::string> kNone(kNy, ".......");
const std::vector<std::string> kAll(kNy, "xxxxxxx");

}  // namespace

// One table of sources with holes: the exact targets that each mode makes
// missing. In propagate a hole makes missing every target whose four cells
// hold it (the bracket pairs), whatever its weight: at 90 the target lies on
// column 1 in the pair (0, 1) and does not see column 2, at 180 it lies on
// column 2 in the pair (1, 2) and does. In fill only the nearest of the four
// counts: columns 0 1 1 2 2 3 0 and rows 0 0 1 1 2 3 for the targets above
// (fractions at most 0.5 take the lower member; beyond the outermost rows
// the outer row is the nearest).
TEST(RegridMissing, TargetsMadeMissingByEachMode) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> holes;
    std::vector<std::string> propagate, fill;
  } cases[] = {
      {"no hole", {}, kNone, kNone},
      {"one cell, row 1 column 2",
       {{1, 2}},
       {"..xxx..", "..xxx..", "..xxx..", "..xxx..", ".......", "......."},
       {".......", ".......", "...xx..", "...xx..", ".......", "......."}},
      {"first column, last row: the wrap-around cell from the right",
       {{3, 0}},
       {".......", ".......", ".......", ".......", "xx...xx", "xx...xx"},
       {".......", ".......", ".......", ".......", ".......", "x.....x"}},
      {"last column, first row: the wrap-around cell from the left",
       {{0, 3}},
       {"....xxx", "....xxx", "....xxx", ".......", ".......", "......."},
       {".....x.", ".....x.", ".......", ".......", ".......", "......."}},
      {"a band of wholly missing rows 1 and 2",
       {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}},
       kAll,
       {".......", ".......", "xxxxxxx", "xxxxxxx", "xxxxxxx", "......."}},
      {"a wholly missing record",
       {{0, 0},
        {0, 1},
        {0, 2},
        {0, 3},
        {1, 0},
        {1, 1},
        {1, 2},
        {1, 3},
        {2, 0},
        {2, 1},
        {2, 2},
        {2, 3},
        {3, 0},
        {3, 1},
        {3, 2},
        {3, 3}},
       kAll,
       kAll},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Array src(4, 4, 0.0f);
    fill_source(src, c.holes);
    EXPECT_EQ(count_cells_equal(src, M), static_cast<long>(c.holes.size()));
    Array blended(kNx, kNy, 0.0f);
    blend(src, blended);

    Array propagated(kNx, kNy, 0.0f);
    regrid_propagate_circular_x(src, kSrcX, kSrcY, propagated, kDstX, kDstY,
                                360, M);
    EXPECT_EQ(mask_of(propagated), c.propagate);
    expect_kept(propagated, blended);

    Array filled(kNx, kNy, 0.0f);
    regrid_fill_circular_x(src, kSrcX, kSrcY, filled, kDstX, kDstY, 360, M);
    EXPECT_EQ(mask_of(filled), c.fill);
    // Where none of the four cells is missing, fill gives blend's value.
    for (int k = 0; k < filled.size; ++k)
      if (propagated.data[k] != M) {
        EXPECT_EQ(bits(filled.data[k]), bits(blended.data[k])) << k;
      }
  }
}

// fill blends the gap-filled copy: a single missing cell takes the value of
// its right neighbour, wholly missing rows copies of the rows around them.
TEST(RegridMissing, FillBlendsTheGapFilledSource) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> holes;
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> copies;
  } cases[] = {
      {"one cell takes its right neighbour", {{1, 2}}, {{{1, 2}, {1, 3}}}},
      {"rows 1 and 2 from rows 0 and 3",
       {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}},
       {{{1, 0}, {0, 0}},
        {{1, 1}, {0, 1}},
        {{1, 2}, {0, 2}},
        {{1, 3}, {0, 3}},
        {{2, 0}, {3, 0}},
        {{2, 1}, {3, 1}},
        {{2, 2}, {3, 2}},
        {{2, 3}, {3, 3}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Array src(4, 4, 0.0f);
    fill_source(src, c.holes);
    Array filled_by_hand(4, 4, 0.0f);
    fill_source(filled_by_hand, {});
    for (const auto& [to, from] : c.copies)
      filled_by_hand.rows[to.first][to.second] =
          filled_by_hand.rows[from.first][from.second];
    Array want(kNx, kNy, 0.0f);
    blend(filled_by_hand, want);
    Array got(kNx, kNy, 0.0f);
    regrid_fill_circular_x(src, kSrcX, kSrcY, got, kDstX, kDstY, 360, M);
    expect_kept(got, want);
  }
}

// Rows beyond the outermost source rows become missing; rows on them stay.
TEST(RegridMissing, RowsBeyondTheSource) {
  const float dst_y[] = {-80, -60, 0, 60, 60.001f, 80};
  Array dst(2, 6, 0.0f);
  dst = 1.0f;
  mask_rows_beyond(kSrcY, 4, dst, dst_y, M);
  EXPECT_EQ(mask_of(dst),
            (std::vector<std::string>{"xx", "..", "..", "..", "xx", "xx"}));
}

// On targets as dense as the source the nearest source columns follow one
// another (here column l for target l), which fill reads in one stretch: a
// hole there, and one in the last column, mark exactly their own targets.
TEST(RegridMissing, FillOnTargetsAsDenseAsTheSource) {
  float src_x[16], dst_x[16];
  for (int i = 0; i < 16; ++i) {
    src_x[i] = static_cast<float>(i);
    dst_x[i] = static_cast<float>(i) + 0.25f;  // 15.25 in the wrap-around cell
  }
  const float src_y[] = {0, 1};
  const float dst_y[] = {0.25f, 0.75f};
  Array src(16, 2, 0.0f);
  for (int i = 0; i < 16; ++i) {
    src.rows[0][i] = static_cast<float>(i);
    src.rows[1][i] = static_cast<float>(100 + i);
  }
  src.rows[0][3] = M;
  src.rows[0][15] = M;
  Array dst(16, 2, 0.0f);
  regrid_fill_circular_x(src, src_x, src_y, dst, dst_x, dst_y, 16, M);
  EXPECT_EQ(mask_of(dst),
            (std::vector<std::string>{"...x...........x", "................"}));
}

// The modes' names, which the tool's option and the Python package both
// take from the library, and the refusal that lists them.
TEST(RegridMissing, ModeNames) {
  for (const MissingModeName& named : MISSING_MODE_NAMES) {
    MissingMode mode = named.mode == MissingMode::blend ? MissingMode::fill
                                                        : MissingMode::blend;
    EXPECT_TRUE(find_missing_mode(named.name, mode)) << named.name;
    EXPECT_EQ(mode, named.mode) << named.name;
    EXPECT_NE(std::string(MISSING_MODE_REFUSAL).find(named.name),
              std::string::npos)
        << named.name;
  }
  for (const char* name : {"", "Blend", "blend ", "propagat", "none"}) {
    MissingMode mode = MissingMode::fill;
    EXPECT_FALSE(find_missing_mode(name, mode)) << name;
    EXPECT_EQ(mode, MissingMode::fill) << name;
  }
}
