// Locks that keep the runs of the tools on one file apart.
//
// capfield holds an exclusive lock on the file that it changes in place;
// anomfold and meshfit hold a shared lock on each input while they read it,
// so that readers share a file freely and none of them reads a file that is
// being changed. The locks are flock(2) locks on the whole file, the kind
// that the flock(1) command takes, so that a script can hold them too. They
// last until the process ends. Where the file system keeps no such locks,
// a run goes on without one.
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_FILELOCK_H
#define MONTHGRID_GRIDFILE_FILELOCK_H

class NcFile;

namespace gridfile {

// Takes a shared lock, without waiting, on the file at `path` that `file`
// has just opened. Ends the run with "File <path> is in use by another run"
// and status 1 when another process holds an exclusive lock on it, or when
// the path has meanwhile come to name another file than the one opened. A
// file that failed to open is left to the netCDF library.
void lock_shared(const NcFile& file, const char* path);

// The same with an exclusive lock, refused when another process holds a
// lock of either kind.
void lock_exclusive(const NcFile& file, const char* path);

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_FILELOCK_H
