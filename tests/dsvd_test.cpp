// Singular value decomposition and generalized inverse: residual ratios of
// the kind used by established linear-algebra test suites,
// ||A - U diag(s) V'|| / (||A|| max(m, n) eps) and ||I - U'U|| / (m eps),
// on random, rank-deficient, wide and tall matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dginv.h"
#include "dsvd.h"
#include "dsvd_detail.h"
#include "realmat.h"
#include "support/handlers.h"
#include "support/matrix_compare.h"
#include "svd.h"

namespace {

using Mat = std::vector<double>; // column-major

constexpr double macheps = std::numeric_limits<double>::epsilon();

struct dense {
  int m = 0;
  int n = 0;
  Mat a;
  double& operator()(int i, int j) { return a[i + static_cast<size_t>(m) * j]; }
  double operator()(int i, int j) const { return a[i + static_cast<size_t>(m) * j]; }
};

dense zeros(int m, int n) { return {m, n, Mat(static_cast<size_t>(m) * n, 0.0)}; }

dense from_rows(int m, int n, std::initializer_list<double> v) {
  dense d = zeros(m, n);
  auto it = v.begin();
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      d(i, j) = *it++;
  return d;
}

dense transpose(const dense& x) {
  dense t = zeros(x.n, x.m);
  for (int j = 0; j < x.n; ++j)
    for (int i = 0; i < x.m; ++i)
      t(j, i) = x(i, j);
  return t;
}

dense mul(const dense& x, const dense& y) {
  dense c = zeros(x.m, y.n);
  for (int j = 0; j < y.n; ++j)
    for (int l = 0; l < x.n; ++l)
      for (int i = 0; i < x.m; ++i)
        c(i, j) += x(i, l) * y(l, j);
  return c;
}

double norm1(const dense& x) {
  double best = 0.0;
  for (int j = 0; j < x.n; ++j) {
    double sum = 0.0;
    for (int i = 0; i < x.m; ++i)
      sum += std::fabs(x(i, j));
    best = std::max(best, sum);
  }
  return best;
}

dense minus(const dense& x, const dense& y) {
  dense d = x;
  for (size_t k = 0; k < d.a.size(); ++k)
    d.a[k] -= y.a[k];
  return d;
}

dense eye(int n) {
  dense d = zeros(n, n);
  for (int i = 0; i < n; ++i)
    d(i, i) = 1.0;
  return d;
}

// ||I - Q'Q||_1 / (rows eps) for the columns of Q.
double orthogonality_ratio(const dense& q) {
  return norm1(minus(eye(q.n), mul(transpose(q), q))) / (std::max(q.m, 1) * macheps);
}

// ||A - U diag(s) V'||_1 / (||A||_1 max(m, n) eps); an exact zero A must be
// reproduced exactly.
double residual_ratio(const dense& a, const dense& u, const Mat& s, const dense& v) {
  dense us = u;
  for (int j = 0; j < us.n; ++j)
    for (int i = 0; i < us.m; ++i)
      us(i, j) *= s[j];
  const double r = norm1(minus(a, mul(us, transpose(v))));
  const double an = norm1(a);
  if (an == 0.0)
    return r == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  return r / (an * std::max(a.m, a.n) * macheps);
}

struct decomposition {
  dense u, v;
  Mat s;
};

// dsvd of a tall (m >= n) matrix with full U (nu = m) or thin U (nu = n).
decomposition raw_svd(const dense& a, bool full_u = false) {
  const int nu = full_u ? a.m : a.n;
  decomposition d{zeros(a.m, nu), zeros(a.n, a.n), Mat(a.n)};
  Mat work = a.a;
  libcpp::dsvd(work.data(), a.m, a.n, 0, nu, a.n, d.s.data(), d.u.a.data(), d.v.a.data());
  return d;
}

// Test matrices: name and a maker for an m x n matrix.
struct family {
  std::string name;
  std::function<dense(int, int, std::mt19937&)> make;
};

dense random_matrix(int m, int n, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dense d = zeros(m, n);
  for (double& x : d.a)
    x = u(gen);
  return d;
}

std::vector<family> families() {
  return {
      {"random", random_matrix},
      {"rank one",
       [](int m, int n, std::mt19937& g) {
         return mul(random_matrix(m, 1, g), random_matrix(1, n, g));
       }},
      {"rank half",
       [](int m, int n, std::mt19937& g) {
         const int r = std::max(1, std::min(m, n) / 2);
         return mul(random_matrix(m, r, g), random_matrix(r, n, g));
       }},
      {"repeated rows",
       [](int m, int n, std::mt19937& g) {
         dense d = random_matrix(m, n, g);
         for (int i = 1; i < m; i += 2)
           for (int j = 0; j < n; ++j)
             d(i, j) = d(i - 1, j);
         return d;
       }},
      {"repeated columns",
       [](int m, int n, std::mt19937& g) {
         dense d = random_matrix(m, n, g);
         for (int j = 1; j < n; j += 2)
           for (int i = 0; i < m; ++i)
             d(i, j) = d(i, j - 1);
         return d;
       }},
      {"zero row and column",
       [](int m, int n, std::mt19937& g) {
         dense d = random_matrix(m, n, g);
         for (int j = 0; j < n; ++j)
           d(m / 2, j) = 0.0;
         for (int i = 0; i < m; ++i)
           d(i, n / 2) = 0.0;
         return d;
       }},
      {"all ones",
       [](int m, int n, std::mt19937&) {
         dense d = zeros(m, n);
         for (double& x : d.a)
           x = 1.0;
         return d;
       }},
      {"integer v v'",
       [](int m, int n, std::mt19937&) {
         dense d = zeros(m, n);
         for (int j = 0; j < n; ++j)
           for (int i = 0; i < m; ++i)
             d(i, j) = (i + 1.0) * (j + 1.0);
         return d;
       }},
      {"zero", [](int m, int n, std::mt19937&) { return zeros(m, n); }},
      {"graded",
       [](int m, int n, std::mt19937& g) {
         dense d = random_matrix(m, n, g);
         for (int j = 0; j < n; ++j)
           for (int i = 0; i < m; ++i)
             d(i, j) *= std::pow(10.0, -2.0 * j);
         return d;
       }},
  };
}

void expect_sound(const dense& a, const decomposition& d, const std::string& what) {
  for (size_t i = 0; i < d.s.size(); ++i) {
    EXPECT_GE(d.s[i], 0.0) << what;
    if (i > 0) {
      EXPECT_LE(d.s[i], d.s[i - 1]) << what;
    }
  }
  dense thin_u = d.u;
  thin_u.n = static_cast<int>(d.s.size());
  thin_u.a.resize(static_cast<size_t>(thin_u.m) * thin_u.n);
  EXPECT_LT(residual_ratio(a, thin_u, d.s, d.v), 20.0) << what;
  EXPECT_LT(orthogonality_ratio(d.u), 20.0) << what;
  EXPECT_LT(orthogonality_ratio(d.v), 20.0) << what;
}

TEST(dsvd, decomposes_tall_matrices_of_every_family_and_size) {
  std::mt19937 gen(1234);
  for (const family& f : families()) {
    for (int m = 1; m <= 8; ++m) {
      for (int n = 1; n <= m; ++n) {
        const dense a = f.make(m, n, gen);
        const std::string what = f.name + " " + std::to_string(m) + "x" + std::to_string(n);
        expect_sound(a, raw_svd(a), what);
        expect_sound(a, raw_svd(a, true), what + " full U");
      }
    }
  }
}

TEST(dsvd, singular_values_of_known_matrices) {
  // v w' has the single singular value |v| |w|.
  const dense vw = from_rows(3, 2, {1, 2, 2, 4, 2, 4}); // (1, 2, 2)' (1, 2)
  decomposition d = raw_svd(vw);
  EXPECT_NEAR(d.s[0], 3.0 * std::sqrt(5.0), 1e-14 * 8);
  EXPECT_LT(d.s[1], 1e-15);
  // A matrix with orthogonal columns of lengths 5 and 2.
  d = raw_svd(from_rows(3, 2, {3, -1.6, 4, 1.2, 0, 0}));
  EXPECT_NEAR(d.s[0], 5.0, 1e-14);
  EXPECT_NEAR(d.s[1], 2.0, 1e-14);
}

// The all-ones matrix drives a rotation of length exactly 0 in the QR step;
// the decomposition stays finite: s = (4, 0, 0, 0).
TEST(dsvd, zero_length_rotation_on_rank_one_input) {
  dense ones = zeros(4, 4);
  for (double& x : ones.a)
    x = 1.0;
  const decomposition d = raw_svd(ones);
  EXPECT_NEAR(d.s[0], 4.0, 1e-14 * 4);
  for (int i = 1; i < 4; ++i)
    EXPECT_LT(d.s[i], 1e-14) << i;
  expect_sound(ones, d, "all ones 4x4");
}

// The sign of a negative diagonal element goes into U through the column
// reflection; V is the permutation that sorts.
TEST(dsvd, diagonal_with_a_negative_element) {
  const decomposition d = raw_svd(from_rows(2, 2, {1, 0, 0, -2}));
  EXPECT_EQ(d.s, (Mat{2.0, 1.0}));
  EXPECT_EQ(d.u.a, from_rows(2, 2, {0, 1, -1, 0}).a);
  EXPECT_EQ(d.v.a, from_rows(2, 2, {0, 1, 1, 0}).a);
}

// Columns appended to A come back, in their first n rows, as U' times them.
TEST(dsvd, transforms_appended_columns_by_u_transpose) {
  std::mt19937 gen(99);
  for (int m = 1; m <= 6; ++m) {
    for (int n = 1; n <= m; ++n) {
      const dense a = random_matrix(m, n, gen);
      const dense b = random_matrix(m, 2, gen);
      Mat work = a.a;
      work.insert(work.end(), b.a.begin(), b.a.end());
      decomposition d{zeros(m, n), zeros(n, n), Mat(n)};
      libcpp::dsvd(work.data(), m, n, 2, n, n, d.s.data(), d.u.a.data(), d.v.a.data());
      const dense utb = mul(transpose(d.u), b);
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < n; ++i)
          EXPECT_NEAR(work[static_cast<size_t>(m) * (n + j) + i], utb(i, j), 1e-14 * 16)
              << m << "x" << n;
    }
  }
}

