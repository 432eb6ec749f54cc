// Longitudes on a circle: whether a grid's longitudes close it (a global
// grid) or leave a gap (a regional one), and where the gap lies.
// Stands on: the C++ standard library.
#ifndef MONTHGRID_GRID_LONGITUDE_CIRCLE_H
#define MONTHGRID_GRID_LONGITUDE_CIRCLE_H

#include <cstddef>
#include <vector>

// The steps between neighbouring longitudes (ascending within one turn)
// round the circle, the one from the last back to the first a turn further
// east included, exact in double: the widest, where it starts (the step
// from lon[at] to the next), and the widest of the others.
struct CircleSteps {
  double widest = 0.0;
  double second = 0.0;
  std::size_t at = 0;
};
CircleSteps circle_steps(const std::vector<float>& lon);

// Whether longitudes ascending within one turn close the circle (a global
// grid) or leave a gap (a regional one), wherever the gap lies among them:
// they close it unless the widest step round the circle (the step from the
// last back to the first, a turn further east, included) is more than
// twice the next widest. A single longitude closes it (a zonal profile). The
// source's longitudes in the plan's order and the target's (where a box
// across the first source longitude has its gap in the middle) are
// classified by it.
bool widest_gap_closes(const std::vector<float>& lon);

#endif  // MONTHGRID_GRID_LONGITUDE_CIRCLE_H
