// Moore-Penrose generalized inverse G = V diag(1/s) U' from the singular
// value decomposition A = U diag(s) V', keeping only the singular values
// above eps times the largest (Golub and Van Loan, Matrix Computations,
// section 5.5.4).
#ifndef LIBCPP_DGINV_H
#define LIBCPP_DGINV_H

#include "realmat.h"

// Moore-Penrose inverse (cols x rows) of A of any shape; rank = number of
// singular values kept. A is not changed.
realmat ginv(const realmat& A, int& rank, double eps = 1e-13);
realmat ginv(const realmat& A, double eps = 1e-13);

namespace libcpp {

// a: m x n column-major, not changed; g receives the n x m inverse.
// Returns the rank, the number of singular values kept.
int dginv(double* a, int m, int n, double* g, double eps);

} // namespace libcpp

// s: n singular values in descending order. Replaces those above eps times
// the largest by their reciprocals and the others by 0; returns the count
// kept (all are dropped when the largest is below 2^-970).
int zdginv1(double* s, int n, double eps);

#endif // LIBCPP_DGINV_H
