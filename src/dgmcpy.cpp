/*
 * Resizes the target and then copies element by element; a self-copy returns before the resize.
 */
#include "dgmcpy.h"

namespace libcpp {

void dgmcpy(const realmat& A, realmat& B) {
  if (&A == &B)
    return;
  B.resize(rows(A), cols(A));
  const double* const a = xptr(A);
  double* const b = xptr(B);
  const int n = len(A);
  for (int k = 0; k < n; ++k)
    b[k] = a[k];
}

} // namespace libcpp
