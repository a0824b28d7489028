// Solution of A X = B in place for symmetric positive semi-definite A by
// Gaussian elimination with partial pivoting, the tolerance relative to the
// largest diagonal element (libcpp::dpsdsol); solution rows of deficient
// pivots are zero.
#ifndef LIBCPP_PSDSOL_H
#define LIBCPP_PSDSOL_H

#include "realmat.h"

namespace libcpp {

// A n x n, B n x m: B becomes X, A holds the remains of the elimination.
// Returns the rank.
int psdsol(realmat& A, realmat& B, double eps = 1e-13);

} // namespace libcpp

#endif // LIBCPP_PSDSOL_H
