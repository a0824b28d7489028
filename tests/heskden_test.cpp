/*
 * Tests the density (P(z)^2 + e0) phi(z) / (|det R| (a'a + e0)), where z solves R z = y - u and P
 * is a Hermite polynomial with coefficients a. Evaluation and gradients are checked against
 * reference_log_f, a plain matrix version, and against central differences; normalization and
 * moments against quadrature by integrate_1d and scan_plane; draws against the moments.
 * random_density supplies varied parameters from generators with fixed seeds, so the test cases
 * repeat from run to run. Further tests cover setters, copies, and building one model from
 * another.
 */
#include "heskden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "drinv.h"
#include "libcpp.h"
#include "storage.h"
#include "support/allocation_counter.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"
#include "support/numbers.h"

namespace {

using libhesk::heskden;

// The e0 of a newly sized density, equal to the gap between 1 and the next double; small enough to
// vanish within the tolerances below.
const double e0_default = 2.220446049250313e-16;

// Presents x as its transpose, so that tv(z) * z is the 1 x 1 inner product.
trealmat tv(const realmat& x) { return trealmat(rows(x), cols(x), xptr(x)); }

using testsupport::column;

// A density with random coefficients, location and a well-conditioned scale.
heskden random_density(int Kz, int Iz, int ly, double e0, std::mt19937& gen) {
  std::uniform_real_distribution<double> unif(-1.0, 1.0);
  heskden d(Kz, Iz, ly);
  realmat a(d.get_la(), 1), u(ly, 1), R(d.get_lR(), 1);
  for (int i = 1; i <= d.get_la(); ++i)
    a[i] = unif(gen);
  // The constant term lies between 0.5 and 1.5, which keeps a'a well away from zero.
  a[1] = 1.0 + 0.5 * unif(gen);
  for (int i = 1; i <= ly; ++i)
    u[i] = unif(gen);
  // R is packed by columns. Its diagonal has magnitude 0.2 to 1.2, so it can be inverted, and its
  // sign alternates, so that code relying on a positive diagonal would fail the tests.
  for (int j = 1; j <= ly; ++j)
    for (int i = 1; i <= j; ++i)
      R[i + j * (j - 1) / 2] =
          i == j ? (j % 2 ? 1.0 : -1.0) * (0.7 + 0.5 * unif(gen)) : 0.4 * unif(gen);
  d.set_a(a);
  d.set_u(u);
  d.set_R(R);
  d.set_e0(e0);
  return d;
}

// The log density and gradients as the realmat expressions that define them,
// with the basis taken from libcpp::poly; log_f must agree to the last bit.
double reference_log_f(const heskden& d, const realmat& y, realmat& da, realmat& du, realmat& dR) {
  const int ly = d.get_ly(), lR = d.get_lR();
  const realmat& a = d.get_a();
  const realmat& u = d.get_u();
  const realmat& R = d.get_R();
  const double e0 = d.get_e0();
  // The packed R goes into the front of the square matrix, is inverted there while packed, and is
  // then expanded to a full upper triangle. The inversion has to come before the expansion.
  realmat Rinv(ly, ly);
  for (int k = 1; k <= lR; ++k)
    Rinv[k] = R[k];
  libhesk::drinv(xptr(Rinv), ly);
  libhesk::upr2gen(xptr(Rinv), ly);
  const realmat z = Rinv * (y - u);
  // D is the derivative of z in the packed elements of R: dz_i / dR_kj = -Rinv(i, k) z_j.
  realmat D(ly, lR);
  for (int j = 1; j <= ly; ++j)
    for (int k = 1; k <= j; ++k)
      for (int i = 1; i <= ly; ++i)
        D(i, k + j * (j - 1) / 2) = -Rinv(i, k) * z[j];
  // Each coordinate contributes -log(2 pi)/2 and -log|r_kk|; m collects the derivative -1/r_kk at
  // the packed position k (k + 1) / 2 of the diagonal.
  double normal = ly * -0.9189385332046727;
  realmat m(1, lR, 0.0);
  for (int k = 1; k <= ly; ++k) {
    const double r = R[k * (k + 1) / 2];
    normal -= std::log(std::fabs(r));
    m[k * (k + 1) / 2] = -1.0 / r;
  }
  const double quad = -0.5 * (tv(z) * z)[1];
  libcpp::poly H('h', realmat(ly, 1, 0.0), d.get_Kz(), d.get_Iz());
  H.set_x(z);
  realmat h, J;
  H.get_basis(h);
  H.get_jacobian(J);
  const double P = (tv(a) * h)[1];
  const double pterm = std::log(P * P + e0);
  // The derivative of log(P^2 + e0) in P.
  const double c = 2 * P / (P * P + e0);
  // The integral of (P^2 + e0) phi, which is a'a + e0 because the normalized Hermite polynomials
  // are orthonormal under the Gaussian weight.
  const double s = (tv(a) * a)[1] + e0;
  // The grouping fixes the order of the additions; another order could change the last bit and
  // break the exact comparison with log_f.
  const double result = ((normal + quad) + pterm) - std::log(s);
  da = c * realmat(tv(h)) - (2 / s) * realmat(tv(a));
  // g is the gradient of log(P^2 + e0) in z. The chain rule then takes it to u through -Rinv and
  // to R through D.
  const realmat g = (c * realmat(tv(a))) * J;
  du = tv(z) * Rinv + g * (-Rinv);
  dR = (m - tv(z) * D) + g * D;
  return result;
}

// Gaussian log density with variance R R' (R full upper triangular), by
// elimination on the variance itself.
double gaussian_log_density(const realmat& y, const realmat& u, const realmat& Rg) {
  // This route shares neither the triangular inverse nor the polynomial basis with the code under
  // test, so a mistake there cannot cancel out.
  const int n = rows(y);
  std::vector<double> S(n * n), b(n);
  for (int i = 0; i < n; ++i) {
    b[i] = y[i + 1] - u[i + 1];
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k)
        sum += Rg(i + 1, k + 1) * Rg(j + 1, k + 1);
      S[i + n * j] = sum;
    }
  }
  std::vector<double> x = b;
  std::vector<double> A = S;
  double logdet = 0.0;
  // Elimination without pivoting is enough because S is positive definite; the pivots multiply to
  // its determinant, so their logs add up to logdet.
  for (int k = 0; k < n; ++k) {
    logdet += std::log(A[k + n * k]);
    for (int i = k + 1; i < n; ++i) {
      const double f = A[i + n * k] / A[k + n * k];
      for (int j = k; j < n; ++j)
        A[i + n * j] -= f * A[k + n * j];
      x[i] -= f * x[k];
    }
  }
  // Back substitution turns x into the solution of S x = b, and b'x is then the quadratic form.
  for (int k = n - 1; k >= 0; --k) {
    for (int j = k + 1; j < n; ++j)
      x[k] -= A[k + n * j] * x[j];
    x[k] /= A[k + n * k];
  }
  double q = 0.0;
  for (int i = 0; i < n; ++i)
    q += b[i] * x[i];
  return -0.5 * n * std::log(2.0 * testsupport::pi) - 0.5 * logdet - 0.5 * q;
}

