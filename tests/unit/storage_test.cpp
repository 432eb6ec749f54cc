// The storage of an output: the records per chunk, and the chunks, filters
// and chunk cache that define_storage gives the data variable.
#include "gridfile/storage.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <netcdfcpp.h>

#include <string>
#include <vector>

#include "gridfile/gridfile.h"
#include "tests/support/fixture.h"

namespace {

TEST(Storage, ChunksSpanTheRecordsNearestToFourMiB) {
  const struct {
    long nlat, nlon, records;
    std::size_t per_chunk;
  } cases[] = {
      {360, 720, 1200, 4},    // 0.5 degree: 1012.5 KiB a grid
      {180, 360, 1200, 16},   // 1.0 degree
      {720, 1440, 1200, 1},   // 0.25 degree: 3.96 MiB a grid
      {1440, 2880, 1200, 1},  // a grid larger than 4 MiB: still one
      {72, 144, 1200, 101},   // 2.5 degree: 40.5 KiB a grid
      {360, 720, 12, 4},      // a base of twelve months
      {180, 360, 12, 12},     // no more than the output holds
      {3, 4, 30, 30},         // a tiny grid
      {3, 4, 0, 1},           // an output of no records: one all the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nlat) + " x " + std::to_string(c.nlon));
    const auto grid = static_cast<std::size_t>(c.nlat * c.nlon) * 4;
    EXPECT_EQ(gridfile::chunk_records(grid, c.records), c.per_chunk);
  }
}

TEST(Storage, OptionValues) {
  EXPECT_TRUE(gridfile::is_file_format("classic"));
  EXPECT_TRUE(gridfile::is_file_format("netcdf4"));
  for (const char* word : {"", "nc4", "netCDF4", "classic "})
    EXPECT_FALSE(gridfile::is_file_format(word)) << word;
  for (const char* level : {"0", "1", "9"})
    EXPECT_TRUE(gridfile::is_deflate_level(level)) << level;
  for (const char* level : {"", "10", "-1", "+1", "1.0", " 1", "a"})
    EXPECT_FALSE(gridfile::is_deflate_level(level)) << level;
  const gridfile::Storage plain = gridfile::read_storage(nullptr, nullptr);
  EXPECT_EQ(plain.format, gridfile::FileFormat::classic);
  const gridfile::Storage packed = gridfile::read_storage("netcdf4", "7");
  EXPECT_EQ(packed.format, gridfile::FileFormat::netcdf4);
  EXPECT_EQ(packed.deflate, 7);
}

// An empty file of the format that `flags` give, made as the output's
// temporary file is: created through the C library, then opened for
// writing through the class interface.
std::string empty_file(const fixture::TempDir& dir, int flags) {
  const std::string path = dir.path("out.nc");
  int ncid = -1;
  EXPECT_EQ(nc_create(path.c_str(), NC_CLOBBER | flags, &ncid), NC_NOERR);
  EXPECT_EQ(nc_close(ncid), NC_NOERR);
  return path;
}

// What the library says of the data variable "tas" of an open file.
struct Stored {
  int storage = -1;
  std::vector<std::size_t> chunks = std::vector<std::size_t>(3);
  int shuffle = -1, deflate = -1, level = -1;
  std::size_t cache_bytes = 0;
};

Stored stored(const NcFile& file) {
  Stored s;
  int varid = -1;
  EXPECT_EQ(nc_inq_varid(file.id(), "tas", &varid), NC_NOERR);
  EXPECT_EQ(nc_inq_var_chunking(file.id(), varid, &s.storage, s.chunks.data()),
            NC_NOERR);
  EXPECT_EQ(
      nc_inq_var_deflate(file.id(), varid, &s.shuffle, &s.deflate, &s.level),
      NC_NOERR);
  std::size_t slots = 0;
  float preemption = 0;
  EXPECT_EQ(nc_get_var_chunk_cache(file.id(), varid, &s.cache_bytes, &slots,
                                   &preemption),
            NC_NOERR);
  return s;
}

// The chunks of whole grids, the filters, and a cache of the chunks that
// the records written at a time reach: one for a tool that writes record
// after record, all three of a 12-month 0.5 degree base written a band of
// rows at a time across its months. The cache is set after the chunks,
// whose definition would size it by the library's own rule.
TEST(Storage, Netcdf4DataVariable) {
  const struct {
    const char* name;
    long nlat, nlon, records, held;
    int deflate;
    std::vector<std::size_t> chunks;
    std::size_t cache_chunks;
  } cases[] = {
      {"0.5 degree series", 360, 720, 1200, 1, 1, {4, 360, 720}, 1},
      {"0.5 degree base", 360, 720, 12, 12, 1, {4, 360, 720}, 3},
      {"1.0 degree base", 180, 360, 12, 12, 9, {12, 180, 360}, 1},
      {"no compression", 18, 36, 24, 1, 0, {24, 18, 36}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::TempDir dir;
    NcFile file(empty_file(dir, NC_NETCDF4).c_str(), NcFile::Write);
    ASSERT_TRUE(file.is_valid());
    const gridfile::Layout layout =
        gridfile::define_layout(file, c.nlat, c.nlon, "tas", true);
    gridfile::Storage storage;
    storage.format = gridfile::FileFormat::netcdf4;
    storage.deflate = c.deflate;
    gridfile::define_storage(file, layout.data, storage, c.records, c.held);
    const Stored s = stored(file);
    EXPECT_EQ(s.storage, NC_CHUNKED);
    EXPECT_EQ(s.chunks, c.chunks);
    EXPECT_EQ(s.deflate, c.deflate > 0 ? 1 : 0);
    EXPECT_EQ(s.shuffle, c.deflate > 0 ? 1 : 0);
    if (c.deflate > 0) {
      EXPECT_EQ(s.level, c.deflate);
    }
    const std::size_t chunk_bytes =
        c.chunks[0] * c.chunks[1] * c.chunks[2] * sizeof(float);
    EXPECT_EQ(s.cache_bytes, c.cache_chunks * chunk_bytes);
  }
}

// A classic output is left as the layout defines it.
TEST(Storage, ClassicDataVariableIsContiguous) {
  fixture::TempDir dir;
  NcFile file(empty_file(dir, 0).c_str(), NcFile::Write);
  ASSERT_TRUE(file.is_valid());
  const gridfile::Layout layout =
      gridfile::define_layout(file, 18, 36, "tas", true);
  gridfile::define_storage(file, layout.data, gridfile::Storage{}, 24, 1);
  int storage = -1;
  EXPECT_EQ(
      nc_inq_var_chunking(file.id(), layout.data->id(), &storage, nullptr),
      NC_NOERR);
  EXPECT_EQ(storage, NC_CONTIGUOUS);
}

}  // namespace
