// climbase's --help and options.
#ifndef MONTHGRID_TOOLS_CLIMBASE_OPTIONS_H
#define MONTHGRID_TOOLS_CLIMBASE_OPTIONS_H

#include "grid/climatology.h"
#include "gridfile/kept.h"
#include "gridfile/storage.h"
#include "tools/climbase/chosen_records.h"

namespace climbase {

// What the command line asks for.
struct Options {
  MonthStat stat = MonthStat::mean;  // --stat
  Years years;                       // --years
  int min_years = 1;                 // --min-years
  gridfile::KeepOptions keep;        // --keep-time, --keep-attributes
  gridfile::Storage storage;         // --format, --deflate
  int first = 0;                     // the index of <infile> in argv
};

// Answers --help and --version, reads the options and checks that three
// arguments follow them; ends the run with status 1 and the usage line or
// an option's refusal otherwise.
Options read_command_line(int argc, char** argv);

}  // namespace climbase

#endif  // MONTHGRID_TOOLS_CLIMBASE_OPTIONS_H
