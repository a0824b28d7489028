// Function object of the numerics library: a vector-valued function f(x) of a
// parameter column x, its scalar value with gradient, and a Jacobian that
// defaults to central differences, J(j, i) = (f_j(x + h e_i) - f_j(x - h e_i))
// divided by the difference of the two arguments, h = |x_i| eps^(1/3).
// The line search and the BFGS minimiser evaluate their function through it.
#ifndef LIBCPP_NLEQNS_H
#define LIBCPP_NLEQNS_H

#include "realmat.h"

namespace libcpp {

class nleqns_base {
public:
  // The function's values at the column x, as a column f; false when it
  // cannot be evaluated at x.
  virtual bool get_f(const realmat& x, realmat& f) = 0;
  // The scalar value f (1 x 1) and its gradient F (1 x n, a row) at x.
  virtual bool get_F(const realmat& x, realmat& f, realmat& F) = 0;
  // J (m x n) by central differences of get_f; false when any evaluation
  // fails, J then holding what the columns before the failure wrote.
  virtual bool df(realmat x, realmat& J);
  virtual ~nleqns_base() {}
};

} // namespace libcpp

#endif // LIBCPP_NLEQNS_H
