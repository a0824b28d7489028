/*
 * Checks libcpp::poly, a multivariate polynomial basis, against answers computed independently of
 * it. Closed-form one-variable functions with their derivatives serve as the reference for basis
 * values, for monomials built as products and for Jacobians. Quadrature rules built here feed a
 * Gram matrix that must come out as the identity, and a brute-force enumeration supplies the
 * expected terms and their order. The remaining tests cover degenerate degrees, the warning and
 * error messages, copying, and outputs passed in with the wrong shape. Matrices and multi-index
 * entries count from 1, while the std::vector containers count from 0, hence the shifts by one in
 * the loops.
 */
#include "poly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "support/handlers.h"
#include "support/hermite.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"

namespace {

using libcpp::poly;
using testsupport::column;
using testsupport::hermite;
using testsupport::hermite_d;

// Closed forms of the one-variable families and their derivatives (the
// Hermite ones come from support/hermite.h).
double laguerre(int d, double x) {
  // Degree 6 sits in the default branch, so any degree outside 0..5 is evaluated as L_6. The
  // quadrature weights need that degree even though the family table stops at 5.
  switch (d) {
  case 0:
    return 1.0;
  case 1:
    return 1.0 - x;
  case 2:
    return (x * x - 4.0 * x + 2.0) / 2.0;
  case 3:
    return (-x * x * x + 9.0 * x * x - 18.0 * x + 6.0) / 6.0;
  case 4:
    return (std::pow(x, 4) - 16.0 * std::pow(x, 3) + 72.0 * x * x - 96.0 * x + 24.0) / 24.0;
  case 5:
    return (-std::pow(x, 5) + 25.0 * std::pow(x, 4) - 200.0 * std::pow(x, 3) + 600.0 * x * x -
            600.0 * x + 120.0) /
           120.0;
  default:
    return (std::pow(x, 6) - 36.0 * std::pow(x, 5) + 450.0 * std::pow(x, 4) -
            2400.0 * std::pow(x, 3) + 5400.0 * x * x - 4320.0 * x + 720.0) /
           720.0;
  }
}
// Covers one degree less than laguerre(): the default branch is the derivative of L_5, which is
// why the Laguerre entry in families() has max_degree 5. Raising that limit requires a new case
// here first.
double laguerre_d(int d, double x) {
  switch (d) {
  case 0:
    return 0.0;
  case 1:
    return -1.0;
  case 2:
    return x - 2.0;
  case 3:
    return (-3.0 * x * x + 18.0 * x - 18.0) / 6.0;
  case 4:
    return (4.0 * std::pow(x, 3) - 48.0 * x * x + 144.0 * x - 96.0) / 24.0;
  default:
    return (-5.0 * std::pow(x, 4) + 100.0 * std::pow(x, 3) - 600.0 * x * x + 1200.0 * x - 600.0) /
           120.0;
  }
}
double power(int d, double x) { return std::pow(x, d); }
// Degree 0 is split off because at x = 0 the general formula would compute 0 * pow(0, -1), which
// is 0 * inf, a NaN.
double power_d(int d, double x) { return d == 0 ? 0.0 : d * std::pow(x, d - 1); }

// Ties the type letter given to the poly constructor to reference functions for the value and the
// derivative, both called as (degree, x). max_degree is the highest degree at which the
// one-variable test uses both.
struct family {
  char type;
  std::function<double(int, double)> p;
  std::function<double(int, double)> dp;
  int max_degree;
};

// The order matters: the zero-factor Jacobian test picks Hermite as entry 0 and the powers as
// entry 2.
const std::vector<family>& families() {
  static const std::vector<family> f = {
      {'h', hermite, hermite_d, 6}, {'l', laguerre, laguerre_d, 5}, {'r', power, power_d, 6}};
  return f;
}

TEST(poly, one_variable_values_and_derivatives_match_closed_forms) {
  const std::vector<double> points = {-2.5, -1.0, 0.0, 0.3, 1.7, 3.0, 7.5};
  for (const family& fam : families()) {
    for (double x : points) {
      poly p(fam.type, column({x}), fam.max_degree, fam.max_degree);
      realmat b;
      realmat J;
      p.get_basis(b);
      p.get_jacobian(J);
      // The sizes are asserted rather than expected because the loop below indexes up to
      // max_degree + 1. Degree d is stored at position d + 1.
      ASSERT_EQ(rows(b), fam.max_degree + 1);
      ASSERT_EQ(rows(J), fam.max_degree + 1);
      ASSERT_EQ(cols(J), 1);
      for (int d = 0; d <= fam.max_degree; ++d) {
        // The tolerance grows with the value and with (1 + |x|)^d, since the closed forms subtract
        // large terms that nearly cancel. At x = 7.5 and d = 6 the second factor is 8.5^6, about
        // 377000.
        const double scale = 1.0 + std::fabs(fam.p(d, x));
        EXPECT_NEAR(b[d + 1], fam.p(d, x), 1e-13 * scale * std::pow(1.0 + std::fabs(x), d))
            << fam.type << " d=" << d << " x=" << x;
        EXPECT_NEAR(J[d + 1], fam.dp(d, x),
                    1e-12 * (1.0 + std::fabs(fam.dp(d, x))) * std::pow(1.0 + std::fabs(x), d))
            << fam.type << " d=" << d << " x=" << x;
      }
    }
  }
}

TEST(poly, hermite_at_zero) {
  poly p('h', column({0.0}), 4, 4);
  realmat b;
  p.get_basis(b);
  EXPECT_DOUBLE_EQ(b[1], 1.0);
  EXPECT_EQ(b[2], 0.0);
  // The Hermite basis is normalised by sqrt(d!): He_2(0) = -1 is divided by sqrt(2) and He_4(0) =
  // 3 by sqrt(24). Odd degrees must be exactly zero here, so those checks have no tolerance.
  EXPECT_DOUBLE_EQ(b[3], -1.0 / std::sqrt(2.0));
  EXPECT_EQ(b[4], 0.0);
  EXPECT_DOUBLE_EQ(b[5], 3.0 / std::sqrt(24.0));
}

// Gauss rules: n nodes integrate polynomials up to degree 2n - 1 exactly.
struct rule {
  // Nodes and weights run in parallel: w[k] belongs to x[k].
  std::vector<double> x;
  std::vector<double> w;
};

// Standard normal weight, 5 nodes: the roots of He_5 = x(x^4 - 10x^2 + 15),
// weights 5! / (5^2 He_4(x)^2).
rule gauss_hermite5() {
  // Setting the quartic factor to zero gives x^2 = 5 -+ sqrt(10), so the nonzero nodes are about
  // +-1.356 and +-2.857.
  const double a = std::sqrt(5.0 - std::sqrt(10.0));
  const double c = std::sqrt(5.0 + std::sqrt(10.0));
  rule r;
  r.x = {-c, -a, 0.0, a, c};
  for (double x : r.x) {
    const double he4 = x * x * x * x - 6.0 * x * x + 3.0;
    // At x = 0, he4 is 3 and the weight is 120 / (25 * 9) = 8/15.
    r.w.push_back(120.0 / (25.0 * he4 * he4));
  }
  return r;
}

// Weight exp(-x) on [0, inf), 5 nodes: the roots of L_5 (found by bisection
// on the closed form), weights x / (6^2 L_6(x)^2).
rule gauss_laguerre5() {
  rule r;
  const double step = 0.01;
  for (double lo = 0.0; lo < 20.0; lo += step) {
    double a = lo;
    double b = lo + step;
    // A cell without a sign change is skipped. The roots of L_5 lie between about 0.26 and 12.64,
    // much further apart than the step, so a cell holds at most one and the scan to 20 reaches
    // them all.
    if ((laguerre(5, a) > 0) == (laguerre(5, b) > 0))
      continue;
    // a keeps the sign found at the left end of the cell, so the root stays between a and b. 200
    // halvings are far more than a double can resolve; the surplus passes do no harm.
    for (int k = 0; k < 200; ++k) {
      const double m = 0.5 * (a + b);
      if ((laguerre(5, m) > 0) == (laguerre(5, a) > 0))
        a = m;
      else
        b = m;
    }
    const double x = 0.5 * (a + b);
    r.x.push_back(x);
    const double l6 = laguerre(6, x);
    r.w.push_back(x / (36.0 * l6 * l6));
  }
  return r;
}

// Gram matrix sum_k w_k b(x_k) b(x_k)' over the tensor grid of a rule.
realmat gram(char type, const rule& r, int dim, int K, int I) {
  // One node index per coordinate, advanced like an odometer with the first coordinate fastest, so
  // the loop visits n^dim grid points.
  std::vector<int> idx(dim, 0);
  const int n = static_cast<int>(r.x.size());
  // The zero point is a placeholder: this first basis is read only for its length L, and set_x
  // supplies the real nodes in the loop.
  poly p(type, realmat(dim, 1, 0.0), K, I);
  realmat b;
  p.get_basis(b);
  const int L = rows(b);
  realmat G(L, L, 0.0);
  for (;;) {
    realmat x(dim, 1);
    double w = 1.0;
    for (int i = 0; i < dim; ++i) {
      x[i + 1] = r.x[idx[i]];
      w *= r.w[idx[i]];
    }
    p.set_x(x);
    p.get_basis(b);
    for (int j = 1; j <= L; ++j)
      for (int i = 1; i <= L; ++i)
        G(i, j) += w * b[i] * b[j];
    // Moves to the next grid point, carrying when an index reaches n. With n = 5, {4, 0} becomes
    // {0, 1}. A carry out of the last coordinate means the grid is finished.
    int k = 0;
    while (k < dim && ++idx[k] == n)
      idx[k++] = 0;
    if (k == dim)
      break;
  }
  return G;
}

TEST(poly, orthonormal_under_gauss_quadrature) {
  const rule gh = gauss_hermite5();
  const rule gl = gauss_laguerre5();
  // Confirms that the root scan found all five nodes before the rule is relied on.
  ASSERT_EQ(gl.x.size(), 5u);
  double total = 0.0;
  for (double w : gl.w)
    total += w;
  ASSERT_NEAR(total, 1.0, 1e-12); // the weight integrates to one

  struct cfg {
    char type;
    int dim, K, I;
  };
  // K stays at 4 because a product of two basis terms then has degree at most 8 in each variable,
  // within the degree 9 that five nodes integrate exactly. A larger K would need more nodes.
  for (const cfg& c : std::vector<cfg>{{'h', 1, 4, 4},
                                       {'h', 2, 4, 2},
                                       {'h', 2, 4, 4},
                                       {'h', 3, 4, 1},
                                       {'l', 1, 4, 4},
                                       {'l', 2, 4, 3}}) {
    const realmat G = gram(c.type, c.type == 'h' ? gh : gl, c.dim, c.K, c.I);
    for (int j = 1; j <= rows(G); ++j)
      for (int i = 1; i <= rows(G); ++i)
        EXPECT_NEAR(G(i, j), i == j ? 1.0 : 0.0, 1e-11)
            << c.type << " dim " << c.dim << " K " << c.K << " I " << c.I << " (" << i << "," << j
            << ")";
  }
}

// Every multi-index with entries in 0..K, in lexicographic order, that has
// at most one nonzero entry or entries summing to at most I.
std::vector<std::vector<int>> enumerate(int dim, int K, int I) {
  std::vector<std::vector<int>> out;
  std::vector<int> m(dim, 0);
  for (;;) {
    int nonzero = 0;
    int sum = 0;
    for (int v : m) {
      nonzero += v != 0;
      sum += v;
    }
    if (nonzero <= 1 || sum <= I)
      out.push_back(m);
    // The last index moves fastest, which yields lexicographic order. With K = 2, {0, 2} overflows
    // to {0, 0} and carries to {1, 0}.
    int k = dim - 1;
    while (k >= 0 && ++m[k] > K)
      m[k--] = 0;
    if (k < 0)
      break;
  }
  return out;
}

double binomial(int n, int k) {
  // After step j, c equals C(n - k + j, j), a whole number, so the divisions leave no fraction.
  // For C(4, 2) it goes 1, 3, 6.
  double c = 1.0;
  for (int j = 1; j <= k; ++j)
    c = c * (n - k + j) / j;
  return c;
}

TEST(poly, term_counts_and_order_for_main_and_interaction_degrees) {
  struct cfg {
    int dim, K, I;
  };
  for (const cfg& c : std::vector<cfg>{{1, 3, 0},
                                       {1, 3, 3},
                                       {2, 2, 1},
                                       {2, 2, 2},
                                       {2, 4, 0},
                                       {2, 4, 4},
                                       {3, 4, 2},
                                       {3, 2, 0},
                                       {4, 3, 2},
                                       {5, 4, 3},
                                       {3, 0, 0},
                                       {6, 2, 1}}) {
    poly p('r', realmat(c.dim, 1, 0.5), c.K, c.I);
    std::vector<intvec> multi;
    p.get_multi(multi);
    const std::vector<std::vector<int>> want = enumerate(c.dim, c.K, c.I);
    // C(dim + I, I) counts the terms of total degree at most I, and each variable adds its pure
    // powers I + 1..K. For {3, 4, 2} that is 10 + 3 * 2 = 16. The formula requires I <= K, which
    // holds for every case listed.
    EXPECT_EQ(static_cast<double>(multi.size()), binomial(c.dim + c.I, c.I) + c.dim * (c.K - c.I));
    ASSERT_EQ(multi.size(), want.size()) << c.dim << " " << c.K << " " << c.I;
    for (std::size_t r = 0; r < want.size(); ++r)
      for (int i = 0; i < c.dim; ++i)
        EXPECT_EQ(multi[r][i + 1], want[r][i]);
  }
}

TEST(poly, two_variable_order_with_and_without_interaction) {
  std::vector<intvec> multi;
  poly p1('h', realmat(2, 1, 0.0), 2, 1);
  p1.get_multi(multi);
  // {1, 1} is absent because its degree sum of 2 exceeds I = 1; with I = 2 below it appears
  // between {1, 0} and {2, 0}.
  const int want1[5][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};
  ASSERT_EQ(multi.size(), 5u);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(multi[r][1], want1[r][0]);
    EXPECT_EQ(multi[r][2], want1[r][1]);
  }
  poly p2('h', realmat(2, 1, 0.0), 2, 2);
  p2.get_multi(multi);
  const int want2[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}};
  ASSERT_EQ(multi.size(), 6u);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(multi[r][1], want2[r][0]);
    EXPECT_EQ(multi[r][2], want2[r][1]);
  }
}

