// meshfit's command line: its --help, its table of options (options.cpp)
// and what they choose.
// Stands on: the grid library, the file code.
#ifndef MONTHGRID_TOOLS_MESHFIT_OPTIONS_H
#define MONTHGRID_TOOLS_MESHFIT_OPTIONS_H

#include "grid/cell_remap.h"
#include "grid/global_grid.h"
#include "gridfile/kept.h"
#include "gridfile/storage.h"

// The remapping method that --method and --min-coverage choose.
struct MethodChoice {
  RemapMethod method = RemapMethod::bilinear;
  // 0: any non-missing area (the default).
  double min_coverage = 0.0;
  bool min_coverage_given = false;
};

// What meshfit's command line asks for.
struct MeshfitCommand {
  RegridOptions regrid;        // --missing, --no-extrapolate; -999.0 missing
  MethodChoice method;         // --method, --min-coverage
  gridfile::KeepOptions keep;  // --keep-time, --keep-attributes
  gridfile::Storage storage;   // --format, --deflate
  int first = 0;               // the index in argv of <res>
};

// Answers --help and --version, then reads the options and the four
// arguments after them by meshfit's table, ending the run with status 1 and
// the line of each refusal (terminal/options.h).
MeshfitCommand read_command_line(int argc, char** argv);

#endif  // MONTHGRID_TOOLS_MESHFIT_OPTIONS_H
