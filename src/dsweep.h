// Sweep operator on a symmetric matrix held in its upper triangle: sweeping
// every pivot turns a into its inverse; a pivot whose residual, left after the
// earlier sweeps, falls below eps times the largest diagonal element is
// skipped and its row and column become zero (a symmetric generalized
// inverse). Goodnight, "A tutorial on the SWEEP operator", Amer. Statist. 1979.
// invpsd inverts a symmetric positive semi-definite realmat this way.
#ifndef LIBCPP_DSWEEP_H
#define LIBCPP_DSWEEP_H

#include "realmat.h"

// Inverse of symmetric positive semi-definite A (its upper triangle), by
// scaling to unit diagonal and sweeping; for singular A a symmetric
// generalized inverse with zero rows and columns at the skipped pivots.
// rank = n - skipped pivots. A is not changed.
realmat invpsd(const realmat& A, int& rank, double eps = 1e-13);
realmat invpsd(const realmat& A, double eps = 1e-13);

namespace libcpp {

// a: n x n column-major; only the upper triangle is read; on return a holds
// the full symmetric result. Returns the number of skipped pivots.
int dsweep(double* a, int n, double eps);

} // namespace libcpp

#endif // LIBCPP_DSWEEP_H
