/*
 * Checks in-place conversion between full column-major m x m storage and packed storage, where the
 * upper triangle lies column by column in the first m(m+1)/2 elements, and the inversion of a
 * packed upper triangular matrix. Small cases pin exact layouts; loops over m then compare
 * elements with position codes or multiply an inverse by its matrix. Buffers hold m*m elements
 * even when packed, because expansion writes the full matrix back into the same array.
 */
#include "drinv.h"
#include "storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Reference multiplication of full column-major m x m matrices.
std::vector<double> matmul(const std::vector<double>& x, const std::vector<double>& y, int m) {
  std::vector<double> z(m * m, 0.0);
  for (int j = 0; j < m; ++j)
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < m; ++i)
        z[i + m * j] += x[i + m * k] * y[k + m * j];
  return z;
}

TEST(storage, order_two_cases) {
  const double a = 1.5, b = -2.0, c = 3.25, x = 9.0;
  // Only the first three elements are packed data; 7.0 fills the slot that expansion must
  // overwrite.
  std::vector<double> s = {a, b, c, 7.0};
  libhesk::sym2gen(s.data(), 2);
  EXPECT_EQ(s, (std::vector<double>{a, b, b, c}));

  std::vector<double> u = {a, b, c, 7.0};
  libhesk::upr2gen(u.data(), 2);
  EXPECT_EQ(u, (std::vector<double>{a, 0.0, b, c}));

  for (auto pack : {&libhesk::gen2sym, &libhesk::gen2upr}) {
    // x sits at (2, 1), below the diagonal, so packing must drop it; the fourth slot is expected
    // to keep its old c.
    std::vector<double> g = {a, x, b, c};
    pack(g.data(), 2);
    EXPECT_EQ(g, (std::vector<double>{a, b, c, c}));
  }
}

TEST(storage, order_one_and_nonpositive_orders_change_nothing) {
  for (auto f : {&libhesk::gen2sym, &libhesk::gen2upr, &libhesk::sym2gen, &libhesk::upr2gen}) {
    double v = 2.5;
    f(&v, 1);
    EXPECT_EQ(v, 2.5);
    double w[2] = {1.0, 2.0};
    f(w, 0);
    f(w, -3);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(w[1], 2.0);
  }
  double r = 4.0;
  libhesk::drinv(&r, 1);
  EXPECT_EQ(r, 0.25);
  libhesk::drinv(&r, 0);
  EXPECT_EQ(r, 0.25);
}

TEST(storage, round_trips_place_every_element_by_its_index) {
  for (int m = 1; m <= 6; ++m) {
    // Full matrix whose element (i, j) encodes its position.
    std::vector<double> full(m * m);
    for (int j = 1; j <= m; ++j)
      for (int i = 1; i <= m; ++i)
        full[(i - 1) + m * (j - 1)] = 100.0 * i + j;
    // Element (2, 3) holds 203 and must land at packed index 2 + 3 - 1 = 4, whatever m is.
    std::vector<double> p = full;
    libhesk::gen2sym(p.data(), m);
    for (int j = 1; j <= m; ++j)
      for (int i = 1; i <= j; ++i)
        EXPECT_EQ(p[i + j * (j - 1) / 2 - 1], 100.0 * i + j);

    std::vector<double> s = p;
    libhesk::sym2gen(s.data(), m);
    std::vector<double> u = p;
    libhesk::upr2gen(u.data(), m);
    for (int j = 1; j <= m; ++j)
      for (int i = 1; i <= m; ++i) {
        const int lo = std::min(i, j), hi = std::max(i, j);
        EXPECT_EQ(s[(i - 1) + m * (j - 1)], 100.0 * lo + hi);
        EXPECT_EQ(u[(i - 1) + m * (j - 1)], i <= j ? 100.0 * i + j : 0.0);
      }
  }
}

TEST(drinv, order_two_case_and_expansion) {
  std::vector<double> r = {2.0, 1.0, 4.0, 0.0};
  libhesk::drinv(r.data(), 2);
  // Exact comparison works because the results are powers of two: the off-diagonal is -1 / (2 * 4)
  // = -0.125.
  EXPECT_EQ(r[0], 0.5);
  EXPECT_EQ(r[1], -0.125);
  EXPECT_EQ(r[2], 0.25);
  libhesk::upr2gen(r.data(), 2);
  EXPECT_EQ(r, (std::vector<double>{0.5, 0.0, -0.125, 0.25}));
}

TEST(drinv, inverse_times_matrix_is_the_identity) {
  std::mt19937 gen(20261227);
  std::uniform_real_distribution<double> unif(-1.0, 1.0);
  for (int m = 1; m <= 7; ++m) {
    const int n = m * (m + 1) / 2;
    std::vector<double> r(m * m, 0.0);
    for (int k = 0; k < n; ++k)
      r[k] = unif(gen);
    // Overwrites the diagonal, packed indices 0, 2, 5, ..., with nonzero values of alternating
    // sign, so the inverse exists.
    for (int k = 1; k <= m; ++k)
      r[k * (k + 1) / 2 - 1] = (k % 2 ? 1.0 : -1.0) * (1.0 + unif(gen) * unif(gen));
    // Copy before expanding: drinv needs the packed form, while the product needs both matrices
    // full.
    std::vector<double> t = r;
    libhesk::drinv(t.data(), m);
    libhesk::upr2gen(r.data(), m);
    libhesk::upr2gen(t.data(), m);
    const std::vector<double> e = matmul(t, r, m);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        EXPECT_NEAR(e[i + m * j], i == j ? 1.0 : 0.0, 1e-12);
  }
}

} // namespace
