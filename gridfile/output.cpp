// The temporary output of a run, its move onto the output path once it is
// complete, and its removal at every other end of the run.
#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <netcdf.h>
#include <netcdfcpp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

#include "endings.h"
#include "gridfile.h"

namespace gridfile {

namespace {

// The signals that end a run from outside, after which the temporary file
// is removed.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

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

void remove_temporary_at_exit() { remove_temporary(); }

void end_on_signal(int sig) {
  remove_temporary();
  // What code above the file code has to undo, such as erasing a progress
  // line on the terminal so that the shell's prompt starts on a clean line.
  run_early_end_hooks();

  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(sig, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : ENDING_SIGNALS) sigaddset(&set, sig);
  return set;
}

[[noreturn]] void refuse_output(const char* path) {
  fail(std::string("Couldn't create file ") + path);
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

// Creates the temporary file ".<name>.<random>" beside `target` as an empty
// classic file, through the netCDF library's exclusive create (so the file
// gets the library's permissions), and records it for the exit and signal
// handlers; returns false when it cannot. The file is made anew rather than
// made first and then truncated by the library's create: the file system
// forces a file truncated and rewritten out to disk when it is closed,
// which would cost an output's whole write-out. The ending signals are
// blocked meanwhile, so that a handler removes the file exactly when this
// run created it.
bool create_temporary(const std::string& target) {
  // The name is shortened so that the hidden name fits a directory entry
  // (255 bytes) whenever the output's own name does.
  constexpr std::size_t MAX_NAME = 255 - 8;
  const std::string name = name_of(target);
  const std::string prefix = target.substr(0, target.size() - name.size()) +
                             "." + name.substr(0, MAX_NAME) + ".";
  const sigset_t blocked = ending_signals();
  sigset_t before;
  constexpr unsigned ATTEMPTS = 100;
  for (unsigned attempt = 0; attempt < ATTEMPTS; ++attempt) {
    const std::string candidate = prefix + random_suffix(attempt);
    if (candidate.size() >= sizeof temporary_path) return false;
    sigprocmask(SIG_BLOCK, &blocked, &before);
    int ncid = -1;
    const int status = nc_create(candidate.c_str(), NC_NOCLOBBER, &ncid);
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

// The system's count of a file's pages in the page cache (Linux 6.5 and
// later; new system calls have one number on every architecture).
#ifndef __NR_cachestat
#define __NR_cachestat 451
#endif
struct CacheRange {
  std::uint64_t offset, length;  // a length of 0: to the end of the file
};
struct CacheStat {
  std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
};

// Drops the cached pages of `target`, the existing output that the run is
// about to replace, when all of them are written out: its data stays whole
// on disk for any reader, and the new output's pages take the place of the
// old ones in memory instead of growing the cache past them. Pages that the
// cache has not held lately cost a writing run more system time than pages
// just freed (on a virtual machine that hands free memory back to its host,
// about 1 s per GB), which made a rerun slower than a first run. A page
// still to be written out is left alone, since dropping it would first
// start the write-out of a file that is about to go; where the system
// cannot say, nothing is dropped.
void drop_cached_pages(const std::string& target) {
  const int fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  CacheRange range{0, 0};
  CacheStat pages{};
  if (syscall(__NR_cachestat, fd, &range, &pages, 0) == 0 && pages.dirty == 0 &&
      pages.writeback == 0)
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// Leaves the freeing of the blocks of `fd`, an open file whose last name is
// gone, to a child process that closes it once the run has ended. Freeing a
// large file's blocks (and, on a file system mounted with discard,
// discarding them) takes about 0.3 s per GB inside the last close, which a
// first run does not pay; nothing of the file can be seen any more. The
// child holds nothing else of the run (no lock, no standard stream, so that
// a caller reading the run's output does not wait for it), learns of the
// run's end from the end of a pipe, and ends as a signal's default action
// would. Where no child can be started, the run frees the blocks itself.
void free_after_run(int fd) {
  int end_of_run[2];
  if (pipe2(end_of_run, O_CLOEXEC) != 0) {
    close(fd);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : ENDING_SIGNALS) signal(sig, SIG_DFL);
    if (dup2(fd, 0) < 0 || dup2(end_of_run[0], 1) < 0) _exit(0);
    close_range(2, ~0U, 0);
    char byte = 0;
    while (read(1, &byte, 1) < 0 && errno == EINTR) {
    }
    close(0);
    _exit(0);
  }
  close(end_of_run[0]);
  close(fd);
  if (pid < 0) close(end_of_run[1]);
  // Otherwise the pipe's write end stays open until the run ends.
}

// Puts the complete temporary file in the place of the existing output in
// one step, and then removes the old output, which the exchange has left
// under the hidden name. A plain rename onto an existing file makes the file
// system (ext4, as a safeguard for files replaced by a rename) first start
// the write-out of all of the new file's data, inside the rename: for a
// large output that takes longer than writing it did. The exchange leaves
// the write-out to the system, as for a new output. The old file's name goes
// at once; its blocks are freed after the run (free_after_run). Returns
// false, having changed nothing, where the file system cannot exchange; the
// caller then renames. When the old entry cannot be removed (something else
// took the output's place meanwhile, such as a directory), the two are
// exchanged back and the run ends with "Couldn't create file <path>".
bool exchange_with_target() {
  if (renameat2(AT_FDCWD, temporary_path, AT_FDCWD, run_output.target.c_str(),
                RENAME_EXCHANGE) != 0)
    return false;
  const int old_output =
      open(temporary_path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (unlink(temporary_path) == 0) {
    temporary_exists = 0;
    if (old_output >= 0) free_after_run(old_output);
    return true;
  }
  if (old_output >= 0) close(old_output);
  renameat2(AT_FDCWD, temporary_path, AT_FDCWD, run_output.target.c_str(),
            RENAME_EXCHANGE);
  refuse_output(run_output.path.c_str());
}

}  // namespace

void end_cleanly_on_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  action.sa_mask = ending_signals();  // one cleanup at a time
  for (int sig : ENDING_SIGNALS) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // Started with the signal ignored (as by nohup): it stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

NcFile& begin_output(const char* path) {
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
  if (S_ISREG(st.st_mode)) drop_cached_pages(run_output.target);

  end_cleanly_on_signals();
  static bool registered = false;
  if (!registered) std::atexit(remove_temporary_at_exit);
  registered = true;
  if (!create_temporary(run_output.target)) refuse_output(path);
  // Opened for writing, the empty file takes the layout's definitions as a
  // newly created one would, and is written through the same calls. It
  // keeps the classic format of its create: an open takes a file's format
  // from the file.
  temporary_file = new NcFile(temporary_path, NcFile::Write);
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
  if (replacing && exchange_with_target()) return;
  if (rename(temporary_path, run_output.target.c_str()) != 0)
    refuse_output(run_output.path.c_str());
  temporary_exists = 0;
}

}  // namespace gridfile
