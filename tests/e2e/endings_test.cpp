// How runs end for the files around them. A run of anomfold or meshfit that
// fails in any way (its own refusal, the netCDF library's fatal error, a
// signal) leaves an existing output exactly as it was and no new file in its
// directory; a run that succeeds replaces the output whole, keeps its mode
// and writes through a link. Outputs that are not regular files are refused
// and left in place. Runs on one file exclude each other through flock(2)
// locks, which a test (or a script) can hold too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::TempDir;
using names = std::vector<std::string>;

namespace {

const std::string kAnomfold = ANOMFOLD_PATH;
const std::string kMeshfit = MESHFIT_PATH;
const std::string kCapfield = CAPFIELD_PATH;

// The arguments of a run of `tool` on the inputs of
// fixture::write_base_and_anomalies.
std::vector<std::string> args_of(const std::string& tool, const TempDir& dir,
                                 const std::string& var,
                                 const std::string& out) {
  if (tool == kAnomfold)
    return {dir.path("base.nc"), dir.path("anom.nc"), var, out};
  return {"0.5", dir.path("anom.nc"), var, out};
}

const char* name_of(const std::string& tool) {
  return tool == kAnomfold ? "anomfold" : "meshfit";
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// Writes `bytes` to `path` with the permission bits `mode`.
void write_file(const std::string& path, const std::string& bytes,
                mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

// A tool started as a separate process, its output in a file.
struct Started {
  pid_t pid = -1;
  std::string out_path;
};

Started start(const std::string& exe, const std::vector<std::string>& args,
              const std::string& out_path) {
  return {fixture::start_process(exe, args,
                                 [&] { fixture::redirect(1, out_path); }),
          out_path};
}

// Waits for the end of `s`: its exit status, or 128 + the signal.
int wait_for(const Started& s) { return fixture::wait_for_end(s.pid); }

// The size of the hidden temporary output in `dir`, or -1 while there is
// none.
long temporary_size(const TempDir& dir) {
  for (const std::string& name : fixture::entries(dir.dir)) {
    if (name.rfind(".out.nc.", 0) != 0) continue;
    struct stat st {};
    if (stat(dir.path(name).c_str(), &st) == 0) return st.st_size;
  }
  return -1;
}

// A monthly grid file of `records` records of nlat x nlon cells, written one
// record at a time, for runs that last long enough to be interrupted.
void write_series(const std::string& path, int nlat, int nlon, int records) {
  int id = -1, lat_dim, lon_dim, time_dim, lat, lon, time, tas;
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &id), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "lat", static_cast<size_t>(nlat), &lat_dim), 0);
  ASSERT_EQ(nc_def_dim(id, "lon", static_cast<size_t>(nlon), &lon_dim), 0);
  ASSERT_EQ(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim), 0);
  ASSERT_EQ(nc_def_var(id, "lat", NC_FLOAT, 1, &lat_dim, &lat), 0);
  ASSERT_EQ(nc_def_var(id, "lon", NC_FLOAT, 1, &lon_dim, &lon), 0);
  ASSERT_EQ(nc_def_var(id, "time", NC_INT, 1, &time_dim, &time), 0);
  const int dims[] = {time_dim, lat_dim, lon_dim};
  ASSERT_EQ(nc_def_var(id, "tas", NC_FLOAT, 3, dims, &tas), 0);
  ASSERT_EQ(nc_set_fill(id, NC_NOFILL, nullptr), 0);
  ASSERT_EQ(nc_enddef(id), 0);
  std::vector<float> axis;
  for (int j = 0; j < nlat; ++j)
    axis.push_back(-89.0f + 178.0f * static_cast<float>(j) /
                                static_cast<float>(nlat - 1));
  ASSERT_EQ(nc_put_var_float(id, lat, axis.data()), 0);
  axis.clear();
  for (int i = 0; i < nlon; ++i)
    axis.push_back(360.0f * static_cast<float>(i) / static_cast<float>(nlon));
  ASSERT_EQ(nc_put_var_float(id, lon, axis.data()), 0);
  std::vector<float> record(static_cast<size_t>(nlat) * nlon);
  for (int t = 0; t < records; ++t) {
    for (size_t k = 0; k < record.size(); ++k)
      record[k] = static_cast<float>(t) + 0.001f * static_cast<float>(k % 997);
    const size_t start[] = {static_cast<size_t>(t), 0, 0};
    const size_t count[] = {1, static_cast<size_t>(nlat),
                            static_cast<size_t>(nlon)};
    ASSERT_EQ(nc_put_vara_float(id, tas, start, count, record.data()), 0);
    const int month = t + 1;
    const size_t at = static_cast<size_t>(t);
    ASSERT_EQ(nc_put_var1_int(id, time, &at, &month), 0);
  }
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// An earlier result under the output's name: any bytes will do.
const std::string kEarlier = "an earlier result, not to be lost\n";

}  // namespace

