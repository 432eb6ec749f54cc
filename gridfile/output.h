// An output file that appears whole or not at all.
//
// A tool writes its output to a temporary file beside the file that the
// output path names (through symbolic links), under the hidden name
// ".<name>.<random>", and puts it in that file's place only once it is
// complete. Until then an existing output stays exactly as it was, and a
// reader of the output path sees the old file or the new one, never a part.
//
// The temporary file is written without the netCDF library's fill mode:
// the library does not first fill each new record with the fill value, so
// the tool must write every value that the file holds, and each byte is
// written once.
//
// Every end of the run but commit_output removes the temporary file: the
// tool's own failures and the netCDF library's fatal errors (both end the
// process through exit), and the ending signals (through the ending
// layer's hooks), after which the process ends as the signal's default
// action would. Only a crash can leave the temporary file behind.
// Stands on: the netCDF legacy C++ interface.
#ifndef MONTHGRID_GRIDFILE_OUTPUT_H
#define MONTHGRID_GRIDFILE_OUTPUT_H

#include "gridfile/storage.h"

class NcFile;

namespace gridfile {

// Prepares the output `path` of the run: creates its new, empty temporary
// file through the netCDF library, as a file of `format` (storage.h) in
// define mode, and returns it. Ends the run with "Couldn't create file
// <path>" and status 1, before creating anything, when `path` names
// something that is not a regular file (a directory, a device, a named
// pipe, a socket) or an existing file that the process may not write; and
// when the temporary file cannot be created. The new file gets the
// permissions that the library gives a file that it creates (0666 less the
// umask). May be called once per run.
NcFile& begin_output(const char* path, FileFormat format);

// Completes the output begun by begin_output, after the caller's final
// sync: closes it (closing a classic file may still write its header, a
// netCDF-4 one its metadata), gives the temporary file the permission bits
// of the file that it replaces, if any, and renames it onto the output
// path. The rename replaces the old output in one step: a reader sees the
// old file or the new one. Ends the run with "Couldn't create file <path>"
// and status 1 when the rename fails.
void commit_output();

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_OUTPUT_H
