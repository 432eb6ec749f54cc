// meshfit's choice of remapping method (--method=bilinear|conservative|
// nearest, and the conservative method's --min-coverage=F) and the planning
// of a cell method on the input's cells.
#ifndef MONTHGRID_TOOLS_MESHFIT_METHOD_OPTIONS_H
#define MONTHGRID_TOOLS_MESHFIT_METHOD_OPTIONS_H

#include <vector>

#include "grid/cell_remap.h"

class NcFile;
struct GlobalGridPlan;
namespace gridfile {
struct InputGrid;
}

struct MethodChoice {
  RemapMethod method = RemapMethod::bilinear;
  // 0: any non-missing area (the default).
  double min_coverage = 0.0;
  bool min_coverage_given = false;
};

// What the cell methods of a run share: the choice, the planned cells and
// the options of every record.
struct CellMethod {
  MethodChoice choice;
  CellRemap remap;
  CellOptions options;
};

// Reads `arg` into `choice` when it is --method=NAME or --min-coverage=F and
// returns true; returns false for any other argument. Ends the run with
// status 1 and REMAP_METHOD_REFUSAL on --method without a known name, or
// with MIN_COVERAGE_REFUSAL on a --min-coverage outside 0 < F <= 1.
bool read_method_option(const char* arg, MethodChoice& choice);

// Ends the run with status 1 when options of one method come with another:
// "--missing and --no-extrapolate are options of --method=bilinear" when
// `bilinear_options` were given with conservative or nearest, and
// "--min-coverage is an option of --method=conservative" when it was given
// with another method.
void refuse_options_of_other_methods(const MethodChoice& choice,
                                     bool bilinear_options);

// For a cell method: plans `cells` on the source cells of `plan` (from the
// CF bounds of the input `in`, opened from `path`, where it has them) and
// on the cells of the target longitudes `target_lon`, which carry no
// bounds. Ends the run with status 1 and the refusal of the bounds. Does
// nothing for bilinear.
void plan_cell_method(const NcFile& in, const gridfile::InputGrid& grid,
                      const char* path, const std::vector<float>& stored_lon,
                      const std::vector<float>& target_lon,
                      const GlobalGridPlan& plan, CellMethod& cells);

#endif  // MONTHGRID_TOOLS_MESHFIT_METHOD_OPTIONS_H
