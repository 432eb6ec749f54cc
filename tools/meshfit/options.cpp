// meshfit's --help and its table of options: every option declared once,
// with its value, its check, its help and the method it belongs to.
// Stands on: the grid library, the file code, the terminal code.
#include "tools/meshfit/options.h"

#include <cstdlib>

#include "grid/regrid_missing.h"
#include "gridfile/gridfile.h"
#include "terminal/options.h"
#include "tools/storage_options.h"

namespace {

// One table of options drives both the --help text and the reading of the command line, so a
// change to an entry reaches both. read_command_line hands that table to the terminal code, which
// checks the words, and then turns the accepted ones into a MeshfitCommand. The text of a value is
// parsed twice: once by a check that keeps only the verdict, then again to store the result.
constexpr char USAGE[] = "Usage: meshfit <res> <infile> <var> <outfile>";
constexpr char ABOUT[] =
    "Resamples every record of a variable of a monthly grid file onto the\n"
    "global 0.5 or 1.0 degree grid, or the grid that <res> names, by\n"
    "bilinear interpolation that wraps around in longitude, and writes a\n"
    "new monthly grid file. <res> is 0.5, 1.0, rNxM (such as r360x180), a\n"
    "resolution in degrees that divides 180 (such as 0.25), a grid\n"
    "description file or a netCDF file whose grid the output takes.\n";

// These names are the keys that tie the table's entries, their belongs_to links and the lookups in
// read_command_line together.
constexpr char MISSING[] = "--missing";
constexpr char NO_EXTRAPOLATE[] = "--no-extrapolate";
constexpr char KEEP_TIME[] = "--keep-time";
constexpr char KEEP_ATTRIBUTES[] = "--keep-attributes";
constexpr char METHOD[] = "--method";
constexpr char MIN_COVERAGE[] = "--min-coverage";

constexpr char BILINEAR_ONLY[] =
    "--missing and --no-extrapolate are options of --method=bilinear";
constexpr char CONSERVATIVE_ONLY[] =
    "--min-coverage is an option of --method=conservative";

// The notes of --help after the options of missing cells and rows beyond
// the source, and after those of the cell methods.
constexpr char DECLARED_NOTE[] =
    "With any of the last three the output declares -999.0 as its\n"
    "missing_value and _FillValue.\n";
// "The last two methods" counts on conservative and nearest closing METHODS, so a reordering there
// needs new wording here.
constexpr char CELL_METHODS_NOTE[] =
    "The last two methods take cell bounds from the input's lat_bnds and\n"
    "lon_bnds (or a bounds attribute), refuse the options of bilinear and\n"
    "declare -999.0 missing.\n";

// The table lists the words, but is_missing_mode accepts them through find_missing_mode, so a new
// mode has to be known in both places.
constexpr terminal::OptionWord MISSING_MODES[] = {
    {"blend",
     "-999.0 is interpolated like any other value\n"
     "(the default; no missing value is declared)"},
    {"propagate",
     "a target is -999.0 when any of its four source\n"
     "cells is"},
    {"fill",
     "missing cells are filled for the blend; a target\n"
     "is -999.0 when its nearest source cell is"},
};

constexpr terminal::OptionWord METHODS[] = {
    {"bilinear", "the interpolation above (the default)"},
    {"conservative",
     "each target is the area-weighted mean of the\n"
     "non-missing source area under it (fluxes,\n"
     "amounts); -999.0 where there is none"},
    {"nearest",
     "each target copies the source cell that holds\n"
     "its point (masks, classes, codes)"},
};

// The parsed mode is dropped; only whether the name is known counts here.
bool is_missing_mode(const char* name) {
  MissingMode mode = MissingMode::blend;
  return find_missing_mode(name, mode);
}

bool is_method(const char* name) {
  RemapMethod method = RemapMethod::bilinear;
  return find_remap_method(name, method);
}

// The minimum coverage that `text` gives, all of it one number that the
// conservative method takes; false for any other text.
bool read_coverage(const char* text, double& f) {
  char* end = nullptr;
  // "0.5" leaves end on the terminator, while "50%" leaves it on the percent sign and is refused.
  // An empty text also leaves end on a terminator, which is why the first character is tested too.
  // f is overwritten even when the result is false.
  f = std::strtod(text, &end);
  return *text != '\0' && *end == '\0' && valid_min_coverage(f);
}

bool is_coverage(const char* text) {
  double f = 0.0;
  return read_coverage(text, f);
}

// The order matters to the notes: "the last three" in DECLARED_NOTE means propagate, fill and
// --no-extrapolate, which must stay the entries just before it.
constexpr terminal::Option OPTIONS[] = {
    terminal::word_option(MISSING, MISSING_MODES, is_missing_mode,
                          MISSING_MODE_REFUSAL)
        .belongs_to(METHOD, "bilinear", BILINEAR_ONLY),
    terminal::switch_option(NO_EXTRAPOLATE,
                            "target rows beyond the outermost source rows\n"
                            "become -999.0 instead of being extrapolated")
        .belongs_to(METHOD, "bilinear", BILINEAR_ONLY)
        .then_note(DECLARED_NOTE),
    terminal::switch_option(KEEP_TIME,
                            "the output's time axis is the input's: values,\n"
                            "units, calendar, bounds"),
    terminal::switch_option(KEEP_ATTRIBUTES,
                            "the variable's descriptive attributes and the\n"
                            "input's global attributes, with a history line"),
    terminal::word_option(METHOD, METHODS, is_method, REMAP_METHOD_REFUSAL)
        .by_default("bilinear"),
    terminal::value_option(MIN_COVERAGE, "F", is_coverage, MIN_COVERAGE_REFUSAL,
                           "with conservative: -999.0 where less than the\n"
                           "fraction F (0 < F <= 1) of a target is covered")
        .belongs_to(METHOD, "conservative", CONSERVATIVE_ONLY)
        .then_note(CELL_METHODS_NOTE),
    storage_options::FORMAT,
    storage_options::DEFLATE,
};

constexpr terminal::ToolHelp HELP =
    terminal::tool_help("meshfit", USAGE, ABOUT, OPTIONS, 19);

}  // namespace

MeshfitCommand read_command_line(int argc, char** argv) {
  const terminal::CommandLine line =
      terminal::read_command_line(argc, argv, HELP);
  MeshfitCommand command;
  // The qualifier is needed: plain MISSING is the option's name in this file, not the cell value.
  command.regrid.missing_value = gridfile::MISSING;
  // Without --missing the mode keeps the default of RegridOptions.
  if (line.given(MISSING))
    find_missing_mode(line.value(MISSING), command.regrid.missing);
  // The switch is worded negatively and the field positively, so giving it stores false.
  command.regrid.extrapolate = !line.given(NO_EXTRAPOLATE);
  // No given() test is needed, as the table's by_default supplies bilinear.
  find_remap_method(line.value(METHOD), command.method.method);
  command.method.min_coverage_given = line.given(MIN_COVERAGE);
  // When the option is absent, min_coverage stays 0.0, which lets any non-missing area count.
  if (command.method.min_coverage_given)
    read_coverage(line.value(MIN_COVERAGE), command.method.min_coverage);
  command.keep.time = line.given(KEEP_TIME);
  command.keep.attributes = line.given(KEEP_ATTRIBUTES);
  command.storage = storage_options::read(line);
  // main takes <res>, <infile>, <var> and <outfile> from argv at first to first + 3.
  command.first = line.first;
  return command;
}
