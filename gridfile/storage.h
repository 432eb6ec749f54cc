// How an output is stored: the netCDF format of its file, chosen by the
// tools' --format and --deflate (declared in each tool's table from the
// names, words, checks and lines here), and, in the netCDF-4 format, the
// chunks, filters and chunk cache of its data variable.
//
// The classic format is the monthly grid file's layout, byte for byte. The
// netCDF-4 format holds the same dimensions, variables, attributes and
// values in an HDF5 file, the data variable compressed by the shuffle filter
// and deflate, stored in chunks of whole grids (every row and column of one
// record and one level) that span as many records as make about 4 MiB, at
// least one and at most the records that the output holds: a reader of one
// map decompresses one chunk, a reader of one cell's time series a chunk
// per few records rather than every record. The record dimension stays
// unlimited. The library's chunk cache of the data variable holds the chunks
// that the tool fills at a time, so that a chunk written a row at a time is
// compressed and written once, when it is full, and the memory of a run does
// not grow with the file.
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_STORAGE_H
#define MONTHGRID_GRIDFILE_STORAGE_H

#include <cstddef>

class NcFile;
class NcVar;

namespace gridfile {

// The netCDF format of an output file.
enum class FileFormat { classic, netcdf4 };

// How an output is stored, as --format and --deflate ask for it.
struct Storage {
  FileFormat format = FileFormat::classic;
  // netcdf4: the deflate level, 0 (no compression, no filter) to 9; above 0
  // the shuffle filter goes before deflate.
  int deflate = 1;
};

// The options and their words, for the tools' tables.
inline constexpr char FORMAT_OPTION[] = "--format";
inline constexpr char DEFLATE_OPTION[] = "--deflate";
inline constexpr char CLASSIC[] = "classic";
inline constexpr char NETCDF4[] = "netcdf4";
inline constexpr char DEFAULT_DEFLATE[] = "1";
// The help of each word and of --deflate=N.
extern const char CLASSIC_HELP[];
extern const char NETCDF4_HELP[];
extern const char DEFLATE_HELP[];
// The lines that refuse another word, another level, and --deflate given
// with --format=classic.
extern const char FORMAT_REFUSAL[];
extern const char DEFLATE_REFUSAL[];
extern const char DEFLATE_CLASSIC_REFUSAL[];

// Whether `word` names a format (classic, netcdf4).
bool is_file_format(const char* word);
// Whether `text` is a deflate level: one digit, 0 to 9.
bool is_deflate_level(const char* text);

// The storage that the values of --format and --deflate give, as the
// parser has checked them; nullptr for either stands for its default.
Storage read_storage(const char* format, const char* deflate);

// The netCDF create mode flags of `format` (0 for classic).
int create_flags(FileFormat format);

// The records per chunk of a grid of `grid_bytes` bytes in an output of
// `records` records: the whole number nearest to 4 MiB of grids, at least 1,
// at most `records` (1 for an output of no records).
std::size_t chunk_records(std::size_t grid_bytes, long records);

// Stores the data variable `data` of `out`, in define mode, as `storage`
// asks: nothing to do for classic; for netcdf4 its chunks (whole grids of
// chunk_records records over an output of `records` records), shuffle and
// deflate, and a chunk cache that holds the chunks of `held_records`
// records, the records that the tool writes into at a time (1 for a tool
// that writes record after record). Ends the run with "Failed defining the
// chunks of <var>: <the library's reason>" and status 1 when the library
// refuses them.
void define_storage(NcFile& out, NcVar* data, const Storage& storage,
                    long records, long held_records);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_STORAGE_H
