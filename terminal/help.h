// The two questions that every tool answers instead of running: --help and
// --version.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_TERMINAL_HELP_H
#define MONTHGRID_TERMINAL_HELP_H

namespace terminal {

struct Option;

// What a tool says about itself, and the options that it takes.
struct ToolHelp {
  const char* name;   // the program's name, such as "anomfold"
  const char* usage;  // its usage line, beginning "Usage: <name> "
  const char* about;  // what it does: a few lines, each ending in a newline
  // The tool's table of options (options.h), option_count of them, for a
  // tool that reads its command line through read_command_line, whose
  // arguments are the words of the usage line after <name>; --help lists
  // them after `about` under `options_heading` (a line ending in a
  // newline), each value of an option as "  <label>  <help>" with the
  // labels padded to label_width.
  const Option* options = nullptr;
  int option_count = 0;
  const char* options_heading =
      "Options, before the four arguments, in any order:\n";
  int label_width = 0;
};

// With the single argument "--help", prints the usage line without
// "Usage: ", the lines of `about`, the list of the options and "See man
// <name> (before installing: man -l docs/man/<name>.1)" on standard output
// and ends the process with status 0. With the single argument
// "--version", prints "<name> (monthgrid) <version>" and ends likewise.
// Returns for every other command line.
void answer_help_or_version(int argc, char** argv, const ToolHelp& tool);

}  // namespace terminal

#endif  // MONTHGRID_TERMINAL_HELP_H
