// The one parser of the tools' command lines and the --help list that it
// prints from a table of options.
#include "terminal/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr char USAGE[] = "Usage: tool <first> <second>";

bool is_digit(const char* text) {
  return std::strlen(text) == 1 && text[0] >= '0' && text[0] <= '9';
}

constexpr terminal::OptionWord SHAPES[] = {
    {"round", "a round one\nover two lines"},
    {"rectangular", "a long word overflows the column"},
};

constexpr terminal::Option OPTIONS[] = {
    terminal::switch_option("--quiet", "says less")
        .belongs_to("--shape", "round", "--quiet is an option of round")
        .then_note("A note under the switch.\n"),
    terminal::word_option(
        "--shape", SHAPES,
        [](const char* w) {
          return std::strcmp(w, "round") == 0 ||
                 std::strcmp(w, "rectangular") == 0;
        },
        "Shape should be round or rectangular")
        .by_default("round"),
    terminal::value_option("--digit", "D", is_digit, "Digit should be 0 to 9",
                           "one digit"),
    terminal::switch_option("--loudly", "says more")
        .excludes("--quiet", "--loudly and --quiet exclude each other"),
    terminal::value_option("--width", "W", is_digit, "Width should be 0 to 9",
                           "the width")
        .belongs_to("--shape", "rectangular",
                    "--width is an option of rectangular")
        .implies_owner(),
};

constexpr terminal::ToolHelp TOOL =
    terminal::tool_help("tool", USAGE, "About.\n", OPTIONS, 9);

// The values of a command line point into its arguments, so the texts of
// every line read are kept to the end of the test program.
terminal::CommandLine read(std::vector<std::string> given) {
  static std::list<std::vector<std::string>> kept;
  kept.push_back(std::move(given));
  std::vector<std::string>& args = kept.back();
  args.insert(args.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return terminal::read_command_line(static_cast<int>(args.size()), argv.data(),
                                     TOOL);
}

TEST(OptionList, LabelsWordsContinuationsAndNotes) {
  testing::internal::CaptureStdout();
  terminal::print_option_list(TOOL);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Options, before the four arguments, in any order:\n"
            "  --quiet    says less\n"
            "A note under the switch.\n"
            "  --shape=round  a round one\n"
            "             over two lines\n"
            "  --shape=rectangular  a long word overflows the column\n"
            "  --digit=D  one digit\n"
            "  --loudly   says more\n"
            "  --width=W  the width\n");
}

TEST(CommandLine, ValuesDefaultsAndTheFirstArgument) {
  const struct {
    std::vector<std::string> args;
    const char* shape;
    bool quiet;
    const char* digit;  // nullptr: not given
  } cases[] = {
      {{"a", "b"}, "round", false, nullptr},
      {{"--quiet", "a", "b"}, "round", true, nullptr},
      {{"--digit=3", "--digit=7", "a", "b"}, "round", false, "7"},
      {{"--shape=rectangular", "--shape=round", "--quiet", "a", "b"},
       "round",
       true,
       nullptr},
      // After the first argument nothing is an option.
      {{"-x", "--quiet"}, "round", false, nullptr},
      // --width alone chooses the shape that it belongs to.
      {{"--width=4", "a", "b"}, "rectangular", false, nullptr},
      {{"--shape=rectangular", "--width=4", "a", "b"},
       "rectangular",
       false,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const terminal::CommandLine line = read(c.args);
    EXPECT_EQ(line.first, static_cast<int>(c.args.size()) - 1);
    EXPECT_STREQ(line.value("--shape"), c.shape);
    EXPECT_EQ(line.given("--quiet"), c.quiet);
    if (c.digit == nullptr)
      EXPECT_EQ(line.value("--digit"), nullptr);
    else
      EXPECT_STREQ(line.value("--digit"), c.digit);
  }
}

// Each refusal is one line on standard output (here sent to standard error,
// which the death test reads) and status 1.
TEST(CommandLineDeathTest, RefusalsInTheirOrder) {
  const struct {
    std::vector<std::string> args;
    const char* lines;  // standard output and error, as a pattern
  } cases[] = {
      {{"--loud", "a", "b"}, "^Usage: tool <first> <second>\n$"},
      {{"--quiet=1", "a", "b"}, "^Usage: tool <first> <second>\n$"},
      {{"--digit", "a", "b"}, "^Digit should be 0 to 9\n$"},
      {{"--digit=", "a", "b"}, "^Digit should be 0 to 9\n$"},
      {{"--digit=12", "--loud", "a", "b"}, "^Digit should be 0 to 9\n$"},
      {{"--shape=oval", "a", "b"}, "^Shape should be round or rectangular\n$"},
      {{"--quiet", "--shape=rectangular", "a", "b"},
       "^--quiet is an option of round\n$"},
      // Exclusions come before belonging, in either order of the two.
      {{"--shape=rectangular", "--quiet", "--loudly", "a", "b"},
       "^--loudly and --quiet exclude each other\n$"},
      {{"--loudly", "--quiet", "a", "b"},
       "^--loudly and --quiet exclude each other\n$"},
      // A refusal of belonging comes before the count of arguments.
      {{"--shape=rectangular", "--quiet", "a"},
       "^--quiet is an option of round\n$"},
      // An option that implies its owner's word is refused beside another
      // word, and the word it implies holds for every other option.
      {{"--shape=round", "--width=4", "a", "b"},
       "^--width is an option of rectangular\n$"},
      {{"--quiet", "--width=4", "a", "b"}, "^--quiet is an option of round\n$"},
      {{"a"}, "^Usage: tool <first> <second>\n$"},
      {{"a", "b", "--quiet"},
       "^tool: options go before <first>\nUsage: tool <first> <second>\n$"},
      {{"a", "--", "b"}, "^Usage: tool <first> <second>\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          read(c.args);
        },
        testing::ExitedWithCode(1), c.lines);
  }
}

}  // namespace
