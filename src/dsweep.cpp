#include "dsweep.h"

namespace libcpp {

int dsweep(double* a, int n, double eps) {
  const long ld = n;
  // a(i, j), 0-based.
  auto at = [a, ld](int i, int j) -> double& { return a[i + ld * j]; };

  double dmax = 0.0;
  for (int i = 0; i < n; ++i)
    if (at(i, i) > dmax) dmax = at(i, i);
  const double t = eps * dmax;

  int skipped = 0;
  for (int j = 0; j < n; ++j) {
    const double p = at(j, j);
    if (p < t || p == 0.0) {
      for (int k = j; k < n; ++k) at(j, k) = 0.0;
      for (int i = 0; i < j; ++i) at(i, j) = 0.0;
      ++skipped;
      continue;
    }
    const double g = 1.0 / p;
    const double* colj = a + ld * j; // a(i, j), i < j: column j above the pivot
    // Columns before the pivot.
    for (int k = 0; k < j; ++k) {
      double* colk = a + ld * k;
      const double akj = colj[k];
      for (int i = 0; i <= k; ++i) colk[i] = colk[i] + colj[i] * akj * g;
    }
    // Columns after the pivot; a(j, c) is row j of the upper triangle.
    for (int c = j + 1; c < n; ++c) {
      double* colc = a + ld * c;
      const double ajc = colc[j];
      for (int i = 0; i < j; ++i) colc[i] = colc[i] - colj[i] * ajc * g;
      for (int i = j + 1; i <= c; ++i) colc[i] = colc[i] - at(j, i) * ajc * g;
    }
    for (int k = j + 1; k < n; ++k) at(j, k) = g * at(j, k);
    for (int i = 0; i < j; ++i) at(i, j) = -g * at(i, j);
    at(j, j) = g;
  }

  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) at(i, j) = at(j, i);
  return skipped;
}

} // namespace libcpp
