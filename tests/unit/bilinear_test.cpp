// Bilinear regridding with and without wrap-around in x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "grid/array.h"

// Counts every allocation of the process, so that a test can tell whether an
// operation allocated. The replacements are never inlined: the compiler
// would then see memory from `new` reach free() and warn of a mismatch.
namespace {
long allocations = 0;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

enum class Op { kPlain, kCircular };

void load(Array& g, const std::vector<float>& cells) {
  ASSERT_EQ(cells.size(), static_cast<size_t>(g.size));
  for (int k = 0; k < g.size; ++k) g.data[k] = cells[static_cast<size_t>(k)];
}

// Runs `op` from `src` onto a target grid over dst_x by dst_y, prefilled
// with a sentinel, and returns the target cells row by row.
std::vector<float> run(Op op, const Array& src, const std::vector<float>& sx,
                       const std::vector<float>& sy,
                       const std::vector<float>& dx,
                       const std::vector<float>& dy, float x_max) {
  Array dst(static_cast<int>(dx.size()), static_cast<int>(dy.size()), 12345.0f);
  if (op == Op::kPlain)
    Array::regrid(src, sx.data(), sy.data(), dst, dx.data(), dy.data());
  else
    Array::regrid_circular_x(src, sx.data(), sy.data(), dst, dx.data(),
                             dy.data(), x_max);
  return std::vector<float>(dst.data, dst.data + dst.size);
}

// Expected cells: exact equality, and a not-a-number cell wants not a number.
void expect_cells(const std::vector<float>& got,
                  const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    if (std::isnan(want[k]))
      EXPECT_TRUE(std::isnan(got[k])) << "cell " << k << " is " << got[k];
    else
      EXPECT_EQ(got[k], want[k]) << "cell " << k;
  }
}

// The worked example: columns at 0, 90, 180, 270, rows at -45 and 45.
struct Example {
  Example() { load(grid, {0, 10, 20, 30, 100, 110, 120, 130}); }
  Array grid{4, 2, -999.0f};
  std::vector<float> x{0, 90, 180, 270};
  std::vector<float> y{-45, 45};
};

}  // namespace

TEST(Bilinear, WorkedExample) {
  const struct {
    const char* name;
    float x, y;
    float circular, plain;
  } cases[] = {
      {"wrap-around cell", 315, 0, 65, 85},
      {"at x_max: the first column", 360, 0, 50, 90},
      {"beyond x_max", 405, 0, 35, 95},
      {"on the last column: the ordinary last pair", 270, 0, 80, 80},
      {"left of the first column, not wrapped", -45, 0, 45, 45},
      {"below the first row", 0, -90, -50, -50},
      {"above the last row", 90, 135, 210, 210},
      {"on a source point", 180, 45, 120, 120},
  };
  const Example e;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_cells(run(Op::kCircular, e.grid, e.x, e.y, {c.x}, {c.y}, 360),
                 {c.circular});
    expect_cells(run(Op::kPlain, e.grid, e.x, e.y, {c.x}, {c.y}, 360),
                 {c.plain});
  }
}

// A whole target grid gives in every cell what that cell's coordinates give
// alone, so rows, columns and brackets are carried right through the grid.
TEST(Bilinear, GridCellsMatchSingleTargets) {
  const Example e;
  const std::vector<float> dx = {-45, 0, 45, 90, 270, 300, 315, 360, 405};
  const std::vector<float> dy = {-90, -45, 0, 10, 45, 135};
  for (Op op : {Op::kPlain, Op::kCircular}) {
    SCOPED_TRACE(op == Op::kPlain ? "regrid" : "regrid_circular_x");
    const std::vector<float> grid = run(op, e.grid, e.x, e.y, dx, dy, 360);
    for (size_t m = 0; m < dy.size(); ++m)
      for (size_t l = 0; l < dx.size(); ++l) {
        SCOPED_TRACE(testing::Message() << "x " << dx[l] << " y " << dy[m]);
        expect_cells({grid[m * dx.size() + l]},
                     run(op, e.grid, e.x, e.y, {dx[l]}, {dy[m]}, 360));
      }
  }
}

// Targets on the source coordinates give the source values bit for bit, on
// coordinates and values that are not exact binary fractions; in the circular
// case a target at x_max gives the first column again.
TEST(Bilinear, SourceCoordinatesReproduceSourceValues) {
  const std::vector<float> sx = {0.1f, 0.7f, 1.3f, 2.9f};
  const std::vector<float> sy = {-3.3f, 2.2f, 7.9f};
  Array src(4, 3, -999.0f);
  std::vector<float> cells;
  for (int k = 0; k < 12; ++k)
    cells.push_back(1.1f * static_cast<float>(k) - 3.7f);
  cells[5] = -999.0f;
  load(src, cells);

  expect_cells(run(Op::kPlain, src, sx, sy, sx, sy, 0), cells);

  std::vector<float> dx = sx;
  dx.push_back(5.5f);
  std::vector<float> want;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 4; ++i)
      want.push_back(cells[static_cast<size_t>(4 * j + i)]);
    want.push_back(cells[static_cast<size_t>(4 * j)]);
  }
  expect_cells(run(Op::kCircular, src, sx, sy, dx, sy, 5.5f), want);
}