TEST(dsvd, skips_u_or_v_when_not_asked_for) {
  const dense a = from_rows(3, 2, {1, 2, 3, 4, 5, 6});
  const decomposition full = raw_svd(a);
  Mat s(2), work = a.a;
  libcpp::dsvd(work.data(), 3, 2, 0, 0, 0, s.data(), nullptr, nullptr);
  EXPECT_NEAR(s[0], full.s[0], 1e-14 * full.s[0]);
  EXPECT_NEAR(s[1], full.s[1], 1e-13);
}

TEST(dsvd, non_finite_input_warns_and_yields_nan) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    Mat work = {1.0, bad, 3.0, 4.0};
    Mat s(2), u(4), v(4);
    EXPECT_LIB_WARN(libcpp::dsvd(work.data(), 2, 2, 0, 2, 2, s.data(), u.data(), v.data()),
                    "Warning, dsvd, matrix has an element that is not finite");
    testsupport::warning_log log;
    work = {1.0, bad, 3.0, 4.0};
    libcpp::dsvd(work.data(), 2, 2, 0, 2, 2, s.data(), u.data(), v.data());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(std::isnan(s[0]) && std::isnan(s[1]));
    EXPECT_TRUE(std::isnan(u[0]) && std::isnan(v[3]));
    Mat g(4);
    Mat a = {1.0, bad, 3.0, 4.0};
    EXPECT_EQ(libcpp::dginv(a.data(), 2, 2, g.data(), 1e-13), 0);
  }
}

