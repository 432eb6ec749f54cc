// The progress display of a long run on a terminal: one line on standard
// error, such as "meshfit  37%  444/1200 records", redrawn in place.
//
// It appears only when standard error is a terminal, and only once the run
// has lasted half a second, so quick runs and scripts see nothing: when
// standard error is not a terminal not a byte is written to it. It is
// redrawn at most ten times a second, reading a monotonic clock once per
// update call (callers make one call per record, never one per cell), and
// erased at the end of the run, before a failure's message (the display
// registers its erase with the file code's early-end hooks, which fail()
// runs) and on SIGINT or SIGTERM. Standard output is never touched.
//
// A run has one display, so its state is the process's own: the erase on a
// signal and in fail() must reach it without being handed an object.
#ifndef MONTHGRID_TERMINAL_PROGRESS_H
#define MONTHGRID_TERMINAL_PROGRESS_H

namespace terminal {

// Starts the display of `tool`'s work of `total` `unit` (a plural, such as
// "records"). Nothing is ever shown when standard error is not a terminal
// or `total` is not positive. Installs the signal handlers of
// install_erase_on_signal() and registers erase_progress() as an early-end
// hook of the file code.
void start_progress(const char* tool, long total, const char* unit);

// Reports that `done` of the total are done. Reads the clock once; redraws
// the line when it is due. Cheap enough to call once per record.
void update_progress(long done);

// Erases the line if it is shown and ends the display: later updates show
// nothing. For the end of a run and before a failure's message.
void finish_progress();

// Erases the line if it is shown, using only write(2): safe inside a signal
// handler.
void erase_progress();

// Makes SIGINT and SIGTERM erase the line and then end the process as they
// would have without a handler (the default action, re-raised). A signal
// that already has a handler of its own is left to it; that handler should
// call erase_progress(), as the output code's handler does through the
// early-end hooks.
void install_erase_on_signal();

}  // namespace terminal

#endif  // MONTHGRID_TERMINAL_PROGRESS_H