// The three constructor arguments of a density, for tests that loop over several sizes.
struct shape {
  int Kz, Iz, ly;
};

TEST(heskden, construction_defaults) {
  heskden d(3, 2, 2);
  EXPECT_EQ(d.get_Kz(), 3);
  EXPECT_EQ(d.get_Iz(), 2);
  EXPECT_EQ(d.get_ly(), 2);
  EXPECT_EQ(d.get_la(), 8); // C(2+2, 2) + 2 (3 - 2)
  EXPECT_EQ(d.get_lR(), 3);
  EXPECT_EQ(d.get_e0(), e0_default);
  EXPECT_MATRIX_EQ(d.get_a(), column({1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_MATRIX_EQ(d.get_u(), column({0, 0}));
  EXPECT_MATRIX_EQ(d.get_R(), column({1, 0, 1}));
  ASSERT_EQ(d.get_alpha().size(), 8u);
  // The first term has multi-index (0, 0), the constant. Together with a = (1, 0, ...) it makes a
  // new density the plain Gaussian.
  EXPECT_TRUE(d.get_alpha()[0] == intvec(2, 0));

  heskden e;
  EXPECT_EQ(e.get_la(), 0);
  // The default-constructed density has e0 = 0, not e0_default.
  EXPECT_EQ(e.get_e0(), 0.0);
  EXPECT_EQ(len(e.get_a()), 0);
  EXPECT_TRUE(e.get_alpha().empty());
}

TEST(heskden, dimensions_whose_work_matrix_overflows_int_are_refused) {
  // 46341 squared is 2147488281, just above the largest int, while 46340 squared still fits.
  EXPECT_LIB_ERROR(heskden(0, 0, 46341), "Error, heskden, heskden, ly too large");
  // The size is tested ahead of the agreement of the y lengths, which differ here too.
  EXPECT_LIB_ERROR(heskden(heskden(0, 0, 1), 0, 0, 2147483647),
                   "Error, heskden, heskden, ly too large");
}

TEST(heskden, fresh_univariate_density_at_zero) {
  heskden d(4, 4, 1);
  // P is 1, so log(1 + e0) cancels against the normalizer and exactly -log(2 pi)/2 remains.
  EXPECT_EQ(d.log_f(column({0.0})), -0.9189385332046727);
}

TEST(heskden, raw_kernel_equals_the_matrix_expressions_bit_for_bit) {
  std::mt19937 gen(11);
  std::normal_distribution<double> norm(0.0, 1.5);
  // The shapes take in a constant polynomial, one dimension, and cross terms of lower degree than
  // the main terms or none at all.
  for (shape s : {shape{0, 0, 1}, shape{5, 5, 1}, shape{4, 4, 2}, shape{3, 1, 3}, shape{2, 0, 2}}) {
    for (double e0 : {e0_default, 0.3}) {
      heskden d = random_density(s.Kz, s.Iz, s.ly, e0, gen);
      for (int rep = 0; rep < 5; ++rep) {
        realmat y(s.ly, 1);
        for (int i = 1; i <= s.ly; ++i)
          y[i] = norm(gen);
        if (rep == 0)
          y = d.get_u(); // z = 0: odd Hermite factors vanish
        realmat da, du, dR, ra, ru, rR;
        const double v = d.log_f(y, da, du, dR);
        // Equality is exact here, so rearranging the arithmetic in the kernel shows up even where
        // the result stays accurate.
        EXPECT_EQ(v, reference_log_f(d, y, ra, ru, rR));
        EXPECT_MATRIX_EQ(da, ra);
        EXPECT_MATRIX_EQ(du, ru);
        EXPECT_MATRIX_EQ(dR, rR);
        // The form without gradients must return the same bits as the form with them.
        EXPECT_EQ(d.log_f(y), v);
      }
    }
  }
}

TEST(heskden, leading_coefficient_alone_is_the_gaussian_with_variance_r_rt) {
  std::mt19937 gen(3);
  std::normal_distribution<double> norm(0.0, 1.0);
  for (shape s : {shape{0, 0, 1}, shape{0, 0, 3}, shape{4, 2, 2}, shape{2, 2, 3}}) {
    heskden d = random_density(s.Kz, s.Iz, s.ly, 0.25, gen);
    realmat a(d.get_la(), 1, 0.0);
    // With P = 1 the factor (1 + e0) stands in numerator and normalizer alike, so even e0 = 0.25
    // leaves the Gaussian unchanged.
    a[1] = 1.0;
    d.set_a(a);
    realmat Rg;
    d.get_Rgen(Rg);
    for (int rep = 0; rep < 4; ++rep) {
      realmat y(s.ly, 1);
      for (int i = 1; i <= s.ly; ++i)
        y[i] = norm(gen);
      EXPECT_NEAR(d.log_f(y), gaussian_log_density(y, d.get_u(), Rg), 1e-12);
    }
  }
}

// Trapezoidal sums over a wide box: spectrally accurate for these integrands.
double integrate_1d(heskden& d, int power = 0) {
  // Substituting y = u + r t gives dy = |r| dt; the absolute value matters because r may be
  // negative. The grid runs over t from -12 to 12. A positive power weights the density by
  // t^power, which gives the moments of z.
  const double r = d.get_R()[1], u = d.get_u()[1];
  const double h = 0.005;
  double sum = 0.0;
  for (int k = -2400; k <= 2400; ++k) {
    const double t = k * h;
    sum += std::exp(d.log_f(column({u + r * t}))) * std::pow(t, power);
  }
  return sum * h * std::fabs(r);
}

// Midpoint quadrature over the plane for a density in two dimensions:
// y = u + R t with t on the grid of step h = 0.08 over [-10, 10]^2 and R the
// scale as a full upper triangle, so that each point stands for the area
// h^2 |det R|.
struct plane_grid {
  realmat Rg;
  double det;
  double h;
};

// det is the product of the two diagonal elements since R is triangular, taken as an absolute
// value because the second one may be negative.
plane_grid plane_grid_of(heskden& d) {
  plane_grid g;
  d.get_Rgen(g.Rg);
  g.det = std::fabs(g.Rg(1, 1) * g.Rg(2, 2));
  g.h = 0.08;
  return g;
}

// Calls visit(y) at every point of the grid, row by row.
template <class Visit> void scan_plane(heskden& d, const plane_grid& g, Visit visit) {
  // Each axis has 251 points, so visit is called 63001 times. The second coordinate of y depends
  // on t2 alone because R is upper triangular. The caller multiplies its sum by h^2 det.
  const realmat& Rg = g.Rg;
  const double h = g.h;
  realmat y(2, 1);
  for (int i = -125; i <= 125; ++i)
    for (int j = -125; j <= 125; ++j) {
      const double t1 = i * h, t2 = j * h;
      y[1] = d.get_u()[1] + Rg(1, 1) * t1 + Rg(1, 2) * t2;
      y[2] = d.get_u()[2] + Rg(2, 2) * t2;
      visit(y);
    }
}

TEST(heskden, density_integrates_to_one_in_one_dimension) {
  std::mt19937 gen(5);
  for (int Kz : {1, 4, 6})
    for (double e0 : {e0_default, 0.1, 1.0}) {
      // Degrees up to 6 and e0 up to 1 are covered, so an error in the normalizer a'a + e0 would
      // show up as a total other than 1.
      heskden d = random_density(Kz, Kz, 1, e0, gen);
      EXPECT_NEAR(integrate_1d(d), 1.0, 1e-10) << Kz << " " << e0;
    }
}

TEST(heskden, density_integrates_to_one_in_two_dimensions) {
  std::mt19937 gen(6);
  for (shape s : {shape{3, 3, 2}, shape{4, 1, 2}})
    for (double e0 : {e0_default, 0.5}) {
      heskden d = random_density(s.Kz, s.Iz, 2, e0, gen);
      const plane_grid g = plane_grid_of(d);
      double sum = 0.0;
      // Exponentials are summed here and the area of a cell is applied once at the end.
      scan_plane(d, g, [&](const realmat& y) { sum += std::exp(d.log_f(y)); });
      EXPECT_NEAR(sum * g.h * g.h * g.det, 1.0, 1e-8) << s.Kz << " " << e0;
    }
}

TEST(heskden, gradients_match_central_differences) {
  std::mt19937 gen(9);
  std::normal_distribution<double> norm(0.0, 1.0);
  // For a step of 1e-6 the truncation error is near 1e-12 and rounding near 1e-10, both well
  // inside the tolerance of 1e-6, which grows with the size of the gradient.
  const double h = 1e-6;
  for (shape s : {shape{5, 5, 1}, shape{3, 2, 2}, shape{2, 2, 3}})
    for (double e0 : {e0_default, 0.05}) {
      heskden d = random_density(s.Kz, s.Iz, s.ly, e0, gen);
      realmat y(s.ly, 1);
      for (int i = 1; i <= s.ly; ++i)
        y[i] = d.get_u()[i] + norm(gen);
      realmat da, du, dR;
      d.log_f(y, da, du, dR);
      ASSERT_EQ(rows(da), 1);
      ASSERT_EQ(cols(da), d.get_la());
      ASSERT_EQ(cols(du), s.ly);
      ASSERT_EQ(cols(dR), d.get_lR());

      // One central difference of log_f in element k of a member.
      auto diff = [&](const realmat& base, void (heskden::*set)(const realmat&), int k) {
        // Two copies are shifted and d stays as it is, so the calls do not influence one another.
        // The member pointer chooses which of a, u and R moves.
        heskden up = d, dn = d;
        realmat p = base, q = base;
        p[k] += h;
        q[k] -= h;
        (up.*set)(p);
        (dn.*set)(q);
        return (up.log_f(y) - dn.log_f(y)) / (2 * h);
      };
      for (int k = 1; k <= d.get_la(); ++k)
        EXPECT_NEAR(da[k], diff(d.get_a(), &heskden::set_a, k), 1e-6 * (1 + std::fabs(da[k])));
      for (int k = 1; k <= s.ly; ++k)
        EXPECT_NEAR(du[k], diff(d.get_u(), &heskden::set_u, k), 1e-6 * (1 + std::fabs(du[k])));
      for (int k = 1; k <= d.get_lR(); ++k)
        EXPECT_NEAR(dR[k], diff(d.get_R(), &heskden::set_R, k), 1e-6 * (1 + std::fabs(dR[k])));
    }
}

// Scaling a by c multiplies P^2 and a'a by c^2 alike, which cancels up to e0. The derivative along
// a itself must therefore be zero, and a factor of -2.5, sign included, must leave the value in
// place.
TEST(heskden, scaling_a_changes_only_the_e0_terms) {
  std::mt19937 gen(12);
  heskden d = random_density(3, 3, 2, e0_default, gen);
  const realmat y = column({0.3, -0.8});
  realmat da, du, dR;
  const double v = d.log_f(y, da, du, dR);
  double dota = 0.0;
  for (int k = 1; k <= d.get_la(); ++k)
    dota += da[k] * d.get_a()[k];
  EXPECT_NEAR(dota, 0.0, 1e-12);
  heskden e = d;
  e.set_a(-2.5 * d.get_a());
  EXPECT_NEAR(e.log_f(y), v, 1e-13);
}

TEST(heskden, evaluation_allocates_nothing) {
  std::mt19937 gen(1);
  heskden d = random_density(4, 4, 2, e0_default, gen);
  const realmat y = column({0.2, -0.4});
  realmat da, du, dR;
  d.log_f(y, da, du, dR); // sizes the outputs
  // The count is read after the first call because that call gives the outputs their shape. Later
  // calls of the same size, with or without gradients, must get by on the storage already held.
  const long before = testsupport::allocation_count();
  double sum = 0.0;
  for (int k = 0; k < 10; ++k)
    sum += d.log_f(y, da, du, dR) + d.log_f(y);
  EXPECT_EQ(testsupport::allocation_count(), before);
  // Uses the accumulated sum, so the evaluations have a visible result.
  EXPECT_TRUE(std::isfinite(sum));
}

// One output is too large, one null and one too small; each must come back as a row with the
// length of its parameter, 6, 2 and 3 here.
TEST(heskden, outputs_are_replaced_whatever_their_shape) {
  heskden d(2, 2, 2);
  realmat da(3, 7, 1.0), du, dR(1, 1, 5.0);
  d.log_f(column({0.1, 0.2}), da, du, dR);
  EXPECT_EQ(rows(da), 1);
  EXPECT_EQ(cols(da), 6);
  EXPECT_EQ(rows(du), 1);
  EXPECT_EQ(cols(du), 2);
  EXPECT_EQ(rows(dR), 1);
  EXPECT_EQ(cols(dR), 3);
}

TEST(heskden, wrong_y_is_refused) {
  heskden d(2, 2, 2);
  realmat da, du, dR;
  // z is formed from y - u, so a y of another shape fails as that difference.
  const char* conform = "Error, realmat, operator -, matrices not conformable.";
  EXPECT_LIB_ERROR(d.log_f(column({1, 2, 3})), conform);
  EXPECT_LIB_ERROR(d.log_f(realmat(1, 2, 0.0), da, du, dR), conform);
  EXPECT_LIB_ERROR(d.log_f(realmat(), da, du, dR), conform);
  // The default density has a null u, so a 1 x 1 y does not conform, while a null y reaches the
  // separate refusal of null operands.
  heskden e;
  EXPECT_LIB_ERROR(e.log_f(realmat(1, 1, 0.0)), conform);
  EXPECT_LIB_ERROR(e.log_f(realmat()), "Error, realmat, operator -, null matrix.");
}

TEST(heskden, setters_copy_leading_elements_and_test_ranges) {
  heskden d(1, 1, 2); // la = 3, lR = 3
  // The fourth element is ignored: the setter takes the leading la elements and does not ask for
  // an exact length.
  d.set_a(column({2, 3, 4, 99}));
  EXPECT_MATRIX_EQ(d.get_a(), column({2, 3, 4}));
  d.set_u(column({5, 6}));
  EXPECT_MATRIX_EQ(d.get_u(), column({5, 6}));
  d.set_R(column({1, 2, 3}));
  EXPECT_MATRIX_EQ(d.get_R(), column({1, 2, 3}));
  const char* range = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";
  EXPECT_LIB_ERROR(d.set_a(column({1, 2})), range);
  EXPECT_LIB_ERROR(d.set_u(column({1})), range);
  EXPECT_LIB_ERROR(d.set_R(column({1, 2})), range);
  // A short v has given its elements before the refusal.
  EXPECT_MATRIX_EQ(d.get_a(), column({1, 2, 4}));
  EXPECT_MATRIX_EQ(d.get_u(), column({1, 6}));
  EXPECT_MATRIX_EQ(d.get_R(), column({1, 2, 3}));
}

// Packed order runs down the columns, so 2 and 3 fill column 2 and 4, 5, 6 fill column 3. The
// filler 9 must be gone below the diagonal, whether the argument has to change shape or already
// fits.
TEST(heskden, full_scale_matrix) {
  heskden d(1, 1, 3);
  d.set_R(column({1, 2, 3, 4, 5, 6}));
  realmat small(2, 5, 9.0);
  d.get_Rgen(small);
  realmat expect(3, 3, 0.0);
  expect(1, 1) = 1;
  expect(1, 2) = 2;
  expect(2, 2) = 3;
  expect(1, 3) = 4;
  expect(2, 3) = 5;
  expect(3, 3) = 6;
  EXPECT_MATRIX_EQ(small, expect);
  realmat same(3, 3, 9.0);
  d.get_Rgen(same);
  EXPECT_MATRIX_EQ(same, expect);
}

TEST(heskden, copies_are_deep_and_complete) {
  std::mt19937 gen(2);
  const heskden d = random_density(3, 2, 2, 0.2, gen);
  heskden e;
  // Assignment into an empty density has to resize its members; the copy constructor starts from
  // nothing. Both must agree with d in every getter read below.
  e = d;
  heskden f(d);
  for (const heskden* x : {&e, &f}) {
    EXPECT_EQ(x->get_Kz(), 3);
    EXPECT_EQ(x->get_Iz(), 2);
    EXPECT_EQ(x->get_ly(), 2);
    EXPECT_EQ(x->get_la(), d.get_la());
    EXPECT_EQ(x->get_lR(), 3);
    EXPECT_TRUE(x->get_a() == d.get_a());
    EXPECT_TRUE(x->get_u() == d.get_u());
    EXPECT_TRUE(x->get_R() == d.get_R());
    EXPECT_EQ(x->get_e0(), 0.2);
    EXPECT_TRUE(x->get_alpha() == d.get_alpha());
  }
  heskden g = d;
  const realmat y = column({0.5, 0.5});
  EXPECT_EQ(e.log_f(y), g.log_f(y));
  // Self-assignment must not release or alter what the evaluation needs.
  e = e;
  EXPECT_EQ(e.log_f(y), g.log_f(y));
  EXPECT_MATRIX_EQ(e.ezl(d.get_alpha()), g.ezl(d.get_alpha()));
}

TEST(heskden, nesting_into_a_larger_model_carries_every_coefficient) {
  heskden old(2, 2, 2);
  realmat a(old.get_la(), 1);
  // The values 11 to 16 are distinct and nonzero, so a coefficient that lands in the wrong place
  // or is dropped is noticed.
  for (int k = 1; k <= old.get_la(); ++k)
    a[k] = 10.0 + k;
  old.set_a(a);
  old.set_u(column({3, 4}));
  old.set_R(column({2, 1, 2}));
  testsupport::warning_log log;
  const heskden big(old, 4, 4, 2);
  EXPECT_TRUE(log.messages().empty());
  EXPECT_EQ(big.get_la(), 15);
  int carried = 0;
  for (int i = 0; i < big.get_la(); ++i) {
    double expect = 0.0;
    for (int j = 0; j < old.get_la(); ++j)
      if (old.get_alpha()[j] == big.get_alpha()[i]) {
        expect = a[j + 1];
        ++carried;
      }
    EXPECT_EQ(big.get_a()[i + 1], expect);
  }
  // Each old coefficient must find a place; terms new to the larger model stay at 0.
  EXPECT_EQ(carried, old.get_la());
  // Only the coefficients are carried over. u, R and e0 start from their defaults, although old
  // had others for u and R.
  EXPECT_MATRIX_EQ(big.get_u(), column({0, 0}));
  EXPECT_MATRIX_EQ(big.get_R(), column({1, 0, 1}));
  EXPECT_EQ(big.get_e0(), e0_default);
}

TEST(heskden, nesting_into_a_smaller_model_warns_once_and_carries_the_shared_terms) {
  heskden old(4, 4, 2);
  realmat a(old.get_la(), 1);
  for (int k = 1; k <= old.get_la(); ++k)
    a[k] = k;
  old.set_a(a);
  testsupport::warning_log log;
  const heskden small(old, 2, 1, 2);
  ASSERT_EQ(log.messages().size(), 1u);
  // Old terms of degree 3 and 4 have no counterpart in the smaller model, hence the warning; the
  // construction still succeeds.
  EXPECT_EQ(log.messages()[0], "Warning, heskden, heskden, models not nested");
  for (int i = 0; i < small.get_la(); ++i)
    for (int j = 0; j < old.get_la(); ++j) {
      if (old.get_alpha()[j] == small.get_alpha()[i]) {
        EXPECT_EQ(small.get_a()[i + 1], a[j + 1]);
      }
    }
  EXPECT_EQ(small.get_a()[1], 1.0);
}

TEST(heskden, nesting_across_dimensions_is_refused) {
  const heskden old(2, 2, 2);
  EXPECT_LIB_ERROR(heskden(old, 2, 2, 3), "Error, heskden, heskden, y lengths differ");
}

// ---- moments, conversions and the sampler ----

TEST(heskden, power_and_hermite_coefficients_convert_both_ways) {
  heskden d(1, 1, 1);
  // He_0 = 1 and He_1 = z, so up to degree 1 the two sets of coefficients are the same.
  d.set_a(column({0.7, -1.3}));
  realmat c(3, 3); // wrong shape on purpose
  d.reg_poly(c);
  ASSERT_EQ(rows(c), 2);
  EXPECT_NEAR(c[1], 0.7, 1e-14);
  EXPECT_NEAR(c[2], -1.3, 1e-14);

  // He_2/sqrt(2) = (z^2 - 1)/sqrt(2): power coefficients of a = (0, 0, 1).
  heskden q(2, 2, 1);
  q.set_a(column({0, 0, 1}));
  q.reg_poly(c);
  EXPECT_NEAR(c[1], -1 / std::sqrt(2.0), 1e-13);
  EXPECT_NEAR(c[2], 0.0, 1e-13);
  EXPECT_NEAR(c[3], 1 / std::sqrt(2.0), 1e-13);

  std::mt19937 gen(4);
  for (shape s : {shape{1, 1, 1}, shape{4, 4, 1}, shape{3, 2, 2}, shape{2, 1, 3}}) {
    heskden r = random_density(s.Kz, s.Iz, s.ly, e0_default, gen);
    realmat p;
    r.reg_poly(p);
    // herm_poly returns the converted coefficients; r keeps its own, so the round trip can be
    // compared with them.
    const realmat back = r.herm_poly(p);
    for (int k = 1; k <= r.get_la(); ++k)
      EXPECT_NEAR(back[k], r.get_a()[k], 1e-11);
  }
}

TEST(heskden, conversion_errors_and_warnings) {
  heskden d(2, 2, 1);
  EXPECT_LIB_ERROR(d.herm_poly(column({1, 2})),
                   "Error, heskden, herm_poly, wrong dimensions for a_reg");
  // A vector of the right length is still refused when its constant term is zero.
  EXPECT_LIB_ERROR(d.herm_poly(column({0, 2, 3})), "Error, heskden, herm_poly, a_reg[1] == 0");

  testsupport::warning_log log;
  heskden w(2, 3, 2); // the interaction degree is lowered by every basis
  ASSERT_EQ(log.messages().size(), 1u);
  realmat c;
  w.reg_poly(c);
  // The warning comes from constructing a basis, so the running totals show how many each call
  // builds: 1 for the constructor, 2 for reg_poly, 2 for musig and 3 for sampy, which makes 8.
  EXPECT_EQ(log.messages().size(), 3u);
  w.musig(c, c);
  EXPECT_EQ(log.messages().size(), 5u);
  int seed = 17;
  w.sampy(seed);
  EXPECT_EQ(log.messages().size(), 8u);
  for (const std::string& m : log.messages())
    EXPECT_EQ(m, "Warning, poly, poly, deg_inter too large and was reset to deg_main");
}

TEST(heskden, moments_have_closed_forms) {
  // P = (z^2 - 1)/sqrt(2), e0 = 1:
  //   f = ((z^2 - 1)^2/2 + 1) phi / 2, E[1] = 1, E[z^2] = 3, E[z^4] = 21.
  heskden d(2, 2, 1);
  d.set_a(column({0, 0, 1}));
  d.set_e0(1.0);
  std::vector<intvec> lam;
  for (int k = 0; k <= 5; ++k)
    lam.push_back(intvec(1, k));
  const realmat m = d.ezl(lam);
  // The normalizer is 1 + 1 = 2. For z^2 the integral is (15 - 6 + 1)/2 + 1 = 6, hence 3; for z^4
  // it is (105 - 30 + 3)/2 + 3 = 42, hence 21. Odd powers vanish by symmetry.
  const double expect[] = {1, 0, 3, 0, 21, 0};
  for (int k = 0; k <= 5; ++k)
    EXPECT_NEAR(m[k + 1], expect[k], 1e-12) << k;

  // The moment table grows on demand: E[z^32] of a standard normal is 31!!.
  heskden g(2, 2, 1);
  const realmat big = g.ezl({intvec(1, 32), intvec(1, 40)});
  EXPECT_NEAR(big[1] / 191898783962510625.0, 1.0, 1e-14);
  double df39 = 1.0;
  // Even moments of a standard normal are products of odd numbers, here 3 * 5 * ... * 39 for z^40.
  // The comparison is a ratio since the values are huge.
  for (int k = 3; k <= 39; k += 2)
    df39 *= k;
  EXPECT_NEAR(big[2] / df39, 1.0, 1e-14);

  // Even-only coefficients: odd moments vanish (up to the rounding of the
  // interpolated power coefficients).
  heskden e(4, 4, 2);
  realmat a(e.get_la(), 1, 0.0);
  for (int k = 1; k <= e.get_la(); ++k) {
    const intvec& al = e.get_alpha()[k - 1];
    if (al[1] % 2 == 0 && al[2] % 2 == 0)
      a[k] = 0.3 * k;
  }
  e.set_a(a);
  // Each multi-index has at least one odd entry, and P^2 is even in each coordinate, so the
  // integrals cancel.
  const realmat odd = e.ezl({intvec("1,0"), intvec("0,1"), intvec("1,2"), intvec("3,3")});
  for (int k = 1; k <= 4; ++k)
    EXPECT_NEAR(odd[k], 0.0, 1e-10);

  EXPECT_LIB_ERROR(d.ezl({}), "Error, heskden, ezl, bad input");
  // An index of length 2 does not suit a density in one dimension.
  EXPECT_LIB_ERROR(d.ezl({intvec(2, 0)}), "Error, heskden, ezl, bad input");
}

TEST(heskden, moments_match_quadrature) {
  std::mt19937 gen(8);
  for (double e0 : {e0_default, 0.1, 2.0}) {
    heskden d = random_density(4, 4, 1, e0, gen);
    // With u = 0 and R = 1, y equals z, so quadrature and ezl speak of the same variable.
    d.set_u(column({0.0}));
    d.set_R(column({1.0}));
    std::vector<intvec> lam;
    for (int k = 0; k <= 4; ++k)
      lam.push_back(intvec(1, k));
    const realmat m = d.ezl(lam);
    for (int k = 0; k <= 4; ++k)
      EXPECT_NEAR(m[k + 1], integrate_1d(d, k), 1e-9) << k << " " << e0;
  }
}

TEST(heskden, mean_and_variance_of_y_match_quadrature) {
  std::mt19937 gen(10);
  for (double e0 : {e0_default, 0.1}) {
    heskden d = random_density(3, 3, 2, e0, gen);
    realmat mu, sig;
    d.musig(mu, sig);
    ASSERT_EQ(rows(mu), 2);
    ASSERT_EQ(rows(sig), 2);
    ASSERT_EQ(cols(sig), 2);
    EXPECT_NEAR(sig(1, 2), sig(2, 1), 1e-15);

    const plane_grid g = plane_grid_of(d);
    double m0 = 0, m1 = 0, m2 = 0, s11 = 0, s12 = 0, s22 = 0;
    scan_plane(d, g, [&](const realmat& y) {
      // The density times the area of one grid cell gives the probability weight; the weights must
      // add up to 1 before the moments mean anything.
      const double f = std::exp(d.log_f(y)) * g.h * g.h * g.det;
      m0 += f;
      m1 += f * y[1];
      m2 += f * y[2];
      s11 += f * y[1] * y[1];
      s12 += f * y[1] * y[2];
      s22 += f * y[2] * y[2];
    });
    EXPECT_NEAR(m0, 1.0, 1e-8);
    EXPECT_NEAR(mu[1], m1, 1e-8);
    EXPECT_NEAR(mu[2], m2, 1e-8);
    // The scan yields raw second moments, so the product of the means is taken off before
    // comparing with the variance.
    EXPECT_NEAR(sig(1, 1), s11 - m1 * m1, 1e-8);
    EXPECT_NEAR(sig(1, 2), s12 - m1 * m2, 1e-8);
    EXPECT_NEAR(sig(2, 2), s22 - m2 * m2, 1e-8);
  }
}

TEST(heskden, fresh_density_is_the_standard_normal) {
  heskden d(3, 3, 2);
  realmat mu, sig;
  d.musig(mu, sig);
  EXPECT_NEAR(mu[1], 0.0, 1e-14);
  EXPECT_NEAR(mu[2], 0.0, 1e-14);
  EXPECT_NEAR(sig(1, 1), 1.0, 1e-14);
  EXPECT_NEAR(sig(1, 2), 0.0, 1e-14);
  EXPECT_NEAR(sig(2, 2), 1.0, 1e-14);
}

TEST(heskden, sampler_is_reproducible) {
  std::mt19937 gen(13);
  const heskden d = random_density(2, 2, 2, 0.1, gen);
  int s1 = 12345, s2 = 12345;
  for (int k = 0; k < 5; ++k) {
    // Each call advances its seed argument, so the two sequences stay in step only if a draw
    // depends on nothing but the density and the seed.
    EXPECT_MATRIX_EQ(d.sampy(s1), d.sampy(s2));
    EXPECT_EQ(s1, s2);
  }
  EXPECT_NE(s1, 12345);
}

// With the leading coefficient alone the envelope equals the target, so the
// first attempt is accepted: one uniform for the cell, a chi variate with one
// degree of freedom and a sign uniform per coordinate, one test uniform.
TEST(heskden, sampler_draws_in_the_stated_order) {
  for (shape s : {shape{0, 0, 2}, shape{3, 3, 2}, shape{2, 1, 3}}) {
    heskden d(s.Kz, s.Iz, s.ly);
    // Off-diagonal elements are 0.25 and the diagonal is 2, 3, ..., so a transposed or wrongly
    // packed R would change y.
    realmat u(s.ly, 1), R(d.get_lR(), 1, 0.25);
    for (int k = 1; k <= s.ly; ++k) {
      u[k] = 0.5 * k;
      R[k * (k + 1) / 2] = 1.0 + k;
    }
    d.set_u(u);
    d.set_R(R);
    d.set_e0(s.Kz == 0 ? 0.5 : e0_default);
    for (int seed0 : {7, 123457}) {
      // The variable mine follows the same stream by hand; the bare calls to ran below use up the
      // cell and acceptance uniforms without needing their values.
      int seed = seed0, mine = seed0;
      const realmat y = d.sampy(seed);
      libcpp::ran(mine);
      realmat zd(s.ly, 1);
      for (int k = 1; k <= s.ly; ++k) {
        // A chi variate with one degree of freedom is the absolute value of a standard normal; the
        // next uniform gives it a sign, negative above 0.5.
        zd[k] = libcpp::gchirv(1.0, mine);
        if (libcpp::ran(mine) > 0.5)
          zd[k] = -zd[k];
      }
      libcpp::ran(mine);
      realmat Rg;
      d.get_Rgen(Rg);
      EXPECT_MATRIX_EQ(y, u + Rg * zd) << s.Kz << " " << seed0;
      // Equal seeds at the end show that the sampler used exactly as many draws as were replayed.
      EXPECT_EQ(seed, mine);
    }
  }
}

// Sample moments against the density's own, within 5 standard errors.
void expect_draws_match(const heskden& d, int n, int seed, const realmat& mu, const realmat& sig) {
  const int ly = d.get_ly();
  std::vector<double> s1(ly, 0.0), s2(ly, 0.0), s4(ly, 0.0);
  std::vector<realmat> draws;
  draws.reserve(n);
  // The seed is passed by value to this function, so sampy advances the local copy and the
  // caller's number is untouched.
  for (int k = 0; k < n; ++k)
    draws.push_back(d.sampy(seed));
  for (int i = 0; i < ly; ++i) {
    double m = 0.0;
    for (const realmat& y : draws)
      m += y[i + 1];
    m /= n;
    double v = 0.0, c4 = 0.0;
    for (const realmat& y : draws) {
      // Deviations are taken from the known mean rather than the sample mean, so v estimates the
      // variance without a correction for n - 1.
      const double e = y[i + 1] - mu[i + 1];
      v += e * e;
      c4 += e * e * e * e;
    }
    v /= n;
    c4 /= n;
    const double var = sig(i + 1, i + 1);
    EXPECT_NEAR(m, mu[i + 1], 5 * std::sqrt(var / n)) << i;
    // A mean of n squared deviations has variance (c4 - var^2)/n, with c4 the fourth central
    // moment, estimated from the same draws.
    EXPECT_NEAR(v, var, 5 * std::sqrt((c4 - var * var) / n)) << i;
  }
}

TEST(heskden, draws_match_the_moments) {
  // Closed form: P = (z^2 - 1)/sqrt(2), e0 = 1 gives E[z^2] = 3 and E[z^4] = 21;
  // an acceptance test without e0 would give far too few draws near zero.
  heskden d(2, 2, 1);
  d.set_a(column({0, 0, 1}));
  d.set_e0(1.0);
  d.set_u(column({0.5}));
  d.set_R(column({2.0}));
  // E[z] = 0 leaves the mean at u = 0.5, and the variance is 2^2 * 3 = 12.
  realmat mu = column({0.5}), sig(1, 1, 12.0);
  expect_draws_match(d, 20000, 4711, mu, sig);

  std::mt19937 gen(14);
  for (double e0 : {e0_default, 0.3}) {
    heskden r = random_density(2, 2, 2, e0, gen);
    // musig overwrites the closed-form values with the moments of the random density, which the
    // quadrature test checks separately.
    r.musig(mu, sig);
    expect_draws_match(r, 10000, 99, mu, sig);
  }
}

} // namespace
