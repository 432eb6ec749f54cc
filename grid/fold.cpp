// The folds of a base month into a month of a series.
// Stands on: the C++ standard library.
#include "grid/fold.h"

#include <cstdint>
#include <cstring>

#include "grid/array.h"
#include "grid/regrid_missing.h"

namespace {

constexpr float MISSING = DEFAULT_MISSING;

// The bits of a float and the float of given bits.
std::uint32_t bits_of(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
float float_of(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// All bits set where `condition` holds, none where it does not.
std::uint32_t mask_of(bool condition) {
  return 0u - static_cast<std::uint32_t>(condition);
}

// The bits of `when_set` where `mask` is set, of `otherwise` elsewhere.
std::uint32_t choose(std::uint32_t mask, std::uint32_t when_set,
                     std::uint32_t otherwise) {
  return (when_set & mask) | (otherwise & ~mask);
}

// The bit that makes a not-a-number quiet, as the processor does when an
// operation passes a signalling one on.
constexpr std::uint32_t QUIET_BIT = 0x00400000u;

// The cells of one month: o[k] = op(b[k], a[k]) where neither is missing
// (nor, with `zero_base`, b[k] 0), the missing value elsewhere. The loop
// has no branch, so that the compiler runs it over whole vectors of cells:
// every cell's result is formed, and masks choose the bits to store (a
// branch would let the compiler move the arithmetic behind it, and then it
// could not vectorise the loop).
template <class Op>
void fold_cells(const float* b, const float* a, float* o, int n,
                std::uint32_t missing, bool zero_base, Op op) {
  for (int k = 0; k < n; ++k) {
    const float x = b[k];
    const float y = a[k];
    const bool gone =
        (x == MISSING) | (y == MISSING) | (zero_base & (x == 0.0f));
    o[k] = float_of(choose(mask_of(gone), missing, op(x, y)));
  }
}

}  // namespace

void fold_month(Fold fold, const Array& base, const Array& anom, Array& out) {
  const float* b = base.data;
  const float* a = anom.data;
  float* o = out.data;
  const int n = out.size;
  const std::uint32_t missing = bits_of(out.missing);
  switch (fold) {
    case Fold::add:
      // Where the base value is not a number, that value, quieted: the
      // processor passes on the first operand of a sum when both are not a
      // number, and the compiler may swap the operands of the vectorised
      // sum.
      fold_cells(b, a, o, n, missing, false, [](float x, float y) {
        return choose(mask_of(x != x), bits_of(x) | QUIET_BIT, bits_of(x + y));
      });
      break;
    case Fold::subtract:
      fold_cells(b, a, o, n, missing, false,
                 [](float x, float y) { return bits_of(y - x); });
      break;
    case Fold::divide:
      fold_cells(b, a, o, n, missing, true,
                 [](float x, float y) { return bits_of(y / x); });
      break;
  }
}

bool find_fold(const char* name, Fold& fold) {
  int k = 0;
  for (const char* n : FOLD_NAMES) {
    if (std::strcmp(n, name) == 0) {
      fold = static_cast<Fold>(k);
      return true;
    }
    ++k;
  }
  return false;
}
