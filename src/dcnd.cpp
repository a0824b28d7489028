/*
 * Multiplies each element of a matrix by a row factor and a column factor, which are either
 * derived from its diagonal or supplied by the caller.
 */
#include "dcnd.h"

#include <cmath>

#include "liberr.h"

namespace libcpp {

void dcnd(double* a, int n, double* s, int isw) {
  if (isw == 0) {
    for (int i = 0; i < n; ++i) {
      const double d = a[i + static_cast<long>(n) * i];
      if (d == 0.0) {
        s[i] = 1.0;
      } else if (d > 0.0) {
        s[i] = 1.0 / std::sqrt(d);
      } else {
        liberr::error("Error, dcnd, negative diagonal element");
      }
    }
  } else if (isw != 1) {
    liberr::error("Error, dcnd, isw must be 0 or 1");
  }
  for (int j = 0; j < n; ++j) {
    double* col = a + static_cast<long>(n) * j;
    // A diagonal element of 4 gives s = 0.5, and 0.5 * 0.5 * 4 = 1.
    const double sj = s[j];
    for (int i = 0; i < n; ++i)
      col[i] = (s[i] * sj) * col[i];
  }
}

} // namespace libcpp
