// climbase's --help and options.
// Stands on: the grid library, the ending layer, the file code, the
// terminal code.
#include "tools/climbase/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ending/ending.h"
#include "terminal/help.h"

namespace climbase {

namespace {

constexpr char USAGE[] = "Usage: climbase [options] <infile> <var> <outfile>";
constexpr char ABOUT[] =
    "Makes the twelve-month base climatology of a monthly series: for each\n"
    "calendar month, cell by cell, the mean (or another statistic) of the\n"
    "records of that month that hold a value, written as a monthly grid\n"
    "file of 12 records, January first, which anomfold takes as its base.\n"
    "A record's month is that of its date, or of its place where the time\n"
    "axis has no dates (record k is month k mod 12 + 1).\n"
    "Options, before the three arguments, in any order:\n"
    "  --stat=mean        the mean of each month (the default)\n"
    "  --stat=std         the standard deviation, divisor n\n"
    "  --stat=std1        the standard deviation, divisor n - 1\n"
    "  --stat=min         the smallest value\n"
    "  --stat=max         the largest value\n"
    "  --years=Y1-Y2      only the records dated in the years Y1 to Y2\n"
    "  --min-years=N      -999.0 where fewer than N records of a month hold\n"
    "                     a value (default 1)\n"
    "  --keep-time        a climatological time axis: each month's middle,\n"
    "                     with climatology bounds from the first year to\n"
    "                     the last, in the input's calendar\n"
    "  --keep-attributes  the variable's descriptive attributes, with\n"
    "                     cell_methods of a climatology, and the input's\n"
    "                     global attributes, with a history line\n";

constexpr char YEARS_REFUSAL[] =
    "Years should be given as Y1-Y2, two whole years, the first not after "
    "the last";

// A whole number, all of `text`, into `n`.
bool whole_number(const char* text, long long& n) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  n = std::strtoll(text, &end, 10);
  return errno == 0 && *end == '\0';
}

bool read_years(const char* text, Years& years) {
  // The second year begins after the first '-' that follows a digit.
  const char* dash = std::strchr(text + 1, '-');
  if (dash == nullptr) return false;
  std::string first(text, dash);
  long long a = 0, b = 0;
  if (!whole_number(first.c_str(), a) || !whole_number(dash + 1, b) || a > b)
    return false;
  years.given = true;
  years.first = a;
  years.last = b;
  return true;
}

// The value of `arg` when it is `name` followed by "=", else nullptr.
const char* value_of(const char* arg, const char* name) {
  const std::size_t n = std::strlen(name);
  return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1
                                                          : nullptr;
}

}  // namespace

Options read_command_line(int argc, char** argv) {
  terminal::answer_help_or_version(argc, argv, {"climbase", USAGE, ABOUT});
  Options o;
  int k = 1;
  for (; k < argc && std::strncmp(argv[k], "--", 2) == 0; ++k) {
    const char* arg = argv[k];
    const char* stat = value_of(arg, "--stat");
    const char* years = value_of(arg, "--years");
    const char* min_years = value_of(arg, "--min-years");
    if (stat != nullptr) {
      if (!find_month_stat(stat, o.stat)) ending::fail(MONTH_STAT_REFUSAL);
    } else if (years != nullptr) {
      if (!read_years(years, o.years)) ending::fail(YEARS_REFUSAL);
    } else if (min_years != nullptr) {
      long long n = 0;
      if (!whole_number(min_years, n) || !valid_min_years(n) || n > INT_MAX)
        ending::fail(MIN_YEARS_REFUSAL);
      o.min_years = static_cast<int>(n);
    } else if (std::strcmp(arg, "--stat") == 0) {
      ending::fail(MONTH_STAT_REFUSAL);
    } else if (std::strcmp(arg, "--years") == 0) {
      ending::fail(YEARS_REFUSAL);
    } else if (std::strcmp(arg, "--min-years") == 0) {
      ending::fail(MIN_YEARS_REFUSAL);
    } else if (!gridfile::take_keep_option(arg, o.keep)) {
      ending::fail(USAGE);
    }
  }
  if (argc - k != 3) {
    terminal::hint_misplaced_options(argc, argv, k, "climbase", "<infile>");
    ending::fail(USAGE);
  }
  o.first = k;
  return o;
}

}  // namespace climbase
