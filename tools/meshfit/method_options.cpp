// meshfit's --method and --min-coverage.
#include "tools/meshfit/method_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ending/ending.h"

namespace {

constexpr char METHOD[] = "--method";
constexpr char COVERAGE[] = "--min-coverage";

// The text after "<option>=" in `arg`, or nullptr when `arg` is not that
// option; `bare` is set when `arg` is the option without "=".
const char* value_of(const char* arg, const char* option, bool& bare) {
  const std::size_t n = std::strlen(option);
  bare = std::strcmp(arg, option) == 0;
  if (std::strncmp(arg, option, n) != 0 || arg[n] != '=') return nullptr;
  return arg + n + 1;
}

}  // namespace

bool read_method_option(const char* arg, MethodChoice& choice) {
  bool bare = false;
  if (const char* name = value_of(arg, METHOD, bare)) {
    if (!find_remap_method(name, choice.method))
      ending::fail("Method should be one of bilinear, conservative or nearest");
    return true;
  }
  if (bare)
    ending::fail("Method should be one of bilinear, conservative or nearest");
  const char* text = value_of(arg, COVERAGE, bare);
  if (text == nullptr && !bare) return false;
  char* end = nullptr;
  const double f = text == nullptr ? NAN : std::strtod(text, &end);
  if (text == nullptr || *text == '\0' || *end != '\0' ||
      !valid_min_coverage(f))
    ending::fail("Minimum coverage should be a number above 0 and at most 1");
  choice.min_coverage = f;
  choice.min_coverage_given = true;
  return true;
}

void refuse_options_of_other_methods(const MethodChoice& choice,
                                     bool bilinear_options) {
  if (bilinear_options && choice.method != RemapMethod::bilinear)
    ending::fail(
        "--missing and --no-extrapolate are options of --method=bilinear");
  if (choice.min_coverage_given && choice.method != RemapMethod::conservative)
    ending::fail("--min-coverage is an option of --method=conservative");
}
