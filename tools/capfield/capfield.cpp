// capfield: clamps one three-dimensional float variable of an existing file
// in place, to a maximum or to a minimum. Cells holding the missing value
// -999.0 are never touched, and only the rows in which a cell was replaced
// are written back.
// Stands on: the ending layer, the file code, the terminal code, the netCDF
// legacy C++ interface.
#include <netcdfcpp.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ending/ending.h"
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
    "Clamps a three-dimensional float variable of an existing netCDF file\n"
    "in place, with no backup: with max every value above the bound becomes\n"
    "the bound, with min every value below it. Cells of -999.0 are never\n"
    "touched, and only rows that changed are written back.\n";

// The bound: the whole text must be one number as strtod reads it (so also
// "inf" and "nan"), with no blank before or after it. Anything else would
// rewrite the file with a bound the user never meant.
float parse_bound(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  const bool blank_first = std::isspace(static_cast<unsigned char>(*text)) != 0;
  if (end == text || *end != '\0' || blank_first)
    fail(std::string("Invalid value: ") + text);
  return gridfile::to_single(value);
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

}  // namespace

int main(int argc, char** argv) {
  terminal::answer_help_or_version(argc, argv, {"capfield", USAGE, ABOUT});
  if (argc != 5) fail(USAGE);
  ending::exit_on_out_of_memory();
  const char* path = argv[1];
  const char* var_name = argv[2];
  const float bound = parse_bound(argv[4]);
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
  NcVar* var = gridfile::find_data_var(file, path, var_name);
  if (var->num_dims() != 3)
    fail(std::string("Variable ") + var_name +
         "has wrong number of dimensions (should be 3)");

  // Dimensions by position: outer index, middle index, row length.
  const long outer = var->get_dim(0)->size();
  const long middle = var->get_dim(1)->size();
  const long n = var->get_dim(2)->size();
  // Without rows the buffer stays empty: the file's length bounds the row
  // length only where the variable holds rows, and a damaged header may
  // declare any length beside an empty dimension.
  const bool has_rows = outer > 0 && middle > 0;
  std::vector<float> row(static_cast<std::size_t>(has_rows ? n : 0));

  // The display counts records, the entries of the first dimension.
  terminal::start_progress("capfield", has_rows ? outer : 0, "records");
  for (long i = 0; i < outer; ++i) {
    for (long j = 0; j < middle; ++j) {
      if (!gridfile::read_row(var, i, j, n, row.data()))
        gridfile::fail_reading(var, path, "Failed to read data!");
      if (clamp_row(row.data(), n, clamp_max, bound) &&
          !gridfile::write_row(var, i, j, n, row.data()))
        fail("Failed writing data");
    }
    terminal::update_progress(i + 1);
  }
  terminal::finish_progress();

  file.sync();
  return 0;
}