TEST(poly, monomials_are_products_of_the_factors) {
  for (const family& fam : families()) {
    const realmat x = column({0.7, -1.3, 2.1});
    poly p(fam.type, x, 4, 3);
    realmat b;
    std::vector<intvec> multi;
    p.get_basis(b);
    p.get_multi(multi);
    for (int r = 1; r <= rows(b); ++r) {
      // Row r of the basis must match entry r - 1 of the multi-indices, so this checks the order
      // of the values as well as their size.
      double v = 1.0;
      for (int i = 1; i <= 3; ++i)
        v *= fam.p(multi[r - 1][i], x[i]);
      EXPECT_NEAR(b[r], v, 1e-12 * (1.0 + std::fabs(v))) << fam.type << " term " << r;
    }
  }
}

TEST(poly, jacobian_matches_central_differences) {
  for (const family& fam : families()) {
    const realmat x = column({0.45, -1.2, 1.9});
    poly p(fam.type, x, 4, 3);
    realmat J;
    // The Jacobian has to be taken before the loop, which moves p to shifted points with set_x.
    p.get_jacobian(J);
    realmat bp;
    realmat bm;
    for (int i = 1; i <= 3; ++i) {
      const double h = 1e-5;
      realmat xp = x;
      realmat xm = x;
      xp[i] += h;
      xm[i] -= h;
      p.set_x(xp);
      p.get_basis(bp);
      p.set_x(xm);
      p.get_basis(bm);
      for (int r = 1; r <= rows(J); ++r) {
        // Divides by the difference of the stored points rather than by 2h, because adding h to
        // x[i] rounds.
        const double num = (bp[r] - bm[r]) / (xp[i] - xm[i]);
        EXPECT_NEAR(J(r, i), num, 1e-6 * (1.0 + std::fabs(num)))
            << fam.type << " " << r << "," << i;
      }
    }
  }
}

