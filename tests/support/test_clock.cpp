// A monotonic clock for the terminal tests, preloaded (LD_PRELOAD) into the
// tool that they run. Every reading of CLOCK_MONOTONIC is 150 milliseconds
// later than the one before, so the progress line of a run of a few records
// is due to appear and to be redrawn at fixed records, however fast the
// machine runs the tool. When MONTHGRID_TEST_CLOCK_FD names a file
// descriptor, each reading first takes one byte from it, waiting until the
// test gives one (at its end, readings no longer wait): the test then
// decides how far the run may go. Other clocks are read as usual.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr long long STEP = 150'000'000;  // nanoseconds per reading
long long readings = 0;

int ticks() {
  static const int fd = [] {
    const char* text = std::getenv("MONTHGRID_TEST_CLOCK_FD");
    return text != nullptr ? std::atoi(text) : -1;
  }();
  return fd;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* t) {
  if (clock != CLOCK_MONOTONIC)
    return static_cast<int>(syscall(SYS_clock_gettime, clock, t));
  const int saved = errno;
  if (ticks() >= 0) {
    char tick;
    while (read(ticks(), &tick, 1) < 0 && errno == EINTR) {
    }
  }
  errno = saved;
  ++readings;
  const long long ns = readings * STEP;
  t->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  t->tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return 0;
}
