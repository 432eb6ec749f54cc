// The two questions that every tool answers instead of running: --help and
// --version.
#ifndef MONTHGRID_TERMINAL_HELP_H
#define MONTHGRID_TERMINAL_HELP_H

namespace terminal {

// What a tool says about itself.
struct ToolHelp {
  const char* name;   // the program's name, such as "anomfold"
  const char* usage;  // its usage line, beginning "Usage: "
  const char* about;  // what it does: a few lines, each ending in a newline
};

// With the single argument "--help", prints the usage line without
// "Usage: ", the lines of `about` and "See man <name> (before installing:
// man -l docs/man/<name>.1)" on standard output and ends the process with
// status 0. With the single argument "--version", prints "<name> (monthgrid)
// <version>" and ends likewise. Returns for every other command line.
void answer_help_or_version(int argc, char** argv, const ToolHelp& tool);

// For a command line whose arguments are not the tool's four: when one of
// argv[first] .. argv[argc - 1], the arguments after the options, is an
// option (it begins with "--"), prints "<name>: options go before
// <first_argument>" on standard error, next to the usage line that the
// tool prints on standard output.
void hint_misplaced_options(int argc, char** argv, int first, const char* name,
                            const char* first_argument);

}  // namespace terminal

#endif  // MONTHGRID_TERMINAL_HELP_H
