// Test support: whole-matrix comparison with a useful failure message. The
// matrices agree as operator== has them agree (the same shape, every element
// equal by ==, so a NaN never matches); a failure names the first differing
// element (i, j) in storage order and both values to 17 digits.
#ifndef TESTS_SUPPORT_MATRIX_COMPARE_H
#define TESTS_SUPPORT_MATRIX_COMPARE_H

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>

#include "realmat.h"

namespace testsupport {

inline ::testing::AssertionResult matrix_eq(const char* a_expr, const char* b_expr,
                                            const realmat& a, const realmat& b) {
  if (rows(a) != rows(b) || cols(a) != cols(b))
    return ::testing::AssertionFailure()
           << a_expr << " is " << rows(a) << " x " << cols(a) << " but " << b_expr << " is "
           << rows(b) << " x " << cols(b);
  for (int j = 1; j <= cols(a); ++j)
    for (int i = 1; i <= rows(a); ++i)
      if (!(a(i, j) == b(i, j)))
        return ::testing::AssertionFailure()
               << a_expr << " and " << b_expr << " differ first at (" << i << ", " << j
               << "): " << std::setprecision(std::numeric_limits<double>::max_digits10) << a(i, j)
               << " and " << b(i, j);
  return ::testing::AssertionSuccess();
}

} // namespace testsupport

#define EXPECT_MATRIX_EQ(a, b) EXPECT_PRED_FORMAT2(::testsupport::matrix_eq, a, b)
#define ASSERT_MATRIX_EQ(a, b) ASSERT_PRED_FORMAT2(::testsupport::matrix_eq, a, b)

#endif