// Every test family at every size up to 6 x 6, scaled by scale, decomposes
// soundly (thin and full U) and without a warning.
void expect_sound_at_scale(double scale, std::mt19937& gen) {
  for (const family& f : families()) {
    for (int m = 1; m <= 6; ++m) {
      for (int n = 1; n <= m; ++n) {
        dense a = f.make(m, n, gen);
        for (double& x : a.a)
          x *= scale;
        const std::string what = f.name + " " + std::to_string(m) + "x" + std::to_string(n) +
                                 " at " + std::to_string(scale);
        testsupport::warning_log log;
        expect_sound(a, raw_svd(a), what);
        expect_sound(a, raw_svd(a, true), what + " full U");
        EXPECT_TRUE(log.messages().empty()) << what;
      }
    }
  }
}

// Elements whose squares overflow are decomposed scaled down by a power of
// two: the residual and orthogonality ratios are those of ordinary scales.
TEST(dsvd, decomposes_matrices_whose_squares_overflow) {
  std::mt19937 gen(160);
  for (double scale : {1e160, 1e300})
    expect_sound_at_scale(scale, gen);
  // (1, 1; 1, -1) 1e200 has both singular values sqrt(2) 1e200.
  const decomposition d = raw_svd(from_rows(2, 2, {1e200, 1e200, 1e200, -1e200}));
  EXPECT_NEAR(d.s[0], 1.4142135623730951e200, 4e184);
  EXPECT_NEAR(d.s[1], 1.4142135623730951e200, 4e184);
}

// A random 4 x 3 A scaled by ascale, with a random column scaled by bscale
// appended (drawn from gen in that order), decomposes soundly, and the
// column comes back as U' times it at its own scale.
void expect_appended_column_transformed(double ascale, double bscale, std::mt19937& gen) {
  dense a = random_matrix(4, 3, gen);
  for (double& x : a.a)
    x *= ascale;
  dense b = random_matrix(4, 1, gen);
  for (double& x : b.a)
    x *= bscale;
  Mat work = a.a;
  work.insert(work.end(), b.a.begin(), b.a.end());
  decomposition d{zeros(4, 3), zeros(3, 3), Mat(3)};
  libcpp::dsvd(work.data(), 4, 3, 1, 3, 3, d.s.data(), d.u.a.data(), d.v.a.data());
  const std::string what =
      "4x3 at " + std::to_string(ascale) + " with a column at " + std::to_string(bscale);
  expect_sound(a, d, what);
  const dense utb = mul(transpose(d.u), b);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(work[12 + i], utb(i, 0), 1e-14 * 16 * bscale) << what << " " << i;
}

