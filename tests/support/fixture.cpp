/*
 * Builds netCDF files from plain descriptions, runs a tool as a child process and reads back what
 * it left. A File goes through write() to disk, usually at a path inside a TempDir. run() starts
 * the tool, captures its two output streams in a TempDir of its own and returns them once the
 * child has ended. Reader and the expect functions then examine files and text. Watch is for a
 * child that is still running: it sleeps until the directory changes or the child ends, and leaves
 * the reaping to the caller.
 */
#include "tests/support/fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fixture {

namespace {

// The assertion returns from this function only, so a caller goes on after a library error with
// the test marked as failed. Counts and single ids therefore start from a default before they are
// passed to the library.
void check(int status, const char* what) {
  ASSERT_EQ(status, NC_NOERR) << what << ": " << nc_strerror(status);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/monthgrid.XXXXXX";
  // mkdtemp writes the chosen name over the six X characters, so it needs a writable copy that
  // ends in a zero.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  dir = buf.data();
}

TempDir::~TempDir() {
  // The overloads that take an error code keep a failed clean-up from throwing out of the
  // destructor.
  std::error_code ec;
  // Tests may leave read-only files or directories behind.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir, ec);
}

std::string TempDir::path(const std::string& name) const {
  return dir + "/" + name;
}

std::string TempDir::expand(std::string text) const {
  for (size_t at; (at = text.find('@')) != std::string::npos;)
    text.replace(at, 1, dir + "/");
  return text;
}

std::vector<std::string> TempDir::expand(
    const std::vector<std::string>& texts) const {
  std::vector<std::string> out;
  for (const std::string& t : texts) out.push_back(expand(t));
  return out;
}

bool expect_output(const std::string& out, const std::string& want) {
  const std::string dots = "...";
  if (want.size() >= dots.size() &&
      want.compare(want.size() - dots.size(), dots.size(), dots) == 0) {
    // An output shorter than the prefix makes substr return all of it, so the comparison fails
    // without throwing.
    const std::string prefix = want.substr(0, want.size() - dots.size());
    EXPECT_EQ(out.substr(0, prefix.size()), prefix);
    return false;
  }
  EXPECT_EQ(out, want);
  return true;
}

void cut_short(const std::string& path, size_t bytes) {
  // The content is read before the file is opened again, since opening it with trunc empties it.
  // The assertion keeps the unsigned subtraction below from wrapping; cutting 30 bytes off 100
  // leaves the first 70.
  const std::string content = slurp(path);
  ASSERT_GE(content.size(), bytes);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << content.substr(0, content.size() - bytes);
}

// A missing name still has to return a reference, so the first variable stands in and `vars` must
// not be empty. The reference holds only until `vars` is resized.
Var& File::var(const std::string& name) {
  for (Var& v : vars)
    if (v.name == name) return v;
  ADD_FAILURE() << "no fixture variable " << name;
  return vars.front();
}

void write(const std::string& path, const File& file) {
  int id = -1;
  // netcdf4 takes precedence: classic_variant is ignored when both are set.
  const int format = file.netcdf4                ? NC_NETCDF4
                     : file.classic_variant != 0 ? file.classic_variant
                                                 : NC_CLASSIC_MODEL;
  check(nc_create(path.c_str(), NC_CLOBBER | format, &id), "create");
  std::vector<int> dimids;
  // Keeps the lengths as given, with UNLIMITED still -1, so that the record dimension can be
  // recognised when the counts are worked out.
  std::vector<long> lengths;
  for (const auto& [name, length] : file.dims) {
    int dimid = -1;
    const size_t len =
        length == File::UNLIMITED ? NC_UNLIMITED : static_cast<size_t>(length);
    check(nc_def_dim(id, name.c_str(), len, &dimid), "def_dim");
    dimids.push_back(dimid);
    lengths.push_back(length);
  }
  // The index is valid in file.dims, dimids and lengths alike, because all three are filled in the
  // same order. An unknown name fails the test and falls back to index 0.
  auto dim_index = [&](const std::string& name) {
    for (size_t k = 0; k < file.dims.size(); ++k)
      if (file.dims[k].first == name) return k;
    ADD_FAILURE() << "no fixture dimension " << name;
    return size_t{0};
  };
  std::vector<int> varids;
  for (const Var& v : file.vars) {
    std::vector<int> ids;
    for (const std::string& d : v.dims) ids.push_back(dimids[dim_index(d)]);
    int varid = -1;
    check(nc_def_var(id, v.name.c_str(), v.type, static_cast<int>(ids.size()),
                     ids.data(), &varid),
          "def_var");
    varids.push_back(varid);
  }
  // The classic format accepts data only after define mode has ended, so every dimension and
  // variable is defined before the first value is written.
  check(nc_enddef(id), "enddef");
  for (size_t n = 0; n < file.vars.size(); ++n) {
    const Var& v = file.vars[n];
    // Such a variable is defined but gets no data from here, and it adds no records.
    if (v.values.empty()) continue;
    std::vector<size_t> start(v.dims.size(), 0);
    std::vector<size_t> count;
    // The record count is not stored anywhere; it follows from the number of values. For (time,
    // lat, lon) with 18 x 36 cells, `fixed` is 648, so 7776 values make 12 records. Values left
    // over after the last full record are not written.
    size_t fixed = 1;
    for (const std::string& d : v.dims) {
      const long length = lengths[dim_index(d)];
      count.push_back(length == File::UNLIMITED ? 0
                                                : static_cast<size_t>(length));
      if (length != File::UNLIMITED) fixed *= static_cast<size_t>(length);
    }
    // A zero marks the record dimension, or a fixed one of length 0. In the latter case `fixed` is
    // 0 too, and the count stays 0 instead of dividing by zero.
    for (size_t& c : count)
      if (c == 0) c = fixed == 0 ? 0 : v.values.size() / fixed;
    // A variable without dimensions has no start or count to give, so it is written whole. In both
    // calls the library converts the doubles to the declared type.
    if (v.dims.empty()) {
      check(nc_put_var_double(id, varids[n], v.values.data()), "put");
    } else {
      check(nc_put_vara_double(id, varids[n], start.data(), count.data(),
                               v.values.data()),
            "put");
    }
  }
  check(nc_close(id), "close");
}

// `ntime` sets only the length of the "time" values. The records of `var` follow from the size of
// `data`, so the caller has to pass ntime x lat x lon values for the two to agree.
File monthly(const std::vector<double>& lat, const std::vector<double>& lon,
             long ntime, const std::string& var,
             const std::vector<double>& data) {
  File f;
  f.dims = {{"lat", static_cast<long>(lat.size())},
            {"lon", static_cast<long>(lon.size())},
            {"time", File::UNLIMITED}};
  f.vars.push_back({"lat", NC_FLOAT, {"lat"}, lat});
  f.vars.push_back({"lon", NC_FLOAT, {"lon"}, lon});
  f.vars.push_back({"time", NC_INT, {"time"}, ramp(ntime, 1, 1)});
  f.vars.push_back({var, NC_FLOAT, {"time", "lat", "lon"}, data});
  return f;
}

std::vector<double> ramp(long n, double a, double step) {
  std::vector<double> v;
  // Each value is computed from its index, so rounding errors do not add up along a long ramp. A
  // count of zero or less gives no values.
  for (long k = 0; k < n; ++k) v.push_back(a + step * static_cast<double>(k));
  return v;
}

// Latitudes run from -85 to 85 and longitudes from 0 to 350. A record has 648 values, so the ramp
// goes on across records: the second one starts at -20 + 6.48 = -13.52.
File ten_degree_series(long records) {
  return monthly(ramp(18, -85, 10), ramp(36, 0, 10), records, "tas",
                 ramp(records * 18 * 36, -20, 0.01));
}

// Both ramps start at -20, so the first 12 records of the two files hold equal values.
void write_base_and_anomalies(const TempDir& dir) {
  write(dir.path("base.nc"), ten_degree_series(12));
  write(dir.path("anom.nc"), ten_degree_series(24));
}

Result run(const std::string& exe, const std::vector<std::string>& args,
           rlim_t address_space, bool unprivileged) {
  // The streams go to files, not pipes, so a child that prints a lot cannot block while the parent
  // only waits. The directory lasts until both files have been read.
  TempDir capture;
  const std::string out_path = capture.path("stdout");
  const std::string err_path = capture.path("stderr");
  const pid_t pid = start_process(exe, args, [&] {
    // The redirections come before the limit and the change of user: the capture directory is open
    // to its owner only, and descriptors already opened stay usable afterwards.
    redirect(1, out_path);
    redirect(2, err_path);
    if (address_space != 0) {
      const rlimit limit{address_space, address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    const uid_t nobody = 65534;
    // The order matters: once the user id has been given up, the process may no longer change its
    // groups. If any step fails, the child ends here and does not run the tool with root's rights.
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 ||
         setuid(nobody) != 0))
      _exit(126);
  });
  Result result;
  result.status = wait_for_end(pid);
  // Negative when no child was made or it could not be waited for. A tool that could not be
  // started is not caught here; it shows as status 127.
  if (result.status < 0) {
    ADD_FAILURE() << "could not run " << exe;
    return result;
  }
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

void redirect(int fd, const std::string& path) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // open returns the lowest free descriptor, which is `fd` itself if that was closed; closing it
  // as a spare would undo the redirection. If the open fails, `fd` stays as inherited.
  if (file < 0 || file == fd) return;
  dup2(file, fd);
  close(file);
}

Reader::Reader(const std::string& path) {
  check(nc_open(path.c_str(), NC_NOWRITE, &id_), "open");
}

Reader::~Reader() {
  // The id is still negative when the open failed, and then there is nothing to close.
  if (id_ >= 0) nc_close(id_);
}

int Reader::format() const {
  int f = -1;
  check(nc_inq_format(id_, &f), "inq_format");
  return f;
}

int Reader::global_atts() const {
  int n = -1;
  check(nc_inq_natts(id_, &n), "inq_natts");
  return n;
}

std::vector<std::string> Reader::dim_names() const {
  int n = 0;
  check(nc_inq_ndims(id_, &n), "inq_ndims");
  std::vector<std::string> names;
  // Ids count up from 0 in the order of definition, so the names come out in that order;
  // var_names() relies on the same rule.
  for (int d = 0; d < n; ++d) {
    char name[NC_MAX_NAME + 1];
    check(nc_inq_dimname(id_, d, name), "inq_dimname");
    names.emplace_back(name);
  }
  return names;
}

long Reader::dim(const std::string& name) const {
  int d = -1;
  size_t len = 0;
  check(nc_inq_dimid(id_, name.c_str(), &d), "inq_dimid");
  check(nc_inq_dimlen(id_, d, &len), "inq_dimlen");
  // For the record dimension this is the number of records written so far.
  return static_cast<long>(len);
}

bool Reader::unlimited(const std::string& name) const {
  int d = -1;
  int u = -1;
  check(nc_inq_dimid(id_, name.c_str(), &d), "inq_dimid");
  check(nc_inq_unlimdim(id_, &u), "inq_unlimdim");
  // The library reports -1 for a file without a record dimension, which matches no valid id.
  return d == u;
}

std::vector<std::string> Reader::var_names() const {
  int n = 0;
  check(nc_inq_nvars(id_, &n), "inq_nvars");
  std::vector<std::string> names;
  for (int v = 0; v < n; ++v) {
    char name[NC_MAX_NAME + 1];
    check(nc_inq_varname(id_, v, name), "inq_varname");
    names.emplace_back(name);
  }
  return names;
}

int Reader::varid(const std::string& var) const {
  int v = -1;
  check(nc_inq_varid(id_, var.c_str(), &v), "inq_varid");
  return v;
}

nc_type Reader::type(const std::string& var) const {
  nc_type t = NC_NAT;
  check(nc_inq_vartype(id_, varid(var), &t), "inq_vartype");
  return t;
}

std::vector<std::string> Reader::var_dims(const std::string& var) const {
  int n = 0;
  // The library is not told the size of the array, so it has room for the largest permitted number
  // of dimensions.
  int ids[NC_MAX_VAR_DIMS];
  check(nc_inq_varndims(id_, varid(var), &n), "inq_varndims");
  check(nc_inq_vardimid(id_, varid(var), ids), "inq_vardimid");
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) {
    char name[NC_MAX_NAME + 1];
    check(nc_inq_dimname(id_, ids[k], name), "inq_dimname");
    names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> Reader::att_names(const std::string& var) const {
  int n = 0;
  check(nc_inq_varnatts(id_, varid(var), &n), "inq_varnatts");
  std::vector<std::string> names;
  for (int a = 0; a < n; ++a) {
    char name[NC_MAX_NAME + 1];
    check(nc_inq_attname(id_, varid(var), a, name), "inq_attname");
    names.emplace_back(name);
  }
  return names;
}

std::string Reader::text(const std::string& var, const std::string& att) const {
  size_t len = 0;
  check(nc_inq_attlen(id_, varid(var), att.c_str(), &len), "inq_attlen");
  // Sized from the stored length, with no terminator added or removed. "month" gives 5 characters;
  // stored with a trailing zero it would give 6 and compare unequal.
  std::string value(len, '\0');
  check(nc_get_att_text(id_, varid(var), att.c_str(), value.data()), "get_att");
  return value;
}

nc_type Reader::att_type(const std::string& var, const std::string& att) const {
  nc_type t = NC_NAT;
  check(nc_inq_atttype(id_, varid(var), att.c_str(), &t), "inq_atttype");
  return t;
}

std::vector<float> Reader::float_att(const std::string& var,
                                     const std::string& att) const {
  size_t len = 0;
  check(nc_inq_attlen(id_, varid(var), att.c_str(), &len), "inq_attlen");
  std::vector<float> values(len);
  check(nc_get_att_float(id_, varid(var), att.c_str(), values.data()),
        "get_att");
  return values;
}

std::vector<float> Reader::floats(const std::string& var) const {
  int n = 0;
  int ids[NC_MAX_VAR_DIMS];
  check(nc_inq_varndims(id_, varid(var), &n), "inq_varndims");
  check(nc_inq_vardimid(id_, varid(var), ids), "inq_vardimid");
  // Starting from 1 makes a variable without dimensions count as one value. A record variable
  // without records gives 0, and the read is skipped.
  size_t total = 1;
  for (int k = 0; k < n; ++k) {
    size_t len = 0;
    check(nc_inq_dimlen(id_, ids[k], &len), "inq_dimlen");
    total *= len;
  }
  std::vector<float> values(total);
  if (total > 0)
    check(nc_get_var_float(id_, varid(var), values.data()), "get_var");
  return values;
}

std::vector<int> Reader::ints(const std::string& var) const {
  // Used only for the number of values. They are read again as integers because a float cannot
  // hold every int: 16777217 would come back as 16777216.
  const std::vector<float> f = floats(var);
  std::vector<int> values(f.size());
  if (!values.empty())
    check(nc_get_var_int(id_, varid(var), values.data()), "get_var");
  return values;
}

void expect_monthly_layout(const Reader& nc, long nlat, long nlon, long ntime,
                           const std::string& var) {
  using names = std::vector<std::string>;
  EXPECT_EQ(nc.format(), NC_FORMAT_CLASSIC);
  EXPECT_EQ(nc.global_atts(), 0);
  EXPECT_EQ(nc.dim_names(), (names{"lat", "lon", "time"}));
  EXPECT_EQ(nc.dim("lat"), nlat);
  EXPECT_EQ(nc.dim("lon"), nlon);
  EXPECT_EQ(nc.dim("time"), ntime);
  EXPECT_TRUE(nc.unlimited("time"));
  EXPECT_EQ(nc.var_names(), (names{"lat", "lon", "time", var}));
  EXPECT_EQ(nc.type("lat"), NC_FLOAT);
  EXPECT_EQ(nc.type("lon"), NC_FLOAT);
  EXPECT_EQ(nc.type("time"), NC_INT);
  EXPECT_EQ(nc.type(var), NC_FLOAT);
  EXPECT_EQ(nc.var_dims(var), (names{"time", "lat", "lon"}));
  EXPECT_EQ(nc.att_names("lat"), (names{"units", "long_name"}));
  EXPECT_EQ(nc.text("lat", "units"), "degrees_north");  // no trailing zero
  EXPECT_EQ(nc.text("lat", "long_name"), "latitude");
  EXPECT_EQ(nc.att_names("lon"), (names{"units", "long_name"}));
  EXPECT_EQ(nc.text("lon", "units"), "degrees_east");
  EXPECT_EQ(nc.text("lon", "long_name"), "longitude");
  EXPECT_EQ(nc.att_names("time"), (names{"long_name"}));
  EXPECT_EQ(nc.text("time", "long_name"), "month");
  const std::vector<int> time = nc.ints("time");
  // An assertion, unlike the checks above, because the loop indexes `time` up to `ntime` and must
  // not run on a shorter vector.
  ASSERT_EQ(time.size(), static_cast<size_t>(ntime));
  for (long t = 0; t < ntime; ++t)
    EXPECT_EQ(time[static_cast<size_t>(t)], t + 1);
}

std::string read_bytes(const std::string& path) { return slurp(path); }

bool exists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link whose target is gone counts as absent.
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened gives an empty list. The order of iteration is unspecified,
  // hence the sort.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Watch::Watch(const std::string& dir, pid_t pid) : pid_(pid) {
  // Non-blocking, so that until() can read until the queue is empty without getting stuck;
  // close-on-exec, so that programs started later do not inherit it.
  changes_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(changes_, 0) << "inotify_init1: " << std::strerror(errno);
  if (changes_ >= 0) {
    const int watch =
        inotify_add_watch(changes_, dir.c_str(),
                          IN_CREATE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_DELETE | IN_CLOSE_WRITE);
    EXPECT_GE(watch, 0) << dir << ": " << std::strerror(errno);
  }
  // Without a pidfd the end of the child is still seen, on the next change
  // or within a tenth of a second.
  end_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

Watch::~Watch() {
  if (changes_ >= 0) close(changes_);
  if (end_ >= 0) close(end_);
}

bool Watch::ended() const {
  // With WNOHANG, waitid also returns 0 while the child is still running, and only the process id
  // tells the cases apart, so it starts as zero. WNOWAIT leaves the child to be reaped; after that
  // the call fails and the result is false.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid_), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

Watch::Outcome Watch::until(const std::function<bool()>& ready,
                            int guard_seconds) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // Tested first, so a child that has ended gives ENDED even if `ready()` holds as well. A
    // change that arrives between these tests and poll stays queued and wakes poll at once.
    if (ended()) return Outcome::ENDED;
    if (ready()) return Outcome::READY;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond term may be negative and then corrects the whole seconds. With a guard of
    // 120, from 10.9 s to 12.1 s: 120000 - 2000 + 800 = 118800 ms left.
    const long long left = guard_seconds * 1000LL -
                           (now.tv_sec - start.tv_sec) * 1000LL -
                           (now.tv_nsec - start.tv_nsec) / 1000000;
    if (left <= 0) return Outcome::TIMED_OUT;
    pollfd fds[2] = {{changes_, POLLIN, 0}, {end_, POLLIN, 0}};
    // The cap of a minute keeps the value within an int; a longer guard just takes more rounds.
    const int wait_ms = static_cast<int>(end_ >= 0 ? std::min(left, 60000LL)
                                                   : std::min(left, 100LL));
    // The result is not needed: after a change, a timeout or an interrupting signal alike, the
    // loop tests everything again.
    poll(fds, end_ >= 0 ? 2 : 1, wait_ms);
    // What changed does not matter, only that something did.
    char events[4096];
    // Unread events would make every later poll return at once and turn the loop into a busy one.
    // Emptying the queue before the conditions are tested again means that no change is missed.
    while (read(changes_, events, sizeof events) > 0) {
    }
  }
}

}  // namespace fixture
