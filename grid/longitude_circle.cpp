// Longitudes on a circle: the steps round it and whether they close it.
// Stands on: the C++ standard library.
#include "grid/longitude_circle.h"

namespace {

constexpr double TURN = 360.0;

}  // namespace

CircleSteps circle_steps(const std::vector<float>& lon) {
  CircleSteps steps;
  for (std::size_t k = 0; k < lon.size(); ++k) {
    const double from = static_cast<double>(lon[k]);
    const double to = k + 1 < lon.size()
                          ? static_cast<double>(lon[k + 1])
                          : static_cast<double>(lon.front()) + TURN;
    const double step = to - from;
    if (step > steps.widest) {
      steps.second = steps.widest;
      steps.widest = step;
      steps.at = k;
    } else if (step > steps.second) {
      steps.second = step;
    }
  }
  return steps;
}

bool widest_gap_closes(const std::vector<float>& lon) {
  if (lon.size() < 2) return true;
  const CircleSteps steps = circle_steps(lon);
  return steps.widest <= 2.0 * steps.second;
}
