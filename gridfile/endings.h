// What the run does when it ends early: a tool's own failure (fail()), a
// failed allocation, and an ending signal. The file code removes its
// temporary output itself; code above it that has something to undo at such
// an end (the terminal's progress line) registers a hook here, so that the
// file code never calls it by name.
#ifndef MONTHGRID_GRIDFILE_ENDINGS_H
#define MONTHGRID_GRIDFILE_ENDINGS_H

namespace gridfile {

// A cleanup run at an early end. It is called from signal handlers too, so
// it must be async-signal-safe (write(2), no allocation, no stdio).
using EndingHook = void (*)();

// Adds `hook` to the cleanups of an early end; adding the same hook again
// does nothing. Holds a few hooks (one per kind of cleanup); more are
// ignored.
void on_early_end(EndingHook hook);

// Runs the registered hooks in the order in which they were added.
// Async-signal-safe.
void run_early_end_hooks();

}  // namespace gridfile

#endif  // MONTHGRID_GRIDFILE_ENDINGS_H
