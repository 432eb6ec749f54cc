// What the tools show a user at a terminal: --help and --version, and the
// progress line of a long run, drawn on a terminal and erased at the end or
// on SIGINT, never written when standard error is not a terminal, and never
// changing standard output or the files.
//
// The line appears only after half a second of a run and is redrawn at
// most ten times a second, while a run of a few records takes milliseconds.
// So the tools run here on a clock of the test's own (test_clock.cpp,
// preloaded): every reading is 150 milliseconds after the one before, so
// the line is drawn at fixed records. To interrupt a run, the test also
// hands the clock its readings: the run cannot go beyond them, and the
// test sends SIGINT once it has read a drawn line. Nothing depends on how
// fast the machine runs the tool or the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "grid/cell_remap.h"
#include "grid/regrid_missing.h"
#include "tests/support/fixture.h"

namespace {

using fixture::TempDir;

constexpr int RECORDS = 30;

// Where the tool's standard error goes.
enum class Stderr { TERMINAL, PIPE };

struct Ended {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // everything written to standard error
};

// What reading a run's standard error gave.
enum class Read { MORE, END, HUNG };

// Waits for what `fd` gives next and appends it to `into`: MORE, or END at
// the end of the run's standard error (the end of the pipe, or an error on
// the terminal once the run has closed it). HUNG after two minutes without
// anything, a guard against a run that hangs.
Read read_more(int fd, std::string& into) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 120'000) <= 0) return Read::HUNG;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      return Read::MORE;
    }
    if (n == 0 || errno != EAGAIN) return Read::END;
  }
}

// The readings of the clock that an interrupted run is given: the start
// and the first records, enough for the line to be drawn a few times.
constexpr int READINGS = 10;

// Runs `args` on the test's clock with standard error on a new
// pseudo-terminal (as its controlling terminal, in the foreground) or on a
// pipe. With `interrupt`, the run gets READINGS readings of the clock and
// SIGINT once a percentage has been drawn.
Ended run_on_clock(const std::vector<std::string>& args, Stderr where,
                   bool interrupt, const TempDir& dir) {
  const std::string out_path = dir.path("stdout");

  int clock_ends[2] = {-1, -1};
  if (interrupt && pipe(clock_ends) != 0) ADD_FAILURE() << "pipe failed";
  int reader = -1;
  int pipe_ends[2] = {-1, -1};
  std::function<pid_t()> make_child;
  if (where == Stderr::TERMINAL) {
    make_child = [&] { return forkpty(&reader, nullptr, nullptr, nullptr); };
  } else {
    if (pipe(pipe_ends) != 0) ADD_FAILURE() << "pipe failed";
    reader = pipe_ends[0];
  }
  const std::vector<std::string> tool_args(args.begin() + 1, args.end());
  const auto in_child = [&] {
    if (where == Stderr::TERMINAL) {
      // Bytes as written: no translation of line ends.
      termios raw{};
      tcgetattr(2, &raw);
      cfmakeraw(&raw);
      tcsetattr(2, TCSANOW, &raw);
    } else {
      dup2(pipe_ends[1], 2);
      close(pipe_ends[0]);
      close(pipe_ends[1]);
    }
    signal(SIGINT, SIG_DFL);  // whatever the test runner ignores
    fixture::redirect(1, out_path);
    setenv("LD_PRELOAD", TEST_CLOCK_PATH, 1);
    if (interrupt) {
      close(clock_ends[1]);
      setenv("MONTHGRID_TEST_CLOCK_FD", std::to_string(clock_ends[0]).c_str(),
             1);
    }
    // A sanitizer build wants its run-time library loaded first.
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           ((asan != nullptr ? std::string(asan) + ":" : std::string()) +
            "verify_asan_link_order=0")
               .c_str(),
           1);
  };
  const pid_t pid =
      fixture::start_process(args[0], tool_args, in_child, make_child);
  Ended run;
  if (pid < 0) {
    ADD_FAILURE() << "could not start " << args[0];
    return run;
  }
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);

  if (interrupt) {
    close(clock_ends[0]);
    const std::string readings(READINGS, 't');
    EXPECT_EQ(write(clock_ends[1], readings.data(), readings.size()),
              static_cast<ssize_t>(readings.size()));
    Read got = Read::MORE;
    while (got == Read::MORE && run.err.find('%') == std::string::npos)
      got = read_more(reader, run.err);
    EXPECT_EQ(got, Read::MORE) << "no line was drawn";
    kill(pid, got == Read::HUNG ? SIGKILL : SIGINT);
  }
  // Everything until the run closes standard error at its end, then the
  // run's status.
  Read got = Read::MORE;
  while (got == Read::MORE) got = read_more(reader, run.err);
  if (got == Read::HUNG) {
    ADD_FAILURE() << "the run hung";
    kill(pid, SIGKILL);
  }
  run.status = fixture::wait_for_end(pid);
  close(reader);
  if (clock_ends[1] >= 0) close(clock_ends[1]);
  run.out = fixture::read_bytes(out_path);
  return run;
}

