// meshfit: resamples every time step of one variable of a monthly grid file
// onto the global 0.5 or 1.0 degree grid by bilinear interpolation that wraps
// around in longitude, and writes the result as a new monthly grid file.
// Missing cells (-999.0) are interpolated like any other value; the output
// declares no missing value.
#include <netcdfcpp.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "array.h"
#include "filelock.h"
#include "gridfile.h"
#include "help.h"
#include "output.h"
#include "progress.h"
#include "resolution.h"
#include "source_layout.h"

using gridfile::fail;

namespace {

constexpr char USAGE[] = "Usage: meshfit <res> <infile> <var> <outfile>";
constexpr char ABOUT[] =
    "Resamples every record of a variable of a monthly grid file onto the\n"
    "global 0.5 or 1.0 degree grid by bilinear interpolation that wraps\n"
    "around in longitude, and writes a new monthly grid file. -999.0 is\n"
    "interpolated like any other value.\n";

// The target grid: its number of columns (longitudes) and rows (latitudes),
// set once from the resolution before the output is defined.
int OUT_LON = 0;
int OUT_LAT = 0;

// The coordinates of a grid: one longitude per column, one latitude per row.
struct Axes {
  std::vector<float> lon;
  std::vector<float> lat;
};

// Carries record t of `in` over onto the target grid and writes it to `out`.
void regrid_record(NcVar* in, NcVar* out, long t, SourceLayout& src,
                   const Axes& dst) {
  Array source(static_cast<int>(src.lon.size()),
               static_cast<int>(src.lat.size()), 0.0f);
  if (!read_source_record(in, t, src, source)) fail("Failed reading data");
  Array target(OUT_LON, OUT_LAT, 0.0f);
  regrid_source_record(source, src, target, dst.lat.data());
  for (int j = 0; j < OUT_LAT; ++j)
    if (!gridfile::write_row(out, t, j, OUT_LON, target.rows[j]))
      fail("Failed writing data");
}

}  // namespace

int main(int argc, char** argv) {
  gridfile::answer_help_or_version(argc, argv, {"meshfit", USAGE, ABOUT});
  if (argc != 5) fail(USAGE);
  gridfile::exit_on_out_of_memory();
  const Resolution* res = find_resolution(argv[1]);
  if (res == nullptr) fail("Resolution should be one of 0.5 or 1.0");
  const char* in_path = argv[2];
  const char* var_name = argv[3];
  const char* out_path = argv[4];
  gridfile::refuse_overwrite(out_path, in_path);
  gridfile::refuse_truncated(in_path);

  NcFile in_file(in_path, NcFile::ReadOnly, nullptr, 0, NcFile::Classic);
  gridfile::lock_shared(in_file, in_path);
  NcFile& out_file = gridfile::begin_output(out_path);

  std::printf("Regridding %s\n", in_path);
  std::fflush(stdout);

  // A lookup of a name that the input lacks, or any lookup in an input that
  // failed to open, ends the process inside the library.
  const long nlat = in_file.get_dim(gridfile::LAT)->size();
  const long nlon = in_file.get_dim(gridfile::LON)->size();
  NcDim* time_dim = in_file.get_dim(gridfile::TIME);
  NcVar* lat_var = in_file.get_var(gridfile::LAT);
  NcVar* lon_var = in_file.get_var(gridfile::LON);
  in_file.get_var(gridfile::TIME);
  NcVar* in_var = in_file.get_var(var_name);
  gridfile::refuse_too_large(nlat, nlon, 1);

  OUT_LAT = res->nlat;
  OUT_LON = res->nlon;
  const gridfile::Layout out =
      gridfile::define_layout(out_file, OUT_LAT, OUT_LON, var_name, false);

  Axes stored{std::vector<float>(static_cast<std::size_t>(nlon)),
              std::vector<float>(static_cast<std::size_t>(nlat))};
  Axes dst{std::vector<float>(static_cast<std::size_t>(OUT_LON)),
           std::vector<float>(static_cast<std::size_t>(OUT_LAT))};
  for (int i = 0; i < OUT_LON; ++i)
    dst.lon[static_cast<std::size_t>(i)] = res->lon(i);
  for (int j = 0; j < OUT_LAT; ++j)
    dst.lat[static_cast<std::size_t>(j)] = res->lat(j);
  gridfile::read_axis(lon_var, nlon, stored.lon.data());
  gridfile::read_axis(lat_var, nlat, stored.lat.data());
  SourceLayout src;
  if (const char* fault =
          plan_source_layout(stored.lon, stored.lat, dst.lon, src))
    fail(fault);

  out.lat->put(dst.lat.data(), OUT_LAT);
  out.lon->put(dst.lon.data(), OUT_LON);

  const long ntime = time_dim->size();
  progress::start("meshfit", ntime, "records");
  for (long t = 0; t < ntime; ++t) {
    regrid_record(in_var, out.data, t, src, dst);
    progress::update(t + 1);
  }
  progress::finish();

  gridfile::write_time_axis(out.time, ntime);
  out_file.sync();
  gridfile::commit_output();
  return 0;
}
