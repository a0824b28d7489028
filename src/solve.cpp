/*
 * Checks that A is square and B has as many rows before dsolve eliminates in place.
 */
#include "solve.h"

#include "dsolve.h"
#include "liberr.h"

namespace libcpp {

int solve(realmat& A, realmat& B, double eps) {
  if (rows(B) != rows(A) || rows(B) != cols(A))
    liberr::error("Error, solve, bad dimensions");
  return dsolve(xptr(A), xptr(B), rows(B), cols(B), eps);
}

} // namespace libcpp