// Failures after the output was begun: the tool's own refusal once the
// output is defined, and the library's fatal error (status 3) during the
// definitions. The earlier output stays byte for byte, and the temporary
// file is gone.
TEST(Endings, FailureLeavesTheOutputAsItWas) {
  const struct {
    const char* name;
    bool text_data;  // anom.nc's data stored as text, which cannot be read
    const char* var;
    int status;
    const char* second_line;  // after the progress line; nullptr: the
                              // tool's own read refusal
  } failures[] = {
      {"own refusal after the open", true, "tas", 1, nullptr},
      {"library status 3", false, "time", 3,
       "NetCDF: String match to name in use\n"},
  };
  for (const std::string& tool : {kAnomfold, kMeshfit}) {
    for (const auto& f : failures) {
      SCOPED_TRACE(std::string(name_of(tool)) + ": " + f.name);
      TempDir dir;
      fixture::write_base_and_anomalies(dir);
      if (f.text_data) {
        File anom = fixture::ten_degree_series(24);
        anom.var("tas").type = NC_CHAR;
        anom.var("tas").values.clear();
        fixture::write(dir.path("anom.nc"), anom);
      }
      const std::string out = dir.path("out.nc");
      write_file(out, kEarlier, 0640);
      const names before = fixture::entries(dir.dir);
      const auto r = fixture::run(tool, args_of(tool, dir, f.var, out));
      EXPECT_EQ(r.status, f.status) << r.out << r.err;
      const std::string progress =
          tool == kAnomfold ? std::string("Applying anomalies for ") + f.var
                            : "Regridding " + dir.path("anom.nc");
      const std::string refusal = tool == kAnomfold
                                      ? "Failed reading anomaly data\n"
                                      : "Failed reading data\n";
      EXPECT_EQ(r.out,
                progress + "\n" + (f.second_line ? f.second_line : refusal));
      EXPECT_EQ(fixture::read_bytes(out), kEarlier);
      EXPECT_EQ(mode_of(out) & 07777, 0640u);
      EXPECT_EQ(fixture::entries(dir.dir), before);
    }
  }
}

