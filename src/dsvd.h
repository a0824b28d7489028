// Singular value decomposition A = U diag(s) V' of an m x n column-major
// array (m >= n) by the Golub-Kahan-Reinsch method: Householder reduction to
// upper bidiagonal form, implicit-shift QR on the bidiagonal, sorting of the
// singular values into descending order and back-transformation of U and V.
// Golub and Reinsch, Numer. Math. 14 (1970) 403-420.
#ifndef LIBCPP_DSVD_H
#define LIBCPP_DSVD_H

namespace libcpp {

// Requires m >= n >= 1, nu = 0 or n <= nu <= m, nv = 0 or nv = n.
// a (m x (n+p)) is overwritten; s receives the n singular values, descending
// and nonnegative; u (m x nu) the first nu columns of U; v (n x n) V; nu = 0
// or nv = 0 skips U or V. The p columns after A become, in their first n
// rows, U' times them.
// Warns and fills s, u, v (and the p columns) with NaN when A holds a value
// that is not finite; warns and keeps the current values when the QR
// iteration for a singular value does not converge within 75 sweeps.
// A matrix whose squares overflow (elements beyond about 1e154) is
// decomposed scaled down by a power of two and its singular values scaled
// back; one whose singular values exceed the largest double gets the NaN
// result with a warning. A nonzero matrix whose elements all lie below
// 2^-500 in magnitude, whose squares would vanish in the reduction, is
// decomposed scaled up by a power of two and its singular values scaled
// back.
void dsvd(double* a, int m, int n, int p, int nu, int nv, double* s, double* u, double* v);

} // namespace libcpp

#endif // LIBCPP_DSVD_H
