// Distance between two vectors of distribution-function values: the sum of
// squared differences sum_i (edf0_i - edf1_i)^2, the elements paired in
// storage order.
#ifndef LIBCPP_EDFOBJ_H
#define LIBCPP_EDFOBJ_H

#include "realmat.h"

namespace libcpp {

// The element counts must agree; the shapes need not.
double edfobj(const realmat& edf0, const realmat& edf1);

} // namespace libcpp

#endif // LIBCPP_EDFOBJ_H