// The pieces of `err` between carriage returns, empty ones left out.
std::vector<std::string> redraws(const std::string& err) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : err) {
    if (c == '\r') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// Checks that `err` holds growing percentages of `RECORDS` records and ends
// with the line erased: blanks over it and the cursor back at its start.
void expect_drawn_then_erased(const std::string& err, bool complete) {
  const std::vector<std::string> pieces = redraws(err);
  ASSERT_GE(pieces.size(), 2u) << err;
  std::vector<long> percents;
  for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
    const std::string& piece = pieces[k];
    long percent = -1;
    long done = -1;
    long total = -1;
    ASSERT_EQ(std::sscanf(piece.c_str(), "meshfit %ld%% %ld/%ld", &percent,
                          &done, &total),
              3)
        << "'" << piece << "'";
    EXPECT_EQ(total, RECORDS);
    EXPECT_EQ(percent, done * 100 / RECORDS);
    // Exactly so, with blanks after it over a wider line drawn before.
    const std::string line = "meshfit  " + std::to_string(percent) + "%  " +
                             std::to_string(done) + "/" +
                             std::to_string(RECORDS) + " records";
    EXPECT_EQ(piece.substr(0, line.size()), line);
    EXPECT_EQ(piece.find_first_not_of(' ', line.size()), std::string::npos)
        << "'" << piece << "'";
    if (!percents.empty()) {
      EXPECT_GE(percent, percents.back());
    }
    percents.push_back(percent);
  }
  if (complete) {
    EXPECT_GT(percents.back(), percents.front()) << err;
  }
  EXPECT_EQ(pieces.back().find_first_not_of(' '), std::string::npos);
  EXPECT_GE(pieces.back().size(), pieces[pieces.size() - 2].size());
  EXPECT_EQ(err.back(), '\r');
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    in = dir.path("in.nc");
    std::vector<double> data(static_cast<std::size_t>(RECORDS * 3 * 4), 1.5);
    // Rows at the poles: no target row is extrapolated, and no note is
    // written after the progress line.
    fixture::write(in, fixture::monthly({-90, 0, 90}, {0, 90, 180, 270},
                                        RECORDS, "tas", data));
  }
  std::vector<std::string> args(const std::string& out) const {
    return {MESHFIT_PATH, "1.0", in, "tas", dir.path(out)};
  }
  TempDir dir;
  std::string in;
};

TEST_F(Progress, DrawnOnATerminalThenErasedAndSilentOnAPipe) {
  const Ended terminal =
      run_on_clock(args("terminal.nc"), Stderr::TERMINAL, false, dir);
  EXPECT_EQ(terminal.status, 0);
  EXPECT_EQ(terminal.out, "Regridding " + in + "\n");
  expect_drawn_then_erased(terminal.err, true);

  const Ended piped = run_on_clock(args("piped.nc"), Stderr::PIPE, false, dir);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, terminal.out);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(fixture::read_bytes(dir.path("terminal.nc")),
            fixture::read_bytes(dir.path("piped.nc")));
}

TEST_F(Progress, ErasedOnInterrupt) {
  const Ended run = run_on_clock(args("out.nc"), Stderr::TERMINAL, true, dir);
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_EQ(run.out, "Regridding " + in + "\n");
  expect_drawn_then_erased(run.err, false);
}

