// Faults while writing: a disk that fills up, a file size limit, an output
// whose every write fails. Each run must end with a non-zero status and the
// reason in the user's sight, never with status 0 or a signal.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using fixture::File;
using fixture::TempDir;

namespace {

// Status of a child that could not set up its fault; its standard error
// says why.
constexpr int SETUP_FAILED = 125;

// What a child sets up before it starts the tool.
struct Fault {
  // A size limit on files the tool writes (RLIMIT_FSIZE), with SIGXFSZ
  // ignored, so that a write past it fails with EFBIG: an ignored signal
  // stays ignored across exec.
  rlim_t file_size = RLIM_INFINITY;
  // A directory on which a tmpfs of this many bytes is mounted in a mount
  // namespace of the child's own; empty for none.
  std::string tmpfs_dir;
  std::size_t tmpfs_bytes = 0;
  // A directory whose files are copied onto the tmpfs before the run and
  // replaced by the files on the tmpfs after it, so that the test sees what
  // the run left there; empty for none.
  std::string tmpfs_files;
};

bool write_text(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

[[noreturn]] void setup_failed(const char* what) {
  const std::string line =
      std::string(what) + ": " + std::strerror(errno) + "\n";
  const ssize_t n = write(2, line.data(), line.size());
  (void)n;
  _exit(SETUP_FAILED);
}

// Mounts the tmpfs in a new mount namespace; an unprivileged user gets a
// user namespace in which it is root first.
void mount_tmpfs(const Fault& f) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid == 0) {
    if (unshare(CLONE_NEWNS) != 0) setup_failed("unshare(CLONE_NEWNS)");
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      setup_failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      setup_failed("user namespace maps");
  }
  // Mounts made here must not reach the parent's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    setup_failed("mount --make-rprivate /");
  const std::string options = "size=" + std::to_string(f.tmpfs_bytes);
  if (mount("tmpfs", f.tmpfs_dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    setup_failed("mount -t tmpfs");
}

// Copies the files of `from` into `to`, which holds no other files then.
void copy_files(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(to, ec)) fs::remove(e.path(), ec);
  for (const auto& e : fs::directory_iterator(from, ec))
    fs::copy_file(e.path(), to + "/" + e.path().filename().string(), ec);
  if (ec) setup_failed("copying files");
}

// Runs `exe` in a child of its own and ends with its status (128 + the
// signal for a signal), after copying the files on the tmpfs back out.
[[noreturn]] void run_and_copy_back(const std::string& exe,
                                    const std::vector<std::string>& args,
                                    const Fault& f) {
  copy_files(f.tmpfs_files, f.tmpfs_dir);
  const int status = fixture::wait_for_end(fixture::start_process(exe, args));
  if (status < 0) setup_failed("fork");
  copy_files(f.tmpfs_dir, f.tmpfs_files);
  _exit(status);
}

// Reads both pipes to their ends, whichever has data first.
void drain(int out_fd, int err_fd, fixture::Result& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        texts[k]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_fds;
      }
    }
  }
}

// Runs `exe` with `args` under `fault`, with no standard input and its
// output captured through pipes, which no file size limit binds.
fixture::Result run(const std::string& exe,
                    const std::vector<std::string>& args, const Fault& fault) {
  int out[2];
  int err[2];
  fixture::Result result;
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }

  const pid_t pid = fixture::start_process(exe, args, [&] {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (!fault.tmpfs_dir.empty()) mount_tmpfs(fault);
    if (fault.file_size != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fault.file_size, fault.file_size};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) setup_failed("setrlimit");
    }
    if (!fault.tmpfs_files.empty()) run_and_copy_back(exe, args, fault);
  });
  close(out[1]);
  close(err[1]);
  if (pid > 0) drain(out[0], err[0], result);
  result.status = fixture::wait_for_end(pid);
  if (result.status < 0) ADD_FAILURE() << "could not run " << exe;
  return result;
}

struct Tool {
  const char* name;
  std::string exe;
  // Its arguments with the output (or, for capfield, its file) at `out`.
  std::vector<std::string> (*args)(const TempDir& dir, const std::string& out);
  // The line it prints first.
  std::string (*progress)(const TempDir& dir);
};

const Tool kAnomfold{
    "anomfold", ANOMFOLD_PATH,
    [](const TempDir& d, const std::string& out) {
      return std::vector<std::string>{d.path("base.nc"), d.path("anom.nc"),
                                      "tas", out};
    },
    [](const TempDir&) { return std::string("Applying anomalies for tas\n"); }};
const Tool kMeshfit{
    "meshfit", MESHFIT_PATH,
    [](const TempDir& d, const std::string& out) {
      return std::vector<std::string>{"1.0", d.path("anom.nc"), "tas", out};
    },
    [](const TempDir& d) { return "Regridding " + d.path("anom.nc") + "\n"; }};
const Tool kMeshfitNetcdf4{
    "meshfit --format=netcdf4", MESHFIT_PATH,
    [](const TempDir& d, const std::string& out) {
      return std::vector<std::string>{"--format=netcdf4", "1.0",
                                      d.path("anom.nc"), "tas", out};
    },
    [](const TempDir& d) { return "Regridding " + d.path("anom.nc") + "\n"; }};
