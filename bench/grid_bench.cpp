// Microbenchmark of the grid operations, in cells per second: the
// wrap-around bilinear regridding of a 2.5 degree global grid onto the
// 0.5 degree grid (the step of meshfit), the area-weighted regridding back
// from 0.5 to 2.5 degrees, the nearest-source regridding from 2.5 to
// 0.5 degrees, and gap filling of a 0.5 degree grid with a third of its
// cells missing. The regriddings count target cells, gap filling the cells
// of the grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "grid/array.h"

namespace {

constexpr float kMissing = -999.0f;
constexpr double kPi = 3.14159265358979323846;

// A global grid of `res` degrees with its cell-centre coordinates: columns
// at 0, res, ... (or from res / 2 on with `offset`), rows from -90 + res / 2.
struct Global {
  int nx, ny;
  std::vector<float> x, y;
  Global(double res, bool offset)
      : nx(static_cast<int>(std::lround(360.0 / res))),
        ny(static_cast<int>(std::lround(180.0 / res))),
        x(static_cast<size_t>(nx)),
        y(static_cast<size_t>(ny)) {
    for (int i = 0; i < nx; ++i)
      x[static_cast<size_t>(i)] =
          static_cast<float>((offset ? res / 2 : 0.0) + res * i);
    for (int j = 0; j < ny; ++j)
      y[static_cast<size_t>(j)] = static_cast<float>(-90.0 + res / 2 + res * j);
  }
};

// Smooth values over the grid; with `ocean`, about a third of the cells are
// missing in patches, as over an ocean mask.
void fill_field(Array& a, const Global& g, bool ocean) {
  for (int j = 0; j < a.ny; ++j)
    for (int i = 0; i < a.nx; ++i) {
      const double x = g.x[static_cast<size_t>(i)] * kPi / 180.0;
      const double y = g.y[static_cast<size_t>(j)] * kPi / 180.0;
      const double f = std::sin(2.0 * x + 1.0) * std::cos(3.0 * y) +
                       0.4 * std::sin(5.0 * x - 2.0 * y) +
                       0.2 * std::cos(7.0 * y);
      a.rows[j][i] =
          ocean && f > 0.25
              ? kMissing
              : static_cast<float>(280.0 + 20.0 * std::cos(y) * std::sin(x));
    }
}

void BM_regrid_circular_x(benchmark::State& state) {
  const Global sg(2.5, false), dg(0.5, true);
  Array src(sg.nx, sg.ny, 0.0f), dst(dg.nx, dg.ny, 0.0f);
  fill_field(src, sg, false);
  for (auto _ : state) {
    Array::regrid_circular_x(src, sg.x.data(), sg.y.data(), dst, dg.x.data(),
                             dg.y.data(), 360.0f);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * dst.size);
}
BENCHMARK(BM_regrid_circular_x)->Unit(benchmark::kMicrosecond);

void BM_regrid_average(benchmark::State& state) {
  const Global sg(0.5, false), dg(2.5, true);
  Array src(sg.nx, sg.ny, kMissing), dst(dg.nx, dg.ny, kMissing);
  fill_field(src, sg, false);
  for (auto _ : state) {
    Array::regrid_average(src, sg.x.data(), sg.y.data(), dst, dg.x.data(),
                          dg.y.data());
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * dst.size);
}
BENCHMARK(BM_regrid_average)->Unit(benchmark::kMicrosecond);

void BM_regrid_discrete(benchmark::State& state) {
  const Global sg(2.5, false), dg(0.5, true);
  Array src(sg.nx, sg.ny, kMissing), dst(dg.nx, dg.ny, kMissing);
  fill_field(src, sg, false);
  for (auto _ : state) {
    Array::regrid_discrete(src, sg.x.data(), sg.y.data(), dst, dg.x.data(),
                           dg.y.data());
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * dst.size);
}
BENCHMARK(BM_regrid_discrete)->Unit(benchmark::kMicrosecond);

// Each pass fills a fresh copy of the masked grid; the copy is not timed.
void BM_fix_missing(benchmark::State& state) {
  const Global g(0.5, true);
  Array masked(g.nx, g.ny, kMissing), work(g.nx, g.ny, kMissing);
  fill_field(masked, g, true);
  const size_t bytes = static_cast<size_t>(masked.size) * sizeof(float);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data, masked.data, bytes);
    state.ResumeTiming();
    work.fix_missing();
    benchmark::DoNotOptimize(work.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * work.size);
}
BENCHMARK(BM_fix_missing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
