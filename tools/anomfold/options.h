// anomfold's command line: its --help, its table of options (options.cpp)
// and what they ask for.
// Stands on: the file code.
#ifndef MONTHGRID_TOOLS_ANOMFOLD_OPTIONS_H
#define MONTHGRID_TOOLS_ANOMFOLD_OPTIONS_H

#include "grid/fold.h"
#include "gridfile/kept.h"
#include "gridfile/storage.h"

namespace anomfold {

// What the command line asks for.
struct Options {
  bool by_date = false;   // --by-date: each record gets its own month's base
  Fold fold = Fold::add;  // --subtract, --divide
  gridfile::KeepOptions keep;  // --keep-time, --keep-attributes
  gridfile::Storage storage;   // --format, --deflate
  int first = 0;               // the index in argv of <basefile>
};

// Answers --help and --version, then reads the options and the four
// arguments after them by anomfold's table, ending the run with status 1 and
// the usage line on an option that the table lacks or another count of
// arguments.
Options read_command_line(int argc, char** argv);

}  // namespace anomfold

#endif  // MONTHGRID_TOOLS_ANOMFOLD_OPTIONS_H
