// meshfit's choice of remapping method: --method=bilinear|conservative|
// nearest and the conservative method's --min-coverage=F.
#ifndef MONTHGRID_TOOLS_MESHFIT_METHOD_OPTIONS_H
#define MONTHGRID_TOOLS_MESHFIT_METHOD_OPTIONS_H

#include "grid/cell_remap.h"

struct MethodChoice {
  RemapMethod method = RemapMethod::bilinear;
  // 0: any non-missing area (the default).
  double min_coverage = 0.0;
  bool min_coverage_given = false;
};

// Reads `arg` into `choice` when it is --method=NAME or --min-coverage=F and
// returns true; returns false for any other argument. Ends the run with
// status 1 and "Method should be one of bilinear, conservative or nearest"
// on --method without a known name, or with "Minimum coverage should be a
// number above 0 and at most 1" on a --min-coverage outside 0 < F <= 1.
bool read_method_option(const char* arg, MethodChoice& choice);

// Ends the run with status 1 when options of one method come with another:
// "--missing and --no-extrapolate are options of --method=bilinear" when
// `bilinear_options` were given with conservative or nearest, and
// "--min-coverage is an option of --method=conservative" when it was given
// with another method.
void refuse_options_of_other_methods(const MethodChoice& choice,
                                     bool bilinear_options);

#endif  // MONTHGRID_TOOLS_MESHFIT_METHOD_OPTIONS_H
