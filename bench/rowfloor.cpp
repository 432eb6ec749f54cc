// rowfloor: the floor of the tools' access pattern. It moves the rows of a
// monthly grid file through the netCDF legacy class interface exactly as the
// tools do -- one grid row per call, positioned with set_cur, the library's
// default settings but for the fill mode, which is off on a new file as on
// the tools' outputs -- and computes nothing, so its run time is
// the least that a tool bound to that pattern can take.
//
//   rowfloor read    <file> <var>                 reads every row
//   rowfloor test    <file> <var> <bound>         reads every row and counts
//                                                 its cells above <bound>:
//                                                 the least that a clamp in
//                                                 place must do when no cell
//                                                 is beyond its bound
//   rowfloor rewrite <file> <var>                 reads every row and writes
//                                                 it back in place
//   rowfloor copy    <in> <var> <out>             copies every row into a new
//                                                 file of the same layout
//   rowfloor write   <in> <var> <out> <nlon> <nlat>
//                                                 reads every row of <in> and
//                                                 writes as many records of
//                                                 nlat rows of nlon cells
//                                                 into a new file
#include <netcdfcpp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gridfile/gridfile.h"

namespace {

[[noreturn]] void die(const char* what) {
  std::printf("rowfloor: %s\n", what);
  std::fflush(stdout);
  std::exit(1);
}

void read_row(NcVar* var, long t, long j, long n, float* row) {
  if (!var->set_cur(t, j, 0) || !var->get(row, 1, 1, n)) die("read failed");
}

void write_row(NcVar* var, long t, long j, long n, const float* row) {
  if (!var->set_cur(t, j, 0) || !var->put(row, 1, 1, n)) die("write failed");
}

struct Shape {
  long ntime, nlat, nlon;
};

Shape shape_of(NcVar* var) {
  return {var->get_dim(0)->size(), var->get_dim(1)->size(),
          var->get_dim(2)->size()};
}

// Reads every row; with `write_back`, writes each one back where it was.
int pass(const char* path, const char* name, bool write_back) {
  NcFile file(path, write_back ? NcFile::Write : NcFile::ReadOnly);
  if (!file.is_valid()) die("cannot open the file");
  NcVar* var = file.get_var(name);
  const Shape s = shape_of(var);
  std::vector<float> row(static_cast<std::size_t>(s.nlon));
  for (long t = 0; t < s.ntime; ++t)
    for (long j = 0; j < s.nlat; ++j) {
      read_row(var, t, j, s.nlon, row.data());
      if (write_back) write_row(var, t, j, s.nlon, row.data());
    }
  if (write_back) file.sync();
  return 0;
}

// The number of the n values above `bound`, counted without a branch so
// that the compiler runs it over vectors of cells, as capfield's clamp.
// Counted in an int, of the width of the compared floats.
int count_above(const float* row, long n, float bound) {
  int count = 0;
  for (long k = 0; k < n; ++k) count += row[k] > bound ? 1 : 0;
  return count;
}

// Reads every row and counts its cells above `bound`; prints the count, so
// that the test is not left out.
int test_pass(const char* path, const char* name, float bound) {
  NcFile file(path, NcFile::ReadOnly);
  if (!file.is_valid()) die("cannot open the file");
  NcVar* var = file.get_var(name);
  const Shape s = shape_of(var);
  std::vector<float> row(static_cast<std::size_t>(s.nlon));
  long above = 0;
  for (long t = 0; t < s.ntime; ++t)
    for (long j = 0; j < s.nlat; ++j) {
      read_row(var, t, j, s.nlon, row.data());
      above += count_above(row.data(), s.nlon, bound);
    }
  std::printf("%ld cells above %g\n", above, static_cast<double>(bound));
  return 0;
}

// A new monthly grid file of nlat x nlon cells; its coordinates are the
// cell numbers (their values do not change the cost of the rows).
gridfile::Layout create(NcFile& out, long nlat, long nlon, const char* name,
                        bool declare_missing) {
  const gridfile::Layout layout =
      gridfile::define_layout(out, nlat, nlon, name, declare_missing);
  std::vector<float> lat(static_cast<std::size_t>(nlat));
  std::vector<float> lon(static_cast<std::size_t>(nlon));
  for (long j = 0; j < nlat; ++j)
    lat[static_cast<std::size_t>(j)] = static_cast<float>(j);
  for (long i = 0; i < nlon; ++i)
    lon[static_cast<std::size_t>(i)] = static_cast<float>(i);
  layout.lat->put(lat.data(), nlat);
  layout.lon->put(lon.data(), nlon);
  return layout;
}

// Reads every row of `in_path`; each record's rows go to a new file, either
// unchanged (copy) or as nlat rows of nlon cells (write).
int transfer(const char* in_path, const char* name, const char* out_path,
             bool copy, long out_nlon, long out_nlat) {
  NcFile in(in_path, NcFile::ReadOnly);
  if (!in.is_valid()) die("cannot open the input");
  NcVar* in_var = in.get_var(name);
  const Shape s = shape_of(in_var);
  if (copy) {
    out_nlon = s.nlon;
    out_nlat = s.nlat;
  }
  NcFile out(out_path, NcFile::Replace, nullptr, 0, NcFile::Classic);
  if (!out.is_valid()) die("cannot create the output");
  out.set_fill(NcFile::NoFill);
  const gridfile::Layout layout = create(out, out_nlat, out_nlon, name, copy);

  std::vector<float> src(static_cast<std::size_t>(s.nlat * s.nlon));
  std::vector<float> dst(static_cast<std::size_t>(out_nlat * out_nlon));
  for (long t = 0; t < s.ntime; ++t) {
    for (long j = 0; j < s.nlat; ++j)
      read_row(in_var, t, j, s.nlon, src.data() + j * s.nlon);
    const float* rows = copy ? src.data() : dst.data();
    for (long j = 0; j < out_nlat; ++j)
      write_row(layout.data, t, j, out_nlon, rows + j * out_nlon);
  }
  gridfile::write_time_axis(layout.time, s.ntime);
  out.sync();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (argc == 4 && std::strcmp(mode, "read") == 0)
    return pass(argv[2], argv[3], false);
  if (argc == 5 && std::strcmp(mode, "test") == 0)
    return test_pass(argv[2], argv[3], std::strtof(argv[4], nullptr));
  if (argc == 4 && std::strcmp(mode, "rewrite") == 0)
    return pass(argv[2], argv[3], true);
  if (argc == 5 && std::strcmp(mode, "copy") == 0)
    return transfer(argv[2], argv[3], argv[4], true, 0, 0);
  if (argc == 7 && std::strcmp(mode, "write") == 0)
    return transfer(argv[2], argv[3], argv[4], false, std::atol(argv[5]),
                    std::atol(argv[6]));
  die("usage: rowfloor read|rewrite <file> <var> | test <file> <var> "
      "<bound> | copy <in> <var> <out> | write <in> <var> <out> <nlon> <nlat>");
}
