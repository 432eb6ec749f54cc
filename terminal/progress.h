// The progress display of a long run on a terminal: one line on standard
// error, such as "meshfit  37%  444/1200 records", redrawn in place.
//
// It appears only when standard error is a terminal, and only once the run
// has lasted half a second, so quick runs and scripts see nothing: when
// standard error is not a terminal not a byte is written to it. It is
// redrawn at most ten times a second, reading a monotonic clock once per
// update call (callers make one call per record, never one per cell), and
// erased at the end of the run, before a failure's message and on an ending
// signal (the display registers its erase with the ending layer's hooks).
// Standard output is never touched.
//
// A run has one display, so its state is the process's own: the erase on a
// signal and in fail() must reach it without being handed an object.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_TERMINAL_PROGRESS_H
#define MONTHGRID_TERMINAL_PROGRESS_H

namespace terminal {

// Starts the display of `tool`'s work of `total` `unit` (a plural, such as
// "records"). Nothing is ever shown when standard error is not a terminal
// or `total` is not positive. Registers the erase of the line as an
// early-end hook (ending.h), whose signal handler it installs.
void start_progress(const char* tool, long total, const char* unit);

// Reports that `done` of the total are done. Reads the clock once; redraws
// the line when it is due. Cheap enough to call once per record.
void update_progress(long done);

// Erases the line if it is shown and ends the display: later updates show
// nothing. For the end of a run and before a failure's message.
void finish_progress();

}  // namespace terminal

#endif  // MONTHGRID_TERMINAL_PROGRESS_H
