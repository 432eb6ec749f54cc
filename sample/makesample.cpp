// makesample: writes synthetic global monthly grid files for the demo and the
// benchmarks: a base climatology, an anomaly series, or a coarse source grid
// for regridding.
//
//   makesample base   <path> <var> <res>               12 monthly means
//   makesample anom   <path> <var> <res> <records>     monthly anomalies
//   makesample coarse <path> <var> <res> <records>     no missing cells
//   makesample show   <path> <var> <record> <lat>      prints part of a row
//
// Option --calendar (last) writes "time" as days since 1901-01-01 at
// mid-month instead of the month count 1..N.
//
// The grid has 360/res columns at longitudes 0, res, ... and 180/res rows at
// latitudes -90 + res/2, ... In base and anom files about 30 % of the cells
// are ocean and hold -999.0 in every record.
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kMissing = -999.0f;

[[noreturn]] void die(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::exit(1);
}

void check(int status) {
  if (status != NC_NOERR)
    die(std::string("makesample: ") + nc_strerror(status));
}

// Ocean where a smooth pattern of continents says so: about 30 % of cells.
bool is_ocean(double lon, double lat) {
  const double x = lon * kPi / 180.0;
  const double y = lat * kPi / 180.0;
  const double f = std::sin(2.0 * x + 1.0) * std::cos(3.0 * y) +
                   0.4 * std::sin(5.0 * x - 2.0 * y) + 0.2 * std::cos(7.0 * y);
  return f > 0.25;
}

// Mid-month days since 1901-01-01 of month t (0-based) of a series that
// starts in January 1901.
double mid_month_days(long t) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  double start = 0;
  for (long k = 0; k < t; ++k) {
    const long year = 1901 + k / 12;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    start += days[k % 12] + (k % 12 == 1 && leap ? 1 : 0);
  }
  const long year = 1901 + t / 12;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return start + (days[t % 12] + (t % 12 == 1 && leap ? 1 : 0)) / 2.0;
}