// The appended columns come back as U' times them, at the caller's scale.
TEST(dsvd, transforms_appended_columns_of_a_scaled_matrix) {
  std::mt19937 gen(7);
  expect_appended_column_transformed(1e250, 1.0, gen);
}

// Elements whose squares fall below the reduction's threshold are decomposed
// scaled up by a power of two: the residual and orthogonality ratios are
// those of ordinary scales, down to matrices with subnormal elements.
TEST(dsvd, decomposes_matrices_whose_squares_underflow) {
  std::mt19937 gen(161);
  for (double scale : {1e-160, 1e-300})
    expect_sound_at_scale(scale, gen);
  // (1, 1; 1, -1) 1e-200 has both singular values sqrt(2) 1e-200.
  const decomposition d = raw_svd(from_rows(2, 2, {1e-200, 1e-200, 1e-200, -1e-200}));
  EXPECT_NEAR(d.s[0], 1.4142135623730951e-200, 4e-216);
  EXPECT_NEAR(d.s[1], 1.4142135623730951e-200, 4e-216);
  // A 1 x 1 subnormal is its own singular value, its sign in U.
  Mat work = {-0x1p-1070};
  Mat s(1), u(1), v(1);
  libcpp::dsvd(work.data(), 1, 1, 0, 1, 1, s.data(), u.data(), v.data());
  EXPECT_EQ(s[0], 0x1p-1070);
  EXPECT_EQ(u[0], -1.0);
  EXPECT_EQ(v[0], 1.0);
}

// Columns appended to a tiny A come back as U' times them at their own
// scale, ordinary or tiny.
TEST(dsvd, transforms_appended_columns_of_a_tiny_matrix) {
  std::mt19937 gen(8);
  for (double bscale : {1.0, 1e-200, 1e200})
    expect_appended_column_transformed(1e-250, bscale, gen);
}

// Singular values beyond the largest double are reported like non-finite
// elements.
TEST(dsvd, overflow_of_a_singular_value_warns_and_yields_nan) {
  const double big = std::numeric_limits<double>::max();
  Mat work = {big, big};
  Mat s(1), u(2), v(1);
  EXPECT_LIB_WARN(libcpp::dsvd(work.data(), 2, 1, 0, 1, 1, s.data(), u.data(), v.data()),
                  "Warning, dsvd, overflow in the bidiagonal reduction");
  testsupport::warning_log log;
  work = {big, big};
  libcpp::dsvd(work.data(), 2, 1, 0, 1, 1, s.data(), u.data(), v.data());
  EXPECT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(std::isnan(s[0]) && std::isnan(u[0]) && std::isnan(v[0]));
}

// A matrix that the reduction handles unscaled gives the same bits as it
// always has, also above 2^400 where a copy is kept in case of overflow.
TEST(dsvd, ordinary_matrices_keep_their_recorded_results) {
  struct recorded {
    double scale;
    Mat s, u, v;
  };
  const std::vector<recorded> cases = {
      {1.0,
       {0x1.34c5f3e62a4eep+2, 0x1.434020b2e8599p+1, 0x1.2fcc7e5f1bb9bp+0},
       {0x1.804a0f47c7026p-1, 0x1.c3d5a6ae99c26p-3, -0x1.7d3ab1396c48cp-3, 0x1.3056f0994a3e9p-1,
        -0x1.2bbb390e5373p-3, 0x1.1373f7c1470eep-1, -0x1.9360e9eb57f18p-1, -0x1.0be246f26775fp-2,
        0x1.4bd22da6f7cc2p-6, 0x1.986ac15990162p-1, 0x1.2c6956d84ac1cp-1, -0x1.1a6ac20070dacp-3},
       {0x1.25c89434283d8p-5, 0x1.a9e2e78f935afp-1, -0x1.1b990557aac7dp-1, -0x1.fe69f01ceffdap-1,
        0x1.18fd17997ad64p-4, 0x1.3b30bea9896f4p-5, 0x1.1ebab1c5da5a8p-4, 0x1.1a033f544ab3p-1,
        0x1.a9d3993f57f83p-1}},
      {1e130,
       {0x1.16686bc8deaf7p+434, 0x1.23761fa5cd516p+433, 0x1.11ec32453cc5p+432},
       {0x1.804a0f47c7028p-1, 0x1.c3d5a6ae99c26p-3, -0x1.7d3ab1396c488p-3, 0x1.3056f0994a3eap-1,
        -0x1.2bbb390e53738p-3, 0x1.1373f7c1470eep-1, -0x1.9360e9eb57f17p-1, -0x1.0be246f267761p-2,
        0x1.4bd22da6f7c92p-6, 0x1.986ac1599015fp-1, 0x1.2c6956d84ac1bp-1, -0x1.1a6ac20070dadp-3},
       {0x1.25c89434283cp-5, 0x1.a9e2e78f935bp-1, -0x1.1b990557aac7ap-1, -0x1.fe69f01ceffd8p-1,
        0x1.18fd17997ad5ep-4, 0x1.3b30bea989725p-5, 0x1.1ebab1c5da5b7p-4, 0x1.1a033f544ab2ep-1,
        0x1.a9d3993f57f83p-1}},
  };
  for (const recorded& c : cases) {
    Mat a = {0.5, -1.25, 2.0, 0.75, 3.0, 1.5, -0.5, 2.25, -2.0, 0.25, 1.0, -1.75};
    for (double& x : a)
      x *= c.scale;
    Mat s(3), u(12), v(9);
    libcpp::dsvd(a.data(), 4, 3, 0, 3, 3, s.data(), u.data(), v.data());
    EXPECT_EQ(s, c.s) << c.scale;
    EXPECT_EQ(u, c.u) << c.scale;
    EXPECT_EQ(v, c.v) << c.scale;
  }
}

