// The checks of an input's classic header that run before the netCDF
// library opens the file: a file cut short, and a header that breaks the
// format's rules where the library does not refuse it safely.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRIDFILE_HEADER_CHECKS_H
#define MONTHGRID_GRIDFILE_HEADER_CHECKS_H

namespace gridfile {

// True when `path` is a classic-format netCDF file that is shorter than its
// header says its variables need, as after an interrupted copy. Files that
// cannot be read or are not in a classic format give false: opening them is
// left to the netCDF library.
bool is_truncated(const char* path);

// True when `path` is a classic-format netCDF file whose header breaks the
// format's rules in a way that the netCDF library does not refuse safely: a
// type code that its format version does not define, a list that is tagged
// as another, a dimension id that names no dimension, a variable of more
// than 1024 dimensions, or a name longer than 255 bytes (the class interface
// copies names into buffers of 256 bytes).
bool has_damaged_header(const char* path);

// Refuses an input cut short or with a damaged header before the netCDF
// library opens it: ends the run with status 1 and "File <path> is shorter
// than its header says" when is_truncated(path), or "File <path> has a
// damaged header" when has_damaged_header(path).
void refuse_damaged_input(const char* path);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_HEADER_CHECKS_H
