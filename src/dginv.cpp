/*
 * Builds a generalized inverse out of a singular value decomposition. The ginv overloads check the
 * matrix, allocate the result and call dginv, which decomposes A or, when A is wide, its
 * transpose, so that dsvd sees at least as many rows as columns. zdginv1 then inverts the singular
 * values in place, and the count it returns limits the sums that form the inverse.
 */
#include "dginv.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "dsvd.h"
#include "liberr.h"
#include "realmat_detail.h"

int zdginv1(double* s, int n, double eps) {
  if (n < 1)
    return 0;
  // s[0] must be the largest value, since it alone decides whether the whole matrix counts as zero
  // and sets the threshold below.
  if (std::fabs(s[0]) < 0x1p-970) {
    for (int i = 0; i < n; ++i)
      s[i] = 0.0;
    return 0;
  }
  const double thresh = eps * std::fabs(s[0]);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    // With eps = 1e-13 and s = {4, 2, 0} the threshold is 4e-13, so s becomes {0.25, 0.5, 0} and 2
    // is returned.
    if (std::fabs(s[i]) > thresh) {
      s[i] = 1.0 / s[i];
      ++kept;
    } else {
      s[i] = 0.0;
    }
  }
  return kept;
}

namespace libcpp {

int dginv(double* a, int m, int n, double* g, double eps) {
  if (m <= 0 || n <= 0)
    liberr::error("Error, dginv, null matrix");
  const long lm = m;
  const long ln = n;

  if (m < n) {
    // Decompose A' = U diag(s) V' (n x m); then A+ = U diag(1/s) V'.
    for (long j = 0; j < ln; ++j)
      for (long i = 0; i < lm; ++i)
        g[j + ln * i] = a[i + lm * j];
    std::unique_ptr<double[]> vb(new (std::nothrow) double[lm * lm]);
    if (!vb)
      liberr::error("Error, dginv, operator new failed");
    std::unique_ptr<double[]> sb(new (std::nothrow) double[m]);
    if (!sb)
      liberr::error("Error, dginv, operator new failed");
    std::unique_ptr<double[]> ub(new (std::nothrow) double[ln * lm]);
    if (!ub)
      liberr::error("Error, dginv, operator new failed");
    double* const U = ub.get();
    double* const s = sb.get();
    double* const V = vb.get();
    dsvd(g, n, m, 0, m, m, s, U, V);
    const int r = zdginv1(s, m, eps);
    // Until here g held the transposed input for dsvd; it must be cleared because the loops below
    // add into it.
    for (long k = 0; k < ln * lm; ++k)
      g[k] = 0.0;
    // g(k, j) = sum_i U(k, i) s_i V(j, i), k = 1..n, j = 1..m.
    for (long j = 0; j < lm; ++j) {
      // The kept values come first in the descending order, so stopping at r leaves out only terms
      // whose factor is zero.
      double* const gj = g + ln * j;
      for (long k = 0; k < ln; ++k)
        for (long i = 0; i < r; ++i)
          gj[k] = gj[k] + U[k + ln * i] * s[i] * V[j + lm * i];
    }
    return r;
  }

  // Decompose A = U diag(s) V' (m x n); then A+ = V diag(1/s) U'.
  for (long k = 0; k < lm * ln; ++k)
    g[k] = a[k];
  std::unique_ptr<double[]> ub(new (std::nothrow) double[lm * ln]);
  if (!ub)
    liberr::error("Error, dginv, operator new failed");
  std::unique_ptr<double[]> sb(new (std::nothrow) double[n]);
  if (!sb)
    liberr::error("Error, dginv, operator new failed");
  std::unique_ptr<double[]> vb(new (std::nothrow) double[ln * ln]);
  if (!vb)
    liberr::error("Error, dginv, operator new failed");
  double* const U = ub.get();
  double* const s = sb.get();
  double* const V = vb.get();
  dsvd(g, m, n, 0, n, n, s, U, V);
  const int r = zdginv1(s, n, eps);
  for (long k = 0; k < lm * ln; ++k)
    g[k] = 0.0;
  // g(k, j) = sum_i V(k, i) s_i U(j, i), k = 1..n, j = 1..m.
  for (long j = 0; j < lm; ++j) {
    double* const gj = g + ln * j;
    for (long k = 0; k < ln; ++k)
      for (long i = 0; i < r; ++i)
        gj[k] = gj[k] + V[k + ln * i] * s[i] * U[j + lm * i];
  }
  return r;
}

} // namespace libcpp

realmat ginv(const realmat& A, int& rank, double eps) {
  if (rows(A) < 1 || cols(A) < 1)
    liberr::error("Error, realmat, ginv, null matrix.");
  // An eps that vanishes when added to 1 is below double resolution, so rounding noise in the
  // singular values could be counted as rank.
  if (1.0 + eps == 1.0)
    liberr::warn("Warning, realmat, ginv, eps appears to be set too small.\n");
  const int m = rows(A);
  const int n = cols(A);
  const size_t mn = static_cast<size_t>(m) * static_cast<size_t>(n);
  std::unique_ptr<double[]> g(new (std::nothrow) double[mn]);
  if (!g)
    liberr::error("Error, realmat, ginv, operator new failed.");
  rank = libcpp::dginv(xptr(A), m, n, g.get(), eps);
  // The result has the transposed shape: a 2 x 3 matrix gives a 3 x 2 inverse.
  return realmat_kernel::wrap(std::move(g), n, m);
}

realmat ginv(const realmat& A, double eps) {
  int rank;
  return ginv(A, rank, eps);
}
