// anomfold: adds a base climatology of twelve monthly grids to every year of
// a monthly anomaly series and writes the sums as a new monthly grid file.
// A cell that is missing (-999.0) in either input is missing in the result.
#include <netcdfcpp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "array.h"
#include "gridfile.h"

using gridfile::fail;
using gridfile::MISSING;
using gridfile::MONTHS;

namespace {

// Reads the twelve months of `var` starting at `first_record` into `stack`.
void read_year(NcVar* var, long first_record, Array3& stack, long nlon,
               const char* failure) {
  for (int m = 0; m < MONTHS; ++m)
    for (int j = 0; j < stack.ny; ++j)
      if (!gridfile::read_row(var, first_record + m, j, nlon,
                              stack.layers[m]->rows[j]))
        fail(failure);
}

// out = base + anom cell by cell, where neither input is missing; `out`
// starts filled with the missing value.
void add_year(const Array3& base, const Array3& anom, Array3& out) {
  for (int m = 0; m < MONTHS; ++m) {
    const float* b = base.layers[m]->data;
    const float* a = anom.layers[m]->data;
    float* o = out.layers[m]->data;
    for (int k = 0; k < out.layers[m]->size; ++k)
      if (b[k] != MISSING && a[k] != MISSING) o[k] = b[k] + a[k];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) fail("Usage: anomfold <basefile> <anomfile> <var> <outfile>");
  gridfile::exit_on_out_of_memory();
  const char* base_path = argv[1];
  const char* anom_path = argv[2];
  const char* var_name = argv[3];
  const char* out_path = argv[4];
  if (gridfile::same_file(out_path, base_path) ||
      gridfile::same_file(out_path, anom_path))
    fail(std::string("Refusing to overwrite input file ") + out_path);
  gridfile::refuse_truncated(base_path);
  gridfile::refuse_truncated(anom_path);

  NcFile base_file(base_path, NcFile::ReadOnly, nullptr, 0, NcFile::Classic);
  NcFile anom_file(anom_path, NcFile::ReadOnly, nullptr, 0, NcFile::Classic);
  NcFile out_file(out_path, NcFile::Replace, nullptr, 0, NcFile::Classic);
  if (!out_file.is_valid())
    fail(std::string("Couldn't create file ") + out_path);

  std::printf("Applying anomalies for %s\n", var_name);
  std::fflush(stdout);

  // A lookup of a name that a file lacks ends the process inside the library.
  const long nlat = anom_file.get_dim(gridfile::LAT)->size();
  const long nlon = anom_file.get_dim(gridfile::LON)->size();
  const long ntime = anom_file.get_dim(gridfile::TIME)->size();
  NcVar* lat_var = anom_file.get_var(gridfile::LAT);
  NcVar* lon_var = anom_file.get_var(gridfile::LON);
  anom_file.get_var(gridfile::TIME);
  NcVar* base_var = base_file.get_var(var_name);
  NcVar* anom_var = anom_file.get_var(var_name);
  if (!gridfile::fits_containers(nlon, nlat, MONTHS))
    fail("Grid too large: " + std::to_string(nlat) + " x " +
         std::to_string(nlon) + " cells");

  const gridfile::Layout out =
      gridfile::define_layout(out_file, nlat, nlon, var_name, true);

  const int nx = static_cast<int>(nlon);
  const int ny = static_cast<int>(nlat);
  Array3 base(nx, ny, MONTHS, 0.0f);
  read_year(base_var, 0, base, nlon, "Failed reading base data");

  std::vector<float> lon(static_cast<std::size_t>(nlon));
  std::vector<float> lat(static_cast<std::size_t>(nlat));
  gridfile::read_axis(lon_var, nlon, lon.data());
  gridfile::read_axis(lat_var, nlat, lat.data());
  out.lat->put(lat.data(), nlat);
  out.lon->put(lon.data(), nlon);

  for (long first = 0; first + MONTHS <= ntime; first += MONTHS) {
    Array3 anom(nx, ny, MONTHS, 0.0f);
    read_year(anom_var, first, anom, nlon, "Failed reading anomaly data");
    Array3 sum(nx, ny, MONTHS, MISSING);
    add_year(base, anom, sum);
    for (int m = 0; m < MONTHS; ++m)
      for (int j = 0; j < ny; ++j)
        if (!gridfile::write_row(out.data, first + m, j, nlon,
                                 sum.layers[m]->rows[j]))
          fail("Failed writing data");
  }

  gridfile::write_time_axis(out.time, ntime);
  out_file.sync();
  return 0;
}
