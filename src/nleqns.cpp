#include "nleqns.h"

#include <cmath>

namespace libcpp {

bool nleqns_base::df(realmat x, realmat& J) {
  realmat f;
  if (!get_f(x, f))
    return false;
  const int m = rows(f);
  const int n = rows(x);
  if (m == 0 || n == 0) { // nothing to differentiate
    J.resize(0, 0);
    return true;
  }
  if (rows(J) != m || cols(J) != n)
    J.resize(m, n);

  // The machine epsilon to the power 0.33333333 (slightly above the exact
  // cube root); the classical balance of truncation and rounding error.
  const double eps = std::pow(2.220446049250313e-16, 0.33333333);

  realmat fp;
  realmat fm;
  for (int i = 1; i <= n; ++i) {
    const double xi = x[i];
    double h = std::fabs(xi) * eps;
    if (h == 0.0)
      h = eps;
    const double xp = xi + h;
    const double xm = xi - h;
    x[i] = xp;
    if (!get_f(x, fp))
      return false;
    x[i] = xm;
    if (!get_f(x, fm))
      return false;
    x[i] = xi;
    const double dx = xp - xm;
    for (int j = 1; j <= m; ++j)
      J(j, i) = (fp[j] - fm[j]) / dx;
  }
  return true;
}

} // namespace libcpp
