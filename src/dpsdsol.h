// Solution of a X = b for symmetric positive semi-definite a by Gaussian
// elimination with partial pivoting; a pivot below eps times the largest
// diagonal element |a_ii| counts as deficient and its row of X is zero.
#ifndef LIBCPP_DPSDSOL_H
#define LIBCPP_DPSDSOL_H

namespace libcpp {

// a: n x n, b: n x m, both column-major and overwritten (b becomes X).
// Returns the rank, n minus the number of deficient pivots.
int dpsdsol(double* a, double* b, int n, int m, double eps);

} // namespace libcpp

#endif // LIBCPP_DPSDSOL_H
