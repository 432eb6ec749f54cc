// The bracket search of the regridding operations: for each target
// coordinate, the pair of neighbouring source coordinates that holds it, and
// where the target lies in its pair. Internal to the grid library; not
// installed.
#ifndef MONTHGRID_GRID_BRACKET_H
#define MONTHGRID_GRID_BRACKET_H

namespace grid_internal {

// Stores in index[e], for each target coordinate targets[e] with
// e = 0 .. n - 1 in order, the lower member i of the source pair
// (source[i], source[i + 1]) that holds it. One running index starts at 0
// and only moves forward: it advances while i < last and
// targets[e] > source[i + 1], a strict single-precision comparison. Hence a
// target equal to a source coordinate stays in the pair below it, a target
// at or left of source[1] gets 0, one right of source[last] gets `last`, a
// not-a-number target never moves the index, and a target smaller than an
// earlier one keeps the earlier target's index. `last` is the highest index
// allowed (the number of source coordinates minus 2 for grids whose axes end
// at their edges). The cost is linear in n plus the number of source
// coordinates passed.
inline void find_brackets(const float* targets, int n, const float* source,
                          int last, int* index) {
  int i = 0;
  for (int e = 0; e < n; ++e) {
    while (i < last && targets[e] > source[i + 1]) ++i;
    index[e] = i;
  }
}

// Where `target` lies between `lo` (0) and `hi` (1), in double precision:
// the fraction of the bilinear weights. The regridding and the handling of
// its missing cells both take it from here, so that they agree bit for bit
// on which source cell is nearest.
inline double fraction(float target, float lo, float hi) {
  return (static_cast<double>(target) - static_cast<double>(lo)) /
         (static_cast<double>(hi) - static_cast<double>(lo));
}

}  // namespace grid_internal

#endif  // MONTHGRID_GRID_BRACKET_H
