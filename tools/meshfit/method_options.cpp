// meshfit's --method and --min-coverage, and the planning of the cells.
// Stands on: the grid library, the ending layer, the file code, the netCDF
// legacy C++ interface.
#include "tools/meshfit/method_options.h"

#include <netcdfcpp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ending/ending.h"
#include "grid/global_grid.h"
#include "gridfile/bounds.h"
#include "gridfile/gridfile.h"
#include "gridfile/lookup.h"

namespace {

constexpr char METHOD[] = "--method";
constexpr char COVERAGE[] = "--min-coverage";

// The text after "<option>=" in `arg`, or nullptr when `arg` is not that
// option; `bare` is set when `arg` is the option without "=".
const char* value_of(const char* arg, const char* option, bool& bare) {
  const std::size_t n = std::strlen(option);
  bare = std::strcmp(arg, option) == 0;
  if (std::strncmp(arg, option, n) != 0 || arg[n] != '=') return nullptr;
  return arg + n + 1;
}

}  // namespace

bool read_method_option(const char* arg, MethodChoice& choice) {
  bool bare = false;
  if (const char* name = value_of(arg, METHOD, bare)) {
    if (!find_remap_method(name, choice.method))
      ending::fail(REMAP_METHOD_REFUSAL);
    return true;
  }
  if (bare) ending::fail(REMAP_METHOD_REFUSAL);
  const char* text = value_of(arg, COVERAGE, bare);
  if (text == nullptr && !bare) return false;
  char* end = nullptr;
  const double f = text == nullptr ? NAN : std::strtod(text, &end);
  if (text == nullptr || *text == '\0' || *end != '\0' ||
      !valid_min_coverage(f))
    ending::fail(MIN_COVERAGE_REFUSAL);
  choice.min_coverage = f;
  choice.min_coverage_given = true;
  return true;
}

void refuse_options_of_other_methods(const MethodChoice& choice,
                                     bool bilinear_options) {
  if (bilinear_options && choice.method != RemapMethod::bilinear)
    ending::fail(
        "--missing and --no-extrapolate are options of --method=bilinear");
  if (choice.min_coverage_given && choice.method != RemapMethod::conservative)
    ending::fail("--min-coverage is an option of --method=conservative");
}

void plan_cell_method(const NcFile& in, const gridfile::InputGrid& grid,
                      const char* path, const std::vector<float>& stored_lon,
                      const std::vector<float>& target_lon,
                      const GlobalGridPlan& plan, CellMethod& cells) {
  if (cells.choice.method == RemapMethod::bilinear) return;
  GridBounds bounds;
  // The bounds of the coordinate variables as they are named.
  bounds.lon =
      gridfile::read_bounds(in, grid.lon, grid.lon->name(), grid.nlon, path);
  bounds.lat =
      gridfile::read_bounds(in, grid.lat, grid.lat->name(), grid.nlat, path);
  cells.options.min_coverage = cells.choice.min_coverage;
  cells.options.missing_value = gridfile::MISSING;
  if (const char* fault = plan_cell_remap(plan, cells.choice.method, stored_lon,
                                          bounds, target_lon, {}, cells.remap))
    ending::fail(fault);
}
