// ncsame: tells whether two files hold the same values of one variable over
// (time, lat, lon), so that the benchmark can show that a tool and the peer
// it is timed against did the same work.
//
//   ncsame <a> <b> <var> [--lat <lo> <hi>] [--rel <tol>]
//
// Without --rel the data cells must be equal bit for bit; with it, they may
// differ by tol times the larger magnitude. A cell that holds -999.0 in
// either file is a missing cell: it is counted apart and must be missing in
// both. --lat restricts the comparison to the rows of `a` whose latitude
// lies from lo to hi. Prints one line of counts; exit status 0 when the
// files agree, 1 when they differ, 2 on a usage or file error.
#include <netcdf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kMissing = -999.0f;

[[noreturn]] void die(const std::string& line) {
  std::printf("ncsame: %s\n", line.c_str());
  std::exit(2);
}

void check(int status, const char* what) {
  if (status != NC_NOERR) die(std::string(what) + ": " + nc_strerror(status));
}

struct Field {
  int id = 0;
  int var = 0;
  size_t len[3] = {0, 0, 0};
  std::vector<float> lat;
};

Field open_field(const char* path, const char* name) {
  Field f;
  check(nc_open(path, NC_NOWRITE, &f.id), path);
  check(nc_inq_varid(f.id, name, &f.var), name);
  int ndims = 0;
  check(nc_inq_varndims(f.id, f.var, &ndims), name);
  if (ndims != 3) die(std::string(name) + " in " + path + " is not 3-D");
  int dims[3];
  check(nc_inq_vardimid(f.id, f.var, dims), name);
  for (int k = 0; k < 3; ++k)
    check(nc_inq_dimlen(f.id, dims[k], &f.len[k]), name);
  int lat = 0;
  f.lat.resize(f.len[1]);
  check(nc_inq_varid(f.id, "lat", &lat), "lat");
  check(nc_get_var_float(f.id, lat, f.lat.data()), "lat");
  return f;
}

std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4)
    die("usage: ncsame <a> <b> <var> [--lat <lo> <hi>] [--rel <tol>]");
  bool by_lat = false;
  double lo = 0, hi = 0, rel = -1;
  for (int k = 4; k < argc; ++k) {
    if (std::strcmp(argv[k], "--lat") == 0 && k + 2 < argc) {
      by_lat = true;
      lo = std::atof(argv[k + 1]);
      hi = std::atof(argv[k + 2]);
      k += 2;
    } else if (std::strcmp(argv[k], "--rel") == 0 && k + 1 < argc) {
      rel = std::atof(argv[++k]);
    } else {
      die(std::string("unknown option ") + argv[k]);
    }
  }
  const Field a = open_field(argv[1], argv[3]);
  const Field b = open_field(argv[2], argv[3]);
  for (int k = 0; k < 3; ++k)
    if (a.len[k] != b.len[k]) die("the shapes differ");

  const size_t nrow = a.len[1], ncol = a.len[2], cells = nrow * ncol;
  std::vector<float> ra(cells), rb(cells);
  unsigned long long data = 0, missing = 0, differ = 0, missing_mismatch = 0;
  unsigned long long rows = 0, rows_differ = 0;
  double max_abs = 0, max_rel = 0;
  for (size_t t = 0; t < a.len[0]; ++t) {
    const size_t start[] = {t, 0, 0};
    const size_t count[] = {1, nrow, ncol};
    check(nc_get_vara_float(a.id, a.var, start, count, ra.data()), argv[1]);
    check(nc_get_vara_float(b.id, b.var, start, count, rb.data()), argv[2]);
    for (size_t j = 0; j < nrow; ++j) {
      if (by_lat && !(a.lat[j] >= lo && a.lat[j] <= hi)) continue;
      ++rows;
      const unsigned long long differ_before = differ + missing_mismatch;
      for (size_t i = j * ncol; i < (j + 1) * ncol; ++i) {
        const float x = ra[i], y = rb[i];
        if (x == kMissing || y == kMissing) {
          ++missing;
          if (!(x == kMissing && y == kMissing)) ++missing_mismatch;
          continue;
        }
        ++data;
        const double d = std::fabs(static_cast<double>(x) - y);
        const double m = std::fmax(std::fabs(static_cast<double>(x)),
                                   std::fabs(static_cast<double>(y)));
        if (d > max_abs) max_abs = d;
        if (m > 0 && d / m > max_rel) max_rel = d / m;
        const bool same = rel < 0 ? bits(x) == bits(y) : d <= rel * m;
        if (!same) ++differ;
      }
      if (differ + missing_mismatch != differ_before) ++rows_differ;
    }
  }
  nc_close(a.id);
  nc_close(b.id);
  std::printf(
      "%llu data cells, %llu differ (max abs %.3g, max rel %.3g); "
      "%llu missing, %llu missing in one file only; %llu of %llu rows "
      "differ\n",
      data, differ, max_abs, max_rel, missing, missing_mismatch, rows_differ,
      rows);
  return differ == 0 && missing_mismatch == 0 && data > 0 ? 0 : 1;
}