// Prints the first ten cells of the row nearest to latitude `lat_wanted` in
// record `record` of `var`, for a look at what a tool wrote.
int show(const char* path, const char* var, long record, double lat_wanted) {
  int id, vlat, vdata, dlat;
  check(nc_open(path, NC_NOWRITE, &id));
  check(nc_inq_varid(id, "lat", &vlat));
  check(nc_inq_varid(id, var, &vdata));
  check(nc_inq_dimid(id, "lat", &dlat));
  size_t nlat = 0;
  check(nc_inq_dimlen(id, dlat, &nlat));
  std::vector<float> lat(nlat);
  check(nc_get_var_float(id, vlat, lat.data()));
  size_t row = 0;
  for (size_t j = 0; j < nlat; ++j)
    if (std::fabs(lat[j] - lat_wanted) < std::fabs(lat[row] - lat_wanted))
      row = j;
  float cells[10];
  const size_t start[] = {static_cast<size_t>(record), row, 0};
  const size_t count[] = {1, 1, 10};
  check(nc_get_vara_float(id, vdata, start, count, cells));
  std::printf("%s %s record %ld, lat %g:", path, var, record, lat[row]);
  for (float c : cells) std::printf(" %g", c);
  std::printf("\n");
  check(nc_close(id));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "show") == 0)
    return show(argv[2], argv[3], std::atol(argv[4]), std::atof(argv[5]));
  bool calendar = argc > 1 && std::strcmp(argv[argc - 1], "--calendar") == 0;
  if (calendar) --argc;
  if (argc < 5) {
    die("Usage: makesample base|anom|coarse <path> <var> <res> [records] "
        "[--calendar]");
  }
  const std::string kind = argv[1];
  const char* path = argv[2];
  const char* var = argv[3];
  const double res = std::atof(argv[4]);
  long records = kind == "base" ? 12 : (argc > 5 ? std::atol(argv[5]) : 0);
  if (kind != "base" && kind != "anom" && kind != "coarse")
    die("unknown kind " + kind);
  if (!(res > 0) || records <= 0) die("bad resolution or record count");

  const auto nlon = static_cast<size_t>(std::lround(360.0 / res));
  const auto nlat = static_cast<size_t>(std::lround(180.0 / res));
  std::vector<float> lon(nlon), lat(nlat);
  for (size_t i = 0; i < nlon; ++i)
    lon[i] = static_cast<float>(res * static_cast<double>(i));
  for (size_t j = 0; j < nlat; ++j)
    lat[j] = static_cast<float>(-90.0 + res / 2 + res * static_cast<double>(j));

  int id, dlat, dlon, dtime, vlat, vlon, vtime, vdata;
  check(nc_create(path, NC_CLOBBER, &id));
  check(nc_set_fill(id, NC_NOFILL, nullptr));
  check(nc_def_dim(id, "lat", nlat, &dlat));
  check(nc_def_dim(id, "lon", nlon, &dlon));
  check(nc_def_dim(id, "time", NC_UNLIMITED, &dtime));
  check(nc_def_var(id, "lat", NC_FLOAT, 1, &dlat, &vlat));
  check(nc_def_var(id, "lon", NC_FLOAT, 1, &dlon, &vlon));
  check(
      nc_def_var(id, "time", calendar ? NC_DOUBLE : NC_INT, 1, &dtime, &vtime));
  const int dims[] = {dtime, dlat, dlon};
  check(nc_def_var(id, var, NC_FLOAT, 3, dims, &vdata));
  auto text = [&](int v, const char* name, const char* value) {
    check(nc_put_att_text(id, v, name, std::strlen(value), value));
  };
  text(vlat, "units", "degrees_north");
  text(vlat, "long_name", "latitude");
  text(vlon, "units", "degrees_east");
  text(vlon, "long_name", "longitude");
  if (calendar) {
    text(vtime, "units", "days since 1901-01-01");
    text(vtime, "calendar", "standard");
  } else {
    text(vtime, "long_name", "month");
  }
  if (kind != "coarse") {
    check(nc_put_att_float(id, vdata, "missing_value", NC_FLOAT, 1, &kMissing));
    check(nc_put_att_float(id, vdata, "_FillValue", NC_FLOAT, 1, &kMissing));
  }
  check(nc_enddef(id));
  check(nc_put_var_float(id, vlat, lat.data()));
  check(nc_put_var_float(id, vlon, lon.data()));

  std::vector<float> grid(nlat * nlon);
  for (long t = 0; t < records; ++t) {
    const double month = static_cast<double>(t % 12);
    const double tt = static_cast<double>(t);
    for (size_t j = 0; j < nlat; ++j) {
      const double y = lat[j] * kPi / 180.0;
      for (size_t i = 0; i < nlon; ++i) {
        const double x = lon[i] * kPi / 180.0;
        double v;
        if (kind == "base") {
          v = 27.0 - 45.0 * std::sin(y) * std::sin(y) +
              12.0 * std::sin(y) * std::cos(2 * kPi * (month - 0.5) / 12.0);
        } else if (kind == "anom") {
          v = 1.5 * std::sin(0.37 * tt + 3.0 * x) *
                  std::cos(2.0 * y + 0.11 * tt) +
              0.25 * std::sin(11.0 * x + 7.0 * y + tt);
        } else {
          v = 280.0 + 20.0 * std::cos(y) * std::cos(x + 0.2 * tt) +
              5.0 * std::sin(3.0 * y + 0.5 * tt);
        }
        const bool ocean = kind != "coarse" && is_ocean(lon[i], lat[j]);
        grid[j * nlon + i] = ocean ? kMissing : static_cast<float>(v);
      }
    }
    const size_t start[] = {static_cast<size_t>(t), 0, 0};
    const size_t count[] = {1, nlat, nlon};
    check(nc_put_vara_float(id, vdata, start, count, grid.data()));
  }
  for (long t = 0; t < records; ++t) {
    const size_t at = static_cast<size_t>(t);
    if (calendar) {
      const double d = mid_month_days(t);
      check(nc_put_var1_double(id, vtime, &at, &d));
    } else {
      const int m = static_cast<int>(t + 1);
      check(nc_put_var1_int(id, vtime, &at, &m));
    }
  }
  check(nc_close(id));
  return 0;
}
