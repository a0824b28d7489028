/*
 * Sets the pivot threshold from the largest absolute diagonal element and turns the deficiency
 * count of the shared elimination routine into a rank.
 */
#include "dpsdsol.h"

#include <cmath>

#include "dsolve_detail.h"

namespace libcpp {

int dpsdsol(double* a, double* b, int n, int m, double eps) {
  const long ld = n;
  double scale = 0.0;
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i + ld * i]) > scale)
      scale = std::fabs(a[i + ld * i]);
  if (n == 1)
    return n - detail::eliminate(a, b, n, m, 0.0);
  return n - detail::eliminate(a, b, n, m, eps * scale);
}

} // namespace libcpp
