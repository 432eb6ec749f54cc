// Reading attributes and types through the netCDF C interface, for the file
// code that looks past the class interface (which knows neither the
// netCDF-4 string type nor the unsigned and 64-bit integers).
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRIDFILE_ATTRIBUTES_H
#define MONTHGRID_GRIDFILE_ATTRIBUTES_H

#include <string>
#include <vector>

namespace gridfile {

// True when `type` (an nc_type) holds numbers: any integer or floating type
// of the classic or the netCDF-4 format.
bool is_number_type(int type);

// The text of attribute `name` of variable `varid` (NC_GLOBAL for the
// file's own) in file `ncid`: a classic text up to its end or a zero byte
// written with it, or the strings of a netCDF-4 string attribute joined by
// a line break. False when there is no such attribute or it holds no text.
bool text_attribute(int ncid, int varid, const char* name, std::string& text);

// Every value of the numeric attribute `name` of variable `varid` in file
// `ncid`, converted to double. False when there is no such attribute, it
// holds no numbers or none at all.
bool number_attribute(int ncid, int varid, const char* name,
                      std::vector<double>& values);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_ATTRIBUTES_H
