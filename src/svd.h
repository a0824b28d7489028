// Singular value decomposition of a realmat, A = U diag(s) V' with
// k = min(rows, cols) singular values in descending order, and its numerical
// rank, the number of singular values above eps times the largest.
#ifndef LIBCPP_SVD_H
#define LIBCPP_SVD_H

#include "realmat.h"

namespace libcpp {

// U is rows x k, s is k x 1, V is cols x k (resized as needed); A is not
// changed. Returns the rank (0 when the largest value is below 2^-970).
int svd(const realmat& A, realmat& U, realmat& s, realmat& V, double eps = 1e-13);

} // namespace libcpp

#endif // LIBCPP_SVD_H
