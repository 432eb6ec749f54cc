// flock(2) locks on the files that a run reads or changes.
// Stands on: the ending layer, the netCDF legacy C++ interface, POSIX.
#include "gridfile/filelock.h"

#include <dirent.h>
#include <fcntl.h>
#include <netcdfcpp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ending/ending.h"
#include "gridfile/gridfile.h"

namespace gridfile {

using ending::fail;

namespace {

[[noreturn]] void refuse_in_use(const char* path) {
  fail(std::string("File ") + path + " is in use by another run");
}

// Takes the lock on `fd` without waiting. Returns false when another
// process holds a conflicting lock; true also where the file system keeps
// no such locks (ENOLCK, EOPNOTSUPP, ENOSYS): the run goes on without one.
// The other failures of flock(2) need a bad descriptor or operation, or a
// wait.
bool take_lock(int fd, int operation) {
  return flock(fd, operation | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// The descriptors through which the process has `file` open, as the
// process lists them in /proc/self/fd. Returns false when it cannot list
// them.
bool descriptors_of(const struct stat& file, std::vector<int>& found) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    const int fd = static_cast<int>(number);
    struct stat st {};
    if (fd != dirfd(dir) && fstat(fd, &st) == 0 && st.st_dev == file.st_dev &&
        st.st_ino == file.st_ino)
      found.push_back(fd);
  }
  closedir(dir);
  return true;
}

// The lock goes on the netCDF library's own descriptor of the file: so it
// binds exactly the file that the library reads, also when the path has
// meanwhile come to name another one, and it does not conflict with the
// lock that the HDF5 layer of the library takes on a netCDF-4 file through
// that same descriptor. It lasts until the library closes the file at the
// end of the run. Where the process cannot list its descriptors, the lock
// goes on a descriptor of its own, opened by the path and left open.
void lock(const NcFile& file, const char* path, int operation) {
  if (!file.is_valid()) return;
  struct stat st {};
  // Gone since the library opened it: no other run can reach that file.
  if (stat(path, &st) != 0) return;
  std::vector<int> library;
  if (descriptors_of(st, library)) {
    // None: the path was replaced after the library's open.
    if (library.empty()) refuse_in_use(path);
    for (int fd : library)
      if (!take_lock(fd, operation)) refuse_in_use(path);
    return;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0 && !take_lock(fd, operation)) refuse_in_use(path);
}

}  // namespace

void lock_shared(const NcFile& file, const char* path) {
  lock(file, path, LOCK_SH);
}

void lock_exclusive(const NcFile& file, const char* path) {
  lock(file, path, LOCK_EX);
}

}  // namespace gridfile
