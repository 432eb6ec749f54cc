// Inputs in the other formats that the netCDF library reads: netCDF-4, the
// 64-bit-offset and the CDF-5 variant of the classic format. Every tool
// must give what it gives on the same data in a classic file: anomfold and
// meshfit write the same classic file byte for byte, and capfield clamps
// the same cells and keeps the file's own format. And the outputs that
// --format=netcdf4 and --deflate ask for: the classic output's header and
// values in a netCDF-4 file, its data variable chunked and compressed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/fixture.h"

namespace {

using fixture::File;
using fixture::Reader;
using fixture::TempDir;

struct Format {
  const char* name;
  bool netcdf4;
  int classic_variant;
  int inq_format;  // what nc_inq_format says of such a file
};

const Format FORMATS[] = {
    {"netCDF-4", true, 0, NC_FORMAT_NETCDF4},
    {"64-bit offset", false, NC_64BIT_OFFSET, NC_FORMAT_64BIT_OFFSET},
    {"CDF-5", false, NC_64BIT_DATA, NC_FORMAT_CDF5},
};

// A 3 x 4 grid with `records` records of values 0.5, 1.5, ..., a few of
// them missing.
File grid(long records) {
  std::vector<double> data = fixture::ramp(records * 12, 0.5, 1.0);
  data[1] = data[14] = -999.0;
  return fixture::monthly({-45, 0, 45}, {0, 90, 180, 270}, records, "tas",
                          data);
}

// `file` written as `name`, in `format` or, without one, in the classic
// format.
std::string write_as(const TempDir& dir, const std::string& name, File file,
                     const Format* format) {
  if (format != nullptr) {
    file.netcdf4 = format->netcdf4;
    file.classic_variant = format->classic_variant;
  }
  const std::string path = dir.path(name);
  fixture::write(path, file);
  return path;
}

TEST(Formats, EveryToolReadsThemAsClassicInputs) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    TempDir dir;
    const std::string base = write_as(dir, "base.nc", grid(12), &format);
    const std::string anom = write_as(dir, "anom.nc", grid(30), &format);
    const std::string base_classic =
        write_as(dir, "base_c.nc", grid(12), nullptr);
    const std::string anom_classic =
        write_as(dir, "anom_c.nc", grid(30), nullptr);
    ASSERT_EQ(Reader(anom).format(), format.inq_format);

    // The outputs are classic files, the same as from classic inputs.
    const struct {
      const char* exe;
      std::vector<std::string> args;
      std::vector<std::string> classic_args;
      std::string out;
    } writers[] = {
        {ANOMFOLD_PATH,
         {base, anom, "tas", dir.path("sum.nc")},
         {base_classic, anom_classic, "tas", dir.path("sum_c.nc")},
         "Applying anomalies for tas\n"},
        {MESHFIT_PATH,
         {"1.0", anom, "tas", dir.path("fine.nc")},
         {"1.0", anom_classic, "tas", dir.path("fine_c.nc")},
         "Regridding " + anom + "\n"},
    };
    for (const auto& w : writers) {
      SCOPED_TRACE(w.exe);
      const fixture::Result r = fixture::run(w.exe, w.args);
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out, w.out);
      ASSERT_EQ(fixture::run(w.exe, w.classic_args).status, 0);
      EXPECT_EQ(Reader(w.args.back()).format(), NC_FORMAT_CLASSIC);
      EXPECT_EQ(fixture::read_bytes(w.args.back()),
                fixture::read_bytes(w.classic_args.back()));
    }

    // capfield edits in place: the file keeps its format.
    const fixture::Result r =
        fixture::run(CAPFIELD_PATH, {anom, "tas", "max", "20"});
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(
        fixture::run(CAPFIELD_PATH, {anom_classic, "tas", "max", "20"}).status,
        0);
    EXPECT_EQ(Reader(anom).format(), format.inq_format);
    const std::vector<float> clamped = Reader(anom).floats("tas");
    EXPECT_EQ(clamped, Reader(anom_classic).floats("tas"));
    EXPECT_EQ(clamped[30], 20.0f);
    EXPECT_EQ(clamped[14], -999.0f);
  }
}

// The bits of every value of `var`, for a comparison bit for bit.
std::vector<std::uint32_t> value_bits(const Reader& nc,
                                      const std::string& var) {
  std::vector<std::uint32_t> bits;
  if (nc.type(var) == NC_FLOAT) {
    for (float v : nc.floats(var)) bits.push_back(fixture::bits(v));
  } else {
    for (int v : nc.ints(var)) bits.push_back(static_cast<std::uint32_t>(v));
  }
  return bits;
}

// `ncdump -h` of a file without its first line, which names the file.
std::string header_of(const std::string& path) {
  const fixture::Result r = fixture::run("/usr/bin/ncdump", {"-h", path});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out.substr(r.out.find('\n') + 1);
}