// A signal half-way through a run that lasts a while: the temporary file is
// removed, the earlier output stays, and the run ends by that signal.
TEST(Endings, SignalLeavesTheOutputAsItWas) {
  const struct {
    std::string tool;
    int sig;
  } cases[] = {
      {kAnomfold, SIGINT}, {kMeshfit, SIGINT},  {kMeshfit, SIGTERM},
      {kMeshfit, SIGHUP},  {kMeshfit, SIGPIPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.tool)) + ", " + strsignal(c.sig));
    TempDir dir;
    // anomfold: 15 years of 360 x 720 cells, a 187 MB output; meshfit: 200
    // records onto the 0.5 degree grid, a 207 MB output.
    if (c.tool == kAnomfold) {
      write_series(dir.path("base.nc"), 360, 720, 12);
      write_series(dir.path("anom.nc"), 360, 720, 180);
    } else {
      write_series(dir.path("anom.nc"), 18, 36, 200);
    }
    if (HasFatalFailure()) return;
    const std::string out = dir.path("out.nc");
    write_file(out, kEarlier, 0644);
    const names before = fixture::entries(dir.dir);
    TempDir capture;
    const Started run =
        start(c.tool, args_of(c.tool, dir, "tas", out), capture.path("stdout"));
    // Half-way: once 40 MB of the output are written, as the directory's
    // changes tell.
    fixture::Watch watch(dir.dir, run.pid);
    const auto outcome =
        watch.until([&] { return temporary_size(dir) >= 40L * 1024 * 1024; });
    if (outcome != fixture::Watch::Outcome::ENDED) kill(run.pid, c.sig);
    ASSERT_EQ(outcome, fixture::Watch::Outcome::READY)
        << "the run ended or hung before it was interrupted";
    EXPECT_EQ(wait_for(run), 128 + c.sig);
    EXPECT_EQ(fixture::read_bytes(out), kEarlier);
    EXPECT_EQ(fixture::entries(dir.dir), before);
  }
}

// A success replaces the output with the complete new file, which reads
// back whole: a new output gets the mode that the umask leaves, an existing
// one keeps its own, and an output named through a link is written through
// it, the link staying a link.
TEST(Endings, SuccessReplacesTheOutputWhole) {
  const mode_t umask_bits = umask(0);
  umask(umask_bits);
  const struct {
    const char* name;
    bool existing;  // an earlier output (mode 0604) at the target
    bool link;      // the output path is a link to sub/target.nc
    mode_t mode;    // the output's permission bits afterwards
    bool second;    // the earlier output has a second name, other.nc
  } cases[] = {
      {"new output", false, false, 0666 & ~umask_bits, false},
      {"existing output", true, false, 0604, false},
      {"through a link to a new file", false, true, 0666 & ~umask_bits, false},
      {"through a link to an existing file", true, true, 0604, false},
      {"existing output with a second name", true, false, 0604, true},
  };
  for (const std::string& tool : {kAnomfold, kMeshfit}) {
    TempDir ref;
    fixture::write_base_and_anomalies(ref);
    const auto made =
        fixture::run(tool, args_of(tool, ref, "tas", ref.path("ref.nc")));
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::string want = fixture::read_bytes(ref.path("ref.nc"));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name_of(tool)) + ": " + c.name);
      TempDir dir;
      fixture::write_base_and_anomalies(dir);
      ASSERT_EQ(mkdir(dir.path("sub").c_str(), 0755), 0);
      const std::string target =
          c.link ? dir.path("sub/target.nc") : dir.path("out.nc");
      // Larger than the new output, so that a file only overwritten in
      // place would show its tail.
      const std::string earlier(1 << 20, 'x');
      if (c.existing) write_file(target, earlier, 0604);
      // The earlier file itself is not changed: under its other name it
      // keeps its bytes.
      if (c.second) {
        ASSERT_EQ(link(target.c_str(), dir.path("other.nc").c_str()), 0);
      }
      if (c.link) {
        ASSERT_EQ(symlink("sub/target.nc", dir.path("out.nc").c_str()), 0);
      }
      const auto r =
          fixture::run(tool, args_of(tool, dir, "tas", dir.path("out.nc")));
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(fixture::read_bytes(target), want);
      EXPECT_EQ(mode_of(target) & 07777, c.mode);
      fixture::Reader nc(target);
      const long nlat = tool == kAnomfold ? 18 : 360;
      fixture::expect_monthly_layout(nc, nlat, 2 * nlat, 24, "tas");
      names left{"anom.nc", "base.nc", "out.nc", "sub"};
      if (c.second) {
        EXPECT_EQ(fixture::read_bytes(dir.path("other.nc")), earlier);
        left.insert(left.begin() + 2, "other.nc");
      }
      EXPECT_EQ(fixture::entries(dir.dir), left);
      if (c.link) {
        EXPECT_TRUE(S_ISLNK(mode_of(dir.path("out.nc"))));
        EXPECT_EQ(fixture::entries(dir.path("sub")), names{"target.nc"});
      }
    }
  }
}

