// Damaged and hostile input files that the fuzz driver found to crash a
// tool, hang it or make it allocate what a header claims: each is refused
// with one line and status 1 before anything is written, or now read right.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::TempDir;

namespace {

const std::string kAnomfold = ANOMFOLD_PATH;
const std::string kMeshfit = MESHFIT_PATH;
const std::string kCapfield = CAPFIELD_PATH;

// A monthly grid file of 3 x 4 cells and 2 records, the variable "tas".
File grid() {
  return fixture::monthly({-45, 0, 45}, {0, 90, 180, 270}, 2, "tas",
                          fixture::ramp(24, 1, 0.5));
}

// Replaces the big-endian 32-bit field at `at`, which must hold `old`: the
// offsets below are those of grid() in the classic format.
void patch(const std::string& path, std::size_t at, std::uint32_t old,
           std::uint32_t value) {
  std::string bytes = fixture::read_bytes(path);
  ASSERT_GE(bytes.size(), at + 4);
  std::uint32_t held = 0;
  for (int k = 0; k < 4; ++k)
    held = (held << 8) | static_cast<unsigned char>(bytes[at + k]);
  ASSERT_EQ(held, old) << "the fixture's header moved; field at " << at;
  for (int k = 0; k < 4; ++k)
    bytes[at + k] = static_cast<char>((value >> (8 * (3 - k))) & 0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(Damaged, HostileHeadersAreRefusedBeforeAnythingIsWritten) {
  const std::string shorter = "File @in.nc is shorter than its header says\n";
  const std::string damaged = "File @in.nc has a damaged header\n";
  const struct {
    const char* name;  // and what the run did before
    std::size_t at;
    std::uint32_t old, value;
    std::string out;
  } cases[] = {
      {"record count of all ones (4294967295 records read as zeros)", 4, 2,
       0xFFFFFFFF, shorter},
      {"2^31 dimensions (the library allocates for them)", 12, 3, 0x7FFFFFFF,
       shorter},
      {"2^30 dimensions of a variable (the same)", 76, 1, 0x40000000, shorter},
      {"string type in a classic file (SIGFPE in the library)", 92, 5, 12,
       damaged},
      {"unsigned short coordinates in a classic file (SIGSEGV)", 92, 5, 8,
       damaged},
      {"a dimension name of 300 bytes (stack overflow, abort)", 16, 3, 300,
       damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.path("in.nc");
    fixture::write(in, grid());
    patch(in, c.at, c.old, c.value);
    if (HasFatalFailure()) return;
    const std::string before = fixture::read_bytes(in);
    for (const std::string& tool : {kMeshfit, kAnomfold, kCapfield}) {
      SCOPED_TRACE(tool);
      std::vector<std::string> args;
      if (tool == kMeshfit) args = {"1.0", in, "tas", dir.path("out.nc")};
      if (tool == kAnomfold) args = {in, in, "tas", dir.path("out.nc")};
      if (tool == kCapfield) args = {in, "tas", "max", "0"};
      const auto r = fixture::run(tool, args);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.out, dir.expand(c.out));
      EXPECT_FALSE(fixture::exists(dir.path("out.nc")));
      EXPECT_EQ(fixture::read_bytes(in), before);
    }
  }
}

// Coordinates stored as unsigned integers, which the netCDF-4 format
// allows, are read like any other numeric type; the class interface's
// value-by-value accessor ended the run with SIGSEGV on them.
TEST(Damaged, UnsignedCoordinatesAreRead) {
  TempDir dir;
  File anom = fixture::monthly({10, 20}, {0, 90, 180}, 12, "tas",
                               fixture::ramp(72, 1, 1));
  anom.netcdf4 = true;
  anom.var("lat").type = NC_USHORT;
  anom.var("lon").type = NC_UINT;
  fixture::write(dir.path("anom.nc"), anom);
  fixture::write(dir.path("base.nc"),
                 fixture::monthly({10, 20}, {0, 90, 180}, 12, "tas",
                                  fixture::ramp(72, 0.5, 0)));
  const auto r = fixture::run(
      kAnomfold,
      {dir.path("base.nc"), dir.path("anom.nc"), "tas", dir.path("out.nc")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  fixture::Reader out(dir.path("out.nc"));
  EXPECT_EQ(out.floats("lat"), (std::vector<float>{10, 20}));
  EXPECT_EQ(out.floats("lon"), (std::vector<float>{0, 90, 180}));
  EXPECT_EQ(out.floats("tas")[71], 72.5f);
}

// A coordinate variable over a shorter dimension than its name's: the
// accessor read past its end.
TEST(Damaged, ShortCoordinateVariableIsRefused) {
  TempDir dir;
  File f = grid();
  f.dims.push_back({"two", 2});
  f.var("lat").dims = {"two"};
  f.var("lat").values = {-45, 0};
  fixture::write(dir.path("in.nc"), f);
  const auto r = fixture::run(
      kMeshfit, {"1.0", dir.path("in.nc"), "tas", dir.path("out.nc")});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "Regridding " + dir.path("in.nc") +
                       "\nCoordinate variable lat holds fewer than 3 values\n");
}

// A variable without rows may declare any row length: capfield's row buffer
// took 4 GB for this one, whose file is a hundred bytes.
TEST(Damaged, RowLengthWithoutRowsTakesNoMemory) {
  TempDir dir;
  File f;
  f.dims = {{"t", File::UNLIMITED}, {"y", 1}, {"x", 0x3FFFFFFF}};
  f.vars.push_back({"v", NC_FLOAT, {"t", "y", "x"}, {}});
  fixture::write(dir.path("f.nc"), f);
  const std::string before = fixture::read_bytes(dir.path("f.nc"));
  // With a sanitizer the address space cannot be limited; there a 4 GB
  // buffer would end in the sanitizer's report instead.
  const rlim_t limit = fixture::ADDRESS_SANITIZER ? 0 : rlim_t{1} << 30;
  const auto r =
      fixture::run(kCapfield, {dir.path("f.nc"), "v", "min", "0"}, limit);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fixture::read_bytes(dir.path("f.nc")), before);
}
