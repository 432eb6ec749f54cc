// The temporary output of a run, its move onto the output path once it is
// complete, and its removal at every other end of the run.
// Stands on: the ending layer, the netCDF C and legacy C++ interfaces, POSIX.
#include "gridfile/output.h"

#include <fcntl.h>
#include <limits.h>
#include <netcdf.h>
#include <netcdfcpp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "gridfile/gridfile.h"

namespace gridfile {

namespace {

// The run's one output. It is process-wide because the exit and signal
// handlers that remove the temporary file take no arguments. The handlers
// read only temporary_path and temporary_exists: a plain array, filled while
// the ending signals are blocked, and a flag set once the file exists.
char temporary_path[PATH_MAX];
volatile std::sig_atomic_t temporary_exists = 0;
struct Output {
  std::string path;    // the output path as the user gave it, for messages
  std::string target;  // the file that the path names, through links
};
Output run_output;

// Async-signal-safe: called from the signal handler as well.
void remove_temporary() {
  if (temporary_exists == 0) return;
  unlink(temporary_path);
  temporary_exists = 0;
}

[[noreturn]] void refuse_output(const char* path) {
  ending::fail(std::string("Couldn't create file ") + path);
}

// The directory part of `path` ("." for none) and its last component.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows `path` through symbolic links to the file that it names, which
// need not exist. Returns false for a loop of links or a link that cannot
// be read.
bool follow_links(std::string& path) {
  constexpr int MAX_LINKS = 40;  // as the kernel allows in one lookup
  for (int hop = 0; hop < MAX_LINKS; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return false;
    const std::string link(buffer.data(), static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : directory_of(path) + "/" + link;
  }
  return false;
}

// Six letters or digits, from the system's random source or, failing that,
// from the process id and the clock.
std::string random_suffix(unsigned attempt) {
  std::uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    bits = (static_cast<std::uint64_t>(getpid()) << 32) ^
           static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
           (std::uint64_t{attempt} * 0x9E3779B97F4A7C15u);
  }
  static const char LETTERS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int k = 0; k < 6; ++k) {
    suffix += LETTERS[bits % 62];
    bits /= 62;
  }
  return suffix;
}

// The netCDF file of the run's temporary output, open from begin_output to
// commit_output. It is never closed on a failure: the exit handler removes
// its file, and closing it then would only write the header of a file that
// is gone.
NcFile* temporary_file = nullptr;
// Whether that file is a netCDF-4 one.
bool temporary_netcdf4 = false;

// At an exit before commit_output: removes the temporary file, and for a
// netCDF-4 one ends the process at once, with the exit's status and the
// standard streams flushed. The HDF5 library's own exit handler would
// otherwise close the abandoned file, compressing and writing the chunks
// that its cache still holds into a file that is gone, and after a write
// that failed (a full disk, a file size limit) it crashes there. Registered
// after the temporary file's create, which has started the HDF5 library, so
// that it runs before the library's handler.
void end_at_exit(int status, void*) {
  remove_temporary();
  if (temporary_file == nullptr || !temporary_netcdf4) return;
  std::fflush(nullptr);
  _exit(status);
}

// Creates the temporary file ".<name>.<random>" beside `target` as an empty
// file of `format`, through the netCDF library's exclusive create (so the file
// gets the library's permissions), and records it for the exit and signal
// handlers; returns false when it cannot. The file is made anew rather than
// made first and then truncated by the library's create: the file system
// forces a file truncated and rewritten out to disk when it is closed,
// which would cost an output's whole write-out. The ending signals are
// blocked meanwhile, so that a handler removes the file exactly when this
// run created it.
bool create_temporary(const std::string& target, FileFormat format) {
  // The name is shortened so that the hidden name fits a directory entry
  // (255 bytes) whenever the output's own name does.
  constexpr std::size_t MAX_NAME = 255 - 8;
  const std::string name = name_of(target);
  const std::string prefix = target.substr(0, target.size() - name.size()) +
                             "." + name.substr(0, MAX_NAME) + ".";
  // The ending signals wait while the temporary file is created, so that
  // the cleanup removes it exactly when this run created it.
  const sigset_t blocked = ending::ending_signals();
  sigset_t before;
  constexpr unsigned ATTEMPTS = 100;
  for (unsigned attempt = 0; attempt < ATTEMPTS; ++attempt) {
    const std::string candidate = prefix + random_suffix(attempt);
    if (candidate.size() >= sizeof temporary_path) return false;
    sigprocmask(SIG_BLOCK, &blocked, &before);
    int ncid = -1;
    const int status = nc_create(candidate.c_str(),
                                 NC_NOCLOBBER | create_flags(format), &ncid);
    const bool taken = status == EEXIST || status == NC_EEXIST;
    const bool created = status == NC_NOERR && nc_close(ncid) == NC_NOERR;
    // A failure other than a taken name leaves no file of that name but one
    // that the exclusive create made itself (when not even a header fits):
    // it is this run's, and goes.
    if (!created && !taken) unlink(candidate.c_str());
    if (created) {
      std::memcpy(temporary_path, candidate.c_str(), candidate.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      temporary_exists = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (created) return true;
    if (!taken) return false;
  }
  return false;
}

}  // namespace

NcFile& begin_output(const char* path, FileFormat format) {
  run_output.path = path;
  run_output.target = path;
  if (run_output.target.empty() || run_output.target.back() == '/' ||
      !follow_links(run_output.target))
    refuse_output(path);
  // Refused as the netCDF library would refuse to write it: a node that is
  // not a regular file must stay as it is, and a write-protected output is
  // not replaced.
  struct stat st {};
  if (stat(run_output.target.c_str(), &st) == 0 &&
      (!S_ISREG(st.st_mode) ||
       faccessat(AT_FDCWD, run_output.target.c_str(), W_OK, AT_EACCESS) != 0))
    refuse_output(path);

  ending::on_early_end(remove_temporary);
  ending::end_cleanly_on_signals();
  if (!create_temporary(run_output.target, format)) refuse_output(path);
  static bool registered = false;
  if (!registered) on_exit(end_at_exit, nullptr);
  registered = true;
  // Opened for writing, the empty file takes the layout's definitions as a
  // newly created one would, and is written through the same calls. It
  // keeps the format of its create: an open takes a file's format from the
  // file.
  temporary_file = new NcFile(temporary_path, NcFile::Write);
  temporary_netcdf4 = format == FileFormat::netcdf4;
  if (!temporary_file->is_valid()) refuse_output(path);
  // The tools write every value that an output holds, so the library's
  // filling of new records with the fill value would only write each byte
  // twice.
  temporary_file->set_fill(NcFile::NoFill);
  return *temporary_file;
}

void commit_output() {
  temporary_file->close();
  delete temporary_file;
  temporary_file = nullptr;
  struct stat st {};
  const bool replacing =
      stat(run_output.target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (replacing) chmod(temporary_path, st.st_mode & 07777);
  if (rename(temporary_path, run_output.target.c_str()) != 0)
    refuse_output(run_output.path.c_str());
  temporary_exists = 0;
}

}  // namespace gridfile
