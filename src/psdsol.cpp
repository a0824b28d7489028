/*
 * Checks conformability, then has dpsdsol work directly on the caller's storage.
 */
#include "psdsol.h"

#include "dpsdsol.h"
#include "liberr.h"

namespace libcpp {

int psdsol(realmat& A, realmat& B, double eps) {
  // Together the tests also force A square: a 3 x 2 A fails whatever B is.
  if (rows(B) != rows(A) || rows(B) != cols(A))
    liberr::error("Error, psdsol, bad dimensions");
  return dpsdsol(xptr(A), xptr(B), rows(B), cols(B), eps);
}

} // namespace libcpp
