/*
 * Decomposes a copy of A or, when A is wide, of its transpose, so that dsvd gets at least as many
 * rows as columns, then counts the singular values above the relative threshold.
 */
#include "svd.h"

#include <cmath>

#include "dsvd.h"
#include "liberr.h"

namespace libcpp {

int svd(const realmat& A, realmat& U, realmat& s, realmat& V, double eps) {
  if (rows(A) < 1 || cols(A) < 1)
    liberr::error("Error, svd, null matrix");
  const int m = rows(A);
  const int n = cols(A);
  if (m < n) {
    // A' = V diag(s) U'.
    realmat work(T(A));
    U.resize(m, m);
    s.resize(m, 1);
    V.resize(n, m);
    // U and V trade places: the left vectors of A' are the right vectors of A.
    dsvd(xptr(work), n, m, 0, m, m, xptr(s), xptr(V), xptr(U));
  } else {
    realmat work(A);
    U.resize(m, n);
    s.resize(n, 1);
    V.resize(n, n);
    dsvd(xptr(work), m, n, 0, n, n, xptr(s), xptr(U), xptr(V));
  }
  const double* const sv = xptr(s);
  const int k = len(s);
  const double s1 = std::fabs(sv[0]);
  if (s1 < 0x1p-970)
    return 0;
  int rank = 0;
  for (int i = 0; i < k; ++i)
    if (std::fabs(sv[i]) > eps * s1)
      ++rank;
  return rank;
}

} // namespace libcpp
