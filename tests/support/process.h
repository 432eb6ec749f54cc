// The one way the tests start a tool as a separate process and learn how it
// ended: the child's standard input is /dev/null, a caller's own set-up
// (redirections, limits, environment, a mount namespace) runs in the child
// just before the tool replaces it, and its end is read as an exit status,
// or 128 + the signal that ended it.
// Stands on: POSIX.
#ifndef MONTHGRID_TESTS_PROCESS_H
#define MONTHGRID_TESTS_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace fixture {

// Starts `exe` with the arguments `args` (argv[0] is `exe`). `in_child` runs
// in the child first; it may end the child itself with a status of its own.
// `make_child` makes the child and returns its id in the parent, 0 in the
// child (fork, unless given: forkpty for a run on a terminal). A child that
// cannot start `exe` ends with status 127. Returns the child's id, or -1
// when no child was made.
pid_t start_process(const std::string& exe,
                    const std::vector<std::string>& args,
                    const std::function<void()>& in_child = {},
                    const std::function<pid_t()>& make_child = {});

// The exit status in a status of waitpid(2), or 128 + the signal that ended
// the process.
int exit_status(int wstatus);

// Waits for the end of the child `pid`: its exit_status(), or -1 when it
// cannot be waited for (no such child, or `pid` is -1).
int wait_for_end(pid_t pid);

}  // namespace fixture

#endif  // MONTHGRID_TESTS_PROCESS_H
