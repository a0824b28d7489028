// Test support: the derivatives that a coefficient function reports over a
// pass of calls, checked element by element against central differences
// (up - down) / 2h of whole value-only passes with one coefficient moved.
#ifndef TESTS_SUPPORT_PASS_DIFFERENCES_H
#define TESTS_SUPPORT_PASS_DIFFERENCES_H

#include <gtest/gtest.h>

#include <vector>

#include "realmat.h"

namespace testsupport {

// D[t] is the derivative of call t + 1 of a pass of f with respect to the
// coefficients P that set installs: an nrow x ncol matrix whose column k
// must match the difference quotient of the passes of copies of f with P[k]
// moved up and down by h. pass(g, n) gives the values of n calls of g from
// a cleared state. Call through ASSERT_NO_FATAL_FAILURE.
template <class F>
void expect_pass_differences(const F& f, void (F::*set)(const realmat&), const realmat& P,
                             const std::vector<realmat>& D, int nrow, int ncol, double h,
                             std::vector<realmat> (*pass)(F, int)) {
  const int n = static_cast<int>(D.size());
  for (int k = 1; k <= len(P); ++k) {
    realmat Pp = P, Pm = P;
    Pp[k] += h;
    Pm[k] -= h;
    F fp(f), fm(f);
    (fp.*set)(Pp);
    (fm.*set)(Pm);
    const std::vector<realmat> up = pass(fp, n), um = pass(fm, n);
    for (int t = 0; t < n; ++t) {
      ASSERT_EQ(rows(D[t]), nrow);
      ASSERT_EQ(cols(D[t]), ncol);
      for (int r = 1; r <= nrow; ++r)
        EXPECT_NEAR(D[t](r, k), (up[t][r] - um[t][r]) / (2 * h), 1e-8);
    }
  }
}

} // namespace testsupport

#endif
