// Internal: the singular value decomposition of dsvd.h with the number of
// QR sweeps per singular value as a parameter (dsvd uses 75), so that
// reaching the cap can be exercised.
#ifndef LIBCPP_DSVD_DETAIL_H
#define LIBCPP_DSVD_DETAIL_H

namespace libcpp {
namespace detail {

void dsvd_capped(double* a, int m, int n, int p, int nu, int nv, double* s, double* u, double* v,
                 int max_sweeps);

} // namespace detail
} // namespace libcpp

#endif // LIBCPP_DSVD_DETAIL_H
