// What climbase's output keeps of its input: with --keep-time, a time axis
// of climatological statistics, each month's time in the middle of that
// month in its first year, "climatology" naming the variable
// "climatology_bnds" of its bounds, from the start of the month in its first
// year to the end of the month in its last, in days since January 1 of the
// earliest first year and the input's calendar; with --keep-attributes, the
// data variable's cell_methods extended as a climatology's: "time: mean
// within years time: <statistic> over years" (a trailing "time: mean" of
// the input becomes the first half).
// Stands on: the grid library, the file code, the netCDF C and legacy C++
// interfaces.
#ifndef MONTHGRID_TOOLS_CLIMBASE_CLIMATE_TIME_H
#define MONTHGRID_TOOLS_CLIMBASE_CLIMATE_TIME_H

#include "grid/climatology.h"
#include "gridfile/gridfile.h"
#include "gridfile/kept.h"
#include "tools/climbase/chosen_records.h"

namespace climbase {

// What the output keeps: gridfile::find_kept's choice for
// --keep-attributes; with --keep-time, the input's "time" (for its
// attributes, kept as double) without its bounds. Ends the run with status
// 1 and "--keep-time needs dates: the "time" of <path> gives none" for a
// series without dates.
gridfile::Kept find_climate_kept(const NcFile& in, const char* path,
                                 const char* var_name,
                                 const gridfile::KeepOptions& keep,
                                 const ChosenRecords& chosen, int argc,
                                 char** argv);

// In define mode, after gridfile::define_layout with `kept`: the units,
// "climatology" and "climatology_bnds" of --keep-time, and the cell_methods
// of --keep-attributes.
void define_climate(NcFile& out, const gridfile::Layout& layout,
                    const gridfile::Kept& kept, MonthStat stat,
                    const ChosenRecords& chosen);

// Writes the twelve time values: 1 to 12, or with --keep-time the months'
// middles and their climatology bounds.
void write_climate_time(NcFile& out, const gridfile::Layout& layout,
                        const gridfile::Kept& kept,
                        const ChosenRecords& chosen);

}  // namespace climbase

#endif  // MONTHGRID_TOOLS_CLIMBASE_CLIMATE_TIME_H
