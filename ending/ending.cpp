// Stands on: the C++ standard library and POSIX signals.
#include "ending/ending.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace ending {

namespace {

// The signals that end a run from outside.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The registered hooks. The signal handler reads them, so they are a plain
// array and a count that is raised only after its slot is filled.
constexpr int MAX_HOOKS = 4;
Hook hooks[MAX_HOOKS] = {};
volatile std::sig_atomic_t hook_count = 0;

// Async-signal-safe.
void run_hooks() {
  const int count = hook_count;
  for (int i = 0; i < count; ++i) hooks[i]();
}

// Runs inside a failed allocation, so it builds no string of its own.
void out_of_memory() {
  run_hooks();
  std::fputs("Out of memory\n", stdout);
  std::fflush(stdout);
  std::exit(1);
}

// Runs the hooks, then ends the process by the signal's default action.
// The other ending signals are blocked meanwhile (the handler's mask), so
// the hooks run once.
void end_on_signal(int sig) {
  run_hooks();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(sig, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

}  // namespace

void on_early_end(Hook hook) {
  const int count = hook_count;
  for (int i = 0; i < count; ++i)
    if (hooks[i] == hook) return;
  if (count == MAX_HOOKS) return;
  hooks[count] = hook;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  hook_count = count + 1;
}

void fail(const std::string& line) { fail(line, 1); }

void fail(const std::string& line, int status) {
  run_hooks();
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::exit(status);
}

void exit_on_out_of_memory() { std::set_new_handler(out_of_memory); }

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : ENDING_SIGNALS) sigaddset(&set, sig);
  return set;
}

void end_cleanly_on_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  action.sa_mask = ending_signals();
  for (int sig : ENDING_SIGNALS) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace ending
