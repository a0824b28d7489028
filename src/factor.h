// Triangular factorization S = R R' of a symmetric m x m matrix S, with R upper
// triangular and a positive diagonal, both held as packed upper triangles. The
// columns are factored from the last to the first (a reversed Cholesky
// decomposition), and the Jacobian of packed R with respect to packed S is
// carried along by the same row operations.
#ifndef LIBHESK_FACTOR_H
#define LIBHESK_FACTOR_H

namespace libhesk {

// S (m(m+1)/2 packed) is replaced by R; J (n x n column-major, n = m(m+1)/2)
// receives J(r, s) = d(packed R)_r / d(packed S)_s. Returns -1 when a pivot is
// not positive (S and J then hold the partial state), otherwise 0 or the last
// 0-based step k after which the next pivot, downdated, was at most eps times
// its value before the downdate. eps enters only the return value.
int factor(double* S, double* J, int m, double eps);

} // namespace libhesk

#endif // LIBHESK_FACTOR_H