// Two runs writing one output at the same time: a long run, and a short one
// started and ended while the long one is half-way through its file. Each
// writes a file of its own, so the output is the whole result of the run that
// ended last.
TEST(Endings, ConcurrentRunsLeaveOneWholeOutput) {
  TempDir dir;
  write_series(dir.path("long.nc"), 18, 36, 100);
  write_series(dir.path("short.nc"), 18, 36, 5);
  if (HasFatalFailure()) return;
  const auto made = fixture::run(
      kMeshfit, {"0.5", dir.path("long.nc"), "tas", dir.path("ref.nc")});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const names inputs = fixture::entries(dir.dir);
  TempDir capture;
  const Started long_run =
      start(kMeshfit, {"0.5", dir.path("long.nc"), "tas", dir.path("out.nc")},
            capture.path("long"));
  // Once the long run has written 10 MB of its 104 MB, wherever it writes.
  const auto largest_new_file = [&] {
    off_t largest = 0;
    for (const std::string& name : fixture::entries(dir.dir)) {
      struct stat st {};
      if (std::find(inputs.begin(), inputs.end(), name) == inputs.end() &&
          stat(dir.path(name).c_str(), &st) == 0)
        largest = std::max(largest, st.st_size);
    }
    return largest;
  };
  fixture::Watch watch(dir.dir, long_run.pid);
  const auto outcome =
      watch.until([&] { return largest_new_file() >= 10L * 1024 * 1024; });
  // The long run is held (SIGSTOP) with its file half written while the
  // short one runs, so that it ends last however the machine is loaded.
  if (outcome != fixture::Watch::Outcome::ENDED) kill(long_run.pid, SIGSTOP);
  ASSERT_EQ(outcome, fixture::Watch::Outcome::READY)
      << "the long run ended or hung before the short one started";
  int wstatus = 0;
  ASSERT_EQ(waitpid(long_run.pid, &wstatus, WUNTRACED), long_run.pid);
  ASSERT_TRUE(WIFSTOPPED(wstatus)) << "the long run ended before it was held";
  const Started short_run =
      start(kMeshfit, {"0.5", dir.path("short.nc"), "tas", dir.path("out.nc")},
            capture.path("short"));
  EXPECT_EQ(wait_for(short_run), 0);
  kill(long_run.pid, SIGCONT);
  EXPECT_EQ(wait_for(long_run), 0);
  EXPECT_TRUE(fixture::read_bytes(dir.path("out.nc")) ==
              fixture::read_bytes(dir.path("ref.nc")));
  EXPECT_EQ(fixture::entries(dir.dir),
            (names{"long.nc", "out.nc", "ref.nc", "short.nc"}));
}