// Every step of the decomposition commutes with scaling by a power of two,
// so a matrix scaled by one into the range below 2^-500, where it is
// decomposed scaled up, gives the bits of U and V of the unscaled matrix and
// its singular values scaled by the same power.
TEST(dsvd, tiny_matrices_scaled_by_a_power_of_two_give_the_unscaled_bits) {
  const Mat a0 = {0.5, -1.25, 2.0, 0.75, 3.0, 1.5, -0.5, 2.25, -2.0, 0.25, 1.0, -1.75};
  Mat s0(3), u0(12), v0(9);
  Mat work = a0;
  libcpp::dsvd(work.data(), 4, 3, 0, 3, 3, s0.data(), u0.data(), v0.data());
  for (int e : {-502, -800, -1000}) {
    Mat a = a0;
    for (double& x : a)
      x = std::ldexp(x, e);
    Mat s(3), u(12), v(9);
    libcpp::dsvd(a.data(), 4, 3, 0, 3, 3, s.data(), u.data(), v.data());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(s[i], std::ldexp(s0[i], e)) << e << " " << i;
    EXPECT_EQ(u, u0) << e;
    EXPECT_EQ(v, v0) << e;
  }
}

// When the sweeps of a singular value reach the cap, one warning is given
// and the current values are kept, nonnegative and sorted.
TEST(dsvd, iteration_cap_warns_once_and_keeps_the_values) {
  std::mt19937 gen(3);
  const dense a = random_matrix(4, 3, gen);
  Mat work = a.a;
  Mat s(3), u(12), v(9);
  EXPECT_LIB_WARN(
      libcpp::detail::dsvd_capped(work.data(), 4, 3, 0, 3, 3, s.data(), u.data(), v.data(), 0),
      "Warning, dsvd, QR iteration did not converge");
  testsupport::warning_log log;
  work = a.a;
  libcpp::detail::dsvd_capped(work.data(), 4, 3, 0, 3, 3, s.data(), u.data(), v.data(), 0);
  EXPECT_EQ(log.messages().size(), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(s[i]));
    EXPECT_GE(s[i], 0.0);
    if (i > 0) {
      EXPECT_LE(s[i], s[i - 1]);
    }
  }
}

TEST(zdginv1, keeps_values_above_eps_times_the_largest) {
  Mat s = {4.0, 2.0, 1e-14};
  EXPECT_EQ(zdginv1(s.data(), 3, 1e-13), 2);
  EXPECT_EQ(s, (Mat{0.25, 0.5, 0.0}));
  // The boundary: equal to eps times the largest is dropped.
  s = {1.0, 1e-13};
  EXPECT_EQ(zdginv1(s.data(), 2, 1e-13), 1);
  s = {1.0, std::nextafter(1e-13, 1.0)};
  EXPECT_EQ(zdginv1(s.data(), 2, 1e-13), 2);
  s = {1e-293, 1e-294};
  EXPECT_EQ(zdginv1(s.data(), 2, 1e-13), 0);
  EXPECT_EQ(s, (Mat{0.0, 0.0}));
}

