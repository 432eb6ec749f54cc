// Stands on: the ending layer.
#include "terminal/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ending/ending.h"

namespace terminal {

namespace {

// The index of the option of `tool` that `arg` names, alone or (for an
// option with a value) followed by "=", or -1; `value` is set to what
// follows the name and its "=".
int find_option(const ToolHelp& tool, const char* arg, const char*& value) {
  for (int k = 0; k < tool.option_count; ++k) {
    const Option& o = tool.options[k];
    const std::size_t n = std::strlen(o.name);
    if (std::strncmp(arg, o.name, n) != 0) continue;
    if (arg[n] == '\0' || (arg[n] == '=' && o.value != nullptr)) {
      value = arg[n] == '\0' ? arg + n : arg + n + 1;
      return k;
    }
  }
  return -1;
}

int index_of(const ToolHelp& tool, const char* name) {
  for (int k = 0; k < tool.option_count; ++k)
    if (std::strcmp(tool.options[k].name, name) == 0) return k;
  return -1;
}

// The arguments that the usage line names, the words after "Usage: <name>"
// but "[options]", which stands for the options before them.
std::vector<std::string> usage_arguments(const ToolHelp& tool) {
  const std::string usage = tool.usage;
  std::vector<std::string> words;
  std::size_t end = usage.find(tool.name) + std::strlen(tool.name);
  while (end < usage.size()) {
    const std::size_t start = end + 1;
    end = std::min(usage.find(' ', start), usage.size());
    if (usage[start] != '[') words.push_back(usage.substr(start, end - start));
  }
  return words;
}

// For a command line whose count of arguments is not the tool's: when one
// of argv[first] .. argv[argc - 1] is an option (it begins with "--" and
// goes on), says on standard error where the options go, next to the usage
// line that the run ends with on standard output.
void hint_misplaced_options(int argc, char** argv, int first,
                            const ToolHelp& tool) {
  for (int k = first; k < argc; ++k)
    if (std::strncmp(argv[k], "--", 2) == 0 && argv[k][2] != '\0') {
      std::fprintf(stderr, "%s: options go before %s\n", tool.name,
                   usage_arguments(tool).front().c_str());
      std::fflush(stderr);
      return;
    }
}

// One line of --help, and the further lines of `help` under its first.
void print_entry(const ToolHelp& tool, const std::string& label,
                 const char* help) {
  std::printf("  %-*s  ", tool.label_width, label.c_str());
  for (const char* c = help; *c != '\0'; ++c)
    if (*c == '\n')
      std::printf("\n%*s", tool.label_width + 4, "");
    else
      std::putchar(*c);
  std::putchar('\n');
}

}  // namespace

CommandLine read_command_line(int argc, char** argv, const ToolHelp& tool) {
  answer_help_or_version(argc, argv, tool);
  const auto count = static_cast<std::size_t>(tool.option_count);
  CommandLine line;
  line.tool = &tool;
  line.values.assign(count, nullptr);
  line.given_options.assign(count, false);
  for (std::size_t k = 0; k < count; ++k)
    line.values[k] = tool.options[k].default_value;
  int a = 1;
  for (; a < argc && std::strncmp(argv[a], "--", 2) == 0; ++a) {
    const char* value = nullptr;
    const int k = find_option(tool, argv[a], value);
    if (k < 0) ending::fail(tool.usage);
    const Option& o = tool.options[k];
    const bool bare = value == argv[a] + std::strlen(o.name);
    if (o.value != nullptr && (bare || (o.check != nullptr && !o.check(value))))
      ending::fail(o.refusal);
    line.values[static_cast<std::size_t>(k)] = value;
    line.given_options[static_cast<std::size_t>(k)] = true;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const Option& o = tool.options[k];
    if (!line.given_options[k] || o.excluded == nullptr) continue;
    const int other = index_of(tool, o.excluded);
    if (other >= 0 && line.given_options[static_cast<std::size_t>(other)])
      ending::fail(o.exclusion);
  }
  // An option that implies its owner, given while the owner is not, gives
  // the owner its word before any option's belonging is looked at.
  for (std::size_t k = 0; k < count; ++k) {
    const Option& o = tool.options[k];
    if (!line.given_options[k] || !o.owner_implied) continue;
    const int owner = index_of(tool, o.owner);
    const auto at = static_cast<std::size_t>(owner);
    if (owner >= 0 && !line.given_options[at]) line.values[at] = o.owner_word;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const Option& o = tool.options[k];
    if (!line.given_options[k] || o.owner == nullptr) continue;
    const int owner = index_of(tool, o.owner);
    const char* has =
        owner < 0 ? nullptr : line.values[static_cast<std::size_t>(owner)];
    if (has == nullptr || std::strcmp(has, o.owner_word) != 0)
      ending::fail(o.outside);
  }
  if (argc - a != static_cast<int>(usage_arguments(tool).size())) {
    hint_misplaced_options(argc, argv, a, tool);
    ending::fail(tool.usage);
  }
  line.first = a;
  return line;
}

bool CommandLine::given(const char* name) const {
  const int k = index_of(*tool, name);
  return k >= 0 && given_options[static_cast<std::size_t>(k)];
}

const char* CommandLine::value(const char* name) const {
  const int k = index_of(*tool, name);
  return k < 0 ? nullptr : values[static_cast<std::size_t>(k)];
}

void print_option_list(const ToolHelp& tool) {
  if (tool.option_count == 0) return;
  std::fputs(tool.options_heading, stdout);
  for (int k = 0; k < tool.option_count; ++k) {
    const Option& o = tool.options[k];
    const std::string name = o.name;
    for (int w = 0; w < o.word_count; ++w)
      print_entry(tool, name + "=" + o.words[w].word, o.words[w].help);
    if (o.word_count == 0)
      print_entry(tool, o.value == nullptr ? name : name + "=" + o.value,
                  o.help);
    if (o.note != nullptr) std::fputs(o.note, stdout);
  }
}

}  // namespace terminal
