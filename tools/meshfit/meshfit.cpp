// meshfit: resamples every record (and every level) of one variable of a
// monthly grid file onto a target grid (the global 0.5 or 1.0 degree grid,
// or another that <res> names: target_file.h) by bilinear interpolation
// that wraps around in longitude, and writes the result as a new monthly
// grid file, over the input's dimensions.
// Its options (options.cpp) choose how missing cells take part, what
// becomes of the rows beyond the source (a note on standard error says when
// rows were extrapolated), the method (the cell methods remap on cells,
// -999.0 missing) and what the output keeps of the input.
// Stands on: the grid library, the ending layer, the file code, the terminal
// code, the netCDF legacy C++ interface.
#include <netcdfcpp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "grid/array.h"
#include "grid/cell_remap.h"
#include "grid/global_grid.h"
#include "gridfile/data_var.h"
#include "gridfile/filelock.h"
#include "gridfile/gridfile.h"
#include "gridfile/header_checks.h"
#include "gridfile/kept.h"
#include "gridfile/lookup.h"
#include "gridfile/output.h"
#include "gridfile/storage.h"
#include "terminal/progress.h"
#include "tools/meshfit/band_rows.h"
#include "tools/meshfit/cell_method.h"
#include "tools/meshfit/cell_rows.h"
#include "tools/meshfit/options.h"
#include "tools/meshfit/source_layout.h"
#include "tools/meshfit/target_file.h"

using ending::fail;

