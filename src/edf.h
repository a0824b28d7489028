// Empirical distribution function of a sample of d-vectors (one observation
// per column of x) at the points in the columns of a:
//   F_j = (1/n) sum_k prod_i 1{x_ik <= a_ij}                      (h <= 0),
//   F_j = (1/n) sum_k prod_i S((a_ij - x_ik)/h)                   (h > 0),
// with the smooth step S(z) = (1 + z (1 + |z|/2)/(2 + |z| + z^2/2))/2.
#ifndef LIBCPP_EDF_H
#define LIBCPP_EDF_H

#include "realmat.h"

namespace libcpp {

// F becomes the 1 x cols(a) row of distribution-function values; x and a
// must have the same row count. A comparison with a NaN does not exclude an
// observation from the step function.
void edf(const realmat& x, const realmat& a, realmat& F, double h);

} // namespace libcpp

#endif // LIBCPP_EDF_H
