// anomfold: adds a base climatology of twelve monthly grids to every year of
// a monthly anomaly series and writes the sums as a new monthly grid file
// (or, with --subtract and --divide, takes the anomalies of a series
// against the base, or its quotients by it). A cell that is missing
// (-999.0) in either input is missing in the result.
// Stands on: the grid library, the ending layer, the file code, the terminal
// code, the netCDF legacy C++ interface.
#include <netcdfcpp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "grid/array.h"
#include "grid/fold.h"
#include "gridfile/data_var.h"
#include "gridfile/filelock.h"
#include "gridfile/gridfile.h"
#include "gridfile/header_checks.h"
#include "gridfile/kept.h"
#include "gridfile/lookup.h"
#include "gridfile/output.h"
#include "gridfile/storage.h"
#include "terminal/progress.h"
#include "tools/anomfold/base_grid.h"
#include "tools/anomfold/months.h"
#include "tools/anomfold/options.h"

using ending::fail;
using gridfile::MISSING;
using gridfile::MONTHS;

namespace {

// The level that a run folds, of `levels` (1 for data over three
// dimensions): the records of both inputs and of the output are read and
// written at that level, field record * levels + level (gridfile.h,
// FieldShape).
struct Level {
  long levels = 1;
  long level = 0;
  long field(long record) const { return record * levels + level; }
};

// Reads the twelve records of `var` starting at `first_record`, at `at`,
// into `stack`, record first_record + k into layer layer_of[k] (into layer
// k without `layer_of`). A failed read ends the run with `failure`, naming
// the type of a variable of `path` not stored as float on standard error.
void read_year(gridfile::DataVar& var, const char* path, long first_record,
               Array3& stack, long nlon, const char* failure, Level at,
               const unsigned char* layer_of = nullptr) {
  for (int k = 0; k < MONTHS; ++k) {
    Array& layer = *stack.layers[layer_of != nullptr ? layer_of[k] : k];
    if (!gridfile::read_cell_rows(var, at.field(first_record + k), 0, stack.ny,
                                  nlon, layer.data))
      gridfile::fail_reading(var.var, path, failure);
  }
}

// What both ways of folding share: the base, the anomaly variable and the
// output variable, the anomaly stack and the grid of sums that every record
// passes through, the fold, the grid size and the level folded.
struct Folding {
  const Array3* base;
  gridfile::DataVar* anom_var;
  const char* anom_path;
  NcVar* out_var;
  Array3* anom;
  Array* sum;
  Fold fold;
  long ntime;
  long nlon;
  Level at;
  // The progress counts every record at every level, level by level.
  void progress(long record) const {
    terminal::update_progress(at.level * ntime + record + 1);
  }
};

// Writes records `first` to ntime - 1, the months of an incomplete last year
// (or of a series shorter than a year), which get no sums: every cell is
// missing. They are written like any other record, because the library does
// not fill the output.
void write_missing_records(const Folding& f, long first, Array& grid) {
  grid.reset();
  for (long t = first; t < f.ntime; ++t) {
    gridfile::write_record(f.out_var, f.at.field(t), grid);
    f.progress(t);
  }
}

// Without --by-date: folds each complete year of the anomalies, record
// first + m with base month m, and returns the first record of no complete
// year.
long fold_by_year(const Folding& f) {
  long first = 0;
  for (; first + MONTHS <= f.ntime; first += MONTHS) {
    read_year(*f.anom_var, f.anom_path, first, *f.anom, f.nlon,
              "Failed reading anomaly data", f.at);
    // Each month is folded just before its rows are written, while they are
    // still in the processor's cache; no cell depends on another month.
    for (int m = 0; m < MONTHS; ++m) {
      fold_month(f.fold, *f.base->layers[m], *f.anom->layers[m], *f.sum);
      gridfile::write_record(f.out_var, f.at.field(first + m), *f.sum);
      f.progress(first + m);
    }
  }
  return first;
}

// --by-date: folds into record t of the anomalies (0 <= t < ntime) the base
// month of its own date, months[t], and writes the result as record t. Each
// record is read into, folded in and written from the stacks' layer of its
// month. Returns ntime: every record is folded.
long fold_by_date(const Folding& f, const std::vector<unsigned char>& months) {
  if (static_cast<long>(months.size()) < f.ntime)
    fail("Failed reading anomaly data");
  for (long t = 0; t < f.ntime; ++t) {
    const int m = months[static_cast<std::size_t>(t)];
    if (!gridfile::read_cell_rows(*f.anom_var, f.at.field(t), 0, f.anom->ny,
                                  f.nlon, f.anom->layers[m]->data))
      fail("Failed reading anomaly data");
    fold_month(f.fold, *f.base->layers[m], *f.anom->layers[m], *f.sum);
    gridfile::write_record(f.out_var, f.at.field(t), *f.sum);
    f.progress(t);
  }
  return f.ntime;
}

}  // namespace