// The four Penrose conditions: A G A = A, G A G = G, (A G)' = A G,
// (G A)' = G A.
void expect_penrose(const dense& a, const dense& g, const std::string& what) {
  const dense ag = mul(a, g);
  const dense ga = mul(g, a);
  const double an = std::max(norm1(a), 1e-300);
  const double gn = std::max(norm1(g), 1e-300);
  const double tol = 1e-9;
  EXPECT_LE(norm1(minus(mul(ag, a), a)) / an, tol) << what;
  EXPECT_LE(norm1(minus(mul(ga, g), g)) / gn, tol) << what;
  EXPECT_LE(norm1(minus(ag, transpose(ag))), tol) << what;
  EXPECT_LE(norm1(minus(ga, transpose(ga))), tol) << what;
}

dense raw_ginv(const dense& a, int& rank, double eps = 1e-13) {
  dense g = zeros(a.n, a.m);
  Mat work = a.a;
  rank = libcpp::dginv(work.data(), a.m, a.n, g.a.data(), eps);
  EXPECT_EQ(work, a.a);
  return g;
}

TEST(dginv, satisfies_the_penrose_conditions_wide_and_tall) {
  std::mt19937 gen(4321);
  for (const family& f : families()) {
    if (f.name == "graded")
      continue; // ill-conditioned by design
    for (int m = 1; m <= 8; ++m) {
      for (int n = 1; n <= 8; ++n) {
        const dense a = f.make(m, n, gen);
        int rank = -1;
        const dense g = raw_ginv(a, rank);
        const std::string what = f.name + " " + std::to_string(m) + "x" + std::to_string(n);
        expect_penrose(a, g, what);
        EXPECT_GE(rank, 0);
        EXPECT_LE(rank, std::min(m, n));
      }
    }
  }
}

