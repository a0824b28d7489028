/*
 * Evaluates, at each column of a, the average over the columns of x of a product of coordinate
 * weights, smooth when h is positive and otherwise 0 or 1. Both branches add raw sums into the row
 * f, which is scaled by 1/n before it replaces F.
 */
#include "edf.h"

#include <cmath>
#include <cstddef>

#include "liberr.h"

namespace libcpp {

void edf(const realmat& x, const realmat& a, realmat& F, double h) {
  if (rows(x) != rows(a))
    liberr::error("Error, edf, row dimensions of x and a differ");

  const int d = rows(x);
  const int n = cols(x);
  const int m = cols(a);

  // Built apart from F, so that F may be the same object as x or a.
  realmat result;
  result.resize(1, m);
  fill(result, 0.0);
  double* const f = xptr(result);
  const double* const xp = xptr(x);
  const double* const ap = xptr(a);

  if (h > 0.0) {
    const double c = 1.0 / h;
    for (int j = 0; j < m; ++j) {
      const double* const aj = ap + static_cast<std::ptrdiff_t>(j) * d;
      for (int k = 0; k < n; ++k) {
        const double* const xk = xp + static_cast<std::ptrdiff_t>(k) * d;
        double P = 1.0;
        for (int i = 0; i < d; ++i) {
          const double z = (aj[i] - xk[i]) * c;
          const double az = std::fabs(z);
          // z = 0 gives 1/2, z = 1 gives (1.5/3.5 + 1)/2 = 0.714 and z = -1 gives 0.286; the
          // denominator is at least 2.
          const double S = ((1.0 + az * 0.5) * z / ((az + 2.0) + (az * 0.5) * az) + 1.0) * 0.5;
          P = S * P;
        }
        f[j] += P;
      }
    }
  } else {
    for (int j = 0; j < m; ++j) {
      const double* const aj = ap + static_cast<std::ptrdiff_t>(j) * d;
      for (int k = 0; k < n; ++k) {
        const double* const xk = xp + static_cast<std::ptrdiff_t>(k) * d;
        double indicator = 1.0;
        for (int i = 0; i < d; ++i) {
          // A tie keeps the observation: the sample 1, 2, 2, 5 at the point 2 gives 3/4.
          if (xk[i] > aj[i]) {
            indicator = 0.0;
            break;
          }
        }
        f[j] += indicator;
      }
    }
  }

  const double scale = 1.0 / static_cast<double>(n);
  for (int j = 0; j < m; ++j)
    f[j] *= scale;

  F = result;
}

} // namespace libcpp
