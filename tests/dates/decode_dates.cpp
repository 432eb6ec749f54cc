// Decodes time values with the file code's decoder, for the comparison with
// cftime (cftime_check.py) and cdo (cdo_check.py). Reads lines
// "<calendar>\t<units>\t<value>" on standard input and prints for each
// "<year> <month> <day> <hour> <minute> <second>", or "none" when the units
// or the value give no date.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "gridfile/dates.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) return 2;
    gridfile::Calendar calendar{};
    gridfile::TimeAxis axis;
    gridfile::DateTime date;
    const double value = std::strtod(line.c_str() + b + 1, nullptr);
    if (gridfile::find_calendar(line.substr(0, a), calendar) &&
        gridfile::read_time_axis(line.substr(a + 1, b - a - 1), calendar,
                                 axis) &&
        gridfile::decode_time(axis, value, date))
      std::printf("%lld %d %d %d %d %d\n", static_cast<long long>(date.year),
                  date.month, date.day, date.hour, date.minute, date.second);
    else
      std::printf("none\n");
  }
  return 0;
}
