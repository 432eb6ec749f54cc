#include "endings.h"

#include <atomic>
#include <csignal>

namespace gridfile {

namespace {

// The registered hooks. A signal handler reads them, so they are a plain
// array and a count that is raised only after its slot is filled.
constexpr int MAX_HOOKS = 4;
EndingHook hooks[MAX_HOOKS] = {};
volatile std::sig_atomic_t hook_count = 0;

}  // namespace

void on_early_end(EndingHook hook) {
  const int count = hook_count;
  for (int i = 0; i < count; ++i)
    if (hooks[i] == hook) return;
  if (count == MAX_HOOKS) return;
  hooks[count] = hook;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  hook_count = count + 1;
}

void run_early_end_hooks() {
  const int count = hook_count;
  for (int i = 0; i < count; ++i) hooks[i]();
}

}  // namespace gridfile