// Each tool's netCDF-4 output holds what its classic output of the same run
// holds: the same header as ncdump prints it (dimensions, the record
// dimension unlimited, types, attributes, --keep-time's kept variables) and
// every value bit for bit. The data variable is chunked in whole grids of
// the records nearest to 4 MiB (all of them for the small grids), with the
// shuffle filter and the deflate level asked for, none at level 0.
TEST(Formats, Netcdf4OutputsHoldTheClassicOutputs) {
  TempDir dir;
  fixture::write_base_and_anomalies(dir);
  const std::string base = dir.path("base.nc");
  const std::string anom = dir.path("anom.nc");
  const struct {
    const char* name;
    std::string exe;
    std::vector<std::string> args;     // before the output
    std::vector<std::string> options;  // of the netCDF-4 run
    std::vector<std::size_t> chunks;
    int level;
  } cases[] = {
      {"anomfold",
       ANOMFOLD_PATH,
       {base, anom, "tas"},
       {"--format=netcdf4"},
       {24, 18, 36},
       1},
      {"anomfold --keep-time",
       ANOMFOLD_PATH,
       {"--keep-time", base, anom, "tas"},
       {"--deflate=9"},
       {24, 18, 36},
       9},
      {"meshfit 0.5",
       MESHFIT_PATH,
       {"0.5", anom, "tas"},
       {"--format=netcdf4", "--deflate=0"},
       {4, 360, 720},
       0},
      {"meshfit conservative 1.0",
       MESHFIT_PATH,
       {"--method=conservative", "1.0", anom, "tas"},
       {"--deflate=1"},
       {16, 180, 360},
       1},
      {"climbase",
       CLIMBASE_PATH,
       {anom, "tas"},
       {"--format=netcdf4"},
       {12, 18, 36},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string classic = dir.path("classic.nc");
    const std::string packed = dir.path("packed.nc");
    std::vector<std::string> args = c.args;
    args.push_back(classic);
    const fixture::Result plain = fixture::run(c.exe, args);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    args = c.options;
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(packed);
    const fixture::Result r = fixture::run(c.exe, args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, plain.out);

    const Reader a(classic);
    const Reader b(packed);
    EXPECT_EQ(a.format(), NC_FORMAT_CLASSIC);
    EXPECT_EQ(b.format(), NC_FORMAT_NETCDF4);
    EXPECT_EQ(header_of(packed), header_of(classic));
    EXPECT_TRUE(b.unlimited("time"));
    for (const std::string& var : a.var_names()) {
      SCOPED_TRACE(var);
      EXPECT_EQ(value_bits(b, var), value_bits(a, var));
    }

    int id = -1, varid = -1, storage = -1, shuffle = -1, deflate = -1;
    int level = -1;
    std::vector<std::size_t> chunks(3);
    ASSERT_EQ(nc_open(packed.c_str(), NC_NOWRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "tas", &varid), NC_NOERR);
    EXPECT_EQ(nc_inq_var_chunking(id, varid, &storage, chunks.data()),
              NC_NOERR);
    EXPECT_EQ(nc_inq_var_deflate(id, varid, &shuffle, &deflate, &level),
              NC_NOERR);
    nc_close(id);
    EXPECT_EQ(storage, NC_CHUNKED);
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_EQ(shuffle, c.level > 0);
    EXPECT_EQ(deflate, c.level > 0);
    if (c.level > 0) {
      EXPECT_EQ(level, c.level);
    }
  }
}

// The values that --format and --deflate refuse, each with its one line,
// by every tool that writes an output, before any file is touched.
TEST(Formats, FormatAndDeflateRefusals) {
  const struct {
    std::vector<std::string> options;
    const char* line;
  } cases[] = {
      {{"--format=hdf5"}, "Format should be classic or netcdf4"},
      {{"--format"}, "Format should be classic or netcdf4"},
      {{"--deflate=10"}, "Deflate level should be a whole number from 0 to 9"},
      {{"--deflate="}, "Deflate level should be a whole number from 0 to 9"},
      {{"--format=classic", "--deflate=1"},
       "--deflate is an option of --format=netcdf4"},
      {{"--deflate=0", "--format=classic"},
       "--deflate is an option of --format=netcdf4"},
  };
  TempDir dir;
  fixture::write_base_and_anomalies(dir);
  const std::string out = dir.path("out.nc");
  const struct {
    std::string exe;
    std::vector<std::string> args;
  } tools[] = {
      {ANOMFOLD_PATH, {dir.path("base.nc"), dir.path("anom.nc"), "tas", out}},
      {MESHFIT_PATH, {"1.0", dir.path("anom.nc"), "tas", out}},
      {CLIMBASE_PATH, {dir.path("anom.nc"), "tas", out}},
  };
  for (const auto& t : tools) {
    for (const auto& c : cases) {
      SCOPED_TRACE(t.exe + " " + c.options[0]);
      std::vector<std::string> args = c.options;
      args.insert(args.end(), t.args.begin(), t.args.end());
      const fixture::Result r = fixture::run(t.exe, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, std::string(c.line) + "\n");
      EXPECT_EQ(fixture::entries(dir.dir),
                (std::vector<std::string>{"anom.nc", "base.nc"}));
    }
  }
}

}  // namespace