// climbase counts the record bands it has summed, and erases its line too;
// on a pipe it writes nothing there.
TEST_F(Progress, ClimbaseDrawsItsRecordBands) {
  const std::vector<std::string> base = {CLIMBASE_PATH, in, "tas"};
  std::vector<std::string> terminal_args = base;
  terminal_args.push_back(dir.path("terminal.nc"));
  const Ended terminal =
      run_on_clock(terminal_args, Stderr::TERMINAL, false, dir);
  EXPECT_EQ(terminal.status, 0);
  EXPECT_EQ(terminal.out, "Making the base climatology of tas\n");
  const std::vector<std::string> pieces = redraws(terminal.err);
  ASSERT_GE(pieces.size(), 2u) << terminal.err;
  const std::string first = pieces.front();
  EXPECT_EQ(first.rfind("climbase ", 0), 0u) << first;
  EXPECT_NE(first.find("/" + std::to_string(RECORDS) + " record bands"),
            std::string::npos)
      << first;
  EXPECT_EQ(pieces.back().find_first_not_of(' '), std::string::npos);
  std::vector<std::string> piped_args = base;
  piped_args.push_back(dir.path("piped.nc"));
  const Ended piped = run_on_clock(piped_args, Stderr::PIPE, false, dir);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(fixture::read_bytes(dir.path("terminal.nc")),
            fixture::read_bytes(dir.path("piped.nc")));
}

TEST(Help, HelpAndVersionOnStandardOutput) {
  const std::string version = MONTHGRID_VERSION;
  const struct {
    const char* exe;
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole output, or its first line for --help
    std::string last_line;
  } cases[] = {
      {ANOMFOLD_PATH,
       {"--help"},
       0,
       "anomfold <basefile> <anomfile> <var> <outfile>",
       "See man anomfold (before installing: man -l docs/man/anomfold.1)"},
      {MESHFIT_PATH,
       {"--help"},
       0,
       "meshfit <res> <infile> <var> <outfile>",
       "See man meshfit (before installing: man -l docs/man/meshfit.1)"},
      {CAPFIELD_PATH,
       {"--help"},
       0,
       "capfield <file> <var> <max/min> <value>",
       "See man capfield (before installing: man -l docs/man/capfield.1)"},
      {CLIMBASE_PATH,
       {"--help"},
       0,
       "climbase [options] <infile> <var> <outfile>",
       "See man climbase (before installing: man -l docs/man/climbase.1)"},
      {CLIMBASE_PATH, {"--version"}, 0, "climbase (monthgrid) " + version, ""},
      {ANOMFOLD_PATH, {"--version"}, 0, "anomfold (monthgrid) " + version, ""},
      {MESHFIT_PATH, {"--version"}, 0, "meshfit (monthgrid) " + version, ""},
      {CAPFIELD_PATH, {"--version"}, 0, "capfield (monthgrid) " + version, ""},
      // Only the single argument, exactly so, asks; the rest is as before.
      {ANOMFOLD_PATH,
       {"-h"},
       1,
       "Usage: anomfold <basefile> <anomfile> <var> <outfile>",
       ""},
      {MESHFIT_PATH,
       {"--help", "x"},
       1,
       "Usage: meshfit <res> <infile> <var> <outfile>",
       ""},
      {CAPFIELD_PATH,
       {"--Version"},
       1,
       "Usage: capfield <file> <var> <max/min> <value>",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.exe) + " " + c.args[0]);
    const fixture::Result r = fixture::run(c.exe, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    if (c.last_line.empty()) {
      EXPECT_EQ(r.out, c.out + "\n");
      continue;
    }
    // The usage line, a few lines on what the tool does, the pointer to
    // the man page.
    const std::size_t first_end = r.out.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_EQ(r.out.substr(0, first_end), c.out);
    const std::string tail = "\n" + c.last_line + "\n";
    ASSERT_GT(r.out.size(), first_end + tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  }
}

// meshfit's --help lists a line for every method and missing mode that the
// grid library knows, so a new one cannot be left out of the help.
TEST(Help, MeshfitListsEveryMethodAndMissingMode) {
  const fixture::Result r = fixture::run(MESHFIT_PATH, {"--help"});
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> labels;
  for (const char* name : REMAP_METHOD_NAMES)
    labels.push_back(std::string("\n  --method=") + name + " ");
  for (const MissingModeName& m : MISSING_MODE_NAMES)
    labels.push_back(std::string("\n  --missing=") + m.name + " ");
  for (const std::string& label : labels)
    EXPECT_NE(r.out.find(label), std::string::npos) << label;
}

}  // namespace
