/*
 * Checks the factorization S = R R' of a packed symmetric matrix, R upper triangular, and the
 * Jacobian of R's packed elements in those of S. libhesk::factor overwrites S with R, fills an n x
 * n Jacobian in column-major order, n = m (m + 1) / 2, and returns -1 on failure or otherwise the
 * step index of a cancellation. Small cases are compared with closed forms, random ones by
 * multiplying R back and by central differences.
 */
#include "factor.h"
#include "storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/handlers.h"

namespace {

// The upper triangle is stored column by column, element (i, j) at i + j (j + 1) / 2 counting from
// 0; m = 3 gives 6 elements and a Jacobian of 36.
int packed_len(int m) { return m * (m + 1) / 2; }

// A random symmetric positive definite matrix, packed: B B' + m I.
std::vector<double> random_spd(int m, std::mt19937& gen) {
  std::uniform_real_distribution<double> unif(-1.0, 1.0);
  std::vector<double> b(m * m);
  for (double& x : b)
    x = unif(gen);
  std::vector<double> s(packed_len(m));
  for (int j = 0; j < m; ++j)
    for (int i = 0; i <= j; ++i) {
      // B B' alone may be singular; m on the diagonal keeps the eigenvalues at m or above.
      double sum = i == j ? m : 0.0;
      for (int k = 0; k < m; ++k)
        sum += b[i + m * k] * b[j + m * k];
      s[i + j * (j + 1) / 2] = sum;
    }
  return s;
}

// S = (4 2; 2 4) gives r22 = sqrt(4) = 2, r12 = 2/2 = 1 and r11 = sqrt(4 - 1) = sqrt(3), worked
// from the last column back.
TEST(factor, order_two_case) {
  std::vector<double> s = {4.0, 2.0, 4.0};
  std::vector<double> j(9);
  EXPECT_EQ(libhesk::factor(s.data(), j.data(), 2, 1e-13), 0);
  const double r3 = std::sqrt(3.0);
  EXPECT_DOUBLE_EQ(s[0], r3);
  EXPECT_DOUBLE_EQ(s[1], 1.0);
  EXPECT_DOUBLE_EQ(s[2], 2.0);
  // Rows follow r11, r12, r22 and columns s11, s12, s22. For example r12 = s12 / sqrt(s22) has the
  // derivative -s12 / (2 s22^1.5) = -2/16 = -0.125 in s22.
  const double expect[3][3] = {
      {1 / (2 * r3), -1 / (2 * r3), 1 / (8 * r3)}, {0.0, 0.5, -0.125}, {0.0, 0.0, 0.25}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(j[r + 3 * c], expect[r][c], 1e-15) << r << c;
}

TEST(factor, order_one) {
  double s = 9.0, j = 0.0;
  EXPECT_EQ(libhesk::factor(&s, &j, 1, 1e-13), 0);
  EXPECT_EQ(s, 3.0);
  EXPECT_EQ(j, 0.5 / 3.0);
  for (double bad : {0.0, -1.0, std::nan("")}) {
    // Each call works on s in place, so the bad value is set afresh.
    s = bad;
    EXPECT_EQ(libhesk::factor(&s, &j, 1, 1e-13), -1);
  }
}

TEST(factor, singular_matrix_records_cancellation_then_fails) {
  std::vector<double> s = {1.0, 1.0, 1.0};
  std::vector<double> j(9);
  EXPECT_EQ(libhesk::factor(s.data(), j.data(), 2, 1e-13), -1);
  EXPECT_EQ(s[1], 1.0);
  // Column 2 is factored first and explains all of the (1, 1) element, which leaves a zero pivot
  // there.
  EXPECT_EQ(s[0], 0.0);
}

// The remainder of 1e-9 is below eps but still positive, so the factorization completes instead of
// returning -1.
TEST(factor, cancellation_test_reports_the_last_step) {
  // Step 0 factors column 3, which explains all but 1e-9 of the (2, 2)
  // element: the cancellation of step 0 is reported as 0, like no loss.
  const double eps = 1e-6;
  std::vector<double> s = {2.0, 0.0, 1.0 + 1e-9, 0.0, 1.0, 1.0};
  std::vector<double> j(36);
  EXPECT_EQ(libhesk::factor(s.data(), j.data(), 3, eps), 0);
  // Step 1 factors column 2, which explains all but 1e-9 of the (1, 1) element.
  std::vector<double> t = {1.0 + 1e-9, 1.0, 1.0, 0.0, 0.0, 1.0};
  EXPECT_EQ(libhesk::factor(t.data(), j.data(), 3, eps), 1);
}

TEST(factor, reproduces_the_matrix_and_its_jacobian) {
  std::mt19937 gen(7);
  for (int m = 1; m <= 5; ++m) {
    const int n = packed_len(m);
    const std::vector<double> s0 = random_spd(m, gen);
    std::vector<double> r = s0;
    std::vector<double> jac(n * n);
    ASSERT_EQ(libhesk::factor(r.data(), jac.data(), m, 1e-13), 0);

    // R R' = S, R upper triangular with a positive diagonal.
    std::vector<double> rf(m * m);
    // The n packed elements fill the front of the m x m array, and upr2gen then spreads them out
    // in place.
    std::copy(r.begin(), r.end(), rf.begin());
    libhesk::upr2gen(rf.data(), m);
    for (int k = 0; k < m; ++k)
      EXPECT_GT(rf[k + m * k], 0.0);
    for (int jj = 0; jj < m; ++jj)
      for (int i = 0; i <= jj; ++i) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k)
          sum += rf[i + m * k] * rf[jj + m * k];
        EXPECT_NEAR(sum, s0[i + jj * (jj + 1) / 2], 1e-12);
      }

    // Central differences in each packed element of S.
    const double h = 1e-6;
    // The perturbed calls write their Jacobians here so that jac stays intact for the comparison.
    std::vector<double> scratch(n * n);
    for (int p = 0; p < n; ++p) {
      std::vector<double> up = s0, dn = s0;
      // One packed off-diagonal element stands for both symmetric entries, so the derivative moves
      // the two together.
      up[p] += h;
      dn[p] -= h;
      ASSERT_EQ(libhesk::factor(up.data(), scratch.data(), m, 1e-13), 0);
      ASSERT_EQ(libhesk::factor(dn.data(), scratch.data(), m, 1e-13), 0);
      for (int q = 0; q < n; ++q)
        EXPECT_NEAR(jac[q + n * p], (up[q] - dn[q]) / (2 * h), 1e-7) << m << " " << q << " " << p;
    }
  }
}

TEST(factor, argument_errors) {
  double s = 1.0, j = 0.0;
  EXPECT_LIB_ERROR(libhesk::factor(&s, &j, 0, 1e-13), "Error, factor, m must be positive");
  EXPECT_LIB_ERROR(libhesk::factor(&s, &j, -2, 1e-13), "Error, factor, m must be positive");
  for (double eps : {0.0, -1e-13, 1.0, 2.0, std::nan("")})
    EXPECT_LIB_ERROR(libhesk::factor(&s, &j, 1, eps), "Error, factor, bad eps value");
  // The arguments are tested before s and j are written.
  EXPECT_EQ(s, 1.0);
  EXPECT_EQ(j, 0.0);
}

} // namespace
