// Solution of A X = B in place for square A by Gaussian elimination with
// partial pivoting (libcpp::dsolve); solution rows of deficient pivots are
// zero.
#ifndef LIBCPP_SOLVE_H
#define LIBCPP_SOLVE_H

#include "realmat.h"

namespace libcpp {

// A n x n, B n x m: B becomes X, A holds the remains of the elimination.
// Returns the number of deficient pivots.
int solve(realmat& A, realmat& B, double eps = 1e-13);

} // namespace libcpp

#endif // LIBCPP_SOLVE_H
