// climbase: makes the twelve-month base climatology of a monthly series,
// cell by cell for each calendar month the mean (or the standard deviation,
// the minimum, the maximum) of that month's records that hold a value, and
// writes it as a monthly grid file of 12 records, January first: the base
// that anomfold adds to (or takes from) a series.
// Stands on: the grid library, the ending layer, the file code, the terminal
// code, the netCDF legacy C++ interface.
#include <netcdfcpp.h>

#include <cstdio>
#include <vector>

#include "ending/ending.h"
#include "gridfile/data_var.h"
#include "gridfile/filelock.h"
#include "gridfile/gridfile.h"
#include "gridfile/header_checks.h"
#include "gridfile/kept.h"
#include "gridfile/lookup.h"
#include "gridfile/output.h"
#include "gridfile/storage.h"
#include "tools/climbase/base_bands.h"
#include "tools/climbase/chosen_records.h"
#include "tools/climbase/climate_time.h"
#include "tools/climbase/options.h"

int main(int argc, char** argv) {
  const climbase::Options options = climbase::read_command_line(argc, argv);
  ending::exit_on_out_of_memory();
  const char* in_path = argv[options.first];
  const char* var_name = argv[options.first + 1];
  const char* out_path = argv[options.first + 2];
  gridfile::refuse_overwrite(out_path, in_path);
  gridfile::refuse_damaged_input(in_path);

  NcFile in_file(in_path, NcFile::ReadOnly);
  gridfile::lock_shared(in_file, in_path);
  // An input that did not open, or a name that it lacks, ends the run at
  // its first lookup.
  const gridfile::InputGrid grid = gridfile::find_grid(in_file, in_path);
  gridfile::refuse_rotated(in_file, grid, in_path);
  gridfile::DataVar in_var =
      gridfile::find_data_var(in_file, in_path, var_name);
  gridfile::refuse_other_than_three_dims(in_var.var, in_path);
  gridfile::refuse_transposed(in_file, in_var.var, in_path);
  const climbase::ChosenRecords chosen = climbase::choose_records(
      in_file, in_path, grid.time->size(), options.years);
  const gridfile::Kept kept = climbase::find_climate_kept(
      in_file, in_path, var_name, options.keep, chosen, argc, argv);
  NcFile& out_file = gridfile::begin_output(out_path, options.storage.format);

  std::printf("Making the base climatology of %s\n", var_name);
  std::fflush(stdout);

  const gridfile::Layout out = gridfile::define_layout(
      out_file, grid.nlat, grid.nlon, var_name, true, &kept);
  // The twelve months are written a band of rows at a time, all twelve at
  // once.
  gridfile::define_storage(out_file, out.data, options.storage,
                           gridfile::MONTHS, gridfile::MONTHS);
  climbase::define_climate(out_file, out, kept, options.stat, chosen);
  std::vector<float> lon(static_cast<std::size_t>(grid.nlon));
  std::vector<float> lat(static_cast<std::size_t>(grid.nlat));
  gridfile::read_axis(grid.lon, grid.nlon, lon.data());
  gridfile::read_axis(grid.lat, grid.nlat, lat.data());
  gridfile::write_axes(out, lat, lon);

  climbase::BaseRun run;
  run.in = &in_var;
  run.in_path = in_path;
  run.out = out.data;
  run.nlat = grid.nlat;
  run.nlon = grid.nlon;
  run.stat = options.stat;
  run.min_years = options.min_years;
  climbase::make_base(run, chosen.records);

  climbase::write_climate_time(out_file, out, kept, chosen);
  out_file.sync();
  gridfile::commit_output();
  return 0;
}
