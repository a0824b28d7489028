/*
 * Replaces a symmetric matrix by its inverse in place, one diagonal pivot at a time, working in
 * the upper triangle and mirroring it at the end. invpsd runs this on a copy of its argument,
 * between two calls of dcnd that share the array s, so s must live until the second call is done.
 */
#include "dsweep.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "dcnd.h"
#include "liberr.h"
#include "realmat_detail.h"

namespace libcpp {

int dsweep(double* a, int n, double eps) {
  const long ld = n;
  // a(i, j), 0-based.
  auto at = [a, ld](int i, int j) -> double& { return a[i + ld * j]; };

  double dmax = 0.0;
  for (int i = 0; i < n; ++i)
    if (at(i, i) > dmax)
      dmax = at(i, i);
  // dmax starts at 0, so with a positive eps the threshold is not negative and the test below
  // skips negative pivots too.
  const double t = eps * dmax;

  int skipped = 0;
  for (int j = 0; j < n; ++j) {
    const double p = at(j, j);
    if (p < t || p == 0.0) {
      // These zeros last: later pivot columns hold 0 in this row, so their updates add nothing
      // here.
      for (int k = j; k < n; ++k)
        at(j, k) = 0.0;
      for (int i = 0; i < j; ++i)
        at(i, j) = 0.0;
      ++skipped;
      continue;
    }
    // With a(0,0) = 4, a(0,1) = 2, a(1,1) = 3, the first sweep leaves 1/4, 1/2 and 3 - 2*2/4 = 2;
    // the second gives 3/8, -1/4 and 1/2.
    const double g = 1.0 / p;
    const double* colj = a + ld * j; // a(i, j), i < j: column j above the pivot
    // Columns before the pivot.
    for (int k = 0; k < j; ++k) {
      double* colk = a + ld * k;
      const double akj = colj[k];
      for (int i = 0; i <= k; ++i)
        colk[i] = colk[i] + colj[i] * akj * g;
    }
    // Columns after the pivot; a(j, c) is row j of the upper triangle.
    for (int c = j + 1; c < n; ++c) {
      double* colc = a + ld * c;
      const double ajc = colc[j];
      for (int i = 0; i < j; ++i)
        colc[i] = colc[i] - colj[i] * ajc * g;
      for (int i = j + 1; i <= c; ++i)
        colc[i] = colc[i] - at(j, i) * ajc * g;
    }
    // Row and column j are scaled last, since the loops above need their unscaled values.
    for (int k = j + 1; k < n; ++k)
      at(j, k) = g * at(j, k);
    for (int i = 0; i < j; ++i)
      at(i, j) = -g * at(i, j);
    at(j, j) = g;
  }

  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i)
      at(i, j) = at(j, i);
  return skipped;
}

} // namespace libcpp

realmat invpsd(const realmat& A, int& rank, double eps) {
  if (rows(A) < 1 || cols(A) < 1)
    liberr::error("Error, realmat, invpsd, null matrix.");
  if (rows(A) != cols(A))
    liberr::error("Error, realmat, invpsd, matrix not square.");
  if (1.0 + eps == 1.0)
    liberr::warn("Warning, realmat, invpsd, eps appears to be set too small.\n.");
  const int n = rows(A);
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  std::unique_ptr<double[]> r(new (std::nothrow) double[nn]);
  if (!r)
    liberr::error("Error, realmat, invpsd, operator new failed.");
  std::memcpy(r.get(), xptr(A), nn * sizeof(double));
  std::unique_ptr<double[]> s(new (std::nothrow) double[n]);
  if (!s)
    liberr::error("Error, realmat, invpsd, operator new failed.");
  libcpp::dcnd(r.get(), n, s.get(), 0);
  const int k = libcpp::dsweep(r.get(), n, eps);
  libcpp::dcnd(r.get(), n, s.get(), 1);
  rank = n - k;
  s.reset();
  return realmat_kernel::wrap(std::move(r), n, n);
}

realmat invpsd(const realmat& A, double eps) {
  int rank;
  return invpsd(A, rank, eps);
}
