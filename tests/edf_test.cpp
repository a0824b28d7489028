/*
 * Checks the empirical distribution function and the squared distance between two such functions
 * against fractions worked out by hand. Observations and evaluation points are the columns of two
 * matrices with equal row counts, and libcpp::edf writes one value per point into its third
 * argument. The bandwidth passed last selects the form: zero, negative or NaN gives the step
 * function, a positive value the average over observations of a product of smooth steps. The
 * edfobj cases use small literal matrices.
 */
#include "edf.h"
#include "edfobj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/handlers.h"

namespace {

// A d x n matrix from its elements in column-major order.
realmat matrix(int d, int n, const std::vector<double>& v) {
  // v must hold at least d * n values. With d = 2 the list 1 1 2 3 3 2 becomes the columns (1,1),
  // (2,3), (3,2).
  realmat m(d, n);
  for (int k = 1; k <= d * n; ++k)
    m[k] = v[static_cast<std::size_t>(k - 1)];
  return m;
}

// At the point 2 the observations 1 and 2 count and 3 does not, giving 2/3: equality is included.
TEST(edf, step_function_in_one_dimension) {
  const realmat x = matrix(1, 3, {1.0, 2.0, 3.0});
  const realmat a = matrix(1, 3, {0.0, 2.0, 5.0});
  realmat F;
  libcpp::edf(x, a, F, 0.0);
  ASSERT_EQ(rows(F), 1);
  ASSERT_EQ(cols(F), 3);
  EXPECT_EQ(F[1], 0.0);
  EXPECT_DOUBLE_EQ(F[2], 2.0 / 3.0);
  EXPECT_EQ(F[3], 1.0);
}

// Observations (1,1), (2,3), (3,2); a point counts an observation only when
// it lies at or above it in every row.
TEST(edf, step_function_in_two_dimensions) {
  const realmat x = matrix(2, 3, {1, 1, 2, 3, 3, 2});
  const realmat a = matrix(2, 5, {2, 2, 3, 3, 1, 3, 2, 3, 0.5, 10});
  // (2,2) covers only (1,1); (3,3) covers all three; (1,3) covers (1,1); (2,3) covers (1,1) and
  // (2,3); (0.5,10) fails in its first row for each observation.
  const std::vector<double> expected = {1.0 / 3, 1.0, 1.0 / 3, 2.0 / 3, 0.0};
  for (const double h : {0.0, -1.0, std::nan("")}) {
    // The 4 x 4 filler must be replaced by a 1 x 5 result.
    realmat F(4, 4, 9.0);
    libcpp::edf(x, a, F, h);
    ASSERT_EQ(rows(F), 1);
    ASSERT_EQ(cols(F), 5);
    for (int j = 1; j <= 5; ++j)
      EXPECT_DOUBLE_EQ(F[j], expected[static_cast<std::size_t>(j - 1)]);
  }
}

// The first observation (NaN,0) is counted and the second is shut out by 5 > 1, so the share is
// 1/2.
TEST(edf, a_nan_does_not_exclude_an_observation) {
  const realmat x = matrix(2, 2, {std::nan(""), 0.0, 5.0, 0.0});
  const realmat a = matrix(2, 1, {1.0, 1.0});
  realmat F;
  libcpp::edf(x, a, F, 0.0);
  EXPECT_EQ(F[1], 0.5);
}

// S(0) = 1/2, S(1) = (1 + 1.5/3.5)/2 = 5/7, S(2) = (1 + 4/6)/2 = 5/6, and
// S(-z) = 1 - S(z).
TEST(edf, smooth_step_values) {
  const realmat x = matrix(1, 1, {0.0});
  const realmat a = matrix(1, 5, {0.0, 0.5, 1.0, -0.5, -1.0});
  realmat F;
  // The points are scaled by the bandwidth: 0.5 and 1.0 over 0.5 give z = 1 and z = 2.
  libcpp::edf(x, a, F, 0.5);
  EXPECT_DOUBLE_EQ(F[1], 0.5);
  EXPECT_DOUBLE_EQ(F[2], 5.0 / 7.0);
  EXPECT_DOUBLE_EQ(F[3], 5.0 / 6.0);
  EXPECT_DOUBLE_EQ(F[4], 2.0 / 7.0);
  EXPECT_DOUBLE_EQ(F[5], 1.0 / 6.0);
}

TEST(edf, smooth_function_limits) {
  // A point equal to every observation in every row: (1/2)^d.
  const realmat x = matrix(3, 2, {1, 2, 3, 1, 2, 3});
  const realmat at = matrix(3, 2, {1, 2, 3, 1e6, 1e6, 1e6});
  realmat F;
  libcpp::edf(x, at, F, 0.7);
  EXPECT_DOUBLE_EQ(F[1], 0.125);
  // Far above all observations: 1 - S(z) falls off like 2/z^2.
  EXPECT_NEAR(F[2], 1.0, 1e-9);
  // Here z is about 1.4e6, so each row falls short of 1 by about 1e-12, which a double still
  // resolves.
  EXPECT_LT(F[2], 1.0);
}

TEST(edf, smooth_function_is_increasing_in_the_point) {
  const realmat x = matrix(2, 4, {0.1, -0.3, 1.2, 0.4, -0.7, 0.9, 0.0, 0.0});
  realmat a(2, 41);
  for (int j = 1; j <= 41; ++j) {
    a(1, j) = -2.0 + 0.1 * (j - 1);
    a(2, j) = -2.0 + 0.1 * (j - 1);
  }
  realmat F;
  libcpp::edf(x, a, F, 0.3);
  // The smooth form has no flat stretches, so steps of 0.1 in both rows must raise the value
  // strictly.
  for (int j = 2; j <= 41; ++j)
    EXPECT_GT(F[j], F[j - 1]);
  EXPECT_GT(F[1], 0.0);
  EXPECT_LT(F[41], 1.0);
}

// With a as both points and result, the points must not be overwritten before they are used.
TEST(edf, result_may_be_the_points_themselves) {
  realmat a = matrix(1, 3, {0.0, 2.0, 5.0});
  const realmat x = matrix(1, 3, {1.0, 2.0, 3.0});
  libcpp::edf(x, a, a, 0.0);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_DOUBLE_EQ(a[2], 2.0 / 3.0);
  EXPECT_EQ(a[3], 1.0);
}

TEST(edf, row_counts_must_agree) {
  const realmat x(2, 3, 0.0);
  const realmat a(3, 1, 0.0);
  realmat F;
  EXPECT_LIB_ERROR(libcpp::edf(x, a, F, 0.0), "Error, edf, row dimensions of x and a differ");
}

// Elements are paired by linear index, so a row and a column compare equal. The second case is 2^2
// + 2^2 = 8, the third 0.5^2 + 1.5^2 = 2.5, and two null matrices give 0.
TEST(edfobj, sum_of_squared_differences) {
  EXPECT_EQ(libcpp::edfobj(matrix(1, 3, {1, 2, 3}), matrix(3, 1, {1, 2, 3})), 0.0);
  EXPECT_EQ(libcpp::edfobj(matrix(1, 3, {1, 2, 3}), matrix(1, 3, {1, 0, 5})), 8.0);
  EXPECT_EQ(libcpp::edfobj(matrix(2, 2, {0.5, 0, 0, 0}), matrix(1, 4, {0, 0, 0, 1.5})), 2.5);
  EXPECT_EQ(libcpp::edfobj(realmat(), realmat()), 0.0);
}

TEST(edfobj, element_counts_must_agree) {
  EXPECT_LIB_ERROR(libcpp::edfobj(realmat(1, 3, 0.0), realmat(2, 2, 0.0)),
                   "Error, edfobj,  dimensions of edf0 and edf1 differ");
}

} // namespace
