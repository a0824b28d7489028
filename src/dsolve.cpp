/*
 * Solves linear systems by elimination on the caller's arrays. detail::eliminate does the work for
 * a given absolute threshold; dsolve derives that threshold from the largest element of a, and inv
 * supplies the identity as right-hand side. The count of deficient pivots passes back up, and inv
 * turns it into a rank.
 */
#include "dsolve.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "dsolve_detail.h"
#include "liberr.h"
#include "realmat_detail.h"

namespace libcpp {

namespace detail {

int eliminate(double* a, double* b, int n, int m, double thresh) {
  const long ld = n;
  // A 1 x 1 system ignores thresh: only an exact zero is deficient.
  if (n == 1) {
    const double d = a[0];
    if (d == 0.0) {
      for (int k = 0; k < m; ++k)
        b[k] = 0.0;
      return 1;
    }
    for (int k = 0; k < m; ++k)
      b[k] = b[k] / d;
    return 0;
  }

  int deficient = 0;
  for (int i = 0; i < n; ++i) {
    double* coli = a + ld * i;
    double piv = 0.0;
    int r = i;
    for (int l = i; l < n; ++l) {
      // The strict comparison keeps the first of equal candidates and leaves r = i when the rest
      // of the column is zero.
      if (std::fabs(coli[l]) > std::fabs(piv)) {
        piv = coli[l];
        r = l;
      }
    }
    // With thresh = 0 the first test cannot hold, so the second keeps a zero pivot from reaching
    // the division. Clearing row i in both arrays makes back substitution give a zero row of X.
    if (std::fabs(piv) < thresh || piv == 0.0) {
      for (int k = i; k < n; ++k)
        a[i + ld * k] = 0.0;
      for (int k = 0; k < m; ++k)
        b[i + ld * k] = 0.0;
      ++deficient;
      continue;
    }
    // Exchange rows i and r (when they differ) and divide the new row i by
    // the pivot in the same pass.
    for (int k = i; k < n; ++k) {
      double* colk = a + ld * k;
      const double t = colk[r];
      colk[r] = colk[i];
      // The pivot has to be held in piv, since the pass k = i overwrites a(i, i) with 1. When r
      // equals i this last write wins, so the row is divided but not moved.
      colk[i] = t / piv;
    }
    for (int k = 0; k < m; ++k) {
      double* colk = b + ld * k;
      const double t = colk[r];
      colk[r] = colk[i];
      colk[i] = t / piv;
    }
    // Eliminate below the pivot; a(j, i) is left as it is and not read again.
    for (int k = i + 1; k < n; ++k) {
      double* colk = a + ld * k;
      const double aik = colk[i];
      for (int j = i + 1; j < n; ++j)
        colk[j] = colk[j] - coli[j] * aik;
    }
    for (int k = 0; k < m; ++k) {
      double* colk = b + ld * k;
      const double bik = colk[i];
      for (int j = i + 1; j < n; ++j)
        colk[j] = colk[j] - coli[j] * bik;
    }
  }

  // Back substitution on the unit upper triangle.
  for (int k = 0; k < m; ++k) {
    double* colk = b + ld * k;
    // The last row is already solved by its pivot division. For rows (2, 1 | 3) and (1, 3 | 5),
    // elimination leaves (1, 0.5 | 1.5) and x2 = 3.5 / 2.5 = 1.4, so x1 = 1.5 - 0.5 * 1.4 = 0.8.
    for (int i = n - 2; i >= 0; --i) {
      double x = colk[i];
      for (int l = i + 1; l < n; ++l)
        x = x - a[i + ld * l] * colk[l];
      colk[i] = x;
    }
  }
  return deficient;
}

} // namespace detail

int dsolve(double* a, double* b, int n, int m, double eps) {
  const long nn = static_cast<long>(n) * n;
  // Scaling by the largest element makes the test relative: a largest element of 100 with eps =
  // 1e-13 gives a threshold of 1e-11.
  double scale = 0.0;
  for (long k = 0; k < nn; ++k)
    if (std::fabs(a[k]) > scale)
      scale = std::fabs(a[k]);
  if (n == 1)
    return detail::eliminate(a, b, n, m, 0.0);
  return detail::eliminate(a, b, n, m, eps * scale);
}

} // namespace libcpp

realmat inv(const realmat& A, int& rank, double eps) {
  if (rows(A) < 1 || cols(A) < 1)
    liberr::error("Error, realmat, inv, null matrix.");
  if (rows(A) != cols(A))
    liberr::error("Error, realmat, inv, matrix not square.");
  if (1.0 + eps == 1.0)
    liberr::warn("Warning, realmat, inv, eps appears to be set too small.\n");
  const int n = rows(A);
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  std::unique_ptr<double[]> r(new (std::nothrow) double[nn]);
  if (!r)
    liberr::error("Error, realmat, inv, operator new failed.");
  for (size_t k = 0; k < nn; ++k)
    r[k] = 0.0;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    r[i + n * i] = 1.0;
  std::unique_ptr<double[]> work(new (std::nothrow) double[nn]);
  if (!work)
    liberr::error("Error, realmat, inv, operator new failed.");
  // Elimination destroys its matrix, so it runs on this copy, while r goes in as the identity and
  // comes out as the inverse.
  std::memcpy(work.get(), xptr(A), nn * sizeof(double));
  const int k = libcpp::dsolve(work.get(), r.get(), n, n, eps);
  rank = n - k;
  work.reset();
  return realmat_kernel::wrap(std::move(r), n, n);
}

realmat inv(const realmat& A, double eps) {
  int rank;
  return inv(A, rank, eps);
}