// A netCDF-4 output ends as a classic one does: a failure after the output
// was begun (the tool's own refusal, the library's status 3) and a signal
// half-way leave the earlier output as it was and no file beside it; a
// success replaces it whole, through a link, keeping its mode.
TEST(Endings, Netcdf4OutputsEndAsClassicOnes) {
  for (const std::string& tool : {kAnomfold, kMeshfit}) {
    for (const bool text_data : {true, false}) {
      SCOPED_TRACE(std::string(name_of(tool)) +
                   (text_data ? ": own refusal" : ": library status 3"));
      TempDir dir;
      fixture::write_base_and_anomalies(dir);
      if (text_data) {
        File anom = fixture::ten_degree_series(24);
        anom.var("tas").type = NC_CHAR;
        anom.var("tas").values.clear();
        fixture::write(dir.path("anom.nc"), anom);
      }
      const std::string out = dir.path("out.nc");
      write_file(out, kEarlier, 0640);
      const names before = fixture::entries(dir.dir);
      std::vector<std::string> args =
          args_of(tool, dir, text_data ? "tas" : "time", out);
      args.insert(args.begin(), "--format=netcdf4");
      const auto r = fixture::run(tool, args);
      EXPECT_EQ(r.status, text_data ? 1 : 3) << r.out << r.err;
      EXPECT_EQ(fixture::read_bytes(out), kEarlier);
      EXPECT_EQ(mode_of(out) & 07777, 0640u);
      EXPECT_EQ(fixture::entries(dir.dir), before);
    }
  }

  {
    SCOPED_TRACE("meshfit, SIGTERM");
    TempDir dir;
    // 200 records onto the 0.5 degree grid, uncompressed: 207 MB.
    write_series(dir.path("anom.nc"), 18, 36, 200);
    if (HasFatalFailure()) return;
    const std::string out = dir.path("out.nc");
    write_file(out, kEarlier, 0644);
    const names before = fixture::entries(dir.dir);
    std::vector<std::string> args = args_of(kMeshfit, dir, "tas", out);
    args.insert(args.begin(), "--deflate=0");
    TempDir capture;
    const Started run = start(kMeshfit, args, capture.path("stdout"));
    fixture::Watch watch(dir.dir, run.pid);
    const auto outcome =
        watch.until([&] { return temporary_size(dir) >= 40L * 1024 * 1024; });
    if (outcome != fixture::Watch::Outcome::ENDED) kill(run.pid, SIGTERM);
    ASSERT_EQ(outcome, fixture::Watch::Outcome::READY)
        << "the run ended or hung before it was interrupted";
    EXPECT_EQ(wait_for(run), 128 + SIGTERM);
    EXPECT_EQ(fixture::read_bytes(out), kEarlier);
    EXPECT_EQ(fixture::entries(dir.dir), before);
  }

  for (const std::string& tool : {kAnomfold, kMeshfit}) {
    SCOPED_TRACE(std::string(name_of(tool)) + ": success through a link");
    TempDir dir;
    fixture::write_base_and_anomalies(dir);
    ASSERT_EQ(mkdir(dir.path("sub").c_str(), 0755), 0);
    const std::string target = dir.path("sub/target.nc");
    write_file(target, std::string(1 << 20, 'x'), 0604);
    ASSERT_EQ(symlink("sub/target.nc", dir.path("out.nc").c_str()), 0);
    std::vector<std::string> args =
        args_of(tool, dir, "tas", dir.path("out.nc"));
    args.insert(args.begin(), "--deflate=1");
    const auto r = fixture::run(tool, args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(S_ISLNK(mode_of(dir.path("out.nc"))));
    EXPECT_EQ(mode_of(target) & 07777, 0604u);
    const fixture::Reader nc(target);
    EXPECT_EQ(nc.format(), NC_FORMAT_NETCDF4);
    EXPECT_EQ(nc.floats("tas").size(),
              tool == kAnomfold ? 24u * 18 * 36 : 24u * 360 * 720);
    EXPECT_EQ(fixture::entries(dir.path("sub")), names{"target.nc"});
    EXPECT_EQ(fixture::entries(dir.dir),
              (names{"anom.nc", "base.nc", "out.nc", "sub"}));
  }
}

namespace {

// Runs anomfold and meshfit with an output at `node`, which `make` creates,
// and checks that both refuse it before creating anything and leave the
// node as it was. Returns false when `make` fails with EPERM.
bool expect_node_refused(const std::function<int(const std::string&)>& make,
                         const char* what) {
  for (const std::string& tool : {kAnomfold, kMeshfit}) {
    SCOPED_TRACE(std::string(name_of(tool)) + ": " + what);
    TempDir dir;
    fixture::write_base_and_anomalies(dir);
    const std::string node = dir.path("node");
    if (make(node) != 0) {
      EXPECT_EQ(errno, EPERM) << std::strerror(errno);
      return false;
    }
    // Through a link as well: the link is followed to the node.
    EXPECT_EQ(symlink("node", dir.path("link.nc").c_str()), 0);
    struct stat before {};
    EXPECT_EQ(lstat(node.c_str(), &before), 0);
    const names entries = fixture::entries(dir.dir);
    for (const std::string& out : {node, dir.path("link.nc")}) {
      const auto r = fixture::run(tool, args_of(tool, dir, "tas", out));
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.out, "Couldn't create file " + out + "\n");
      struct stat after {};
      EXPECT_EQ(lstat(node.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_rdev, before.st_rdev);
      EXPECT_EQ(fixture::entries(dir.dir), entries);
    }
    if (S_ISDIR(before.st_mode)) {
      EXPECT_EQ(fixture::entries(node), names{});
    }
  }
  return true;
}

}  // namespace

TEST(Endings, OutputThatIsNotARegularFileIsRefused) {
  expect_node_refused(
      [](const std::string& p) { return mkfifo(p.c_str(), 0644); },
      "named pipe");
  expect_node_refused(
      [](const std::string& p) { return mkdir(p.c_str(), 0755); }, "directory");
}

// A node of the full device, made in the test's own directory.
TEST(Endings, OutputThatIsADeviceIsRefused) {
  const bool made = expect_node_refused(
      [](const std::string& p) {
        return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7));
      },
      "device");
  if (!made) GTEST_SKIP() << "device nodes cannot be made here";
}