TEST(poly, jacobian_with_a_zero_factor_is_exact) {
  // Odd Hermite degrees and every positive power vanish at 0: the derivative
  // then comes from the product of the other factors.
  for (char type : {'h', 'r'}) {
    const family& fam = type == 'h' ? families()[0] : families()[2];
    // Two zero coordinates make terms with more than one vanishing factor. For powers, the term
    // {1, 1, 0} has value 0 but derivative 0.8 in the first variable, which dividing the product
    // by its own factor could not recover: that is 0 / 0.
    const realmat x = column({0.0, 0.8, 0.0});
    poly p(type, x, 3, 3);
    realmat J;
    std::vector<intvec> multi;
    p.get_jacobian(J);
    p.get_multi(multi);
    for (int r = 1; r <= rows(J); ++r) {
      for (int i = 1; i <= 3; ++i) {
        double want = fam.dp(multi[r - 1][i], x[i]);
        for (int j = 1; j <= 3; ++j)
          if (j != i)
            want *= fam.p(multi[r - 1][j], x[j]);
        EXPECT_NEAR(J(r, i), want, 1e-14) << type << " " << r << "," << i;
        EXPECT_FALSE(std::isnan(J(r, i)));
      }
    }
  }
}

TEST(poly, degenerate_degrees) {
  std::vector<intvec> multi;
  poly p0('h', realmat(3, 1, 1.0), 3, 0); // constant and pure powers
  p0.get_multi(multi);
  EXPECT_EQ(multi.size(), 1u + 3u * 3u);
  // The six terms are degrees 0..5 of the single variable, all of them pure powers.
  poly p1('l', realmat(1, 1, 1.0), 5, 2); // one variable: I does not matter
  p1.get_multi(multi);
  EXPECT_EQ(multi.size(), 6u);
}

