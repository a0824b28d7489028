#include "drinv.h"

#include <cstddef>

namespace libhesk {

void drinv(double* a, int m) {
  if (m <= 0)
    return;
  // 0-based packed position of (i, j), i <= j.
  auto pos = [](std::ptrdiff_t i, std::ptrdiff_t j) { return i + j * (j + 1) / 2; };
  const std::ptrdiff_t mm = m;
  for (std::ptrdiff_t r = mm - 1; r >= 0; --r) {
    const double trr = 1.0 / a[pos(r, r)];
    a[pos(r, r)] = trr;
    // Columns from the last down: every R(r, t) with t <= c still holds R.
    for (std::ptrdiff_t c = mm - 1; c > r; --c) {
      double sum = 0.0;
      for (std::ptrdiff_t t = r + 1; t <= c; ++t)
        sum += a[pos(r, t)] * a[pos(t, c)];
      a[pos(r, c)] = -sum * trr;
    }
  }
}

} // namespace libhesk