TEST(dginv, ranks_of_known_matrices) {
  int rank = -1;
  std::mt19937 gen(5);
  raw_ginv(random_matrix(3, 5, gen), rank);
  EXPECT_EQ(rank, 3);
  dense g = raw_ginv(zeros(2, 3), rank);
  EXPECT_EQ(rank, 0);
  EXPECT_EQ(norm1(g), 0.0);
  raw_ginv(from_rows(2, 3, {1, 2, 3, 2, 4, 6}), rank);
  EXPECT_EQ(rank, 1);
  raw_ginv(from_rows(2, 2, {1, 0, 0, 1e-13}), rank);
  EXPECT_EQ(rank, 1);
  raw_ginv(from_rows(2, 2, {1, 0, 0, 2e-13}), rank);
  EXPECT_EQ(rank, 2);
  // Integer inverse: [[2, 1], [1, 1]]^-1 = [[1, -1], [-1, 2]].
  g = raw_ginv(from_rows(2, 2, {2, 1, 1, 1}), rank);
  EXPECT_EQ(rank, 2);
  const dense inv = from_rows(2, 2, {1, -1, -1, 2});
  for (size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(g.a[k], inv.a[k], 1e-14 * 8);
  // A row vector (1, 2, 2) has the pseudo-inverse (1, 2, 2)' / 9.
  g = raw_ginv(from_rows(1, 3, {1, 2, 2}), rank);
  EXPECT_EQ(rank, 1);
  EXPECT_NEAR(g.a[0], 1.0 / 9.0, 1e-16);
  EXPECT_NEAR(g.a[1], 2.0 / 9.0, 1e-16);
  EXPECT_NEAR(g.a[2], 2.0 / 9.0, 1e-16);
}

// diag(2e160, 1e160) has the inverse diag(5e-161, 1e-160), as inv and
// invpsd compute it.
TEST(dginv, inverts_a_diagonal_whose_squares_overflow) {
  int rank = -1;
  const dense g = raw_ginv(from_rows(2, 2, {2e160, 0, 0, 1e160}), rank);
  EXPECT_EQ(rank, 2);
  EXPECT_NEAR(g(0, 0), 5e-161, 5e-161 * 4 * macheps);
  EXPECT_NEAR(g(1, 1), 1e-160, 1e-160 * 4 * macheps);
  EXPECT_EQ(g(0, 1), 0.0);
  EXPECT_EQ(g(1, 0), 0.0);
  realmat D(2, 2, 0.0);
  D(1, 1) = 2e160;
  D(2, 2) = 1e160;
  const realmat G = ginv(D, rank);
  EXPECT_EQ(rank, 2);
  EXPECT_NEAR(G(1, 1), 5e-161, 5e-161 * 4 * macheps);
  EXPECT_NEAR(G(2, 2), 1e-160, 1e-160 * 4 * macheps);
  realmat U, s, V;
  EXPECT_EQ(libcpp::svd(D, U, s, V), 2);
  EXPECT_EQ(s[1], 2e160);
  EXPECT_EQ(s[2], 1e160);
}

// diag(2e-160, 1e-160), whose squares fall below the reduction's threshold,
// has the inverse diag(5e159, 1e160).
TEST(dginv, inverts_a_diagonal_whose_squares_underflow) {
  int rank = -1;
  const dense g = raw_ginv(from_rows(2, 2, {2e-160, 0, 0, 1e-160}), rank);
  EXPECT_EQ(rank, 2);
  EXPECT_NEAR(g(0, 0), 5e159, 5e159 * 4 * macheps);
  EXPECT_NEAR(g(1, 1), 1e160, 1e160 * 4 * macheps);
  EXPECT_EQ(g(0, 1), 0.0);
  EXPECT_EQ(g(1, 0), 0.0);
}

TEST(dginv, refuses_a_null_matrix) {
  Mat a(1), g(1);
  EXPECT_LIB_ERROR(libcpp::dginv(a.data(), 0, 1, g.data(), 1e-13), "Error, dginv, null matrix");
  EXPECT_LIB_ERROR(libcpp::dginv(a.data(), 1, 0, g.data(), 1e-13), "Error, dginv, null matrix");
}

// realmat forms.

realmat to_realmat(const dense& d) {
  realmat m(d.m, d.n);
  for (size_t k = 0; k < d.a.size(); ++k)
    m[static_cast<int>(k) + 1] = d.a[k];
  return m;
}

dense to_dense(const realmat& m) {
  dense d = zeros(rows(m), cols(m));
  for (int k = 1; k <= len(m); ++k)
    d.a[k - 1] = m[k];
  return d;
}

TEST(svd, decomposes_wide_and_tall_matrices_of_every_family_and_size) {
  std::mt19937 gen(2718);
  for (const family& f : families()) {
    for (int m = 1; m <= 8; ++m) {
      for (int n = 1; n <= 8; ++n) {
        const dense a = f.make(m, n, gen);
        const realmat A = to_realmat(a);
        realmat U, s, V;
        const int rank = libcpp::svd(A, U, s, V);
        const int k = std::min(m, n);
        const std::string what = f.name + " " + std::to_string(m) + "x" + std::to_string(n);
        ASSERT_EQ(rows(U), m) << what;
        ASSERT_EQ(cols(U), k) << what;
        ASSERT_EQ(rows(s), k) << what;
        ASSERT_EQ(cols(s), 1) << what;
        ASSERT_EQ(rows(V), n) << what;
        ASSERT_EQ(cols(V), k) << what;
        EXPECT_MATRIX_EQ(A, to_realmat(a)) << what;
        const decomposition d{to_dense(U), to_dense(V), to_dense(s).a};
        expect_sound(a, d, what);
        EXPECT_GE(rank, 0);
        EXPECT_LE(rank, k);
      }
    }
  }
}

TEST(svd, ranks_of_known_matrices) {
  struct {
    dense a;
    int rank;
  } cases[] = {
      {zeros(3, 2), 0},
      {from_rows(2, 2, {1, 0, 0, 1e-14}), 1},
      {from_rows(2, 2, {1, 0, 0, 1e-13}), 1}, // equal to eps times the largest: dropped
      {from_rows(2, 2, {1, 0, 0, std::nextafter(1e-13, 1.0)}), 2},
      {from_rows(2, 2, {1, 0, 0, 2e-13}), 2},
      {from_rows(2, 3, {1, 2, 3, 2, 4, 6}), 1},
      {from_rows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), 2},
      {from_rows(1, 1, {-3}), 1},
      {from_rows(1, 1, {1e-300}), 0}, // below 2^-970
  };
  for (const auto& c : cases) {
    realmat U, s, V;
    EXPECT_EQ(libcpp::svd(to_realmat(c.a), U, s, V, 1e-13), c.rank);
  }
  realmat U, s, V;
  libcpp::svd(to_realmat(zeros(2, 3)), U, s, V);
  EXPECT_MATRIX_EQ(s, realmat(2, 1, 0.0));
}

TEST(svd, diagonal_with_a_negative_element) {
  realmat U, s, V;
  EXPECT_EQ(libcpp::svd(to_realmat(from_rows(2, 2, {1, 0, 0, -2})), U, s, V), 2);
  EXPECT_MATRIX_EQ(s, to_realmat(from_rows(2, 1, {2, 1})));
  EXPECT_MATRIX_EQ(U, to_realmat(from_rows(2, 2, {0, 1, -1, 0})));
  EXPECT_MATRIX_EQ(V, to_realmat(from_rows(2, 2, {0, 1, 1, 0})));
}