TEST(poly, interaction_degree_above_main_degree_warns_and_is_reset) {
  EXPECT_LIB_WARN(poly('h', realmat(2, 1, 0.0), 2, 3),
                  "Warning, poly, poly, deg_inter too large and was reset to deg_main");
  // The log is created before the object because the warning is raised during construction;
  // exactly one message is expected.
  testsupport::warning_log log;
  poly reset('h', column({0.3, -0.4}), 2, 3);
  ASSERT_EQ(log.messages().size(), 1u);
  // Built directly with the degrees the reset should produce, so equal terms and equal basis
  // values show that the reset took full effect.
  poly same('h', column({0.3, -0.4}), 2, 2);
  std::vector<intvec> a;
  std::vector<intvec> b;
  reset.get_multi(a);
  same.get_multi(b);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    EXPECT_TRUE(a[k] == b[k]);
  realmat ba;
  realmat bb;
  reset.get_basis(ba);
  same.get_basis(bb);
  EXPECT_MATRIX_EQ(ba, bb);
}

TEST(poly, refuses_bad_arguments) {
  EXPECT_LIB_ERROR(poly('h', realmat(2, 1, 0.0), -1, 0),
                   "Error, poly, poly, degree cannot be negative");
  EXPECT_LIB_ERROR(poly('h', realmat(2, 1, 0.0), 2, -1),
                   "Error, poly, poly, degree cannot be negative");
  EXPECT_LIB_ERROR(poly('x', realmat(2, 1, 0.0), 2, 1), "Error, poly, type must be 'r','h' or 'l'");
  EXPECT_LIB_ERROR(poly('h', realmat(3, 2, 0.0), 2, 1), "Error, poly, x is not a column vector");
  // A valid object with three rows: the first set_x call below differs only in its row count, the
  // second only in its column count.
  poly p('h', realmat(3, 1, 0.0), 2, 1);
  EXPECT_LIB_ERROR(p.set_x(realmat(2, 1, 0.0)), "Error, poly, dim_x cannot change");
  EXPECT_LIB_ERROR(p.set_x(realmat(3, 2, 0.0)), "Error, poly, x is not a column vector");
  // Degrees read from a file must not drive the basis past int counts.
  EXPECT_LIB_ERROR(poly('h', realmat(2, 1, 0.0), 2147483647, 0),
                   "Error, poly, poly, basis too large");
  // Here the count would be C(60, 20), about 4.2e15. In the case above, the pure powers alone
  // already give 1 + 2 * 2147483647 = 4294967295 terms, beyond a 32-bit int.
  EXPECT_LIB_ERROR(poly('h', realmat(40, 1, 0.0), 20, 20), "Error, poly, poly, basis too large");
}

