// The CF vocabulary of the suite, written once: how a latitude, longitude
// or time axis is recognised by the name of its dimension or by the
// attributes of its coordinate variable, the marks of a rotated pole, the
// names of cell bounds and the attributes that declare missing values and
// packing. The file code applies these rules to the attributes of a netCDF
// file (gridfile/cf_axes.h), the Python package to those of an xarray
// object; neither keeps a copy of its own.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_CF_NAMES_H
#define MONTHGRID_GRID_CF_NAMES_H

#include <string>
#include <vector>

enum class CfAxis { latitude, longitude, time };

// What marks an axis.
struct CfAxisRule {
  const char* word;                // "latitude", "longitude", "time"
  const char* layout_name;         // the monthly grid file's name: "lat", ...
  std::vector<const char*> names;  // dimension names, in any case
  const char* standard_name;       // compared in any case
  // Units, in any case: the CF spellings of degrees north (east); for time
  // the form "<unit> since <date>", which units_say() tests by its word
  // "since".
  std::vector<const char*> units;
  const char* axis;  // the axis attribute, in any case: "Y", "X", "T"
};

// The rule of `axis`.
const CfAxisRule& cf_rule(CfAxis axis);

// Whether a dimension of this name is `axis` by its name alone ("lat" or
// "latitude" in any case, "lon" or "longitude", "time").
bool cf_names_axis(CfAxis axis, const std::string& name);

// Whether the attributes of a coordinate say that it is `axis`: its
// standard_name, its units or its axis attribute (an empty text for an
// attribute that it lacks).
bool cf_attributes_say(CfAxis axis, const std::string& standard_name,
                       const std::string& units, const std::string& axis_att);

// Whether a standard_name marks an axis of a rotated pole (grid_latitude,
// grid_longitude), whose coordinates are not geographic.
bool cf_is_rotated_name(const std::string& standard_name);

// The grid_mapping_name of a rotated pole.
inline constexpr char CF_ROTATED_MAPPING[] = "rotated_latitude_longitude";

// The attribute of a coordinate that names its cell bounds, and the name
// of the bounds of `coordinate` without it: "<coordinate>_bnds".
inline constexpr char CF_BOUNDS[] = "bounds";
std::string cf_default_bounds(const std::string& coordinate);

// The attributes of a data variable that declare its missing values (each
// of one value or several) and those that pack it: stored * scale_factor +
// add_offset.
inline constexpr char CF_FILL_VALUE[] = "_FillValue";
inline constexpr char CF_MISSING_VALUE[] = "missing_value";
inline constexpr char CF_SCALE_FACTOR[] = "scale_factor";
inline constexpr char CF_ADD_OFFSET[] = "add_offset";

#endif  // MONTHGRID_GRID_CF_NAMES_H
