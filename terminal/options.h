// The options of a tool, declared once in a table of its own, and the one
// parser that reads a command line by such a table.
//
// An option stands before the tool's arguments and begins with "--". It is
// a switch (--no-extrapolate), or it takes a value after "=": one of a few
// words (--missing=fill), each with its own line in --help, or a text that
// a check of its own accepts (--min-coverage=F). An option may belong to
// one word of another option (--min-coverage to --method=conservative):
// given while that option says another, it is refused with a line of its
// own; one that implies its owner chooses that word when the owner is not
// given (--deflate chooses --format=netcdf4). --help's list of the options
// is printed from the same table (help.h).
// Stands on: the ending layer.
#ifndef MONTHGRID_TERMINAL_OPTIONS_H
#define MONTHGRID_TERMINAL_OPTIONS_H

#include <cstddef>
#include <vector>

#include "terminal/help.h"

namespace terminal {

// A word that an option's value may be, and what it does, for --help.
struct OptionWord {
  const char* word;  // such as "fill"
  const char* help;  // its help: lines joined by '\n', none at the end
};

// One option of a tool. Made by switch_option, word_option or value_option,
// with belongs_to (and implies_owner), excludes, by_default and then_note
// where they apply.
struct Option {
  const char* name = nullptr;  // with its dashes, such as "--missing"
  // nullptr for a switch; the placeholder of --help ("F") for a value; ""
  // for one of `words`.
  const char* value = nullptr;
  const OptionWord* words = nullptr;  // the words, for --help
  int word_count = 0;
  // Whether a value is one that the option takes.
  bool (*check)(const char* value) = nullptr;
  // The line that ends the run on a value that `check` refuses, and on the
  // name alone (without "=").
  const char* refusal = nullptr;
  const char* help = nullptr;  // a switch's or a value's help, as a word's
  // The value that the option has when it is not given (nullptr: none).
  const char* default_value = nullptr;
  // The option (its name) and its word that this one belongs to, and the
  // line that refuses this one given while that option has another value.
  const char* owner = nullptr;
  const char* owner_word = nullptr;
  const char* outside = nullptr;
  // Whether this option, given while the option that it belongs to is not,
  // gives that option its word instead of being refused.
  bool owner_implied = false;
  // The option that this one excludes (its name), and the line that refuses
  // the two given together.
  const char* excluded = nullptr;
  const char* exclusion = nullptr;
  // Lines of --help after the option's own, each ending in '\n'.
  const char* note = nullptr;

  constexpr Option belongs_to(const char* option, const char* word,
                              const char* refusal_line) const {
    Option o = *this;
    o.owner = option;
    o.owner_word = word;
    o.outside = refusal_line;
    return o;
  }
  constexpr Option implies_owner() const {
    Option o = *this;
    o.owner_implied = true;
    return o;
  }
  constexpr Option by_default(const char* word) const {
    Option o = *this;
    o.default_value = word;
    return o;
  }
  constexpr Option excludes(const char* option,
                            const char* refusal_line) const {
    Option o = *this;
    o.excluded = option;
    o.exclusion = refusal_line;
    return o;
  }
  constexpr Option then_note(const char* lines) const {
    Option o = *this;
    o.note = lines;
    return o;
  }
};

// An option without a value.
constexpr Option switch_option(const char* name, const char* help) {
  Option o;
  o.name = name;
  o.help = help;
  return o;
}

// An option whose value is one of `words`; `check` says which values the
// tool takes (the words, from the code that knows them), `refusal` refuses
// any other.
template <std::size_t N>
constexpr Option word_option(const char* name, const OptionWord (&words)[N],
                             bool (*check)(const char*), const char* refusal) {
  Option o;
  o.name = name;
  o.value = "";
  o.words = words;
  o.word_count = static_cast<int>(N);
  o.check = check;
  o.refusal = refusal;
  return o;
}

// An option with a value that `check` accepts, shown in --help as
// <name>=<placeholder>.
constexpr Option value_option(const char* name, const char* placeholder,
                              bool (*check)(const char*), const char* refusal,
                              const char* help) {
  Option o;
  o.name = name;
  o.value = placeholder;
  o.check = check;
  o.refusal = refusal;
  o.help = help;
  return o;
}

// What a tool with the options `options` says about itself (help.h).
template <std::size_t N>
constexpr ToolHelp tool_help(const char* name, const char* usage,
                             const char* about, const Option (&options)[N],
                             int label_width) {
  ToolHelp tool{name, usage, about};
  tool.options = options;
  tool.option_count = static_cast<int>(N);
  tool.label_width = label_width;
  return tool;
}

// A command line read by a tool's table.
struct CommandLine {
  const ToolHelp* tool = nullptr;  // whose table read it
  // For each option of the table, in its order: the value given last (""
  // for a switch), else its default value, else nullptr; and whether it
  // was given.
  std::vector<const char*> values;
  std::vector<bool> given_options;
  int first = 0;  // the index in argv of the first argument

  // Whether the option named `name` was given.
  bool given(const char* name) const;
  // The value of the option named `name`, as in `values`.
  const char* value(const char* name) const;
};

// Answers --help and --version (answer_help_or_version), then reads the
// options that stand before the arguments (every argument from argv[1] on
// that begins with "--") by the table of `tool`, then the
// `tool.arguments` arguments after them. Ends the run with status 1: with
// the usage line on an option that the table lacks (a switch given a
// value among them); with an option's refusal on a value that it does not
// take or a value option without "="; with the line of an option given
// while the option it belongs to has another value (the table's first such
// option decides), but for one that implies its owner: given while the
// owner is not, it gives the owner its word; and with the usage line on another
// count of arguments, after the hint on standard error when an option stands
// among them
// "<name>: options go before <first argument of the usage line>").
CommandLine read_command_line(int argc, char** argv, const ToolHelp& tool);

// Prints --help's list of the options of `tool` on standard output: its
// heading, then for each option (a word option once per word) the label
// and the first line of its help, the further lines under that one, and
// the option's note.
void print_option_list(const ToolHelp& tool);

}  // namespace terminal

#endif  // MONTHGRID_TERMINAL_OPTIONS_H
