// The CF vocabulary: the rules of the axes and the names of attributes.
// Stands on: the C++ standard library.
#include "grid/cf_names.h"

#include <cctype>

namespace {

// Decides which axis a coordinate describes by comparing its texts with fixed tables. Names,
// standard names and units are lowered and then compared whole, so a capital letter in those table
// entries would keep them from matching. cf_names_axis() and cf_attributes_say() both take their
// table from cf_rule(); the first tests a dimension name, the second accepts any one matching
// attribute.
std::string lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, and a plain char beyond ASCII
  // may be negative, hence the conversion first.
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const CfAxisRule LATITUDE = {"latitude",
                             "lat",
                             {"lat", "latitude"},
                             "latitude",
                             {"degrees_north", "degree_north", "degree_n",
                              "degrees_n", "degreen", "degreesn"},
                             "Y"};
const CfAxisRule LONGITUDE = {"longitude",
                              "lon",
                              {"lon", "longitude"},
                              "longitude",
                              {"degrees_east", "degree_east", "degree_e",
                               "degrees_e", "degreee", "degreese"},
                              "X"};
// The units entry only describes a form and is not compared: cf_attributes_say() uses
// says_time_since() for time.
const CfAxisRule TIME = {
    "time", "time", {"time"}, "time", {"<unit> since <date>"}, "T"};

// Whether `units` is a time since a reference: a word, "since" and more.
bool says_time_since(const std::string& units) {
  // In "days since 2000-01-01" at is 4, and the search for a reference starts at 4 + 7 = 11, just
  // behind " since ". Nothing before it, or only spaces after it, is refused.
  const std::size_t at = units.find(" since ");
  return at != std::string::npos && at > 0 &&
         units.find_first_not_of(' ', at + 7) != std::string::npos;
}

}  // namespace

const CfAxisRule& cf_rule(CfAxis axis) {
  switch (axis) {
    case CfAxis::latitude:
      return LATITUDE;
    case CfAxis::longitude:
      return LONGITUDE;
    case CfAxis::time:
      break;
  }
  return TIME;
}

bool cf_names_axis(CfAxis axis, const std::string& name) {
  const std::string low = lower(name);
  for (const char* n : cf_rule(axis).names)
    if (low == n) return true;
  return false;
}

bool cf_attributes_say(CfAxis axis, const std::string& standard_name,
                       const std::string& units, const std::string& axis_att) {
  const CfAxisRule& rule = cf_rule(axis);
  if (lower(standard_name) == rule.standard_name) return true;
  const std::string low_units = lower(units);
  if (axis == CfAxis::time) {
    if (says_time_since(low_units)) return true;
  } else {
    for (const char* u : rule.units)
      if (low_units == u) return true;
  }
  // The table holds this letter in upper case, so both sides are lowered.
  return lower(axis_att) == lower(rule.axis);
}

bool cf_is_rotated_name(const std::string& standard_name) {
  const std::string low = lower(standard_name);
  return low == "grid_latitude" || low == "grid_longitude";
}

std::string cf_default_bounds(const std::string& coordinate) {
  return coordinate + "_bnds";
}