int main(int argc, char** argv) {
  const anomfold::Options options = anomfold::read_command_line(argc, argv);
  const int arg = options.first;
  ending::exit_on_out_of_memory();
  const char* base_path = argv[arg];
  const char* anom_path = argv[arg + 1];
  const char* var_name = argv[arg + 2];
  const char* out_path = argv[arg + 3];
  gridfile::refuse_overwrite(out_path, base_path);
  gridfile::refuse_overwrite(out_path, anom_path);
  gridfile::refuse_damaged_input(base_path);
  gridfile::refuse_damaged_input(anom_path);

  NcFile base_file(base_path, NcFile::ReadOnly);
  NcFile anom_file(anom_path, NcFile::ReadOnly);
  gridfile::lock_shared(base_file, base_path);
  gridfile::lock_shared(anom_file, anom_path);
  anomfold::check_base_grid(base_file, base_path, anom_file, anom_path,
                            var_name);
  const anomfold::Months months = anomfold::read_months(
      base_file, base_path, anom_file, anom_path, options.by_date);
  NcFile& out_file = gridfile::begin_output(out_path, options.storage.format);

  std::printf("Applying anomalies for %s\n", var_name);
  std::fflush(stdout);

  // The anomaly file first: it gives the grid. An input that did not open,
  // or a name that it lacks, ends the run at its first lookup.
  const gridfile::InputGrid grid = gridfile::find_grid(anom_file, anom_path);
  const long nlat = grid.nlat;
  const long nlon = grid.nlon;
  const long ntime = grid.time->size();
  NcVar* lat_var = grid.lat;
  NcVar* lon_var = grid.lon;
  gridfile::refuse_rotated(anom_file, grid, anom_path);
  gridfile::DataVar base_var =
      gridfile::find_data_var(base_file, base_path, var_name);
  gridfile::DataVar anom_var =
      gridfile::find_data_var(anom_file, anom_path, var_name);
  gridfile::refuse_too_large(nlat, nlon, MONTHS);
  // The output is over the anomalies' dimensions, by position: (time, lat,
  // lon) or (time, level, lat, lon).
  const gridfile::FieldShape shape =
      gridfile::field_shape(anom_file, anom_var.var, grid.time, true);
  const gridfile::Kept kept = gridfile::find_kept(
      anom_file, anom_path, var_name, options.keep, argc, argv, &shape);

  const gridfile::Layout out = gridfile::define_layout(
      out_file, nlat, nlon, var_name, true, &kept, &shape);
  gridfile::define_storage(out_file, out.data, options.storage, ntime, 1);
  // After the definitions, which refuse a <var> named as a coordinate, and
  // before any data is read.
  gridfile::refuse_other_shapes(base_var.var, base_path, grid.time, true);
  gridfile::refuse_other_shapes(anom_var.var, anom_path, grid.time, true);
  gridfile::refuse_transposed(base_file, base_var.var, base_path);
  gridfile::refuse_transposed(anom_file, anom_var.var, anom_path);
  anomfold::refuse_other_levels(base_var.var, base_path, anom_var.var,
                                anom_path);
  anomfold::refuse_smaller_base(base_var.var, base_path, nlat, nlon);

  // Level by level: the base of one level, then every record at it.
  const int nx = static_cast<int>(nlon);
  const int ny = static_cast<int>(nlat);
  Array3 base(nx, ny, MONTHS, 0.0f);
  const auto read_base = [&](Level at) {
    read_year(base_var, base_path, 0, base, nlon, "Failed reading base data",
              at, months.of_base_record.data());
  };
  read_base(Level{shape.levels, 0});

  std::vector<float> lon(static_cast<std::size_t>(nlon));
  std::vector<float> lat(static_cast<std::size_t>(nlat));
  gridfile::read_axis(lon_var, nlon, lon.data());
  gridfile::read_axis(lat_var, nlat, lat.data());
  gridfile::write_axes(out, lat, lon);
  gridfile::write_levels(out_file, out, shape);

  anomfold::note_incomplete_year(anom_path, ntime, options.by_date);
  terminal::start_progress("anomfold", ntime * shape.levels, "records");
  // The anomaly stack serves every year in turn, the grid of sums every
  // month: each year's reads and each month's sums overwrite all of their
  // cells.
  Array3 anom(nx, ny, MONTHS, 0.0f);
  Array sum(nx, ny, MISSING);
  Folding folding{
      &base, &anom_var,    anom_path, out.data, &anom,
      &sum,  options.fold, ntime,     nlon,     Level{shape.levels, 0}};
  for (long level = 0; level < shape.levels; ++level) {
    folding.at.level = level;
    if (level > 0) read_base(folding.at);
    const long first = options.by_date ? fold_by_date(folding, months.of_record)
                                       : fold_by_year(folding);
    write_missing_records(folding, first, sum);
  }
  terminal::finish_progress();

  gridfile::write_time(&kept, out_file, out, ntime);
  out_file.sync();
  gridfile::commit_output();
  return 0;
}
