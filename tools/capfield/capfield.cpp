// capfield: clamps one float or double variable of an existing file in
// place, to a maximum or to a minimum, in the variable's own type: a field
// of two to four dimensions whose last two are the grid, such as (lat, lon),
// (time, lat, lon) or (time, level, lat, lon). Cells holding the missing
// value -999.0 or a missing value that the variable declares are never
// touched, and only the rows in which a cell was replaced are written back.
// Stands on: the ending layer, the file code, the terminal code, the netCDF
// C and legacy C++ interfaces.
#include <netcdf.h>
#include <netcdfcpp.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "gridfile/attributes.h"
#include "gridfile/data_var.h"
#include "gridfile/filelock.h"
#include "gridfile/gridfile.h"
#include "gridfile/header_checks.h"
#include "gridfile/lookup.h"
#include "terminal/help.h"
#include "terminal/progress.h"

using ending::fail;
using gridfile::MISSING;

namespace {

constexpr char USAGE[] = "Usage: capfield <file> <var> <max/min> <value>";
constexpr char ABOUT[] =
    "Clamps a float or double variable of two to four dimensions (such as\n"
    "(lat, lon), (time, lat, lon) or (time, level, lat, lon)) of an existing\n"
    "netCDF file in place, with no backup: with max every value above the\n"
    "bound becomes the bound, with min every value below it. Cells of\n"
    "-999.0 or of a missing value that the variable declares (_FillValue,\n"
    "missing_value) are never touched, and only rows that changed are\n"
    "written back.\n";

// The bound: the whole text must be one number as strtod reads it (so also
// "inf" and "nan"), with no blank before or after it. Anything else would
// rewrite the file with a bound the user never meant.
// It is clamped to in the variable's type: rounded to float for a float
// variable.
double parse_bound(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  const bool blank_first = std::isspace(static_cast<unsigned char>(*text)) != 0;
  if (end == text || *end != '\0' || blank_first)
    fail(std::string("Invalid value: ") + text);
  return value;
}

// True for maximum mode, false for minimum mode.
bool parse_clamp_type(const std::string& word) {
  if (word == "max" || word == "MAX") return true;
  if (word == "min" || word == "MIN") return false;
  fail("Invalid clamp type: " + word);
}

// Replaces every cell of `row` beyond `bound` by the bound, sparing missing
// cells. Returns whether any cell was replaced. The tests are strict and in
// single precision; a not-a-number cell or bound never passes them. A first
// pass only tests the cells, since most rows of a clamp that changes little
// hold none to replace; a row that does is passed again to replace them.
// Neither loop has a branch, so that the compiler runs both over whole
// vectors of cells: in the second, a cell that is not replaced is stored
// again with its own value. With SPARE_MISSING false the missing value is
// not tested, for bounds that it cannot pass anyway.
template <bool CLAMP_MAX, bool SPARE_MISSING>
bool clamp_cells(float* row, long n, float bound) {
  const auto replaces = [bound](float x) {
    const bool beyond = CLAMP_MAX ? x > bound : x < bound;
    return SPARE_MISSING ? (x != MISSING) & beyond : beyond;
  };
  unsigned any = 0;
  for (long k = 0; k < n; ++k) any |= static_cast<unsigned>(replaces(row[k]));
  if (any == 0) return false;
  for (long k = 0; k < n; ++k) {
    const float x = row[k];
    row[k] = replaces(x) ? bound : x;
  }
  return true;
}

// The missing value -999.0 itself passes the strict test only with a bound
// below it in maximum mode or above it in minimum mode (not with a
// not-a-number bound either); for all other bounds the test for it is left
// out.
bool clamp_row(float* row, long n, bool clamp_max, float bound) {
  if (clamp_max)
    return bound >= MISSING ? clamp_cells<true, false>(row, n, bound)
                            : clamp_cells<true, true>(row, n, bound);
  return bound <= MISSING ? clamp_cells<false, false>(row, n, bound)
                          : clamp_cells<false, true>(row, n, bound);
}

// The clamp of a row that spares, besides -999.0, the declared missing
// values of its variable, in the variable's own type T (float or double).
// A not-a-number cell never passes the tests, declared or not.
template <class T>
bool clamp_sparing(T* row, long n, bool clamp_max, T bound,
                   const std::vector<T>& declared) {
  bool any = false;
  for (long k = 0; k < n; ++k) {
    const T x = row[k];
    if (!(clamp_max ? x > bound : x < bound) || x == static_cast<T>(MISSING))
      continue;
    bool spared = false;
    for (T d : declared) spared = spared || x == d;
    if (spared) continue;
    row[k] = bound;
    any = true;
  }
  return any;
}

// Ends the run with status 1 unless `data` is stored as float or double,
// unpacked: a clamp in place cannot keep other stored values exact.
// Variables that hold no numbers are left to the failed read.
void refuse_other_types(const gridfile::DataVar& data, const char* path,
                        const char* var_name) {
  if (!gridfile::is_number_type(data.type)) return;
  const std::string head = std::string("Variable \"") + var_name + "\" of " +
                           path + " is stored as " +
                           gridfile::type_name(data.type);
  if (data.packed)
    fail(head +
         ", packed with scale_factor and add_offset: capfield clamps only "
         "unpacked float and double variables in place");
  if (data.type != NC_FLOAT && data.type != NC_DOUBLE)
    fail(head + ": capfield clamps only float and double variables in place");
}

// The rows of a variable of two to four dimensions, its last two taken by
// position as the grid: `records` along its first dimension (one for a
// field of two), `levels` along the second of four (else one), each
// record's levels holding `rows` rows of n values. Field i * levels + l is
// level l of record i (gridfile.h, FieldShape).
struct Rows {
  long records = 0;
  long levels = 1;
  long rows = 0;
  long n = 0;
};

Rows rows_of(NcVar* var) {
  const int ndims = var->num_dims();
  Rows r;
  r.records = ndims == 2 ? 1 : var->get_dim(0)->size();
  r.levels = ndims == 4 ? var->get_dim(1)->size() : 1;
  r.rows = var->get_dim(ndims - 2)->size();
  r.n = var->get_dim(ndims - 1)->size();
  return r;
}

// Clamps every row of a double variable, reading and writing through the C
// library.
void clamp_doubles(const gridfile::DataVar& data, const Rows& r, bool clamp_max,
                   double bound) {
  std::vector<double> row(static_cast<std::size_t>(r.n));
  gridfile::RowCorner corner;
  for (long i = 0; i < r.records; ++i) {
    for (long f = i * r.levels; f < (i + 1) * r.levels; ++f)
      for (long j = 0; j < r.rows; ++j) {
        if (!gridfile::row_corner(data.var, f, j, r.n, corner) ||
            nc_get_vara_double(data.ncid, data.varid, corner.start,
                               corner.count, row.data()) != NC_NOERR)
          fail("Failed to read data!");
        if (clamp_sparing(row.data(), r.n, clamp_max, bound, data.missing) &&
            nc_put_vara_double(data.ncid, data.varid, corner.start,
                               corner.count, row.data()) != NC_NOERR)
          fail("Failed writing data");
      }
    terminal::update_progress(i + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  terminal::answer_help_or_version(argc, argv, {"capfield", USAGE, ABOUT});
  if (argc != 5) fail(USAGE);
  ending::exit_on_out_of_memory();
  const char* path = argv[1];
  const char* var_name = argv[2];
  const double bound = parse_bound(argv[4]);
  const float float_bound = gridfile::to_single(bound);
  const bool clamp_max = parse_clamp_type(argv[3]);
  // Rows rewritten from the zeros read past the end of a cut file could not
  // be told from data.
  gridfile::refuse_damaged_input(path);

  NcFile file(path, NcFile::Write);
  if (!file.is_valid()) {
    // The line stays as scripts know it; standard error says why.
    std::fprintf(stderr, "capfield: %s: %s\n", path,
                 gridfile::open_failure(path, true).c_str());
    fail(std::string("Couldn't open file ") + path +
         " for reading and writing");
  }
  gridfile::lock_exclusive(file, path);
  // The lookup gives the variable or ends the run: a name that the file
  // lacks is refused with status 3, as the library's own lookup would be.
  const gridfile::DataVar data = gridfile::find_data_var(file, path, var_name);
  NcVar* var = data.var;
  // The text names three dimensions, as scripts know it; two to four are
  // taken.
  if (var->num_dims() < 2 || var->num_dims() > 4)
    fail(std::string("Variable ") + var_name +
         "has wrong number of dimensions (should be 3)");
  refuse_other_types(data, path, var_name);

  // Dimensions by position: records, levels, rows, row length.
  Rows r = rows_of(var);
  // Without rows the buffer stays empty: the file's length bounds the row
  // length only where the variable holds rows, and a damaged header may
  // declare any length beside an empty dimension.
  const bool has_rows = r.records > 0 && r.levels > 0 && r.rows > 0;
  if (!has_rows) r.n = 0;

  // The display counts records, the entries of the first dimension.
  terminal::start_progress("capfield", has_rows ? r.records : 0, "records");
  if (data.type == NC_DOUBLE) {
    clamp_doubles(data, r, clamp_max, bound);
  } else {
    std::vector<float> row(static_cast<std::size_t>(r.n));
    const bool sparing = gridfile::declares_missing(data);
    for (long i = 0; i < r.records; ++i) {
      for (long f = i * r.levels; f < (i + 1) * r.levels; ++f)
        for (long j = 0; j < r.rows; ++j) {
          if (!gridfile::read_row(var, f, j, r.n, row.data()))
            gridfile::fail_reading(var, path, "Failed to read data!");
          const bool clamped =
              sparing ? clamp_sparing(row.data(), r.n, clamp_max, float_bound,
                                      data.missing_floats)
                      : clamp_row(row.data(), r.n, clamp_max, float_bound);
          if (clamped && !gridfile::write_row(var, f, j, r.n, row.data()))
            fail("Failed writing data");
        }
      terminal::update_progress(i + 1);
    }
  }
  terminal::finish_progress();

  file.sync();
  return 0;
}
