// Internal: Gaussian elimination with partial pivoting and back substitution
// on column-major a (n x n) and b (n x m), shared by dsolve and dpsdsol,
// which differ only in the threshold below which a pivot is deficient.
#ifndef LIBCPP_DSOLVE_DETAIL_H
#define LIBCPP_DSOLVE_DETAIL_H

namespace libcpp {
namespace detail {

// a pivot is deficient when it is zero or its magnitude is below thresh; its
// row of X is zero. Returns the deficient count.
int eliminate(double* a, double* b, int n, int m, double thresh);

} // namespace detail
} // namespace libcpp

#endif // LIBCPP_DSOLVE_DETAIL_H
