// Stands on: the ending layer, POSIX.
#include "terminal/progress.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iostream>
#include <streambuf>

#include "ending/ending.h"

namespace terminal {

namespace {

constexpr int STDERR = 2;
// The line appears after this much of the run and is redrawn at most this
// often (nanoseconds).
constexpr long long SHOW_AFTER = 500'000'000;
constexpr long long REDRAW_EVERY = 100'000'000;
// The longest line drawn; longer tool names or units are cut.
constexpr int MAX_WIDTH = 120;

// What the display shows, set by start_progress().
struct Display {
  bool active = false;
  const char* tool = "";
  const char* unit = "";
  long total = 0;
  long long next_draw = 0;  // the clock's time of the next redraw
};
Display display;

// The width of the line on the terminal, 0 while none is shown. A signal
// handler reads it.
volatile std::sig_atomic_t shown_width = 0;

// A carriage return and blanks enough to cover the widest line, filled by
// start_progress() so that the erase only reads them.
char blanks[MAX_WIDTH + 1];

long long now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Writes all `n` bytes to standard error; false when the terminal refuses
// them. Keeps errno, so that a signal handler may call it.
bool write_all(const char* bytes, std::size_t n) {
  const int saved = errno;
  bool ok = true;
  while (n > 0) {
    const ssize_t written = write(STDERR, bytes, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ok = false;
      break;
    }
    bytes += written;
    n -= static_cast<std::size_t>(written);
  }
  errno = saved;
  return ok;
}

// A job put in the background of its shell leaves the terminal to the
// foreground: it draws nothing there.
bool in_foreground() { return tcgetpgrp(STDERR) == getpgrp(); }

void draw(long done) {
  char line[MAX_WIDTH + 2];
  line[0] = '\r';
  const long percent = done * 100 / display.total;
  int width =
      std::snprintf(line + 1, MAX_WIDTH + 1, "%s  %ld%%  %ld/%ld %s",
                    display.tool, percent, done, display.total, display.unit);
  if (width < 0) return;
  if (width > MAX_WIDTH) width = MAX_WIDTH;
  // Blanks over what is left of a wider line drawn before.
  const int previous = shown_width;
  const int padding = previous > width ? previous - width : 0;
  std::memset(line + 1 + width, ' ', static_cast<std::size_t>(padding));
  // Counted as shown before it is written, so that a signal that arrives
  // while or right after it is written still finds it to erase.
  shown_width = width > previous ? width : previous;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!write_all(line, static_cast<std::size_t>(1 + width + padding)))
    display.active = false;
}

// Erases the line if it is shown, using only write(2): safe inside a signal
// handler.
void erase_progress() {
  const int width = shown_width;
  if (width == 0) return;
  shown_width = 0;
  write_all(blanks, static_cast<std::size_t>(width + 1));
  write_all("\r", 1);
}

// The netCDF class interface prints its own diagnostics on std::cout and
// then ends the process. Standing between std::cout and its buffer, this
// erases the line before any text reaches the terminal, so that such a
// message starts on a clean line like the tools' own.
class EraseBeforeOutput : public std::streambuf {
 public:
  explicit EraseBeforeOutput(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type c) override {
    finish_progress();
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    return target_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    finish_progress();
    return target_->sputn(text, n);
  }
  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
};

// The buffer of std::cout before start_progress() put the eraser in front of
// it.
std::streambuf* cout_target = nullptr;

// Erases the line and gives std::cout its own buffer back before the
// eraser is destroyed with the other static objects.
void erase_at_exit() {
  finish_progress();
  std::cout.rdbuf(cout_target);
}

}  // namespace

void start_progress(const char* tool, long total, const char* unit) {
  if (total <= 0 || isatty(STDERR) != 1) return;
  display.active = true;
  display.tool = tool;
  display.unit = unit;
  display.total = total;
  display.next_draw = now() + SHOW_AFTER;
  blanks[0] = '\r';
  std::memset(blanks + 1, ' ', MAX_WIDTH);
  // Every early end (a failure's message, a failed allocation, an ending
  // signal) erases the line first.
  ending::on_early_end(erase_progress);
  ending::end_cleanly_on_signals();
  // Every other way out of the run erases the line too.
  if (cout_target == nullptr) {
    cout_target = std::cout.rdbuf();
    static EraseBeforeOutput erase_before_cout(cout_target);
    std::cout.rdbuf(&erase_before_cout);
    std::atexit(erase_at_exit);
  }
}

void update_progress(long done) {
  if (!display.active) return;
  const long long t = now();
  if (t < display.next_draw) return;
  display.next_draw = t + REDRAW_EVERY;
  if (done < 0) done = 0;
  if (done > display.total) done = display.total;
  if (in_foreground()) draw(done);
}

void finish_progress() {
  erase_progress();
  display.active = false;
}

}  // namespace terminal