namespace {

// Takes a flock(2) lock on `path` for the test process; -1 on failure.
int hold_lock(const std::string& path, int operation) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || flock(fd, operation | LOCK_NB) != 0) return -1;
  return fd;
}

}  // namespace

// A lock that the test holds on a tool's file: an exclusive one keeps every
// tool off it, a shared one keeps capfield off but lets anomfold and
// meshfit read. A refused run changes nothing and creates no output, and no
// run leaves a lock behind.
TEST(Endings, LockedFilesAreRefused) {
  const struct {
    const char* name;
    std::string tool;
    const char* locked;
    int operation;
    int status;
  } cases[] = {
      {"anomfold, base locked", kAnomfold, "base.nc", LOCK_EX, 1},
      {"anomfold, anomalies locked", kAnomfold, "anom.nc", LOCK_EX, 1},
      {"meshfit, input locked", kMeshfit, "anom.nc", LOCK_EX, 1},
      {"capfield, file locked", kCapfield, "anom.nc", LOCK_EX, 1},
      {"capfield, file shared", kCapfield, "anom.nc", LOCK_SH, 1},
      {"anomfold, inputs shared", kAnomfold, "base.nc", LOCK_SH, 0},
      {"anomfold, anomalies shared", kAnomfold, "anom.nc", LOCK_SH, 0},
      {"meshfit, input shared", kMeshfit, "anom.nc", LOCK_SH, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixture::write_base_and_anomalies(dir);
    const std::string locked = dir.path(c.locked);
    const std::string base_before = fixture::read_bytes(dir.path("base.nc"));
    const std::string anom_before = fixture::read_bytes(dir.path("anom.nc"));
    const names before = fixture::entries(dir.dir);
    const int fd = hold_lock(locked, c.operation);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<std::string> args =
        c.tool == kCapfield
            ? std::vector<std::string>{locked, "tas", "max", "-5"}
            : args_of(c.tool, dir, "tas", dir.path("out.nc"));
    const auto r = fixture::run(c.tool, args);
    close(fd);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 1) {
      EXPECT_EQ(r.out, "File " + locked + " is in use by another run\n");
      EXPECT_EQ(fixture::read_bytes(dir.path("base.nc")), base_before);
      EXPECT_EQ(fixture::read_bytes(dir.path("anom.nc")), anom_before);
      EXPECT_EQ(fixture::entries(dir.dir), before);
    }
    // Once the test lets go, the files are free again.
    for (const char* name : {"base.nc", "anom.nc"}) {
      const int again = hold_lock(dir.path(name), LOCK_EX);
      EXPECT_GE(again, 0) << name;
      if (again >= 0) close(again);
    }
  }
}
