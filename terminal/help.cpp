#include "terminal/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace terminal {

void answer_help_or_version(int argc, char** argv, const ToolHelp& tool) {
  if (argc != 2) return;
  if (std::strcmp(argv[1], "--help") == 0) {
    constexpr char PREFIX[] = "Usage: ";
    const char* usage = tool.usage;
    if (std::strncmp(usage, PREFIX, sizeof PREFIX - 1) == 0)
      usage += sizeof PREFIX - 1;
    std::printf("%s\n%sSee man %s (before installing: man -l docs/man/%s.1)\n",
                usage, tool.about, tool.name, tool.name);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (monthgrid) %s\n", tool.name, MONTHGRID_VERSION);
  } else {
    return;
  }
  std::fflush(stdout);
  std::exit(0);
}

void hint_misplaced_options(int argc, char** argv, int first, const char* name,
                            const char* first_argument) {
  for (int k = first; k < argc; ++k)
    if (std::strncmp(argv[k], "--", 2) == 0 && argv[k][2] != '\0') {
      std::fprintf(stderr, "%s: options go before %s\n", name, first_argument);
      std::fflush(stderr);
      return;
    }
}

}  // namespace terminal
