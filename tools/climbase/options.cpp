// climbase's --help and its table of options, each declared once.
// Stands on: the grid library, the file code, the terminal code.
#include "tools/climbase/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal/help.h"
#include "terminal/options.h"
#include "tools/storage_options.h"

namespace climbase {

namespace {

constexpr char USAGE[] = "Usage: climbase [options] <infile> <var> <outfile>";
constexpr char ABOUT[] =
    "Makes the twelve-month base climatology of a monthly series: for each\n"
    "calendar month, cell by cell, the mean (or another statistic) of the\n"
    "records of that month that hold a value, written as a monthly grid\n"
    "file of 12 records, January first, which anomfold takes as its base.\n"
    "A record's month is that of its date, or of its place where the time\n"
    "axis has no dates (record k is month k mod 12 + 1).\n";

// The names serve both the table below and the lookups in read_command_line, so that the two
// cannot differ.
constexpr char STAT[] = "--stat";
constexpr char YEARS[] = "--years";
constexpr char MIN_YEARS[] = "--min-years";
constexpr char KEEP_TIME[] = "--keep-time";
constexpr char KEEP_ATTRIBUTES[] = "--keep-attributes";

constexpr char YEARS_REFUSAL[] =
    "Years should be given as Y1-Y2, two whole years, the first not after "
    "the last";

// These words are for the option table; the value itself comes from find_month_stat, so a word
// added here must be known there too.
constexpr terminal::OptionWord STATS[] = {
    {"mean", "the mean of each month (the default)"},
    {"std", "the standard deviation, divisor n"},
    {"std1", "the standard deviation, divisor n - 1"},
    {"min", "the smallest value"},
    {"max", "the largest value"},
};

// Checks the word by the same conversion that read_command_line uses later, and drops the result.
// The other checks below work in the same way, so what passes a check can also be read.
bool is_stat(const char* name) {
  MonthStat stat = MonthStat::mean;
  return find_month_stat(name, stat);
}

// A whole number, all of `text`, into `n`.
bool whole_number(const char* text, long long& n) {
  // strtoll would read an empty text as 0 and stop at its end, which the test below would take for
  // a number.
  if (*text == '\0') return false;
  char* end = nullptr;
  // strtoll sets errno when the number is out of range but does not clear it on success, so an
  // older error would refuse a good number.
  errno = 0;
  n = std::strtoll(text, &end, 10);
  return errno == 0 && *end == '\0';
}

// Y1-Y2: the second year begins after the first '-' that follows the
// first character, so that Y1 may be negative.
bool read_years(const char* text, Years& years) {
  // The search skips the first character, which may be a minus sign: "-10-5" splits into -10 and
  // 5, and "-10--5" into -10 and -5. A lone "1961" or "-5" has no such dash and is refused. An
  // empty text is caught first, as text + 1 would lie past its end.
  const char* dash = *text == '\0' ? nullptr : std::strchr(text + 1, '-');
  if (dash == nullptr) return false;
  const std::string first(text, dash);
  long long a = 0, b = 0;
  // Equal years pass and choose a single year. The output is set only after all tests, so a
  // refused text leaves it as it was.
  if (!whole_number(first.c_str(), a) || !whole_number(dash + 1, b) || a > b)
    return false;
  years.given = true;
  years.first = a;
  years.last = b;
  return true;
}

bool is_years(const char* text) {
  Years years;
  return read_years(text, years);
}

bool read_min_years(const char* text, int& n) {
  long long v = 0;
  // The upper limit is tested while the number is still a long long; a larger one would not
  // survive the cast to int.
  if (!whole_number(text, v) || !valid_min_years(v) || v > INT_MAX)
    return false;
  n = static_cast<int>(v);
  return true;
}

bool is_min_years(const char* text) {
  int n = 0;
  return read_min_years(text, n);
}

// The check functions here and the conversions in read_command_line belong together: an option
// that takes a value needs both. The default of --stat is given here because its value is read
// there without asking whether the option was given.
constexpr terminal::Option OPTIONS[] = {
    terminal::word_option(STAT, STATS, is_stat, MONTH_STAT_REFUSAL)
        .by_default("mean"),
    terminal::value_option(YEARS, "Y1-Y2", is_years, YEARS_REFUSAL,
                           "only the records dated in the years Y1 to Y2"),
    terminal::value_option(MIN_YEARS, "N", is_min_years, MIN_YEARS_REFUSAL,
                           "-999.0 where fewer than N records of a month\n"
                           "hold a value (default 1)"),
    terminal::switch_option(KEEP_TIME,
                            "a climatological time axis: each month's\n"
                            "middle, with climatology bounds from the\n"
                            "first year to the last, in the input's\n"
                            "calendar"),
    terminal::switch_option(KEEP_ATTRIBUTES,
                            "the variable's descriptive attributes, with\n"
                            "cell_methods of a climatology, and the input's\n"
                            "global attributes, with a history line"),
    storage_options::FORMAT,
    storage_options::DEFLATE,
};

// Built in a lambda so that the heading can be changed after tool_help has filled in the rest,
// while the whole stays a compile-time constant.
constexpr terminal::ToolHelp HELP = [] {
  terminal::ToolHelp help =
      terminal::tool_help("climbase", USAGE, ABOUT, OPTIONS, 17);
  help.options_heading = "Options, before the three arguments, in any order:\n";
  return help;
}();

}  // namespace

Options read_command_line(int argc, char** argv) {
  const terminal::CommandLine line =
      terminal::read_command_line(argc, argv, HELP);
  Options o;
  // The conversions' return values are not used, since the table's checks apply the same
  // conversions to the same texts.
  find_month_stat(line.value(STAT), o.stat);
  // Without the option o.years stays as it was made, with given false, and choose_records then
  // takes every record.
  if (line.given(YEARS)) read_years(line.value(YEARS), o.years);
  if (line.given(MIN_YEARS)) read_min_years(line.value(MIN_YEARS), o.min_years);
  o.keep.time = line.given(KEEP_TIME);
  o.keep.attributes = line.given(KEEP_ATTRIBUTES);
  o.storage = storage_options::read(line);
  // The index in argv of the first argument after the options: main takes the input file there,
  // then the variable and the output file from the next two places.
  o.first = line.first;
  return o;
}

}  // namespace climbase
