// Helpers of the end-to-end tests: a temporary directory per test, netCDF
// files written and read back through the netCDF C library, and a tool run
// as a separate process.
#ifndef MONTHGRID_TESTS_FIXTURE_H
#define MONTHGRID_TESTS_FIXTURE_H

#include <netcdf.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace fixture {

// A fresh directory under TMPDIR (or /tmp), removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The path of `name` inside the directory.
  std::string path(const std::string& name) const;
  // `text` with every "@" replaced by the directory and a slash, so that a
  // table of cases can name files inside it.
  std::string expand(std::string text) const;
  std::vector<std::string> expand(const std::vector<std::string>& texts) const;
  std::string dir;
};

// One variable of a fixture file.
struct Var {
  std::string name;
  nc_type type = NC_FLOAT;
  std::vector<std::string> dims;
  // All values, row-major; for a record variable the values of every record.
  std::vector<double> values;
};

// A fixture file: dimensions in definition order (a length of UNLIMITED makes
// the record dimension) and variables in definition order.
struct File {
  static constexpr long UNLIMITED = -1;
  std::vector<std::pair<std::string, long>> dims;
  std::vector<Var> vars;
  // Written in the netCDF-4 format instead, where the record dimension may
  // stand at any position of a variable.
  bool netcdf4 = false;
  // Unless netcdf4: written in a variant of the classic format instead,
  // NC_64BIT_OFFSET or NC_64BIT_DATA (CDF-5), when not 0.
  int classic_variant = 0;
  // Index of the variable `name`; the variable must exist.
  Var& var(const std::string& name);
};

// Writes `file` in the classic format (or the format that `file` names);
// fails the test on a library error.
void write(const std::string& path, const File& file);

// A monthly grid file: "lat", "lon" and the record dimension "time", the
// float coordinate variables, the int "time" holding 1..ntime and the float
// data variable `var` over (time, lat, lon) holding `data`, ntime records.
File monthly(const std::vector<double>& lat, const std::vector<double>& lon,
             long ntime, const std::string& var,
             const std::vector<double>& data);

// `n` values a, a + step, a + 2 step, ...
std::vector<double> ramp(long n, double a, double step);

// A 10 degree global grid (18 x 36 cells) of "tas" with `records` records,
// 2.6 kB a record, its values a ramp from -20 in steps of 0.01.
File ten_degree_series(long records);

// The inputs of all three tools in `dir`: base.nc (12 records of
// ten_degree_series) and anom.nc (24 records, which capfield clamps).
void write_base_and_anomalies(const TempDir& dir);

// What a tool run printed and how it ended.
struct Result {
  int status = -1;  // the exit status, or 128 + signal when killed
  std::string out;  // standard output
  std::string err;  // standard error
};

// True in a build with AddressSanitizer, whose shadow memory does not fit
// under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ADDRESS_SANITIZER = true;
#else
inline constexpr bool ADDRESS_SANITIZER = false;
#endif

// Runs `exe` with `args` as a separate process (start_process) with no
// standard input, and reads back what it printed. A
// non-zero `address_space` limits the child's virtual memory (bytes). With
// `unprivileged`, a child of a root process drops to the user and group
// nobody (65534) before it starts, so that file permissions bind it; it
// ends with status 126 if it cannot.
Result run(const std::string& exe, const std::vector<std::string>& args,
           rlim_t address_space = 0, bool unprivileged = false);

// In a child about to start a tool: the file `path`, created or emptied,
// as the descriptor `fd` (1 for standard output, 2 for standard error).
void redirect(int fd, const std::string& path);

// Reads a netCDF file back; every accessor fails the test on a library error.
class Reader {
 public:
  explicit Reader(const std::string& path);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  int format() const;
  int global_atts() const;
  std::vector<std::string> dim_names() const;
  long dim(const std::string& name) const;
  bool unlimited(const std::string& name) const;
  std::vector<std::string> var_names() const;
  nc_type type(const std::string& var) const;
  std::vector<std::string> var_dims(const std::string& var) const;
  std::vector<std::string> att_names(const std::string& var) const;
  // The bytes of a text attribute, exactly as stored.
  std::string text(const std::string& var, const std::string& att) const;
  nc_type att_type(const std::string& var, const std::string& att) const;
  std::vector<float> float_att(const std::string& var,
                               const std::string& att) const;
  std::vector<float> floats(const std::string& var) const;
  std::vector<int> ints(const std::string& var) const;

 private:
  int varid(const std::string& var) const;
  int id_ = -1;
};

// Checks what a tool printed: equal to `want`, or, where `want` ends in
// "...", beginning with what precedes it (for runs that the netCDF library
// ends with a diagnostic of its own). Returns whether the check was exact.
bool expect_output(const std::string& out, const std::string& want);

// Cuts the last `bytes` bytes off a file, as an interrupted copy would.
void cut_short(const std::string& path, size_t bytes);

// Checks the layout that every monthly grid file written by the tools shares:
// classic format, no global attributes, the dimensions "lat" (nlat), "lon"
// (nlon) and the record dimension "time" (ntime records), the variables
// "lat", "lon", "time" and `var` in that order with their types, dimensions
// and coordinate attributes, and the time values 1..ntime. The attributes of
// `var` differ between the tools and are left to the caller.
void expect_monthly_layout(const Reader& nc, long nlat, long nlon, long ntime,
                           const std::string& var);

// The bits of a float, and the float of given bits, for comparisons that
// must hold bit for bit (not-a-number payloads, -0.0).
inline std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
inline float from_bits(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Waits on events rather than on time, for tests of runs in progress: a
// change in a directory (a file created, written, renamed or removed) and
// the end of a child process.
class Watch {
 public:
  // Watches `dir` and the child `pid` from now on; what happened before is
  // seen by the first test of the condition in until().
  Watch(const std::string& dir, pid_t pid);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  enum class Outcome { READY, ENDED, TIMED_OUT };
  // Waits until the child has ended (ENDED; it is left for the caller to
  // reap) or `ready()` holds (READY), testing both now and after every
  // change in the directory. `guard_seconds` only guards against a run that
  // hangs: then TIMED_OUT.
  Outcome until(const std::function<bool()>& ready, int guard_seconds = 120);
  // True once the child has ended; does not reap it.
  bool ended() const;

 private:
  int changes_ = -1;  // inotify descriptor
  int end_ = -1;      // pidfd of the child, readable once it ends
  pid_t pid_;
};

// The whole content of a file.
std::string read_bytes(const std::string& path);
bool exists(const std::string& path);
// The names in a directory, hidden ones included, sorted.
std::vector<std::string> entries(const std::string& dir);

}  // namespace fixture

#endif  // MONTHGRID_TESTS_FIXTURE_H
