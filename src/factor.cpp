/*
 * Works back from the last column: each step takes the root of the pivot, divides the entries
 * above it and subtracts their products from the columns still to be factored. J starts as the
 * identity, and each change to S is matched in J by the chain rule, so its rows follow the current
 * entries of S.
 */
#include "factor.h"

#include <cmath>
#include <cstddef>

#include "liberr.h"

namespace libhesk {

int factor(double* S, double* J, int m, double eps) {
  if (m <= 0)
    liberr::error("Error, factor, m must be positive");
  if (!(eps > 0.0 && eps < 1.0))
    liberr::error("Error, factor, bad eps value");

  // Index arithmetic in ptrdiff_t: n*n overflows int long before memory runs out.
  const std::ptrdiff_t mm = m;
  const std::ptrdiff_t n = mm * (mm + 1) / 2;
  // 0-based packed position of (i, j), 1 <= i <= j.
  auto pos = [](std::ptrdiff_t i, std::ptrdiff_t j) { return i - 1 + j * (j - 1) / 2; };
  // Row r of J (0-based) is strided by n.
  auto row = [J](std::ptrdiff_t r) { return J + r; };

  for (std::ptrdiff_t s = 0; s < n; ++s) {
    double* col = J + n * s;
    for (std::ptrdiff_t r = 0; r < n; ++r)
      col[r] = 0.0;
    col[s] = 1.0;
  }

  int result = 0;
  for (std::ptrdiff_t k = 0; k < mm; ++k) {
    const std::ptrdiff_t c = mm - k;
    const std::ptrdiff_t b = pos(c, c);

    const double v = S[b];
    // Written as a negation so that a NaN pivot stops here too.
    if (!(v > 0.0))
      return -1;
    const double d = std::sqrt(v);
    S[b] = d;
    double* jb = row(b);
    // The derivative of sqrt(v) is 1/(2 sqrt(v)). Row b has to be updated first, because the
    // quotient rule below uses it as the derivative of d.
    const double half = 0.5 / d;
    for (std::ptrdiff_t s = 0; s < n; ++s)
      jb[n * s] *= half;

    if (c == 1)
      break;

    for (std::ptrdiff_t i = 1; i < c; ++i) {
      const std::ptrdiff_t p = pos(i, c);
      const double ric = S[p] / d;
      S[p] = ric;
      const double t = ric / d;
      double* jp = row(p);
      for (std::ptrdiff_t s = 0; s < n; ++s)
        jp[n * s] = jp[n * s] / d - t * jb[n * s];
    }

    // Read before the downdate changes it. For packed S = (5, 2, 4), R22 = 2 and R12 = 1, so v2 is
    // 5 and the next pivot 5 - 1 = 4.
    const double v2 = S[pos(c - 1, c - 1)];

    for (std::ptrdiff_t g = 1; g < c; ++g) {
      const double rgc = S[pos(g, c)];
      const double* jgc = row(pos(g, c));
      for (std::ptrdiff_t i = 1; i <= g; ++i) {
        const double ric = S[pos(i, c)];
        const std::ptrdiff_t q = pos(i, g);
        S[q] -= ric * rgc;
        const double* jic = row(pos(i, c));
        double* jq = row(q);
        for (std::ptrdiff_t s = 0; s < n; ++s)
          jq[n * s] -= ric * jgc[n * s] + rgc * jic[n * s];
      }
    }

    if (v2 <= 0.0)
      return -1;
    if (S[pos(c - 1, c - 1)] <= std::fabs(eps * v2))
      result = static_cast<int>(k);
  }
  return result;
}

} // namespace libhesk