// Variance matrices of tiny scales: a diagonal of variances about 1e-156 (a
// scale of 1e-78), one beside ordinary variances, and a correlated one. The
// singular values of a diagonal are its elements, sorted; svd's rank counts
// every tiny variance when all are tiny. Beside ordinary variances a tiny one
// lies below the relative tolerance and is not counted.
TEST(svd, variance_matrices_of_tiny_scales) {
  const double sc[] = {1e-78, 2.5e-78, 0.5e-78};
  dense diag = zeros(3, 3);
  for (int i = 0; i < 3; ++i)
    diag(i, i) = sc[i] * sc[i];
  realmat U, s, V;
  EXPECT_EQ(libcpp::svd(to_realmat(diag), U, s, V, 1e-13), 3);
  EXPECT_EQ(s[1], diag(1, 1));
  EXPECT_EQ(s[2], diag(0, 0));
  EXPECT_EQ(s[3], diag(2, 2));
  expect_sound(diag, decomposition{to_dense(U), to_dense(V), to_dense(s).a}, "tiny diagonal");

  EXPECT_EQ(libcpp::svd(realmat(1, 1, 1e-156), U, s, V, 1e-13), 1);
  EXPECT_EQ(s[1], 1e-156);
  EXPECT_EQ(U[1], 1.0);
  EXPECT_EQ(V[1], 1.0);

  // D R D with correlations 0.5 and scales D = diag(sc).
  dense cor = zeros(3, 3);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      cor(i, j) = (i == j ? 1.0 : 0.5) * sc[i] * sc[j];
  EXPECT_EQ(libcpp::svd(to_realmat(cor), U, s, V, 1e-13), 3);
  expect_sound(cor, decomposition{to_dense(U), to_dense(V), to_dense(s).a}, "tiny correlated");

  dense mixed = zeros(3, 3);
  mixed(0, 0) = 1.0;
  mixed(1, 1) = 1e-156;
  mixed(2, 2) = 4.0;
  EXPECT_EQ(libcpp::svd(to_realmat(mixed), U, s, V, 1e-13), 2);
  expect_sound(mixed, decomposition{to_dense(U), to_dense(V), to_dense(s).a}, "mixed diagonal");
}

TEST(svd, non_finite_input_has_rank_zero) {
  testsupport::warning_log log;
  realmat U, s, V;
  dense a = from_rows(2, 3, {1, 2, 3, 4, 5, 6});
  a(1, 2) = std::numeric_limits<double>::infinity();
  EXPECT_EQ(libcpp::svd(to_realmat(a), U, s, V), 0);
  a(1, 2) = std::nan("");
  EXPECT_EQ(libcpp::svd(to_realmat(a), U, s, V), 0);
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_EQ(log.messages()[1], "Warning, dsvd, matrix has an element that is not finite");
}

TEST(svd, refuses_a_null_matrix) {
  realmat U, s, V;
  EXPECT_LIB_ERROR(libcpp::svd(realmat(), U, s, V), "Error, svd, null matrix");
}

TEST(ginv, moore_penrose_inverse_of_any_shape) {
  std::mt19937 gen(31);
  for (int m = 1; m <= 5; ++m) {
    for (int n = 1; n <= 5; ++n) {
      const dense a = random_matrix(m, n, gen);
      const realmat A = to_realmat(a);
      int rank = -1;
      const realmat G = ginv(A, rank);
      ASSERT_EQ(rows(G), n);
      ASSERT_EQ(cols(G), m);
      EXPECT_EQ(rank, std::min(m, n));
      expect_penrose(a, to_dense(G), std::to_string(m) + "x" + std::to_string(n));
      EXPECT_MATRIX_EQ(A, to_realmat(a));
    }
  }
  int rank = -1;
  const realmat z = ginv(realmat(2, 3, 0.0), rank);
  EXPECT_EQ(rank, 0);
  EXPECT_MATRIX_EQ(z, realmat(3, 2, 0.0));
  const realmat v = ginv(to_realmat(from_rows(2, 3, {1, 2, 3, 2, 4, 6})), rank);
  EXPECT_EQ(rank, 1);
  expect_penrose(from_rows(2, 3, {1, 2, 3, 2, 4, 6}), to_dense(v), "rank one 2x3");
  // Default tolerance.
  EXPECT_EQ(rows(ginv(to_realmat(from_rows(1, 2, {3, 4})))), 2);
}

TEST(ginv, messages) {
  EXPECT_LIB_ERROR(ginv(realmat()), "Error, realmat, ginv, null matrix.");
  EXPECT_LIB_WARN(ginv(realmat(1, 1, 2.0), 1e-17),
                  "Warning, realmat, ginv, eps appears to be set too small.\n");
  for (double eps : {1e-17, 0.0}) {
    testsupport::warning_log log;
    int rank = -1;
    const realmat g = ginv(to_realmat(from_rows(2, 2, {2, 1, 1, 1})), rank, eps);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Warning, realmat, ginv, eps appears to be set too small.\n");
    EXPECT_EQ(rank, 2);
    const realmat expect = to_realmat(from_rows(2, 2, {1, -1, -1, 2}));
    for (int k = 1; k <= 4; ++k)
      EXPECT_NEAR(g[k], expect[k], 1e-14 * 8);
  }
}

} // namespace