// Cases on small grids of their own. An absent expectation means that
// operation does not apply (regrid needs two columns).
TEST(Bilinear, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<float> sx, sy, cells, dx, dy;
    float x_max;
    std::optional<std::vector<float>> plain, circular;
  };
  const Case cases[] = {
      {"rows extrapolated above and below",
       {0, 1},
       {0, 10},
       {1, 1, 2, 2},
       {0.5f},
       {-10, 20},
       2,
       {{0, 3}},
       {{0, 3}}},
      {"a missing value is blended like any other",
       {0, 1},
       {0, 1},
       {-999, 1, 5, 5},
       {0.5f},
       {0},
       2,
       {{-499}},
       {{-499}}},
      {"a target out of order keeps the earlier bracket",
       {0, 1, 2},
       {0, 1},
       {-999, 1, 2, 0, 0, 0},
       {0.5f, 1.5f, 0.5f},
       {0},
       3,
       {{-499, 1.5f, 0.5f}},
       {{-499, 1.5f, 0.5f}}},
      {"a not-a-number target never moves the bracket",
       {0, 1, 2},
       {0, 1},
       {-999, 1, 2, 0, 0, 0},
       {kNaN, 0.5f},
       {0},
       3,
       {{kNaN, -499}},
       {{kNaN, -499}}},
      {"a row target out of order keeps the earlier bracket",
       {0, 1},
       {0, 1, 2},
       {-999, -999, 1, 1, 3, 3},
       {0},
       {1.5f, 0.5f},
       2,
       {{2, 0}},
       {{2, 0}}},
      {"a not-a-number row target never moves the bracket",
       {0, 1},
       {0, 1, 2},
       {-999, -999, 1, 1, 3, 3},
       {0},
       {kNaN, 0.5f},
       2,
       {{kNaN, -499}},
       {{kNaN, -499}}},
      // A wrap-around cell here would meet the not-a-number first column.
      {"a target on the last column stays in the ordinary pair",
       {0, 90, 180},
       {-45, 45},
       {kNaN, 10, 20, kNaN, 30, 40},
       {180},
       {0},
       360,
       {{30}},
       {{30}}},
      // The first column counts as lying at x_max, whatever src_x[0] holds.
      {"wrap-around cell of longitudes starting at 10",
       {10, 190},
       {0, 1},
       {0, 100, 0, 100},
       {275},
       {0},
       360,
       std::nullopt,
       {{50}}},
      {"a single column is its own wrap-around cell",
       {0},
       {0, 1},
       {4, 8},
       {-90, 180, 360},
       {0.5f},
       360,
       std::nullopt,
       {{6, 6, 6}}},
      // In single precision 1e8/4 + 1/4 would lose the quarter.
      {"the sum is held in double precision",
       {0, 1},
       {0, 1},
       {1e8f, 1, -1e8f, 0},
       {0.5f},
       {0.5f},
       2,
       {{0.25f}},
       {{0.25f}}},
      // Products 1e17, 1, -1e17, 1: left to right the first 1 is absorbed.
      {"the products are added left to right",
       {0, 1},
       {0, 1},
       {4e17f, 4, -4e17f, 4},
       {0.5f},
       {0.5f},
       2,
       {{1}},
       {{1}}},
      // (weight * value) * weight; weight * (value * weight) and
      // (weight * weight) * value both round to -17294652 here.
      {"each product is (column weight * value) * row weight",
       {0, 3},
       {0, 7},
       {-18971086, -16864216, -16486657, -1376071},
       {1},
       {1},
       4,
       {{-17294654}},
       {{-17294654}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Array src(static_cast<int>(c.sx.size()), static_cast<int>(c.sy.size()),
              -999.0f);
    load(src, c.cells);
    if (c.plain)
      expect_cells(run(Op::kPlain, src, c.sx, c.sy, c.dx, c.dy, c.x_max),
                   *c.plain);
    if (c.circular)
      expect_cells(run(Op::kCircular, src, c.sx, c.sy, c.dx, c.dy, c.x_max),
                   *c.circular);
  }
}

// An empty target axis is never read: its coordinates may be absent.
TEST(Bilinear, EmptyTargetGrids) {
  const Example e;
  const float one = 45;
  Array no_columns(0, 1, 0.0f);
  Array no_rows(1, 0, 0.0f);
  Array::regrid(e.grid, e.x.data(), e.y.data(), no_columns, nullptr, &one);
  Array::regrid(e.grid, e.x.data(), e.y.data(), no_rows, &one, nullptr);
  Array::regrid_circular_x(e.grid, e.x.data(), e.y.data(), no_columns, nullptr,
                           &one, 360);
  Array::regrid_circular_x(e.grid, e.x.data(), e.y.data(), no_rows, &one,
                           nullptr, 360);
  EXPECT_EQ(no_columns.size + no_rows.size, 0);
}

// A global 0.5 degree target from a 2.5 degree source: regrid allocates
// nothing, and both operations agree bit for bit wherever no target reaches
// the wrap-around cell (x up to the last source column).
TEST(Bilinear, GlobalTargetWithoutAllocation) {
  std::vector<float> sx, sy, dx, dy, cells;
  for (int i = 0; i < 144; ++i) sx.push_back(2.5f * static_cast<float>(i));
  for (int j = 0; j < 72; ++j)
    sy.push_back(2.5f * static_cast<float>(j) - 88.75f);
  for (int i = 0; i < 720; ++i)
    dx.push_back(0.25f + 0.5f * static_cast<float>(i));
  for (int j = 0; j < 360; ++j)
    dy.push_back(0.5f * (static_cast<float>(j) - 179.5f));
  Array src(144, 72, 0.0f);
  for (int k = 0; k < src.size; ++k)
    src.data[k] = std::sin(0.37f * static_cast<float>(k)) * 50.0f;
  Array plain(720, 360, 0.0f);
  Array circular(720, 360, 0.0f);

  const long before = allocations;
  Array::regrid(src, sx.data(), sy.data(), plain, dx.data(), dy.data());
  EXPECT_EQ(allocations, before);
  Array::regrid_circular_x(src, sx.data(), sy.data(), circular, dx.data(),
                           dy.data(), 360);

  for (int j = 0; j < 360; ++j)
    for (int i = 0; i < 720; ++i) {
      if (dx[static_cast<size_t>(i)] <= 357.5f)
        ASSERT_EQ(plain.rows[j][i], circular.rows[j][i]) << j << " " << i;
      else
        ASSERT_NE(plain.rows[j][i], circular.rows[j][i]) << j << " " << i;
    }
}

namespace {

// Not-a-number bits of the cases below: quiet ones with payloads, signalling
// ones, and the processor's default not-a-number (what inf * 0 and
// inf - inf give on x86-64).
constexpr std::uint32_t kQuiet1 = 0x7fc01234u;
constexpr std::uint32_t kQuiet2 = 0xffc00042u;  // sign bit set
constexpr std::uint32_t kSignalling = 0x7f800321u;
constexpr std::uint32_t kQuietBit = 0x00400000u;
constexpr std::uint32_t kDefaultNaN = 0xffc00000u;

float nan_of(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

// A cell that comes out not a number carries the bits that the blend's
// operations pass on: a not-a-number operand keeps its payload and sign (a
// signalling one comes out quiet), and of two such operands the first one
// wins. The products and sums run in the order of the blend, so the first
// not-a-number term of a[p], a[q], b[p], b[q] (a the lower row, p the left
// column) gives the bits, and in each term the value comes before its
// weights. regrid_circular_x forms such cells in this fixed order (the
// regridding tool's outputs keep their bits); regrid leaves the order of
// each product's and sum's operands to the compiler, so only that its cell
// is not a number is checked.
TEST(Bilinear, NotANumberBitsFollowTheBlendsOrder) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the bits are those of x86-64's floating-point unit";
#endif
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    std::vector<float> cells;  // a[0], a[1], b[0], b[1]
    float x, y;
    std::uint32_t want;
  } cases[] = {
      {"a payload passes on",
       {nan_of(kQuiet1), 1, 2, 3},
       0.25f,
       0.75f,
       kQuiet1},
      {"sign and payload survive negative weights",
       {1, nan_of(kQuiet2), 2, 3},
       -1.5f,
       2.0f,
       kQuiet2},
      {"a signalling value comes out quiet",
       {1, 2, nan_of(kSignalling), 3},
       0.5f,
       0.5f,
       kSignalling | kQuietBit},
      {"a[q] comes before b[p]",
       {1, nan_of(kQuiet1), nan_of(kQuiet2), 3},
       0.5f,
       0.5f,
       kQuiet1},
      {"b[p] comes before b[q]",
       {1, 2, nan_of(kQuiet2), nan_of(kQuiet1)},
       0.5f,
       0.5f,
       kQuiet2},
      {"a[p] comes before a[q], with a zero weight",
       {nan_of(kSignalling), nan_of(kQuiet1), 2, 3},
       1.0f,
       0.0f,
       kSignalling | kQuietBit},
      {"a not-a-number column coordinate passes on its bits",
       {0, 1, 2, 3},
       nan_of(kQuiet2),
       0.5f,
       kQuiet2},
      {"the value of a[p] comes before a not-a-number row coordinate",
       {nan_of(kQuiet1), 1, 2, 3},
       0.5f,
       nan_of(kQuiet2),
       kQuiet1},
      {"a not-a-number row coordinate comes before a[q]'s value",
       {0, nan_of(kQuiet1), 2, 3},
       0.5f,
       nan_of(kSignalling),
       kSignalling | kQuietBit},
      {"infinity times a zero weight gives the default, first in the sum",
       {inf, 1, 2, nan_of(kQuiet1)},
       1.0f,
       0.0f,
       kDefaultNaN},
      {"infinities of both signs give the default",
       {inf, -inf, 0, 0},
       0.5f,
       0.0f,
       kDefaultNaN},
  };
  const std::vector<float> sx = {0, 1};
  const std::vector<float> sy = {0, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Array src(2, 2, -999.0f);
    load(src, c.cells);
    const std::vector<float> got =
        run(Op::kCircular, src, sx, sy, {c.x}, {c.y}, 2);
    EXPECT_EQ(bits(got[0]), c.want) << std::hex << bits(got[0]);
    EXPECT_TRUE(std::isnan(run(Op::kPlain, src, sx, sy, {c.x}, {c.y}, 2)[0]));
  }
}

// The same on whole target grids, whose columns the wrap-around regridding
// blends in blocks over vectors of cells: every cell next to a not-a-number
// source value gets the bits of the first one of its four, including the
// cells of the wrap-around pair, and no other cell is not a number (regrid:
// the same cells are not a number).
TEST(Bilinear, NotANumberBitsHoldAcrossWholeGrids) {
  // Source columns at 0, 10, .., 70 (x_max 80), rows at 0, 10, 20, 30;
  // targets at 0.25, 0.75, .. and 5, 15, 25, so that target (x, y) lies in
  // the pair of columns x / 10 and x / 10 + 1 (or 0) and rows y / 10 and
  // y / 10 + 1.
  std::vector<float> sx, sy, dx, dy;
  for (int i = 0; i < 8; ++i) sx.push_back(10.0f * static_cast<float>(i));
  for (int j = 0; j < 4; ++j) sy.push_back(10.0f * static_cast<float>(j));
  for (int l = 0; l < 160; ++l)
    dx.push_back(0.25f + 0.5f * static_cast<float>(l));
  for (int m = 0; m < 3; ++m)
    dy.push_back(5.0f + 10.0f * static_cast<float>(m));
  Array src(8, 4, -999.0f);
  for (int k = 0; k < src.size; ++k) src.data[k] = static_cast<float>(k);
  src.rows[0][0] = nan_of(kQuiet1);
  src.rows[0][7] = nan_of(kSignalling);  // beside [0][0] across the wrap
  src.rows[1][3] = nan_of(kQuiet2);
  src.rows[2][4] = nan_of(0x7fc0beefu);
  src.rows[3][4] = nan_of(0xff800007u);

  const auto quiet_bits = [](float v) { return bits(v) | kQuietBit; };
  for (Op op : {Op::kPlain, Op::kCircular}) {
    SCOPED_TRACE(op == Op::kPlain ? "regrid" : "regrid_circular_x");
    // regrid takes the targets up to the last source column only.
    const std::size_t nx = op == Op::kPlain ? 140 : dx.size();
    const std::vector<float> x(dx.begin(), dx.begin() + static_cast<long>(nx));
    const std::vector<float> got = run(op, src, sx, sy, x, dy, 80);
    for (std::size_t m = 0; m < dy.size(); ++m)
      for (std::size_t l = 0; l < nx; ++l) {
        const int p = static_cast<int>(x[l] / 10);
        const int q = (p + 1) % 8;
        const int k = static_cast<int>(dy[m] / 10);
        const float four[] = {src.rows[k][p], src.rows[k][q],
                              src.rows[k + 1][p], src.rows[k + 1][q]};
        const float v = got[m * nx + l];
        SCOPED_TRACE(testing::Message() << "x " << x[l] << " y " << dy[m]);
        const float* first =
            std::find_if(std::begin(four), std::end(four),
                         [](float f) { return std::isnan(f); });
        if (first == std::end(four))
          EXPECT_FALSE(std::isnan(v));
        else if (op == Op::kPlain)
          EXPECT_TRUE(std::isnan(v));
        else
          EXPECT_EQ(bits(v), quiet_bits(*first)) << std::hex << bits(v);
      }
  }
}
