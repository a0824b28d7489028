/*
 * Adds up squared differences by index, so a row can be compared with a column; (0.2, 0.5) against
 * (0.1, 0.7) gives 0.01 + 0.04 = 0.05.
 */
#include "edfobj.h"

#include "liberr.h"

namespace libcpp {

double edfobj(const realmat& edf0, const realmat& edf1) {
  if (len(edf0) != len(edf1))
    liberr::error("Error, edfobj,  dimensions of edf0 and edf1 differ");

  const int n = len(edf0);
  const double* const p0 = xptr(edf0);
  const double* const p1 = xptr(edf1);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double diff = p0[i] - p1[i];
    sum += diff * diff;
  }
  return sum;
}

} // namespace libcpp
