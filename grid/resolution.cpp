// The coordinates of the global target grids.
#include "grid/resolution.h"

#include <cstring>

namespace {

// Longitudes 0.25 .. 359.75 and latitudes -89.75 .. 89.75, every 0.5 degree.
float half_degree_lon(int i) { return 0.25f + 0.5f * static_cast<float>(i); }
float half_degree_lat(int j) { return 0.5f * (static_cast<float>(j) - 179.5f); }
// Longitudes 0 .. 359 and latitudes -89.75 .. 89.25, every degree: the
// columns start at 0 and the rows sit a quarter degree off the half degree.
float one_degree_lon(int i) { return static_cast<float>(i); }
float one_degree_lat(int j) { return static_cast<float>(j) - 89.75f; }

const Resolution RESOLUTIONS[] = {
    {"0.5", 720, 360, half_degree_lon, half_degree_lat},
    {"1.0", 360, 180, one_degree_lon, one_degree_lat},
};

}  // namespace

const Resolution* find_resolution(const char* text) {
  for (const Resolution& r : RESOLUTIONS)
    if (std::strcmp(text, r.text) == 0) return &r;
  return nullptr;
}

const Resolution* resolutions(int& count) {
  count = static_cast<int>(sizeof RESOLUTIONS / sizeof RESOLUTIONS[0]);
  return RESOLUTIONS;
}
