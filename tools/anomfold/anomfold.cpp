// anomfold: adds a base climatology of twelve monthly grids to every year of
// a monthly anomaly series and writes the sums as a new monthly grid file.
// A cell that is missing (-999.0) in either input is missing in the result.
// Stands on: the grid library, the ending layer, the file code, the terminal
// code, the netCDF legacy C++ interface.
#include <netcdfcpp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "grid/array.h"
#include "gridfile/base_grid.h"
#include "gridfile/data_var.h"
#include "gridfile/filelock.h"
#include "gridfile/gridfile.h"
#include "gridfile/kept.h"
#include "gridfile/lookup.h"
#include "gridfile/output.h"
#include "terminal/help.h"
#include "terminal/progress.h"
#include "tools/anomfold/options.h"

using ending::fail;
using gridfile::MISSING;
using gridfile::MONTHS;

namespace {

constexpr char USAGE[] =
    "Usage: anomfold <basefile> <anomfile> <var> <outfile>";
constexpr char ABOUT[] =
    "Adds a base climatology of twelve monthly grids (January first) to\n"
    "every complete year of a monthly anomaly series, cell by cell, and\n"
    "writes the sums as a new monthly grid file. A cell that is -999.0 in\n"
    "either input is -999.0 in the result. Where the anomalies' time axis\n"
    "has dates, a series that does not run January, February, ... from its\n"
    "first record is refused.\n"
    "Options, before the four arguments, in any order:\n"
    "  --by-date          each record gets the base month of its own date,\n"
    "                     whatever the first month, gaps or a last year cut\n"
    "                     short\n"
    "  --keep-time        the output's time axis is the anomaly file's:\n"
    "                     values, units, calendar, bounds\n"
    "  --keep-attributes  the variable's descriptive attributes and the\n"
    "                     anomaly file's global attributes, with a history\n"
    "                     line\n";

// Reads the twelve months of `var` starting at `first_record` into `stack`.
// A failed read ends the run with `failure`, naming the type of a variable
// of `path` not stored as float on standard error.
void read_year(gridfile::DataVar& var, const char* path, long first_record,
               Array3& stack, long nlon, const char* failure) {
  for (int m = 0; m < MONTHS; ++m)
    for (int j = 0; j < stack.ny; ++j)
      if (!gridfile::read_cells(var, first_record + m, j, nlon,
                                stack.layers[m]->rows[j]))
        gridfile::fail_reading(var.var, path, failure);
}

// The bits of a float and the float of given bits.
std::uint32_t bits_of(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
float float_of(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// All bits set where `condition` holds, none where it does not.
std::uint32_t mask_of(bool condition) {
  return 0u - static_cast<std::uint32_t>(condition);
}

// The bits of `when_set` where `mask` is set, of `otherwise` elsewhere.
std::uint32_t choose(std::uint32_t mask, std::uint32_t when_set,
                     std::uint32_t otherwise) {
  return (when_set & mask) | (otherwise & ~mask);
}

// The bit that makes a not-a-number quiet, as the processor does when an
// operation passes a signalling one on.
constexpr std::uint32_t QUIET_BIT = 0x00400000u;

// Month m of out = base + anom cell by cell, where neither input is
// missing, and out's missing value in every other cell; every cell of the
// month is written. The loop has no branch, so that the compiler runs it over
// whole vectors of cells: every cell's sum is formed, and masks choose the bits
// to store (a branch would let the compiler move the addition behind it, and
// then it could not vectorise the loop):
// - where either input is missing, the missing value;
// - where the base value is not a number, that value, quieted: the
//   processor passes on the first operand of a sum when both are not a
//   number, and the compiler may swap the operands of the vectorised sum;
// - elsewhere the single-precision sum base + anom.
void add_month(const Array3& base, const Array3& anom, Array3& out, int m) {
  const float* b = base.layers[m]->data;
  const float* a = anom.layers[m]->data;
  float* o = out.layers[m]->data;
  const int n = out.layers[m]->size;
  const std::uint32_t missing = bits_of(out.missing);
  for (int k = 0; k < n; ++k) {
    const float x = b[k];
    const float y = a[k];
    const std::uint32_t sum =
        choose(mask_of(x != x), bits_of(x) | QUIET_BIT, bits_of(x + y));
    o[k] = float_of(
        choose(mask_of((x == MISSING) | (y == MISSING)), missing, sum));
  }
}

// Writes records `first` to ntime - 1, the months of an incomplete last year
// (or of a series shorter than a year), which get no sums: every cell is
// missing. They are written like any other record, because the library does
// not fill the output.
void write_missing_records(NcVar* var, long first, long ntime, Array& grid) {
  grid.reset();
  for (long t = first; t < ntime; ++t) {
    gridfile::write_record(var, t, grid);
    terminal::update_progress(t + 1);
  }
}

// --by-date: adds to record t of the anomalies (0 <= t < ntime) the base
// month of its own date, months[t], and writes the sum as record t. Each
// record is read into, summed in and written from the stacks' layer of its
// month, with the sums of every other run. Returns ntime.
long fold_by_date(const Array3& base, gridfile::DataVar& anom_var,
                  NcVar* out_var, const std::vector<unsigned char>& months,
                  Array3& anom, Array3& sum, long ntime, long nlon) {
  if (static_cast<long>(months.size()) < ntime)
    fail("Failed reading anomaly data");
  for (long t = 0; t < ntime; ++t) {
    const int m = months[static_cast<std::size_t>(t)];
    for (int j = 0; j < anom.ny; ++j)
      if (!gridfile::read_cells(anom_var, t, j, nlon, anom.layers[m]->rows[j]))
        fail("Failed reading anomaly data");
    add_month(base, anom, sum, m);
    for (int j = 0; j < sum.ny; ++j)
      if (!gridfile::write_row(out_var, t, j, nlon, sum.layers[m]->rows[j]))
        fail("Failed writing data");
    terminal::update_progress(t + 1);
  }
  return ntime;
}

}  // namespace

int main(int argc, char** argv) {
  terminal::answer_help_or_version(argc, argv, {"anomfold", USAGE, ABOUT});
  anomfold::Options options;
  const int arg = anomfold::read_options(argc, argv, USAGE, options);
  if (argc - arg != 4) {
    terminal::hint_misplaced_options(argc, argv, arg, "anomfold", "<basefile>");
    fail(USAGE);
  }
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
  gridfile::check_base_grid(base_file, base_path, anom_file, anom_path,
                            var_name);
  const std::vector<unsigned char> months =
      anomfold::read_months(anom_file, anom_path, options.by_date);
  NcFile& out_file = gridfile::begin_output(out_path);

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
  const gridfile::Kept kept = gridfile::find_kept(
      anom_file, anom_path, var_name, options.keep, argc, argv);

  const gridfile::Layout out =
      gridfile::define_layout(out_file, nlat, nlon, var_name, true, &kept);
  // After the definitions, which refuse a <var> named as a coordinate, and
  // before any data is read.
  gridfile::refuse_other_than_three_dims(base_var.var, base_path);
  gridfile::refuse_other_than_three_dims(anom_var.var, anom_path);
  gridfile::refuse_transposed(base_file, base_var.var, base_path);
  gridfile::refuse_transposed(anom_file, anom_var.var, anom_path);
  gridfile::refuse_smaller_base(base_var.var, base_path, nlat, nlon);

  const int nx = static_cast<int>(nlon);
  const int ny = static_cast<int>(nlat);
  Array3 base(nx, ny, MONTHS, 0.0f);
  read_year(base_var, base_path, 0, base, nlon, "Failed reading base data");

  std::vector<float> lon(static_cast<std::size_t>(nlon));
  std::vector<float> lat(static_cast<std::size_t>(nlat));
  gridfile::read_axis(lon_var, nlon, lon.data());
  gridfile::read_axis(lat_var, nlat, lat.data());
  gridfile::write_axes(out, lat, lon);

  terminal::start_progress("anomfold", ntime, "records");
  // The anomaly and output stacks serve every year in turn: each year's
  // reads and sums overwrite all of their cells.
  Array3 anom(nx, ny, MONTHS, 0.0f);
  Array3 sum(nx, ny, MONTHS, MISSING);
  long first = 0;
  // --by-date sums every record, and leaves no year for the loop.
  if (options.by_date)
    first =
        fold_by_date(base, anom_var, out.data, months, anom, sum, ntime, nlon);
  for (; first + MONTHS <= ntime; first += MONTHS) {
    read_year(anom_var, anom_path, first, anom, nlon,
              "Failed reading anomaly data");
    // Each month is added just before its rows are written, while they are
    // still in the processor's cache; no cell depends on another month.
    for (int m = 0; m < MONTHS; ++m) {
      add_month(base, anom, sum, m);
      gridfile::write_record(out.data, first + m, *sum.layers[m]);
      terminal::update_progress(first + m + 1);
    }
  }
  // The sums' first month is free once the years are written.
  write_missing_records(out.data, first, ntime, *sum.layers[0]);
  terminal::finish_progress();

  gridfile::write_time(&kept, out_file, out, ntime);
  out_file.sync();
  gridfile::commit_output();
  return 0;
}
