// Solution of a X = b by Gaussian elimination with partial pivoting and back
// substitution (Golub and Van Loan, Matrix Computations, section 3.4); a
// pivot below eps times the largest |a_ij| counts as deficient and its row of
// X is zero. Also the general inverse inv(A), which solves A X = I.
#ifndef LIBCPP_DSOLVE_H
#define LIBCPP_DSOLVE_H

#include "realmat.h"

// Inverse of square A by elimination on the identity; rows of deficient
// pivots are zero and rank = n - deficient pivots. A is not changed.
realmat inv(const realmat& A, int& rank, double eps = 1e-13);
realmat inv(const realmat& A, double eps = 1e-13);

namespace libcpp {

// a: n x n, b: n x m, both column-major and overwritten (b becomes X).
// Returns the number of deficient pivots.
int dsolve(double* a, double* b, int n, int m, double eps);

} // namespace libcpp

#endif // LIBCPP_DSOLVE_H