const Tool kCapfield{
    "capfield", CAPFIELD_PATH,
    [](const TempDir&, const std::string& file) {
      return std::vector<std::string>{file, "tas", "max", "-5"};
    },
    [](const TempDir&) { return std::string(); }};

}  // namespace

// A disk that fills up during the run: the library's "No space left on
// device" reaches the user and the run ends with the library's status. The
// earlier output on that disk stays as it was, and the run's temporary file
// is gone.
TEST(Faults, FullDiskEndsWithTheLibraryMessage) {
  for (const Tool* tool : {&kAnomfold, &kMeshfit}) {
    SCOPED_TRACE(tool->name);
    TempDir dir;
    fixture::write_base_and_anomalies(dir);
    const std::string small = dir.path("small");
    const std::string files = dir.path("files");
    ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
    const std::string earlier = "an earlier result\n";
    std::ofstream(files + "/out.nc") << earlier;
    // Beside the earlier output, room for the header and a few records of
    // either output, not for all.
    Fault fault;
    fault.tmpfs_dir = small;
    fault.tmpfs_bytes = 16 * 1024;
    fault.tmpfs_files = files;
    const auto r = run(tool->exe, tool->args(dir, small + "/out.nc"), fault);
    if (r.status == SETUP_FAILED)
      GTEST_SKIP() << "no size-limited tmpfs can be mounted here: " << r.err;
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.out, tool->progress(dir) + "No space left on device\n");
    EXPECT_EQ(fixture::entries(files), std::vector<std::string>{"out.nc"});
    EXPECT_EQ(fixture::read_bytes(files + "/out.nc"), earlier);
  }
}

// The same on every machine: a file size limit makes every write past it
// fail with EFBIG. No output is left, whether even the header could not be
// written or a few records were; capfield, which rewrites rows inside its file,
// fails at the first row it writes back past the limit, leaving the rows before
// it changed.
TEST(Faults, FileSizeLimitEndsWithTheLibraryMessage) {
  const struct {
    const char* name;
    const Tool* tool;
    rlim_t limit;
    int status;
    std::string out;  // "@" is the directory; "%" the tool's progress line
  } cases[] = {
      {"anomfold, no room for the header", &kAnomfold, 0, 1,
       "Couldn't create file @out.nc\n"},
      {"anomfold, room for a few records", &kAnomfold, 20000, 3,
       "%File too large\n"},
      {"meshfit, no room for the header", &kMeshfit, 0, 1,
       "Couldn't create file @out.nc\n"},
      {"meshfit, room for a record", &kMeshfit, 300000, 3, "%File too large\n"},
      // The HDF5 library says no more than that its write failed; the run
      // ends as it does on a classic output, not in the library's own exit.
      {"meshfit netCDF-4, no room for the header", &kMeshfitNetcdf4, 0, 1,
       "Couldn't create file @out.nc\n"},
      {"meshfit netCDF-4, room for a chunk", &kMeshfitNetcdf4, 40000, 3,
       "%NetCDF: HDF error\n"},
      {"capfield, limit inside the file", &kCapfield, 30000, 3,
       "File too large\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixture::write_base_and_anomalies(dir);
    const std::string base_before = fixture::read_bytes(dir.path("base.nc"));
    const std::string anom_before = fixture::read_bytes(dir.path("anom.nc"));
    const bool in_place = c.tool == &kCapfield;
    const std::string target =
        in_place ? dir.path("anom.nc") : dir.path("out.nc");
    Fault fault;
    fault.file_size = c.limit;
    const auto r = run(c.tool->exe, c.tool->args(dir, target), fault);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    std::string want = dir.expand(c.out);
    if (want.rfind('%', 0) == 0) want = c.tool->progress(dir) + want.substr(1);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(fixture::read_bytes(dir.path("base.nc")), base_before);
    if (in_place) {
      // The clamp reached the rows before the limit, and none after it.
      const std::string after = fixture::read_bytes(dir.path("anom.nc"));
      ASSERT_EQ(after.size(), anom_before.size());
      EXPECT_NE(after.substr(0, c.limit), anom_before.substr(0, c.limit));
      EXPECT_EQ(after.substr(c.limit), anom_before.substr(c.limit));
    } else {
      EXPECT_EQ(fixture::read_bytes(dir.path("anom.nc")), anom_before);
      // Neither the output nor its temporary file is left.
      EXPECT_EQ(fixture::entries(dir.dir),
                (std::vector<std::string>{"anom.nc", "base.nc"}));
    }
  }
}

// An output on which every write fails (/dev/full): the creation already
// fails, and the tool says so. The output is named through a link: after a
// failed creation the library removes the path it was given, and as root
// that would be the device itself.
TEST(Faults, OutputOnDevFullIsRefused) {
  struct stat st {};
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode))
    GTEST_SKIP() << "this machine has no /dev/full device";
  for (const Tool* tool : {&kAnomfold, &kMeshfit}) {
    SCOPED_TRACE(tool->name);
    TempDir dir;
    fixture::write_base_and_anomalies(dir);
    const std::string full = dir.path("full.nc");
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    const auto r = fixture::run(tool->exe, tool->args(dir, full));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "Couldn't create file " + full + "\n");
    struct stat after {};
    EXPECT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
  }
}
