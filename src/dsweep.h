// Sweep operator on a symmetric matrix held in its upper triangle: sweeping
// every pivot turns a into its inverse; a pivot whose residual, left after the
// earlier sweeps, falls below eps times the largest diagonal element is
// skipped and its row and column become zero (a symmetric generalized
// inverse). Goodnight, "A tutorial on the SWEEP operator", Amer. Statist. 1979.
#ifndef DSWEEP_H
#define DSWEEP_H

namespace libcpp {

// a: n x n column-major; only the upper triangle is read; on return a holds
// the full symmetric result. Returns the number of skipped pivots.
int dsweep(double* a, int n, double eps);

} // namespace libcpp

#endif
