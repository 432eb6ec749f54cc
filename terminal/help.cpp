// Stands on: the C++ standard library.
#include "terminal/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/options.h"

namespace terminal {

// Returns to the caller unless the sole argument is exactly --help or --version; for those it
// prints to stdout and ends the process with status 0.
void answer_help_or_version(int argc, char** argv, const ToolHelp& tool) {
  if (argc != 2) return;
  if (std::strcmp(argv[1], "--help") == 0) {
    constexpr char PREFIX[] = "Usage: ";
    const char* usage = tool.usage;
    // sizeof counts the closing NUL, hence the - 1: seven characters are compared and skipped, and
    // a usage without the prefix prints whole.
    if (std::strncmp(usage, PREFIX, sizeof PREFIX - 1) == 0)
      usage += sizeof PREFIX - 1;
    std::printf("%s\n%s", usage, tool.about);
    print_option_list(tool);
    std::printf("See man %s (before installing: man -l docs/man/%s.1)\n",
                tool.name, tool.name);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (monthgrid) %s\n", tool.name, MONTHGRID_VERSION);
  } else {
    return;
  }
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace terminal
