// anomfold's --help and its table of options, each declared once.
// Stands on: the file code, the terminal code.
#include "tools/anomfold/options.h"

#include "terminal/options.h"
#include "tools/storage_options.h"

namespace anomfold {

namespace {

// Holds the command line as constant tables and turns a parsed line into the Options that main
// runs on. The help text and the accepted options come from the same table, and read_command_line
// then asks the parsed line for each switch by name.
constexpr char USAGE[] =
    "Usage: anomfold <basefile> <anomfile> <var> <outfile>";
constexpr char ABOUT[] =
    "Adds a base climatology of twelve monthly grids (January first) to\n"
    "every complete year of a monthly anomaly series, cell by cell, and\n"
    "writes the sums as a new monthly grid file. A cell that is -999.0 in\n"
    "either input is -999.0 in the result. Where the anomalies' time axis\n"
    "has dates, a series that does not run January, February, ... from its\n"
    "first record is refused, and a dated base must run January to\n"
    "December.\n";

// These names serve both the table below and the lookups in read_command_line, so renaming one
// here changes both together.
constexpr char BY_DATE[] = "--by-date";
constexpr char SUBTRACT[] = "--subtract";
constexpr char DIVIDE[] = "--divide";
constexpr char KEEP_TIME[] = "--keep-time";
constexpr char KEEP_ATTRIBUTES[] = "--keep-attributes";

// The last two entries are shared storage options; storage_options::read collects them, so they
// have no lookup of their own below.
constexpr terminal::Option OPTIONS[] = {
    terminal::switch_option(
        BY_DATE,
        "each record gets the base month of its own date,\n"
        "whatever the first month, gaps or a last year cut\n"
        "short; a dated base by the months of its own\n"
        "dates"),
    terminal::switch_option(SUBTRACT,
                            "the anomalies: series - base, cell by cell,\n"
                            "of the series given as <anomfile>"),
    terminal::switch_option(DIVIDE,
                            "series / base, cell by cell; -999.0 where the\n"
                            "base is 0")
        .excludes(SUBTRACT, "--subtract and --divide exclude each other"),
    terminal::switch_option(KEEP_TIME,
                            "the output's time axis is the anomaly file's:\n"
                            "values, units, calendar, bounds"),
    terminal::switch_option(KEEP_ATTRIBUTES,
                            "the variable's descriptive attributes and the\n"
                            "anomaly file's global attributes, with a history\n"
                            "line"),
    storage_options::FORMAT,
    storage_options::DEFLATE,
};

constexpr terminal::ToolHelp HELP =
    terminal::tool_help("anomfold", USAGE, ABOUT, OPTIONS, 17);

}  // namespace

Options read_command_line(int argc, char** argv) {
  const terminal::CommandLine line =
      terminal::read_command_line(argc, argv, HELP);
  Options options;
  options.by_date = line.given(BY_DATE);
  // With neither switch the default, Fold::add, stays. The two tests are independent, so without
  // the table's exclusion the later one, divide, would win when both were given.
  if (line.given(SUBTRACT)) options.fold = Fold::subtract;
  if (line.given(DIVIDE)) options.fold = Fold::divide;
  options.keep.time = line.given(KEEP_TIME);
  options.keep.attributes = line.given(KEEP_ATTRIBUTES);
  options.storage = storage_options::read(line);
  // main takes its four arguments from this index on: after a lone --by-date it is 2, and the base
  // path is argv[2], the output path argv[5].
  options.first = line.first;
  return options;
}

}  // namespace anomfold