namespace {

// The coordinates of a grid: one longitude per column, one latitude per row.
struct Axes {
  std::vector<float> lon;
  std::vector<float> lat;
};

// What the regridding of every record shares: the plan, its options, a
// stored row for sources with a seam column, and the count of source cells
// holding -999.0 for the note at the end of a blended run.
struct Regridding {
  GlobalGridPlan plan;
  RegridOptions options;
  CellMethod cells;
  std::vector<float> stored_row;
  const char* in_path = nullptr;
  long missing_cells = 0;
  long source_cells = 0;
};

// Carries field t of `in` (one level of one record: gridfile.h,
// FieldShape) over onto the target grid and writes it as field t of `out`.
void regrid_record(gridfile::DataVar& in, NcVar* out, long t, Regridding& r) {
  Array source(r.plan.nlon(), r.plan.nlat(), 0.0f);
  if (!read_source_record(in, t, r.plan, r.stored_row, source))
    gridfile::fail_reading(in.var, r.in_path, "Failed reading data");
  const bool bilinear = r.cells.choice.method == RemapMethod::bilinear;
  if (bilinear && r.options.missing == MissingMode::blend) {
    r.missing_cells += count_cells_equal(source, gridfile::MISSING);
    r.source_cells += source.size;
  }
  const bool written =
      bilinear ? write_target_record(out, t, r.plan, source, r.options)
               : write_cell_record(out, t, r.plan, source, r.cells.remap,
                                   r.cells.options);
  if (!written) fail("Failed writing data");
}

// After a blended run over a source holding -999.0: one line on standard
// error that says how many cells were blended and how to keep them missing.
void note_blended(const Regridding& r) {
  if (r.options.missing != MissingMode::blend || r.missing_cells == 0) return;
  std::fprintf(stderr,
               "meshfit: %ld of %ld source cells hold -999.0 and were "
               "blended with their neighbours; --missing=propagate or "
               "--missing=fill keeps them missing\n",
               r.missing_cells, r.source_cells);
}

// After a bilinear run that extrapolated target rows beyond the outermost
// rows of a global source: one line on standard error that names the
// source's outermost latitudes and how to leave those rows missing.
void note_extrapolated(const Regridding& r, long records) {
  if (r.cells.choice.method != RemapMethod::bilinear || records == 0) return;
  const std::string note = r.plan.extrapolation_note(r.options);
  if (!note.empty())
    std::fprintf(stderr, "meshfit: %s; --no-extrapolate leaves them missing\n",
                 note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const MeshfitCommand command = read_command_line(argc, argv);
  const int first = command.first;
  Regridding r;
  r.options = command.regrid;
  r.cells.choice = command.method;
  ending::exit_on_out_of_memory();
  const TargetGrid target = meshfit::read_target_grid(argv[first]);
  const char* in_path = argv[first + 1];
  r.in_path = in_path;
  const char* var_name = argv[first + 2];
  const char* out_path = argv[first + 3];
  const bool declare_missing = r.options.missing != MissingMode::blend ||
                               !r.options.extrapolate ||
                               r.cells.choice.method != RemapMethod::bilinear;
  gridfile::refuse_overwrite(out_path, in_path);
  gridfile::refuse_damaged_input(in_path);

  NcFile in_file(in_path, NcFile::ReadOnly);
  gridfile::lock_shared(in_file, in_path);
  NcFile& out_file = gridfile::begin_output(out_path, command.storage.format);

  std::printf("Regridding %s\n", in_path);
  std::fflush(stdout);

  // An input that did not open, or a name that it lacks, ends the run at
  // its first lookup.
  const gridfile::InputGrid grid = gridfile::find_grid(in_file, in_path, false);
  const long nlat = grid.nlat;
  const long nlon = grid.nlon;
  NcDim* time_dim = grid.time;
  NcVar* lat_var = grid.lat;
  NcVar* lon_var = grid.lon;
  gridfile::refuse_rotated(in_file, grid, in_path);
  gridfile::DataVar in_var =
      gridfile::find_data_var(in_file, in_path, var_name);
  gridfile::refuse_too_large(nlat, nlon, 1);
  // The output is over the input's dimensions: with or without time, with
  // or without a level.
  const gridfile::FieldShape shape =
      gridfile::field_shape(in_file, in_var.var, time_dim, false);
  const gridfile::Kept kept = gridfile::find_kept(
      in_file, in_path, var_name, command.keep, argc, argv, &shape);

  const long out_nlat = static_cast<long>(target.lat.size());
  const long out_nlon = static_cast<long>(target.lon.size());
  const gridfile::Layout out = gridfile::define_layout(
      out_file, out_nlat, out_nlon, var_name, declare_missing, &kept, &shape);
  // Every level of every record, one at a time, through the one plan.
  // (A variable that has a grid axis before its grid, but not both, is
  // read by position as before: of a file without time, as one record.)
  const long ntime = shape.time && time_dim != nullptr ? time_dim->size() : 1;
  gridfile::define_storage(out_file, out.data, command.storage, ntime, 1);
  // After the definitions, which refuse a <var> named as a coordinate, and
  // before anything is read.
  gridfile::refuse_other_shapes(in_var.var, in_path, time_dim, false);

  Axes stored{std::vector<float>(static_cast<std::size_t>(nlon)),
              std::vector<float>(static_cast<std::size_t>(nlat))};
  gridfile::read_axis(lon_var, nlon, stored.lon.data());
  gridfile::read_axis(lat_var, nlat, stored.lat.data());
  if (const char* fault = plan_global_grid(stored.lon, stored.lat, target.lon,
                                           target.lat, r.plan))
    fail(fault);
  plan_cell_method(in_file, grid, in_path, stored.lon, target.lon, r.plan,
                   r.cells);
  gridfile::refuse_transposed(in_file, in_var.var, in_path);
  // Targets outside a regional source's box are missing in every mode.
  if (r.plan.regional && !declare_missing)
    gridfile::declare_missing_value(out.data);

  gridfile::write_axes(out, target.lat, target.lon);
  gridfile::write_levels(out_file, out, shape);

  const long fields = ntime * shape.levels;
  terminal::start_progress("meshfit", fields,
                           shape.levels == 1 ? "records" : "grids");
  for (long t = 0; t < fields; ++t) {
    regrid_record(in_var, out.data, t, r);
    terminal::update_progress(t + 1);
  }
  terminal::finish_progress();

  if (shape.time) gridfile::write_time(&kept, out_file, out, ntime);
  out_file.sync();
  gridfile::commit_output();
  note_blended(r);
  note_extrapolated(r, ntime);
  return 0;
}
