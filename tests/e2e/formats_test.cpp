// Inputs in the other formats that the netCDF library reads: netCDF-4, the
// 64-bit-offset and the CDF-5 variant of the classic format. Every tool
// must give what it gives on the same data in a classic file: anomfold and
// meshfit write the same classic file byte for byte, and capfield clamps
// the same cells and keeps the file's own format.
#include <gtest/gtest.h>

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

}  // namespace
