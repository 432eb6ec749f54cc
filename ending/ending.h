// How a run of a tool ends early: its own failure (one line on standard
// output and an exit status), a failed allocation, and an ending signal.
//
// Code that has something to undo at such an end (the file code's temporary
// output, the terminal's progress line) registers a hook here; every early
// end runs the hooks in the order in which they were added, so no layer
// calls a higher one by name. The normal end of a run needs none of this.
// Stands on: the C++ standard library and POSIX signals.
#ifndef MONTHGRID_ENDING_ENDING_H
#define MONTHGRID_ENDING_ENDING_H

#include <signal.h>

#include <string>

namespace ending {

// A cleanup run at an early end. It is called from the signal handler too,
// so it must be async-signal-safe (write(2), unlink(2), no allocation, no
// stdio).
using Hook = void (*)();

// Adds `hook` to the cleanups of an early end; adding the same hook again
// does nothing. Holds a few hooks (one per kind of cleanup); more are
// ignored.
void on_early_end(Hook hook);

// Runs the registered hooks, prints `line` on standard output, flushes it
// and ends the process with status 1.
[[noreturn]] void fail(const std::string& line);

// The same with the exit status `status`.
[[noreturn]] void fail(const std::string& line, int status);

// Makes a failed memory allocation anywhere in the process run the hooks,
// print "Out of memory" and end it with status 1.
void exit_on_out_of_memory();

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE run the hooks and then end the
// process as their default actions would (the signal raised again). A
// signal that the process was started with ignored (as by nohup) stays
// ignored. Calling it again does nothing.
void end_cleanly_on_signals();

// The signals of end_cleanly_on_signals() as one set, for code that blocks
// them while it changes what the hooks undo.
sigset_t ending_signals();

}  // namespace ending

#endif  // MONTHGRID_ENDING_ENDING_H
