// The options on an output's storage that anomfold, meshfit and climbase
// share, --format and --deflate, as entries of their tables of options; the
// words, checks and texts are the file code's (gridfile/storage.h).
// Stands on: the file code, the terminal code.
#ifndef MONTHGRID_TOOLS_STORAGE_OPTIONS_H
#define MONTHGRID_TOOLS_STORAGE_OPTIONS_H

#include "gridfile/storage.h"
#include "terminal/options.h"

namespace storage_options {

// The output's formats.
inline constexpr terminal::OptionWord FORMATS[] = {
    {gridfile::CLASSIC, gridfile::CLASSIC_HELP},
    {gridfile::NETCDF4, gridfile::NETCDF4_HELP},
};

inline constexpr terminal::Option FORMAT =
    terminal::word_option(gridfile::FORMAT_OPTION, FORMATS,
                          gridfile::is_file_format, gridfile::FORMAT_REFUSAL)
        .by_default(gridfile::CLASSIC);

// Given alone, --deflate asks for netcdf4.
inline constexpr terminal::Option DEFLATE =
    terminal::value_option(gridfile::DEFLATE_OPTION, "N",
                           gridfile::is_deflate_level,
                           gridfile::DEFLATE_REFUSAL, gridfile::DEFLATE_HELP)
        .by_default(gridfile::DEFAULT_DEFLATE)
        .belongs_to(gridfile::FORMAT_OPTION, gridfile::NETCDF4,
                    gridfile::DEFLATE_CLASSIC_REFUSAL)
        .implies_owner();

// The storage that a command line read by a table with both asks for.
inline gridfile::Storage read(const terminal::CommandLine& line) {
  return gridfile::read_storage(line.value(gridfile::FORMAT_OPTION),
                                line.value(gridfile::DEFLATE_OPTION));
}

}  // namespace storage_options

#endif  // MONTHGRID_TOOLS_STORAGE_OPTIONS_H
