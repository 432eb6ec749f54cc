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
#include "lookup.h"
#include "output.h"
#include "progress.h"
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

// One target resolution: its command-line text, its size and the
// coordinates of its columns and rows.
struct Resolution {
  const char* text;
  int nlon;
  int nlat;
  float (*lon)(int i);
  float (*lat)(int j);
};

// Longitudes 0.25 .. 359.75 and latitudes -89.75 .. 89.75, every 0.5 degree.
float half_degree_lon(int i) { return 0.25f + 0.5f * static_cast<float>(i); }
float half_degree_lat(int j) { return 0.5f * (static_cast<float>(j) - 179.5f); }
// Longitudes 0 .. 359 and latitudes -89.75 .. 89.25, every degree: the
// columns start at 0 and the rows sit a quarter degree off the half degree.
float one_degree_lon(int i) { return static_cast<float>(i); }
float one_degree_lat(int j) { return static_cast<float>(j) - 89.75f; }

const Resolution RESOLUTIONS[] = {
    {"0.5", 720, 360, half_degree_lon, half_degree_lat},
    {"1.0", 360, 180, one_degree_lon, one_degree_lat},
};

// The resolution written exactly as `text`, or nullptr.
const Resolution* find_resolution(const char* text) {
  for (const Resolution& r : RESOLUTIONS)
    if (std::strcmp(text, r.text) == 0) return &r;
  return nullptr;
}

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
  terminal::answer_help_or_version(argc, argv, {"meshfit", USAGE, ABOUT});
  if (argc != 5) fail(USAGE);
  gridfile::exit_on_out_of_memory();
  const Resolution* res = find_resolution(argv[1]);
  if (res == nullptr) fail("Resolution should be one of 0.5 or 1.0");
  const char* in_path = argv[2];
  const char* var_name = argv[3];
  const char* out_path = argv[4];
  gridfile::refuse_overwrite(out_path, in_path);
  gridfile::refuse_truncated(in_path);

  NcFile in_file(in_path, NcFile::ReadOnly);
  gridfile::lock_shared(in_file, in_path);
  NcFile& out_file = gridfile::begin_output(out_path);

  std::printf("Regridding %s\n", in_path);
  std::fflush(stdout);

  // An input that did not open, or a name that it lacks, ends the run at
  // its first lookup.
  const gridfile::InputGrid grid = gridfile::find_grid(in_file, in_path);
  const long nlat = grid.nlat;
  const long nlon = grid.nlon;
  NcDim* time_dim = grid.time;
  NcVar* lat_var = grid.lat;
  NcVar* lon_var = grid.lon;
  NcVar* in_var = gridfile::find_data_var(in_file, in_path, var_name);
  gridfile::refuse_too_large(nlat, nlon, 1);

  OUT_LAT = res->nlat;
  OUT_LON = res->nlon;
  const gridfile::Layout out =
      gridfile::define_layout(out_file, OUT_LAT, OUT_LON, var_name, false);
  // After the definitions, which refuse a <var> named as a coordinate, and
  // before anything is read.
  gridfile::refuse_other_than_three_dims(in_var, in_path);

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
  terminal::start_progress("meshfit", ntime, "records");
  for (long t = 0; t < ntime; ++t) {
    regrid_record(in_var, out.data, t, src, dst);
    terminal::update_progress(t + 1);
  }
  terminal::finish_progress();

  gridfile::write_time_axis(out.time, ntime);
  out_file.sync();
  gridfile::commit_output();
  return 0;
}