TEST(poly, copies_are_independent_and_getters_reshape_their_outputs) {
  poly a('h', column({0.5, 1.5}), 3, 2);
  poly b(a);
  poly c;
  c = a;
  const poly& alias = c;
  c = alias; // assigning an object to itself changes nothing
  // Moving b after the copies were made would show up in a if the two shared state; c, left alone,
  // must still agree with a.
  b.set_x(column({-1.0, 2.0}));
  realmat ba;
  realmat bb;
  realmat bc;
  a.get_basis(ba);
  b.get_basis(bb);
  c.get_basis(bc);
  EXPECT_MATRIX_EQ(ba, bc);
  EXPECT_FALSE(ba == bb);

  // Starts with a shape that fits neither result, so the getters have to resize it: one column for
  // the basis, then one column per variable for the Jacobian.
  realmat wrong(2, 7, 9.0);
  a.get_basis(wrong);
  EXPECT_EQ(rows(wrong), rows(ba));
  EXPECT_EQ(cols(wrong), 1);
  a.get_jacobian(wrong);
  EXPECT_EQ(rows(wrong), rows(ba));
  EXPECT_EQ(cols(wrong), 2);
  std::vector<intvec> multi(3);
  a.get_multi(multi);
  EXPECT_EQ(static_cast<int>(multi.size()), rows(ba));

  // A default-constructed poly must accept get_basis and return a basis of length zero.
  poly empty;
  realmat none;
  empty.get_basis(none);
  EXPECT_EQ(len(none), 0);
}

} // namespace
