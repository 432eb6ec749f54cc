// Stands on: POSIX.
#include "tests/support/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fixture {

pid_t start_process(const std::string& exe,
                    const std::vector<std::string>& args,
                    const std::function<void()>& in_child,
                    const std::function<pid_t()>& make_child) {
  // Made before the child exists, so that the child allocates nothing to
  // start the tool.
  std::vector<char*> argv;
  // execv takes pointers to non-const characters but does not change them.
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = make_child ? make_child() : fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // If descriptor 0 was closed, open returns 0 itself, which must then stay open.
    if (in >= 0 && in != 0) {
      dup2(in, 0);
      close(in);
    }
    if (in_child) in_child();
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the parent.
    _exit(127);
  }
  return pid;
}

int exit_status(int wstatus) {
  // A tool killed by signal 9 gives 137.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

int wait_for_end(pid_t pid) {
  int wstatus = 0;
  // The sign is tested first because waitpid(-1) would reap any child.
  if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return -1;
  return exit_status(wstatus);
}

}  // namespace fixture
