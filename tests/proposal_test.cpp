/*
 * Checks the densities and draws of grouped and conditional random moves against values worked out
 * separately from the classes under test. A test builds groups with grp and hands them to
 * group_move or conditional_move, whose constructors validate the definition, then compares a log
 * density or a draw with normal formulas. Draws advance the caller's seed, so a test can replay
 * the same start through libcpp::ran and libcpp::unsk in the order the move consumes them. The
 * last part runs whole chains and compares their sample moments with a Gaussian target.
 */
#include "proposal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdorl.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/numbers.h"
#include "support/quad_criterion.h"

namespace {

using libdorl::conditional_move;
using libdorl::group_move;
using libdorl::prop_group;
using testsupport::cholesky;
using testsupport::column;
using testsupport::make;

const double nan_v = std::numeric_limits<double>::quiet_NaN();
const double inf_v = std::numeric_limits<double>::infinity();

// An omitted mean becomes a zero vector with as many rows as V. Neither gvec nor mean is checked
// against V here, which lets the tests build definitions that the library must refuse.
prop_group grp(double freq, const char* gvec, const realmat& V, realmat mean = realmat()) {
  prop_group g;
  g.freq = freq;
  g.gvec = intvec(gvec);
  g.Vmat = V;
  g.mean = len(mean) > 0 ? mean : realmat(rows(V), 1, 0.0);
  return g;
}

// The solution y of L y = b for a lower triangular L, by forward substitution.
std::vector<double> forward_solve(const realmat& L, const realmat& b) {
  const int k = rows(L);
  std::vector<double> y(k);
  for (int i = 0; i < k; ++i) {
    // Row i needs y[0] to y[i - 1], so the rows go top down. L and b count from 1 and y from 0,
    // hence the shifts.
    double s = b[i + 1];
    for (int m = 0; m < i; ++m)
      s -= L(i + 1, m + 1) * y[m];
    y[i] = s / L(i + 1, i + 1);
  }
  return y;
}

// log of the N(0, V) density at d, by a Cholesky factor.
double log_normal(const realmat& d, const realmat& V) {
  const int k = rows(V);
  // With V = L L' and L y = d, the quadratic form d' V^-1 d is the sum of the squares of y, and
  // log det V is twice the sum of the logs of L's diagonal. V must be positive definite, since
  // that diagonal is divided by and logged.
  const realmat L = cholesky(V);
  const std::vector<double> y = forward_solve(L, d);
  double q = 0.0, logdet = 0.0;
  for (int i = 0; i < k; ++i) {
    q += y[i] * y[i];
    logdet += 2.0 * std::log(L(i + 1, i + 1));
  }
  return -0.5 * k * std::log(2.0 * testsupport::pi) - 0.5 * logdet - 0.5 * q;
}

// Inverse of a symmetric positive definite matrix from its Cholesky factor.
realmat spd_inverse(const realmat& V) {
  const int k = rows(V);
  realmat out(k, k);
  // Column c of the inverse solves V x = e_c in two triangular steps: L y = e, then L' x = y.
  for (int c = 1; c <= k; ++c) {
    realmat e(k, 1, 0.0);
    e[c] = 1.0;
    const realmat L = cholesky(V);
    const std::vector<double> y = forward_solve(L, e);
    std::vector<double> x(k);
    // Backward pass with L': its entry (i, m) is L(m, i), hence the swapped indices, and x[m] for
    // m > i must be ready first.
    for (int i = k - 1; i >= 0; --i) {
      double s = y[i];
      for (int m = i + 1; m < k; ++m)
        s -= L(m + 1, i + 1) * x[m];
      x[i] = s / L(i + 1, i + 1);
    }
    for (int i = 1; i <= k; ++i)
      out(i, c) = x[i - 1];
  }
  return out;
}

// Midpoint-rule integral of f over the box [-a, a]^dim with m points a side.
double box_integral(int dim, double a, int m, const std::function<double(const double*)>& f) {
  const double w = 2.0 * a / m;
  double sum = 0.0;
  // Room for two coordinates: dim is 1 or 2, and a value other than 1 takes the double loop, at m
  // * m calls of f. With even m, zero is an edge between cells and not a sample point.
  double x[2];
  if (dim == 1) {
    for (int i = 0; i < m; ++i) {
      x[0] = -a + (i + 0.5) * w;
      sum += f(x);
    }
    return sum * w;
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      x[0] = -a + (i + 0.5) * w;
      x[1] = -a + (j + 0.5) * w;
      sum += f(x);
    }
  return sum * w * w;
}

// Three groups: parameter 2 (freq 2), parameters 1 and 3 (freq 1, correlated),
// parameter 4 (freq 1).
std::vector<prop_group> three_groups() {
  // The frequencies sum to 4, so the groups are chosen with probabilities 0.5, 0.25 and 0.25.
  // Group order differs from parameter order, which would expose a mix-up of the two.
  return {grp(2.0, "2", make(1, 1, {0.5})), grp(1.0, "1,3", make(2, 2, {1.0, 0.3, 0.3, 2.0})),
          grp(1.0, "4", make(1, 1, {0.25}))};
}

// ---------------------------------------------------------------------------
// The definition check

struct bad_def {
  std::vector<prop_group> def;
  std::string message;
};

std::vector<bad_def> bad_defs() {
  const realmat one = make(1, 1, {1.0});
  const realmat two = make(2, 2, {1.0, 0.0, 0.0, 1.0});
  prop_group empty_g = grp(1.0, "1", one);
  empty_g.gvec = intvec();
  // The permitted indices run from 1 to the total length of the gvecs: two groups of one parameter
  // allow 1 and 2, so 3 is out of range, and 1,1 leaves 2 unset. A NaN or infinite variance must
  // be reported as not finite, a zero or negative one as not positive.
  return {
      {{}, "Error, check_prop_def, empty proposal_def"},
      {{grp(1.0, "1", one), empty_g}, "Error, check_prop_def, empty gvec"},
      {{grp(1.0, "1", one), grp(-0.5, "2", one)}, "Error, check_prop_def, negative freq"},
      {{grp(nan_v, "1", one)}, "Error, check_prop_def, freq not finite"},
      {{grp(inf_v, "1", one)}, "Error, check_prop_def, freq not finite"},
      {{grp(1.0, "0,1", two)}, "Error, check_prop_def, some values of gvec out of range"},
      {{grp(1.0, "1", one), grp(1.0, "3", one)},
       "Error, check_prop_def, some values of gvec out of range"},
      {{grp(1.0, "1,1", two)}, "Error, check_prop_def, some values of gvec not set"},
      {{grp(1.0, "1", one), grp(1.0, "2", two)}, "Error, check_prop_def, Vmat wrong size"},
      {{grp(1.0, "1,2", make(2, 2, {1.0, 0.0, 0.0, 0.0}))},
       "Error, check_prop_def, variances must be postive."},
      {{grp(1.0, "1", make(1, 1, {-1.0}))}, "Error, check_prop_def, variances must be postive."},
      {{grp(1.0, "1,2", make(2, 2, {1.0, nan_v, 0.0, 1.0}))},
       "Error, check_prop_def, Vmat not finite"},
      {{grp(1.0, "1", make(1, 1, {inf_v}))}, "Error, check_prop_def, Vmat not finite"},
      {{grp(1.0, "1", make(1, 1, {nan_v}))}, "Error, check_prop_def, Vmat not finite"},
  };
}

// Both constructors must give the same message as the bare check, so a bad definition meets this
// check before their own errors.
TEST(check_prop_def, refuses_each_bad_definition_with_its_message) {
  std::ostringstream detail;
  for (const bad_def& c : bad_defs()) {
    SCOPED_TRACE(c.message);
    EXPECT_LIB_ERROR(libdorl::check_prop_def(c.def), c.message);
    EXPECT_LIB_ERROR(group_move g(c.def), c.message);
    EXPECT_LIB_ERROR(conditional_move m(c.def, detail, false), c.message);
  }
  EXPECT_TRUE(libdorl::check_prop_def(three_groups()));
}

TEST(group_move, refuses_frequencies_without_a_positive_finite_sum_and_singular_vmat) {
  const realmat one = make(1, 1, {1.0});
  // Each of these definitions passes check_prop_def, so the refusal is group_move's own: two zeros
  // are not negative, DBL_MAX is finite although DBL_MAX + DBL_MAX overflows to infinity, and the
  // matrix of ones has positive variances but rank 1.
  EXPECT_LIB_ERROR(group_move g({grp(0.0, "1", one), grp(0.0, "2", one)}),
                   "Error, group_move, all freq are zero");
  EXPECT_LIB_ERROR(group_move g({grp(DBL_MAX, "1", one), grp(DBL_MAX, "2", one)}),
                   "Error, group_move, sum of freq not finite");
  EXPECT_LIB_ERROR(group_move g({grp(1.0, "1,2", make(2, 2, {1.0, 1.0, 1.0, 1.0}))}),
                   "Error, group_move, Vmat not a variance matrix");
}

TEST(group_move, checks_the_rows_of_its_arguments) {
  group_move g(three_groups());
  EXPECT_EQ(g.len_rho(), 4);
  realmat out;
  int seed = 5;
  EXPECT_LIB_ERROR(g.draw(seed, realmat(3, 1, 0.0), out), "Error, group_move, draw, bad rho");
  EXPECT_LIB_ERROR(g(realmat(5, 1, 0.0), realmat(4, 1, 0.0)), "Error, group_move, bad rho_old");
}

// ---------------------------------------------------------------------------
// Grouped moves: density

TEST(group_move, density_is_the_chosen_groups_normal_density_times_its_probability) {
  // A group applies when the coordinates that changed all belong to it, and the density is the
  // sum, over the groups that apply, of probability times normal density. The cases below have
  // one, three and no such group.
  const std::vector<prop_group> def = three_groups();
  group_move g(def);
  const realmat x = column({0.1, -0.2, 0.3, 0.4});

  // Parameters 1 and 3 move: group 2 alone applies.
  realmat y = x;
  y[1] += 0.7;
  y[3] -= 1.1;
  density_value d = g(x, y);
  EXPECT_TRUE(d.nonzero);
  EXPECT_NEAR(d.log_value, std::log(0.25) + log_normal(column({0.7, -1.1}), def[1].Vmat), 1e-12);

  // Parameter 2 moves: group 1.
  y = x;
  y[2] += -0.9;
  d = g(x, y);
  EXPECT_TRUE(d.nonzero);
  EXPECT_NEAR(d.log_value, std::log(0.5) + log_normal(column({-0.9}), def[0].Vmat), 1e-12);
  EXPECT_NEAR(g(y, x).log_value, d.log_value, 1e-12); // symmetric

  // No move: every group applies with a zero step.
  const double sum = 0.5 * std::exp(log_normal(column({0.0}), def[0].Vmat)) +
                     0.25 * std::exp(log_normal(column({0.0, 0.0}), def[1].Vmat)) +
                     0.25 * std::exp(log_normal(column({0.0}), def[2].Vmat));
  d = g(x, x);
  EXPECT_TRUE(d.nonzero);
  EXPECT_NEAR(d.log_value, std::log(sum), 1e-12);

  // Coordinates of two groups differ: no group applies.
  y = x;
  y[2] += 0.1;
  y[4] += 0.1;
  d = g(x, y);
  EXPECT_FALSE(d.nonzero);
  // A zero density is reported twice: nonzero is false, and the log is -DBL_MAX, a finite number
  // in place of minus infinity.
  EXPECT_EQ(d.log_value, -DBL_MAX);
}

TEST(group_move, density_over_each_groups_coordinates_integrates_to_its_probability) {
  const std::vector<prop_group> def = three_groups();
  group_move g(def);
  const realmat x = column({0.1, -0.2, 0.3, 0.4});
  const double probs[3] = {0.5, 0.25, 0.25};
  double total = 0.0;
  for (int k = 0; k < 3; ++k) {
    const intvec& gv = def[static_cast<size_t>(k)].gvec;
    const int dim = len(gv);
    // Ten standard deviations each way; group 2 uses its larger variance, 2, for both axes. The
    // mass left outside is far below the 1e-6 tolerance.
    const double a = 10.0 * std::sqrt(dim == 1 ? def[k].Vmat[1] : 2.0);
    const double integral = box_integral(dim, a, dim == 1 ? 2000 : 300, [&](const double* z) {
      // Restarting from x confines the step to this group's coordinates. The even point counts,
      // 2000 and 300, keep z off zero, where the other groups would apply too.
      realmat y = x;
      for (int j = 1; j <= dim; ++j)
        y[gv[j]] += z[j - 1];
      const density_value d = g(x, y);
      return d.nonzero ? std::exp(d.log_value) : 0.0;
    });
    EXPECT_NEAR(integral, probs[k], 1e-6) << "group " << k + 1;
    total += integral;
  }
  EXPECT_NEAR(total, 1.0, 1e-6);
}

TEST(group_move, one_group_of_every_parameter_is_the_plain_normal_density) {
  const realmat V = make(2, 2, {2.0, -0.8, -0.8, 1.0});
  group_move g({grp(3.0, "1,2", V)});
  const realmat x = column({1.0, 2.0});
  const realmat y = column({0.2, 2.9});
  density_value d = g(x, y);
  EXPECT_TRUE(d.nonzero);
  EXPECT_NEAR(d.log_value, log_normal(y - x, V), 1e-12);

  // exp(-q/2) underflows: the zero density, although the log is finite.
  d = g(x, column({1.0e160, 2.0}));
  EXPECT_FALSE(d.nonzero);
  EXPECT_EQ(d.log_value, -DBL_MAX);
}

TEST(group_move, full_rank_symmetric_indefinite_vmat_uses_its_exact_inverse) {
  // [[1,2],[2,1]]: eigenvalues 3 and -1, singular values 3 and 1.
  group_move g({grp(1.0, "1,2", make(2, 2, {1.0, 2.0, 2.0, 1.0}))});
  const realmat d = column({0.5, -0.25});
  const realmat Sinv = make(2, 2, {-1.0 / 3, 2.0 / 3, 2.0 / 3, -1.0 / 3});
  // q is negative here, -13/48, because the matrix is indefinite. The log determinant term takes
  // the product of the singular values, 3, since the determinant itself is -3 and has no real log.
  const double q = (T(d) * (Sinv * d))[1];
  const density_value r = g(realmat(2, 1, 0.0), d);
  EXPECT_TRUE(r.nonzero);
  EXPECT_NEAR(r.log_value, -std::log(2.0 * testsupport::pi) - 0.5 * std::log(3.0) - 0.5 * q, 1e-12);
}

TEST(group_move, unsymmetric_vmat_enters_by_its_symmetric_part) {
  group_move a(
      {grp(1.0, "1", make(1, 1, {1.0})), grp(1.0, "2,3", make(2, 2, {1.0, 0.9, 0.1, 2.0}))});
  // The off-diagonals 0.9 and 0.1 average to 0.5, the matrix given here. Results are compared
  // exactly, so both objects must do the same arithmetic once the first matrix is symmetrized.
  group_move b(
      {grp(1.0, "1", make(1, 1, {1.0})), grp(1.0, "2,3", make(2, 2, {1.0, 0.5, 0.5, 2.0}))});
  const realmat x = column({0.0, 1.0, -1.0});
  const realmat y = column({0.0, 1.5, -0.3});
  EXPECT_EQ(a(x, y).log_value, b(x, y).log_value);
  // Separate seeds with the same start keep the two sequences in step; equal seeds at the end show
  // that both consumed as many random numbers.
  int sa = 12345, sb = 12345;
  realmat ya, yb;
  for (int t = 0; t < 20; ++t) {
    a.draw(sa, x, ya);
    b.draw(sb, x, yb);
    EXPECT_EQ(ya, yb);
  }
  EXPECT_EQ(sa, sb);
}

// ---------------------------------------------------------------------------
// Grouped moves: draws

TEST(group_move, draw_takes_one_uniform_then_one_normal_per_coordinate) {
  group_move g(three_groups());
  const realmat x = column({0.1, -0.2, 0.3, 0.4});
  for (int start : {1, 777, 99991}) {
    int seed = start;
    realmat y;
    g.draw(seed, x, y);
    int manual = start;
    const double u = libcpp::ran(manual);
    // Cumulative probabilities 0.5, 0.75 and 1 pick group 1, 2 or 3, with 1, 2 and 1 coordinates;
    // k is also the number of normals to replay.
    const int k = u <= 0.5 ? 1 : u <= 0.75 ? 2 : 1;
    for (int j = 0; j < k; ++j)
      libcpp::unsk(manual);
    EXPECT_EQ(seed, manual);
    int moved = 0;
    for (int i = 1; i <= 4; ++i)
      moved += y[i] != x[i];
    EXPECT_EQ(moved, k);
  }
}

TEST(group_move, draws_choose_groups_by_frequency_with_normal_steps) {
  const std::vector<prop_group> def = three_groups();
  group_move g(def);
  const realmat x = column({0.1, -0.2, 0.3, 0.4});
  const int N = 40000;
  int count[3] = {0, 0, 0};
  double s1 = 0, s3 = 0, s11 = 0, s13 = 0, s33 = 0;
  int seed = 4242;
  realmat y;
  for (int t = 0; t < N; ++t) {
    g.draw(seed, x, y);
    if (y[2] != x[2])
      ++count[0];
    // A changed coordinate identifies the group, since each parameter is in one group. Parameters
    // 1 and 3 move together, so testing 1 is enough.
    if (y[1] != x[1]) {
      ++count[1];
      const double a = y[1] - x[1], b = y[3] - x[3];
      s1 += a;
      s3 += b;
      s11 += a * a;
      s13 += a * b;
      s33 += b * b;
    }
    if (y[4] != x[4])
      ++count[2];
  }
  const double probs[3] = {0.5, 0.25, 0.25};
  // Five binomial standard errors: for probability 0.5 and N = 40000 one is 0.0025, so the band is
  // 0.0125.
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(count[k] / double(N), probs[k], 5.0 * std::sqrt(probs[k] * (1 - probs[k]) / N));
  const double m = count[1];
  // Step moments of group 2 against Vmat = [[1, 0.3], [0.3, 2]].
  EXPECT_NEAR(s1 / m, 0.0, 5.0 * std::sqrt(1.0 / m));
  EXPECT_NEAR(s3 / m, 0.0, 5.0 * std::sqrt(2.0 / m));
  // The square of a zero-mean normal step has variance 2 V^2, and the product of the two steps has
  // variance V11 V22 + V12^2 = 2 + 0.09, which gives the standard errors used here.
  EXPECT_NEAR(s11 / m, 1.0, 5.0 * std::sqrt(2.0 / m) * 1.0);
  EXPECT_NEAR(s33 / m, 2.0, 5.0 * std::sqrt(2.0 / m) * 2.0);
  EXPECT_NEAR(s13 / m, 0.3, 5.0 * std::sqrt((1.0 * 2.0 + 0.09) / m));
}

TEST(group_move, a_group_of_frequency_zero_is_never_chosen) {
  // The first group still accounts for parameter 1 in rho but gets no share of the uniform, so
  // parameter 2 moves on each draw.
  group_move g({grp(0.0, "1", make(1, 1, {1.0})), grp(1.0, "2", make(1, 1, {1.0}))});
  const realmat x = column({3.0, 4.0});
  int seed = 31;
  realmat y;
  for (int t = 0; t < 5000; ++t) {
    g.draw(seed, x, y);
    ASSERT_EQ(y[1], 3.0);
    ASSERT_NE(y[2], 4.0);
  }
}

// ---------------------------------------------------------------------------
// Conditional moves

TEST(conditional_move, refuses_definitions_it_cannot_regress) {
  std::ostringstream detail;
  const realmat one = make(1, 1, {1.0});
  // With no free parameter left, the error is that of an intvec of length zero, raised ahead of
  // the check for two parameters.
  EXPECT_LIB_ERROR(conditional_move m({grp(0.0, "1", one), grp(0.0, "2", one)}, detail, false),
                   "Error, intvec, intvec, length not positive");
  EXPECT_LIB_ERROR(conditional_move m({grp(1.0, "1", one), grp(0.0, "2", one)}, detail, false),
                   "Error, conditional_move, need at least two parameters");
  // Perfect correlation: the conditional variance is zero.
  EXPECT_LIB_ERROR(
      conditional_move m({grp(1.0, "1,2", make(2, 2, {1.0, 1.0, 1.0, 1.0}))}, detail, false),
      "Error, conditional_move, bad prop_def");
  // A mean shorter than its gvec.
  prop_group g = grp(1.0, "1,2", make(2, 2, {1.0, 0.0, 0.0, 1.0}));
  // The definition check does not look at the mean's length, so the failure comes from the index
  // check on reading past its end.
  g.mean = make(1, 1, {0.0});
  EXPECT_LIB_ERROR(conditional_move m({g}, detail, false),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");

  conditional_move m({grp(1.0, "1", one), grp(1.0, "2", one)}, detail, false);
  realmat out;
  int seed = 5;
  EXPECT_LIB_ERROR(m.draw(seed, realmat(3, 1, 0.0), out), "Error, conditional_move, bad rho");
  EXPECT_LIB_ERROR(m(realmat(1, 1, 0.0), realmat(2, 1, 0.0)), "Error, conditional_move, bad rho");
}

// Two free parameters in one group, sd s1 and s2, correlation r, means mu.
struct pair_case {
  double r;
  bool kept; // r^2 > 1/2: the coefficient survives the t-ratio test
};

void PrintTo(const pair_case& c, std::ostream* os) { *os << "r = " << c.r; }

class conditional_pair : public ::testing::TestWithParam<pair_case> {};

TEST_P(conditional_pair, regression_of_the_first_on_the_second) {
  const double s1 = 2.0, s2 = 0.5, r = GetParam().r;
  const realmat mu = column({1.0, -3.0});
  const realmat V = make(2, 2, {s1 * s1, r * s1 * s2, r * s1 * s2, s2 * s2});
  std::ostringstream detail;
  conditional_move m({grp(1.0, "1,2", V, mu)}, detail, false);
  EXPECT_EQ(m.len_rho(), 2);
  EXPECT_TRUE(detail.str().empty());

  // The t-ratio is r / sqrt(1 - r^2): 1.33 for r = 0.8 keeps the coefficient, -0.75 for r = -0.6
  // drops it. With r = 0.8, B = 3.2 and cs = 1.2, so the mean is 0.4 + 3.2 * 1 = 3.6 and z = (1.7
  // - 3.6) / 1.2 = -1.58. When dropped, B = 0 and cs returns to 2, a plain random walk.
  const double B = GetParam().kept ? r * s1 / s2 : 0.0;
  const double cs = GetParam().kept ? s1 * std::sqrt(1.0 - r * r) : s1;
  const realmat x = column({0.4, -2.0});
  realmat y = x;
  y[1] = 1.7;
  // Move 1 alone applies; its mean is x1 + B (x2 - mu2).
  const double mean = x[1] + B * (x[2] - mu[2]);
  const double z = (y[1] - mean) / cs;
  const density_value d = m(x, y);
  EXPECT_TRUE(d.nonzero);
  EXPECT_NEAR(d.log_value,
              std::log(0.5) - std::log(cs * std::sqrt(2.0 * testsupport::pi)) - 0.5 * z * z, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(correlations, conditional_pair,
                         ::testing::Values(pair_case{0.8, true}, pair_case{-0.9, true},
                                           pair_case{0.5, false}, pair_case{-0.6, false}),
                         [](const ::testing::TestParamInfo<pair_case>& info) {
                           // Test names may hold letters, digits and underscores, so -0.6 becomes
                           // minus6. Rounding guards against a product just below a whole number,
                           // which a plain cast would cut to the one beneath.
                           const int r = static_cast<int>(std::lround(info.param.r * 10));
                           return std::string(r < 0 ? "minus" : "plus") +
                                  std::to_string(std::abs(r)) +
                                  (info.param.kept ? "_kept" : "_dropped");
                         });

TEST(conditional_move, a_dropped_coefficient_is_solved_out_of_the_regression) {
  // Parameter 1 on 2 and 3: B = (0.9, 0.1), s^2 = 0.18; the t-ratio of the
  // 0.1 is 0.1 / sqrt(0.18) < 1, so the move is the regression on 2 alone,
  // B = 0.9 with s^2 = 1 - 0.81.
  const realmat V = make(3, 3, {1.0, 0.9, 0.1, 0.9, 1.0, 0.0, 0.1, 0.0, 1.0});
  const realmat mu = column({0.0, 2.0, -1.0});
  std::ostringstream detail;
  conditional_move m({grp(1.0, "1:3", V, mu)}, detail, false);
  const realmat x = column({0.5, 1.0, 3.0});
  realmat y = x;
  y[1] = -0.4;
  // The mean is 0.5 + 0.9 * (1 - 2) = -0.4, right where y[1] sits, so z is about 0 and the scale
  // decides: zeroing the 0.1 without solving again would leave the variance at 0.18 instead of
  // 0.19. Keeping the coefficient would shift the mean by 0.1 * (3 + 1) = 0.4.
  const double mean = x[1] + 0.9 * (x[2] - mu[2]);
  const double cs = std::sqrt(0.19);
  const double z = (y[1] - mean) / cs;
  EXPECT_NEAR(m(x, y).log_value,
              std::log(1.0 / 3) - std::log(cs * std::sqrt(2.0 * testsupport::pi)) - 0.5 * z * z,
              1e-12);
}

TEST(conditional_move, parameters_of_other_groups_are_not_regressors_and_fixed_ones_never_move) {
  std::ostringstream detail;
  // Parameter 1 alone, parameters 2 and 3 correlated, parameter 4 fixed.
  const realmat V23 = make(2, 2, {1.0, 0.9, 0.9, 1.0});
  // Frequency 0 marks parameter 4 as fixed, which leaves three moves of probability 1/3. The mean
  // of 5 for parameter 1 has no effect on its own move, which is centred on the current value.
  conditional_move m({grp(1.0, "1", make(1, 1, {4.0}), column({5.0})),
                      grp(1.0, "2,3", V23, column({0.0, 0.0})), grp(0.0, "4", make(1, 1, {1.0}))},
                     detail, false);
  EXPECT_EQ(m.len_rho(), 4);
  const realmat x = column({0.3, 0.1, -0.2, 7.0});
  // Move of parameter 1: a plain random-walk step of variance 4.
  realmat y = x;
  y[1] = -1.0;
  EXPECT_NEAR(m(x, y).log_value, std::log(1.0 / 3) + log_normal(column({-1.3}), make(1, 1, {4.0})),
              1e-12);
  // Parameter 4 moves only by itself: no move applies.
  y = x;
  y[4] = 6.0;
  EXPECT_FALSE(m(x, y).nonzero);
  // Two coordinates differ: no move applies.
  y = x;
  y[1] += 1.0;
  y[2] += 1.0;
  const density_value d = m(x, y);
  EXPECT_FALSE(d.nonzero);
  EXPECT_EQ(d.log_value, -DBL_MAX);

  int seed = 2718;
  for (int t = 0; t < 3000; ++t) {
    m.draw(seed, x, y);
    ASSERT_EQ(y[4], 7.0);
  }
}

TEST(conditional_move, no_move_sums_every_moves_density) {
  const realmat V = make(2, 2, {1.0, 0.8, 0.8, 1.0});
  std::ostringstream detail;
  conditional_move m({grp(1.0, "1,2", V, column({0.5, -0.5}))}, detail, false);
  const realmat x = column({1.0, 2.0});
  const double B = 0.8, cs = std::sqrt(1.0 - 0.64);
  // Move 1: mean x1 + B (x2 - mu2); move 2: mean x2 + B (x1 - mu1).
  const double z1 = -B * (x[2] + 0.5) / cs, z2 = -B * (x[1] - 0.5) / cs;
  // To stay put, the shock must cancel the prediction: z1 = -0.8 * 2.5 / 0.6 = -3.33 and z2 = -0.8
  // * 0.5 / 0.6 = -0.67. Either move can do so, hence the sum, each with its share of one half.
  const double c = 0.5 / (cs * std::sqrt(2.0 * testsupport::pi));
  const density_value d = m(x, x);
  EXPECT_TRUE(d.nonzero);
  EXPECT_NEAR(d.log_value, std::log(c * std::exp(-0.5 * z1 * z1) + c * std::exp(-0.5 * z2 * z2)),
              1e-12);
}

TEST(conditional_move, density_of_each_move_integrates_to_its_share) {
  const realmat V = make(3, 3, {1.0, 0.7, 0.2, 0.7, 2.0, -0.9, 0.2, -0.9, 1.5});
  std::ostringstream detail;
  conditional_move m({grp(1.0, "1:3", V, column({0.1, 0.2, 0.3}))}, detail, false);
  const realmat x = column({-0.5, 1.0, 0.25});
  double total = 0.0;
  for (int i = 1; i <= 3; ++i) {
    // Cells are 80 / 20000 = 0.004 wide, so the points nearest to 0 are -0.002 and 0.002. The box
    // has to be wide because the density is centred on the regression's prediction, not on a zero
    // step.
    const double integral = box_integral(1, 40.0, 20000, [&](const double* z) {
      realmat y = x;
      y[i] += z[0];
      const density_value d = m(x, y);
      return d.nonzero ? std::exp(d.log_value) : 0.0;
    });
    // The point z = 0 (no move) never lies on the midpoint grid.
    EXPECT_NEAR(integral, 1.0 / 3, 1e-6) << "move " << i;
    total += integral;
  }
  EXPECT_NEAR(total, 1.0, 1e-6);
}

TEST(conditional_move, draw_takes_one_uniform_then_one_normal) {
  std::ostringstream detail;
  conditional_move m({grp(1.0, "1", make(1, 1, {4.0})), grp(1.0, "2", make(1, 1, {0.25}))}, detail,
                     false);
  const realmat x = column({1.0, -1.0});
  for (int start : {3, 1001, 65537, 2000000}) {
    int seed = start;
    realmat y;
    m.draw(seed, x, y);
    int manual = start;
    const double u = libcpp::ran(manual);
    const double z = libcpp::unsk(manual);
    EXPECT_EQ(seed, manual);
    // The parameters are in separate groups, so the prediction is 0 and the scales are the square
    // roots 2 and 0.5. The comparison is exact, so the expression must keep its order, shock plus
    // prediction first and then the current value, or the last bit may differ.
    if (u <= 0.5) {
      EXPECT_EQ(y[1], (z * 2.0 + 0.0) + x[1]);
      EXPECT_EQ(y[2], x[2]);
    } else {
      EXPECT_EQ(y[2], (z * 0.5 + 0.0) + x[2]);
      EXPECT_EQ(y[1], x[1]);
    }
  }
}

TEST(conditional_move, density_in_both_directions_is_that_of_the_move_as_drawn) {
  // r = 0.8 keeps the coefficient B = r s1 / s2 (and r s2 / s1 for the other
  // move); x2 away from mu2 makes the prediction of move 1 far from zero.
  const double s1 = 2.0, s2 = 0.5, r = 0.8;
  const realmat mu = column({1.0, -3.0});
  const realmat V = make(2, 2, {s1 * s1, r * s1 * s2, r * s1 * s2, s2 * s2});
  std::ostringstream detail;
  conditional_move m({grp(1.0, "1,2", V, mu)}, detail, false);
  const realmat x = column({0.4, -2.0});
  const double cs[2] = {s1 * std::sqrt(1.0 - r * r), s2 * std::sqrt(1.0 - r * r)};
  // Predictions are 3.2 * 1 = 3.2 for move 1 and 0.2 * (0.4 - 1) = -0.12 for move 2, against
  // scales of 1.2 and 0.3.
  const double pred[2] = {r * s1 / s2 * (x[2] - mu[2]), r * s2 / s1 * (x[1] - mu[1])};
  int moved[2] = {0, 0};
  for (int start : {3, 1001, 65537, 2000000, 424242, 77}) {
    int seed = start;
    realmat y;
    m.draw(seed, x, y);
    int manual = start;
    const int l = libcpp::ran(manual) <= 0.5 ? 0 : 1;
    const double z = libcpp::unsk(manual);
    ++moved[l];
    const int dep = l + 1, other = 2 - l;
    // The draw: the prediction plus the shock, added to the current value.
    EXPECT_NEAR(y[dep], x[dep] + pred[l] + z * cs[l], 1e-12);
    EXPECT_EQ(y[other], x[other]);
    // Forward: the normal density of the shock that was drawn.
    const double log_c = std::log(0.5) - std::log(cs[l] * std::sqrt(2.0 * testsupport::pi));
    const density_value fwd = m(x, y);
    EXPECT_TRUE(fwd.nonzero);
    EXPECT_NEAR(fwd.log_value, log_c - 0.5 * z * z, 1e-10);
    // Reverse: the draw from y, whose prediction is again pred (the other
    // coordinate is unchanged), must reach x by the shock -(z + 2 pred / cs).
    const double zr = z + 2.0 * pred[l] / cs[l];
    const density_value rev = m(y, x);
    EXPECT_TRUE(rev.nonzero);
    EXPECT_NEAR(rev.log_value, log_c - 0.5 * zr * zr, 1e-10);
  }
  // Both moves must turn up among the six seeds, or one of the two formulas would go unchecked.
  EXPECT_GT(moved[0], 0);
  EXPECT_GT(moved[1], 0);
}

TEST(conditional_move, reports_each_regression) {
  std::ostringstream detail;
  conditional_move m({grp(1.0, "1", make(1, 1, {2.25})), grp(0.0, "3", make(1, 1, {1.0})),
                      grp(1.0, "2", make(1, 1, {0.25}))},
                     detail, true);
  std::ostringstream zero;
  zero << realmat(1, 1, 0.0);
  // Parameters 1 and 2 list each other as regressors with coefficient 0, as they lie in different
  // groups, while the fixed parameter 3 does not appear. The scales are sqrt(2.25) = 1.5 and
  // sqrt(0.25) = 0.5. A blank line separates the two regressions but does not follow the last.
  const std::string expected =
      std::string(libcpp::starbox("/Conditional Move Proposal Regression//", '/')) + "\n" +
      "\t dependent = 1\n" + "\t independent = \n" + "\t\t\t2\n" +
      "\t coefficients = " + zero.str() + "\n" + "\t cond scale = 1.5\n" + "\n" +
      "\t dependent = 2\n" + "\t independent = \n" + "\t\t\t1\n" +
      "\t coefficients = " + zero.str() + "\n" + "\t cond scale = 0.5\n";
  EXPECT_EQ(detail.str(), expected);
}

// ---------------------------------------------------------------------------
// Each proposal drives the chain to a known Gaussian target.

realmat sample_mean(const realmat& draws) {
  const int p = rows(draws), S = cols(draws);
  realmat m(p, 1, 0.0);
  for (int t = 1; t <= S; ++t)
    for (int i = 1; i <= p; ++i)
      m[i] += draws(i, t);
  return m / S;
}

realmat sample_cov(const realmat& draws) {
  const int p = rows(draws), S = cols(draws);
  const realmat m = sample_mean(draws);
  realmat c(p, p, 0.0);
  for (int t = 1; t <= S; ++t)
    for (int i = 1; i <= p; ++i)
      for (int j = 1; j <= p; ++j)
        c(i, j) += (draws(i, t) - m[i]) * (draws(j, t) - m[j]);
  return c / S;
}

struct chain_case {
  const char* name;
  double mean_tol; // in standard deviations of the target, at least 5 standard errors
  double cov_tol;  // in products of standard deviations
  // Returns a newly allocated object that the caller owns.
  std::function<libdorl::proposal_base*(const realmat& mu, const realmat& Sigma)> make;
};

void PrintTo(const chain_case& c, std::ostream* os) { *os << c.name; }

class chain_target : public ::testing::TestWithParam<chain_case> {};

TEST_P(chain_target, reproduces_the_targets_mean_and_covariance) {
  // Parameters 1 and 2 correlated 0.8, so that their regressions keep the
  // coefficient (t-ratio 0.8 / 0.6 > 1).
  const realmat mu = column({1.0, -2.0, 0.5});
  const double c12 = 0.8 * std::sqrt(2.0);
  const realmat Sigma = make(3, 3, {1.0, c12, 0.0, c12, 2.0, 0.3, 0.0, 0.3, 0.5});
  testsupport::quad_log log;
  testsupport::quad_usrmod model(3);
  model.record = false;
  testsupport::quad_objfun crit(mu, spd_inverse(Sigma), log);
  testsupport::exact_likehood like(model, crit);
  // Takes ownership of the factory's object. Declared before the chain that is built on it, it is
  // also destroyed after it.
  std::unique_ptr<libdorl::proposal_base> prop(GetParam().make(mu, Sigma));
  libdorl::dorl_mcmc chain(*prop, like, model);
  int seed = 8675309;
  realmat rho = mu, sim_rho, sim_stats, sim_pi;
  chain.set_simulation_size(10000);
  chain.draw(seed, rho, sim_rho, sim_stats, sim_pi); // burn-in
  chain.set_simulation_size(100000);
  chain.draw(seed, rho, sim_rho, sim_stats, sim_pi);
  const realmat m = sample_mean(sim_rho);
  const realmat c = sample_cov(sim_rho);
  // The draws are autocorrelated (effective size well below S): the bands
  // come from the spread over many seeds.
  for (int i = 1; i <= 3; ++i) {
    const double sd = std::sqrt(Sigma(i, i));
    EXPECT_NEAR(m[i], mu[i], GetParam().mean_tol * sd) << "mean " << i;
    // Scaling by both standard deviations puts the band on the correlation scale: for group_move
    // and the pair 1,2 it is 0.12 * 1 * 1.414 = 0.17.
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(c(i, j), Sigma(i, j), GetParam().cov_tol * sd * std::sqrt(Sigma(j, j)))
          << "cov " << i << "," << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    proposals, chain_target,
    ::testing::Values(
        chain_case{"group_move", 0.06, 0.12,
                   [](const realmat& mu, const realmat& Sigma) -> libdorl::proposal_base* {
                     // Twice the target's covariance block, so the joint step follows the
                     // correlation of 1 and 2. Parameter 3 gets its own group, chosen one time in
                     // three.
                     const realmat V12 = (2.0 * 1.0) * Sigma(intvec("1,2"), intvec("1,2"));
                     return new group_move({grp(2.0, "1,2", V12, mu(intvec("1,2"), 1)),
                                            grp(1.0, "3", make(1, 1, {1.0}), column({mu[3]}))});
                   }},
        chain_case{"conditional_move", 0.2, 0.2,
                   [](const realmat& mu, const realmat& Sigma) -> libdorl::proposal_base* {
                     // The move adds the regression's prediction to the current
                     // value, so the return move needs about -2 times the
                     // prediction: acceptance falls as exp(-2 (prediction / s)^2).
                     // A proposal variance nine times the target's keeps the
                     // predictions small against the conditional scale s.
                     static std::ostringstream detail;
                     // The factor 9 leaves the coefficients alone and triples s. For parameter 1
                     // the coefficient on 3 is dropped and s goes from 0.6 to 1.8; with parameter
                     // 2 one standard deviation off its mean the prediction is 0.8, so the
                     // acceptance factor rises from exp(-3.56) = 0.03 to exp(-0.40) = 0.67. The
                     // stream is static so that it lives on after the lambda returns the object
                     // built with it.
                     return new conditional_move({grp(1.0, "1:3", 9.0 * Sigma, mu)}, detail, false);
                   }}),
    [](const ::testing::TestParamInfo<chain_case>& info) { return std::string(info.param.name); });

} // namespace
