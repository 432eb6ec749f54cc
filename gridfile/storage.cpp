// The storage of an output: --format and --deflate, the chunks of the data
// variable in a netCDF-4 output, its filters and its chunk cache.
// Stands on: the ending layer, the netCDF C and legacy C++ interfaces.
#include "gridfile/storage.h"

#include <netcdf.h>
#include <netcdfcpp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ending/ending.h"

namespace gridfile {

const char CLASSIC_HELP[] = "a netCDF classic file (the default)";
const char NETCDF4_HELP[] =
    "a netCDF-4 file: the same variables and values,\n"
    "the data compressed (shuffle, deflate) in chunks\n"
    "of whole grids of several records (about 4 MiB)";
const char DEFLATE_HELP[] =
    "the deflate level of netcdf4, 0 (none) to 9\n"
    "(default 1); given alone, it chooses netcdf4";
const char FORMAT_REFUSAL[] = "Format should be classic or netcdf4";
const char DEFLATE_REFUSAL[] =
    "Deflate level should be a whole number from 0 to 9";
const char DEFLATE_CLASSIC_REFUSAL[] =
    "--deflate is an option of --format=netcdf4";

namespace {

// The size that a chunk is made near, and the largest chunk that the HDF5
// library stores (4 GiB less a byte).
constexpr std::size_t CHUNK_BYTES = std::size_t{4} << 20;
constexpr std::uint64_t LARGEST_CHUNK = (std::uint64_t{1} << 32) - 1;

void refuse_chunks(NcVar* data, int status) {
  if (status != NC_NOERR)
    ending::fail(std::string("Failed defining the chunks of ") + data->name() +
                 ": " + nc_strerror(status));
}

}  // namespace

bool is_file_format(const char* word) {
  return std::strcmp(word, CLASSIC) == 0 || std::strcmp(word, NETCDF4) == 0;
}

bool is_deflate_level(const char* text) {
  return text[0] >= '0' && text[0] <= '9' && text[1] == '\0';
}

Storage read_storage(const char* format, const char* deflate) {
  Storage storage;
  if (format != nullptr && std::strcmp(format, NETCDF4) == 0)
    storage.format = FileFormat::netcdf4;
  if (deflate != nullptr && is_deflate_level(deflate))
    storage.deflate = deflate[0] - '0';
  return storage;
}

int create_flags(FileFormat format) {
  return format == FileFormat::netcdf4 ? NC_NETCDF4 : 0;
}

std::size_t chunk_records(std::size_t grid_bytes, long records) {
  const std::size_t bytes = std::max<std::size_t>(grid_bytes, 1);
  const std::size_t k = (CHUNK_BYTES + bytes / 2) / bytes;
  return std::max<std::size_t>(
      1, std::min(k, static_cast<std::size_t>(std::max(records, 1L))));
}

void define_storage(NcFile& out, NcVar* data, const Storage& storage,
                    long records, long held_records) {
  if (storage.format != FileFormat::netcdf4) return;
  const int ncid = out.id();
  const int varid = data->id();
  int ndims = 0;
  int unlimited = -1;
  nc_type type = NC_FLOAT;
  std::size_t value_bytes = 0;
  refuse_chunks(data, nc_inq_varndims(ncid, varid, &ndims));
  refuse_chunks(data, nc_inq_unlimdim(ncid, &unlimited));
  refuse_chunks(data, nc_inq_vartype(ncid, varid, &type));
  refuse_chunks(data, nc_inq_type(ncid, type, nullptr, &value_bytes));
  std::vector<int> dims(static_cast<std::size_t>(ndims));
  std::vector<std::size_t> lengths(dims.size());
  refuse_chunks(data, nc_inq_vardimid(ncid, varid, dims.data()));
  for (std::size_t k = 0; k < dims.size(); ++k)
    refuse_chunks(data, nc_inq_dimlen(ncid, dims[k], &lengths[k]));

  // A whole grid (the last two dimensions, rows and columns) per chunk and
  // record group; one entry of every other dimension (a level). A grid
  // beyond the largest chunk is cut into bands of whole rows.
  std::vector<std::size_t> chunks(dims.size(), 1);
  std::size_t grid_bytes = value_bytes;
  for (std::size_t k = dims.size() >= 2 ? dims.size() - 2 : 0; k < dims.size();
       ++k)
    if (dims[k] != unlimited) {
      chunks[k] = std::max<std::size_t>(lengths[k], 1);
      grid_bytes *= chunks[k];
    }
  if (grid_bytes > LARGEST_CHUNK && dims.size() >= 2) {
    const std::size_t row_bytes = value_bytes * chunks.back();
    chunks[dims.size() - 2] =
        std::max<std::size_t>(1, static_cast<std::size_t>(LARGEST_CHUNK) /
                                     std::max<std::size_t>(row_bytes, 1));
    grid_bytes = row_bytes * chunks[dims.size() - 2];
  }
  // The records of a chunk: those nearest to 4 MiB of grids, counted over
  // every level, since a tool writes all the levels of a record before the
  // next record and so fills one chunk per level at a time.
  std::size_t levels = 1;
  for (std::size_t k = 0; k + 2 < dims.size(); ++k)
    if (dims[k] != unlimited) levels *= std::max<std::size_t>(lengths[k], 1);
  const std::size_t per_chunk = chunk_records(grid_bytes * levels, records);
  // The chunks that the records written at a time reach: as many record
  // groups as `held_records` consecutive records may touch, each group one
  // chunk per level and band.
  const std::size_t all_records =
      static_cast<std::size_t>(std::max(records, 1L));
  const std::size_t held = static_cast<std::size_t>(std::max(held_records, 1L));
  std::size_t held_chunks = 1;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (dims[k] == unlimited) {
      chunks[k] = per_chunk;
      const std::size_t groups = (all_records + per_chunk - 1) / per_chunk;
      held_chunks *= std::min(groups, (held + per_chunk - 2) / per_chunk + 1);
    } else {
      held_chunks *=
          std::max<std::size_t>(1, (lengths[k] + chunks[k] - 1) / chunks[k]);
    }
  }
  std::size_t chunk_bytes = value_bytes;
  for (std::size_t c : chunks) chunk_bytes *= c;

  refuse_chunks(data,
                nc_def_var_chunking(ncid, varid, NC_CHUNKED, chunks.data()));
  if (storage.deflate > 0)
    refuse_chunks(data, nc_def_var_deflate(ncid, varid, 1, 1, storage.deflate));
  // Set after the chunks, whose definition sizes the cache by the library's
  // own rule; ample hash slots, so that no two chunks held evict each other.
  refuse_chunks(data,
                nc_set_var_chunk_cache(ncid, varid, held_chunks * chunk_bytes,
                                       100 * held_chunks + 1, 1.0f));
}

}  // namespace gridfile
