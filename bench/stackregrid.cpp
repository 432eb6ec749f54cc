// The C++ side of bench/python.sh: the wrap-around bilinear regridding of a
// stack of 2.5 degree grids onto the 0.5 degree grid of meshfit, one grid
// library call per grid, each into a newly allocated target, as a caller of
// the library does and as the Python function does for its result.
//
//   stackregrid <stack file> <grids> <rounds>
//
// The stack file holds <grids> grids of 72 x 144 native float32 cells, row
// after row. Each round is timed twice: with every target kept until the
// whole stack is done (the work of the Python call, whose result holds all
// the grids) and with every target freed after its call. Prints the seconds
// of each round as "kept S" and "freed S" lines, then "checksum C", the sum
// of the bits of every target cell of the last round, for comparison with
// the Python result.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "grid/array.h"

namespace {

constexpr int SRC_NX = 144;
constexpr int SRC_NY = 72;
constexpr int DST_NX = 720;
constexpr int DST_NY = 360;

struct Axes {
  std::vector<float> src_x, src_y, dst_x, dst_y;
};

Axes axes() {
  Axes a;
  for (int i = 0; i < SRC_NX; ++i)
    a.src_x.push_back(2.5f * static_cast<float>(i));
  for (int j = 0; j < SRC_NY; ++j)
    a.src_y.push_back(-88.75f + 2.5f * static_cast<float>(j));
  for (int i = 0; i < DST_NX; ++i)
    a.dst_x.push_back(0.25f + 0.5f * static_cast<float>(i));
  for (int j = 0; j < DST_NY; ++j)
    a.dst_y.push_back(-89.75f + 0.5f * static_cast<float>(j));
  return a;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uint64_t checksum(const Array& a) {
  std::uint64_t sum = 0;
  for (int k = 0; k < a.size; ++k) {
    std::uint32_t b;
    std::memcpy(&b, &a.data[k], sizeof b);
    sum += b;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("Usage: stackregrid <stack file> <grids> <rounds>\n");
    return 1;
  }
  const int grids = std::atoi(argv[2]);
  const int rounds = std::atoi(argv[3]);
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr || grids < 1 || rounds < 1) {
    std::printf("Couldn't read %s\n", argv[1]);
    return 1;
  }
  // The sources are in grid containers before the clock starts, as a
  // caller's data would be.
  std::vector<std::unique_ptr<Array>> sources;
  for (int k = 0; k < grids; ++k) {
    sources.push_back(std::make_unique<Array>(SRC_NX, SRC_NY, 0.0f));
    const std::size_t cells = static_cast<std::size_t>(SRC_NX * SRC_NY);
    if (std::fread(sources.back()->data, sizeof(float), cells, f) != cells) {
      std::printf("Couldn't read %s\n", argv[1]);
      return 1;
    }
  }
  std::fclose(f);
  const Axes a = axes();

  std::uint64_t sum = 0;
  for (int r = 0; r < rounds; ++r) {
    std::vector<std::unique_ptr<Array>> targets;
    targets.reserve(static_cast<std::size_t>(grids));
    Clock::time_point start = Clock::now();
    for (const auto& src : sources) {
      targets.push_back(std::make_unique<Array>(DST_NX, DST_NY, 0.0f));
      Array::regrid_circular_x(*src, a.src_x.data(), a.src_y.data(),
                               *targets.back(), a.dst_x.data(), a.dst_y.data(),
                               360.0f);
    }
    std::printf("kept %.6f\n", seconds_since(start));
    sum = 0;
    for (const auto& t : targets) sum += checksum(*t);
    targets.clear();

    start = Clock::now();
    for (const auto& src : sources) {
      Array target(DST_NX, DST_NY, 0.0f);
      Array::regrid_circular_x(*src, a.src_x.data(), a.src_y.data(), target,
                               a.dst_x.data(), a.dst_y.data(), 360.0f);
    }
    std::printf("freed %.6f\n", seconds_since(start));
  }
  std::printf("checksum %llu\n", static_cast<unsigned long long>(sum));
  return 0;
}
