/*
 * Checks two classes that reduce chunks of simulated draws to asymptotic summaries: a mean, a
 * scaled covariance, the best mode so far and, for the bootstrap class, a sandwich variance. A
 * typical test builds data, a model, a chain and, where needed, a criterion, passes chunks to
 * set_asymptotics and reads the results through the two get_asymptotics overloads. Results
 * accumulate inside the object, so the chunks fed and their order matter, and changes made to the
 * chain between calls are seen by the next call. The bootstrap tests use a quadratic criterion,
 * whose gradient has a closed form, and a log that counts the criterion copies made and released.
 * Matrices are indexed from 1 and literal lists fill them column by column.
 */
#include "asymptotics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "libdorl.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/quad_criterion.h"

namespace {

using libdorl::bstrap_asymptotics;
using libdorl::minimal_asymptotics;
using testsupport::cholesky;
using testsupport::column;
using testsupport::fixed_chain;
using testsupport::make;
using testsupport::quad_log;
using testsupport::quad_objfun;
using testsupport::quad_usrmod;

// Compares element by element through the single linear index. The ASSERT checks return from this
// helper alone, so after a shape mismatch the calling test carries on. A NaN in either matrix
// fails the comparison.
void expect_near(const realmat& a, const realmat& b, double tol) {
  ASSERT_EQ(rows(a), rows(b));
  ASSERT_EQ(cols(a), cols(b));
  for (int k = 1; k <= len(a); ++k)
    EXPECT_NEAR(a[k], b[k], tol) << "element " << k;
}

// Inverse of a 2 x 2 matrix.
realmat inverse2(const realmat& A) {
  // The determinant is not checked, so A must be nonsingular. The list below is in column order,
  // which is why -A(2, 1) comes before -A(1, 2).
  const double det = A(1, 1) * A(2, 2) - A(1, 2) * A(2, 1);
  return make(2, 2, {A(2, 2) / det, -A(2, 1) / det, -A(1, 2) / det, A(1, 1) / det});
}

// ---------------------------------------------------------------------------
// Minimal summaries: the worked examples

struct minimal_fixture {
  // The values are all zero; the column count 10 is what the expected numbers use, as the factor
  // between V_hat and invJ.
  realmat data = realmat(1, 10, 0.0); // n = 10
  quad_usrmod model{1};
  fixed_chain chain;
};

// Draws 1, 2, 3 have mean 2 and variance (1 + 0 + 1) / 3 = 2/3, with divisor 3 and not 2. V_hat is
// that variance at temperature 1, and invJ is n times it, 10 * 2/3 = 20/3.
TEST(minimal_asymptotics, one_chunk_of_one_two_three) {
  minimal_fixture f;
  f.chain.mode = column({2.5});
  f.chain.high = -1.0;
  minimal_asymptotics a(f.data, f.model, f.chain);
  EXPECT_TRUE(a.set_asymptotics(make(1, 3, {1.0, 2.0, 3.0})));

  realmat rho_hat, V_hat;
  int n = 0;
  a.get_asymptotics(rho_hat, V_hat, n);
  EXPECT_DOUBLE_EQ(rho_hat[1], 2.0);
  EXPECT_DOUBLE_EQ(V_hat[1], 2.0 / 3);
  EXPECT_EQ(n, 10);

  realmat rho_mean, rho_mode, I, invJ, foc_hat;
  double high = 0.0;
  // Starts at a value the call must overwrite, so that reading 0 below proves it was set.
  int reps = -1;
  a.get_asymptotics(rho_mean, rho_mode, high, I, invJ, foc_hat, reps);
  EXPECT_DOUBLE_EQ(rho_mean[1], 2.0);
  EXPECT_EQ(rho_mode[1], 2.5);
  EXPECT_EQ(high, -1.0);
  EXPECT_DOUBLE_EQ(invJ[1], 20.0 / 3);
  EXPECT_EQ(len(I), 0);
  EXPECT_EQ(len(foc_hat), 0);
  EXPECT_EQ(reps, 0);
}

TEST(minimal_asymptotics, two_chunks_weight_their_covariances_by_draws) {
  minimal_fixture f;
  minimal_asymptotics a(f.data, f.model, f.chain);
  a.set_asymptotics(make(1, 3, {1.0, 2.0, 3.0}));
  a.set_asymptotics(make(1, 1, {5.0}));
  realmat rho_mean, rho_mode, I, invJ, foc_hat;
  double high;
  int reps;
  a.get_asymptotics(rho_mean, rho_mode, high, I, invJ, foc_hat, reps);
  EXPECT_DOUBLE_EQ(rho_mean[1], 2.75);
  EXPECT_DOUBLE_EQ(invJ[1], 5.0);
}

// Draws taken at temperature temp have a covariance smaller by that factor, so the estimate
// multiplies it back: at temp 2 the expected value is 2 * 2/3 = 4/3.
TEST(minimal_asymptotics, temperature_scales_the_variance) {
  for (double temp : {1.0, 2.0}) {
    minimal_fixture f;
    f.chain.temp = temp;
    minimal_asymptotics a(f.data, f.model, f.chain);
    a.set_asymptotics(make(1, 3, {1.0, 2.0, 3.0}));
    realmat rho_hat, V_hat;
    int n;
    a.get_asymptotics(rho_hat, V_hat, n);
    EXPECT_DOUBLE_EQ(V_hat[1], temp * 2.0 / 3);
  }
}

// The stored mode is replaced on a strictly higher value only. The chain is altered after the
// object is built, so the test also relies on mode and high being read at the time of each
// set_asymptotics call.
TEST(minimal_asymptotics, an_equal_high_keeps_the_earlier_mode) {
  minimal_fixture f;
  minimal_asymptotics a(f.data, f.model, f.chain);
  f.chain.mode = column({1.0});
  f.chain.high = -2.0;
  a.set_asymptotics(make(1, 1, {1.0}));
  f.chain.mode = column({7.0});
  a.set_asymptotics(make(1, 1, {1.0})); // equal: kept
  f.chain.mode = column({8.0});
  f.chain.high = -3.0;
  a.set_asymptotics(make(1, 1, {1.0})); // lower: kept
  realmat rho_mean, rho_mode, I, invJ, foc_hat;
  double high;
  int reps;
  a.get_asymptotics(rho_mean, rho_mode, high, I, invJ, foc_hat, reps);
  EXPECT_EQ(rho_mode[1], 1.0);
  EXPECT_EQ(high, -2.0);
  f.chain.mode = column({9.0});
  f.chain.high = -1.0;
  a.set_asymptotics(make(1, 1, {1.0})); // higher: taken
  a.get_asymptotics(rho_mean, rho_mode, high, I, invJ, foc_hat, reps);
  EXPECT_EQ(rho_mode[1], 9.0);
  EXPECT_EQ(high, -1.0);
}

// The data has one row, so a chunk needs one row per parameter, here one; two rows are refused.
TEST(minimal_asymptotics, refuses_a_chunk_of_the_wrong_row_count) {
  minimal_fixture f;
  minimal_asymptotics a(f.data, f.model, f.chain);
  EXPECT_LIB_ERROR(a.set_asymptotics(realmat(2, 3, 0.0)),
                   "Error, minimal_asymptotics, bad sim_rho matrix");
}

// ---------------------------------------------------------------------------
// The variance estimate is the posterior covariance whatever the temperature.

TEST(minimal_asymptotics, variance_of_tempered_draws_is_the_posterior_covariance) {
  // The off-diagonal element is negative and the variances differ, so a swapped index or a lost
  // sign would show.
  const realmat Sigma = make(2, 2, {2.0, -0.6, -0.6, 0.5});
  const realmat mu = column({1.0, 3.0});
  realmat data(2, 25, 0.0);
  quad_usrmod model(2);
  for (double temp : {1.0, 4.0}) {
    // Independent draws from the tempered posterior N(mu, Sigma / temp).
    const realmat L = cholesky(Sigma / temp);
    fixed_chain chain;
    chain.temp = temp;
    minimal_asymptotics a(data, model, chain);
    int seed = 1234;
    const int m = 20000;
    for (int chunk = 0; chunk < 3; ++chunk) {
      realmat draws(2, m);
      for (int t = 1; t <= m; ++t) {
        // Elements of a braced list are evaluated left to right, so the two calls that share the
        // seed run in a fixed order and the draws are reproducible.
        const realmat z = column({libcpp::unsk(seed), libcpp::unsk(seed)});
        // With L L' = Sigma / temp, mu + L z has mean mu and covariance Sigma / temp for
        // independent standard normal z.
        const realmat x = mu + L * z;
        draws(1, t) = x[1];
        draws(2, t) = x[2];
      }
      a.set_asymptotics(draws);
    }
    realmat rho_hat, V_hat;
    int n;
    a.get_asymptotics(rho_hat, V_hat, n);
    EXPECT_EQ(n, 25);
    const double N = 3.0 * m;
    for (int i = 1; i <= 2; ++i) {
      // The standard error of a mean shrinks with the temperature, because the draws themselves
      // have variance Sigma(i, i) / temp. N is 60000, the draws of all three chunks.
      EXPECT_NEAR(rho_hat[i], mu[i], 5.0 * std::sqrt(Sigma(i, i) / temp / N));
      for (int j = 1; j <= 2; ++j) {
        // Sampling error of a covariance element for normal draws. It does not contain temp: the
        // draws' covariance is smaller by temp and the estimate is scaled up by the same factor.
        const double se = std::sqrt((Sigma(i, i) * Sigma(j, j) + Sigma(i, j) * Sigma(i, j)) / N);
        EXPECT_NEAR(V_hat(i, j), Sigma(i, j), 5.0 * se) << "temp " << temp;
      }
    }
  }
}

// The same claim as the previous test, with draws from a real Markov chain in place of independent
// ones, so it also covers how the chain applies the temperature.
TEST(minimal_asymptotics, chain_draws_at_any_temperature_give_the_posterior_covariance) {
  const realmat Sigma = make(2, 2, {1.0, 0.5, 0.5, 2.0});
  const realmat mu = column({-1.0, 0.5});
  realmat data(2, 40, 0.0);
  for (double temp : {1.0, 3.0}) {
    quad_log log;
    quad_usrmod model(2);
    model.record = false;
    // The criterion is the negative log density up to a constant, so its matrix is the inverse of
    // Sigma and the posterior at temperature 1 is N(mu, Sigma).
    quad_objfun crit(mu, inverse2(Sigma), log);
    testsupport::exact_likehood like(model, crit);
    libdorl::prop_group g;
    g.freq = 1.0;
    g.gvec = intvec("1,2");
    g.mean = mu;
    // The proposal covariance shrinks with the temperature in step with the target, so the
    // proposal keeps the same size relative to the target at both temperatures.
    g.Vmat = (2.5 / temp) * Sigma;
    libdorl::group_move prop({g});
    libdorl::dorl_mcmc chain(prop, like, model);
    chain.set_simulation_size(40000);
    chain.set_temp(temp);
    minimal_asymptotics a(data, model, chain);
    int seed = 97531;
    realmat rho = mu, sim_rho, sim_stats, sim_pi;
    chain.draw(seed, rho, sim_rho, sim_stats, sim_pi); // burn-in, not fed
    for (int k = 0; k < 2; ++k) {
      chain.draw(seed, rho, sim_rho, sim_stats, sim_pi);
      a.set_asymptotics(sim_rho);
    }
    realmat rho_hat, V_hat;
    int n;
    a.get_asymptotics(rho_hat, V_hat, n);
    // Successive chain draws are correlated, so the standard error for independent draws does not
    // apply; the tolerance is a tenth of the elements' natural scale instead.
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j)
        EXPECT_NEAR(V_hat(i, j), Sigma(i, j), 0.1 * std::sqrt(Sigma(i, i) * Sigma(j, j)))
            << "temp " << temp << " element " << i << "," << j;
  }
}

// ---------------------------------------------------------------------------
// Bootstrap summaries

const double h = std::pow(DBL_EPSILON, 0.33333333);

// Pins the step constant that the expected steps of 0.00246 and 2.46 further down come from.
TEST(bstrap_asymptotics, derivative_step_constant) { EXPECT_NEAR(h, 6.0554552e-06, 1e-13); }

// Two parameters (five copies at most), n = 4 observations, criterion
// c(x) = (x - a)' A (x - a) / 2 with a the row means of the data it stands on.
struct bstrap_fixture {
  // Filled by columns (0, 1), (1, 2), (0, 1), (1, 2), so the rows are 0 1 0 1 and 1 2 1 2.
  realmat data = make(2, 4, {0.0, 1.0, 1.0, 2.0, 0.0, 1.0, 1.0, 2.0}); // row means 0.5, 1.5
  realmat A = make(2, 2, {2.0, 0.5, 0.5, 1.0});
  realmat a0 = column({0.2, 1.8}); // the criterion's own centre
  quad_log log;
  quad_usrmod model{2};
  // Members are initialised in declaration order, so a0, A and log must stay declared above crit.
  // The centre a0 differs from the data's row means, which makes it visible whether a result came
  // from this criterion or from a copy re-based on the data.
  quad_objfun crit{a0, A, log};
  fixed_chain chain;
  // Draws with mean (1, 2) and covariance diag(1/2, 1/2): invJ = n I / 2 = 2 I.
  realmat chunk = make(2, 4, {2.0, 2.0, 0.0, 2.0, 1.0, 3.0, 1.0, 1.0});

  // A bootstrap sample of blocks of n equal columns with the given row means.
  void set_boot(const std::vector<realmat>& means) {
    // Four columns per block match the n = 4 of the fixture's data; columns within a block are
    // equal, so the block's row means are exactly the given vector.
    model.boot.resize(2, 4 * static_cast<int>(means.size()));
    for (size_t k = 0; k < means.size(); ++k)
      for (int t = 1; t <= 4; ++t)
        for (int i = 1; i <= 2; ++i)
          model.boot(i, 4 * static_cast<int>(k) + t) = means[k][i];
  }
  // A sample of B columns whose first row is the column number.
  void number_boot(int B) {
    // With the column number in row 1, element (1, 1) of a block handed to a copy tells where that
    // block began.
    model.boot.resize(2, B);
    for (int t = 1; t <= B; ++t) {
      model.boot(1, t) = t;
      model.boot(2, t) = 0.0;
    }
  }
};

// Retained items by the rule quoted for R places: forms of the R - 1 items
// (-1 for an unusable one) and one place of value 0, sorted ascending; bounds
// at places b + 2 and R - 2 when R - b > 4, else b + 1 and R - 1.
std::vector<bool> quoted_rule(const std::vector<double>& forms) {
  // One more than the items, since copy 0 takes a place but yields no bootstrap item.
  const int R = static_cast<int>(forms.size()) + 1;
  std::vector<double> v;
  int b = 0;
  for (double q : forms) {
    // NaN would break the ordering that std::sort requires, so unusable forms become -1 and sort
    // before the 0 place and the usable forms, which are not negative.
    v.push_back(std::isfinite(q) ? q : -1.0);
    b += !std::isfinite(q);
  }
  v.push_back(0.0);
  std::sort(v.begin(), v.end());
  // Example with four usable forms: R = 5 and b = 0, so the sorted list is 0, f1, f2, f3, f4 and
  // the bounds are f1 and f2. With one unusable form, R - b = 4 and the list is -1, 0, f1, f2, f3,
  // so the bounds are 0 and f2.
  const double lo = R - b > 4 ? v[b + 1] : v[b];
  const double hi = R - b > 4 ? v[R - 3] : v[R - 2];
  std::vector<bool> keep;
  for (double q : forms)
    keep.push_back(std::isfinite(q) && q >= lo && q <= hi);
  return keep;
}

// The sum of e_k e_k' over the retained items, and their number.
realmat retained_outer_sum(const std::vector<realmat>& e, const std::vector<bool>& keep,
                           int& reps) {
  // Reads e[0], so the list must not be empty. The sum is not divided by reps; callers do that.
  const int p = rows(e[0]);
  realmat I(p, p, 0.0);
  reps = 0;
  for (size_t k = 0; k < e.size(); ++k)
    if (keep[k]) {
      I += e[k] * T(e[k]);
      ++reps;
    }
  return I;
}

// Recomputes the whole bootstrap result from closed forms and compares each output with it.
// Central differences of a quadratic have no truncation error, which is why tolerances near 1e-10
// are enough.
TEST(bstrap_asymptotics, derivatives_forms_and_sandwich_are_exact_on_a_quadratic_criterion) {
  bstrap_fixture f;
  f.model.log_prior = 0.3;
  f.chain.mode = column({1.1, 1.9});
  f.chain.high = -0.7;
  // The first block's mean (9, 9) is far from the rest: copy 0 stands on it only until it is
  // re-based on the data, so any trace of it in the results would be obvious.
  const std::vector<realmat> means = {column({9.0, 9.0}), column({1.1, 2.0}), column({0.8, 2.1}),
                                      column({1.0, 2.5}), column({1.3, 1.2})};
  f.set_boot(means); // B = 5n: R = 5 consecutive blocks
  bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
  EXPECT_TRUE(a.set_asymptotics(f.chunk));

  // Every copy released, each once; copy 0 re-based on its block, then the data.
  EXPECT_TRUE(f.log.live.empty());
  EXPECT_EQ(f.log.made, 5);
  EXPECT_EQ(f.log.released, 5);
  ASSERT_EQ(f.log.parms.size(), 6u);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(f.log.parms[static_cast<size_t>(k)](1, 1), means[static_cast<size_t>(k)][1]);
  EXPECT_EQ(f.log.parms[5], f.data);
  // The bootstrap is asked at rho_hat, the mean of the draws.
  ASSERT_EQ(f.model.boot_points.size(), 1u);
  expect_near(f.model.boot_points[0], column({1.0, 2.0}), 1e-15);

  // Closed forms: the gradient of copy k at x is A (x - a_k), divided by sqrt(n).
  const realmat x = column({1.0, 2.0});
  const realmat invJ = make(2, 2, {2.0, 0.0, 0.0, 2.0});
  std::vector<realmat> deriv;
  // Copy 0 stands on the data, centre (0.5, 1.5). Its scaled derivative is A (0.5, 0.5)' / 2 =
  // (0.625, 0.375).
  deriv.push_back(f.A * (x - column({0.5, 1.5})) / 2.0);
  for (int k = 1; k < 5; ++k)
    deriv.push_back(f.A * (x - means[static_cast<size_t>(k)]) / 2.0);
  // The centre is the mean over the four bootstrap copies; copy 0 is left out.
  realmat G = (deriv[1] + deriv[2] + deriv[3] + deriv[4]) / 4.0;
  std::vector<double> forms;
  std::vector<realmat> e;
  for (int k = 1; k < 5; ++k) {
    e.push_back(deriv[static_cast<size_t>(k)] - G);
    forms.push_back((T(e.back()) * invJ * e.back())[1]);
  }
  int reps;
  // The forms work out to 0.010625, 0.090625, 0.153125 and 0.203125, so the first two items are
  // retained.
  const realmat I = retained_outer_sum(e, quoted_rule(forms), reps);
  ASSERT_EQ(reps, 2); // the two smallest of four forms

  const realmat d0 = x - f.a0;
  // The value comes from the original criterion, centred at a0, less the log prior: 0.74 - 0.3 =
  // 0.44. The first-order condition is then -exp(-0.44) times the data derivative, about (-0.40,
  // -0.24).
  const double f0 = 0.5 * (T(d0) * f.A * d0)[1] - 0.3;
  const realmat foc = (-std::exp(-f0)) * deriv[0];

  realmat rho_mean, rho_mode, I_out, invJ_out, foc_hat;
  double post_high;
  int reps_out;
  a.get_asymptotics(rho_mean, rho_mode, post_high, I_out, invJ_out, foc_hat, reps_out);
  expect_near(rho_mean, x, 1e-15);
  EXPECT_EQ(rho_mode, f.chain.mode);
  EXPECT_EQ(post_high, -0.7);
  expect_near(invJ_out, invJ, 1e-14);
  expect_near(foc_hat, foc, 1e-10);
  EXPECT_EQ(reps_out, reps);
  expect_near(I_out, I / reps, 1e-10);

  realmat rho_hat, V_hat;
  int n;
  a.get_asymptotics(rho_hat, V_hat, n);
  EXPECT_EQ(n, 4);
  expect_near(rho_hat, x, 1e-15);
  // Sandwich form: invJ on both sides of the averaged outer products, divided by n = 4.
  expect_near(V_hat, invJ * (I / reps) * invJ / 4.0, 1e-10);
}

// At most 2p + 1 = 5 copies are made for two parameters, each on a block of 4 columns. B = 19
// holds four whole blocks and the last three columns go unused. B = 44 holds eleven, so every
// second block is taken and the starts move by 8.
TEST(bstrap_asymptotics, block_choice) {
  struct block_case {
    int B;                   // columns of the sample, n = 4
    std::vector<int> starts; // first column of each copy's block
  };
  for (const block_case& c : std::vector<block_case>{{4, {1}},
                                                     {12, {1, 5, 9}},
                                                     {19, {1, 5, 9, 13}},
                                                     {20, {1, 5, 9, 13, 17}},
                                                     {44, {1, 9, 17, 25, 33}}}) {
    SCOPED_TRACE(c.B);
    bstrap_fixture f;
    f.number_boot(c.B);
    bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
    EXPECT_TRUE(a.set_asymptotics(f.chunk));
    ASSERT_EQ(f.log.parms.size(), c.starts.size() + 1);
    for (size_t k = 0; k < c.starts.size(); ++k) {
      EXPECT_EQ(cols(f.log.parms[k]), 4);
      EXPECT_EQ(f.log.parms[k](1, 1), c.starts[k]);
    }
    EXPECT_EQ(f.log.parms.back(), f.data);
    EXPECT_TRUE(f.log.live.empty());
  }
}

// With B = n the single copy is the one re-based on the data, so the call succeeds and nothing is
// added to I.
TEST(bstrap_asymptotics, one_copy_adds_no_bootstrap_item) {
  bstrap_fixture f;
  f.number_boot(4);
  bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
  EXPECT_TRUE(a.set_asymptotics(f.chunk));
  realmat rho_mean, rho_mode, I, invJ, foc_hat;
  double post_high;
  int reps;
  a.get_asymptotics(rho_mean, rho_mode, post_high, I, invJ, foc_hat, reps);
  EXPECT_EQ(reps, 0);
  // I / reps is 0 / 0 before any item.
  EXPECT_TRUE(std::isnan(I[1]));
}

// A single draw is its own mean, so rho_hat is (0, 1e6). The step is the square root of h times a
// scale that is 1 for the zero element and 1e6 for the large one: sqrt(6.0554552e-06) =
// 0.0024607834, and a thousand times that.
TEST(bstrap_asymptotics, derivative_steps_are_square_roots_of_the_scaled_h) {
  bstrap_fixture f;
  f.number_boot(4);
  bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
  a.set_asymptotics(column({0.0, 1.0e6}));
  // Simulations: up and down for element 1, then element 2, then rho_hat.
  ASSERT_EQ(f.model.sim_points.size(), 5u);
  EXPECT_NEAR(f.model.sim_points[0][1], 0.0024607834, 1e-10);
  EXPECT_NEAR(f.model.sim_points[1][1], -0.0024607834, 1e-10);
  EXPECT_EQ(f.model.sim_points[0][2], 1.0e6);
  EXPECT_NEAR(f.model.sim_points[2][2] - 1.0e6, 2.4607834, 1e-6);
  EXPECT_NEAR(f.model.sim_points[3][2] - 1.0e6, -2.4607834, 1e-6);
  EXPECT_EQ(f.model.sim_points[4], column({0.0, 1.0e6}));
}

// One NaN derivative would spoil the mean of all, so the centre falls back to zero and the other
// items stay usable, uncentred. The call still returns true.
TEST(bstrap_asymptotics, a_derivative_that_is_not_finite_zeroes_the_centre_and_drops_its_item) {
  bstrap_fixture f;
  const double nan_v = std::numeric_limits<double>::quiet_NaN();
  const std::vector<realmat> means = {column({9.0, 9.0}), column({1.1, 2.0}), column({nan_v, 2.1}),
                                      column({1.0, 2.5}), column({1.3, 1.2})};
  f.set_boot(means);
  bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
  EXPECT_TRUE(a.set_asymptotics(f.chunk));
  EXPECT_TRUE(f.log.live.empty());

  const realmat x = column({1.0, 2.0});
  const realmat invJ = make(2, 2, {2.0, 0.0, 0.0, 2.0});
  std::vector<double> forms;
  std::vector<realmat> e;
  for (int k = 1; k < 5; ++k) {
    e.push_back(f.A * (x - means[static_cast<size_t>(k)]) / 2.0); // centre G = 0
    // The usable forms are 0.02125, 0.15625 and 0.23125. With the -1 and 0 places the upper bound
    // is 0.15625, so items 1 and 3 are retained.
    forms.push_back(k == 2 ? nan_v : (T(e.back()) * invJ * e.back())[1]);
  }
  int reps;
  const realmat I = retained_outer_sum(e, quoted_rule(forms), reps);
  ASSERT_EQ(reps, 2);
  realmat rho_mean, rho_mode, I_out, invJ_out, foc_hat;
  double post_high;
  int reps_out;
  a.get_asymptotics(rho_mean, rho_mode, post_high, I_out, invJ_out, foc_hat, reps_out);
  EXPECT_EQ(reps_out, 2);
  expect_near(I_out, I / 2, 1e-10);
}

// Covers the trimming used for larger numbers of items, which quoted_rule does not describe.
TEST(bstrap_asymptotics, more_than_twenty_usable_forms_lose_a_tenth_at_each_end) {
  // Eleven parameters: 23 copies, 22 bootstrap items, so t = 22 / 10 = 2
  // forms are trimmed at each end and 18 items are retained.
  const int p = 11;
  realmat data(p, 1, 0.0); // n = 1
  realmat A(p, p, 0.0);
  for (int i = 1; i <= p; ++i)
    A(i, i) = 1.0;
  quad_log log;
  quad_usrmod model(p);
  quad_objfun crit(realmat(p, 1, 0.0), A, log);
  fixed_chain chain;
  // Draws +-e_i: mean 0, covariance I / 11, so invJ = I / 11 (n = 1).
  realmat chunk(p, 2 * p, 0.0);
  for (int i = 1; i <= p; ++i) {
    chunk(i, 2 * i - 1) = 1.0;
    chunk(i, 2 * i) = -1.0;
  }
  // Column k + 1 is the data set of item k (step 1); distinct centres a_k.
  model.boot.resize(p, 2 * p + 1);
  // Sines with a growing amplitude give columns that differ in every direction, so the forms are
  // distinct and the trimming bounds are unambiguous.
  for (int t = 1; t <= 2 * p + 1; ++t)
    for (int i = 1; i <= p; ++i)
      model.boot(i, t) = std::sin(0.7 * t * i) * (1.0 + 0.1 * t);
  bstrap_asymptotics a(data, model, crit, chain);
  EXPECT_TRUE(a.set_asymptotics(chunk));
  EXPECT_TRUE(log.live.empty());
  EXPECT_EQ(log.made, 2 * p + 1);

  // At rho_hat = 0 the derivative of copy k is -a_k; centre G their mean.
  const int items = 2 * p;
  realmat G(p, 1, 0.0);
  // The first bootstrap column belongs to copy 0, hence k + 1.
  for (int k = 1; k <= items; ++k)
    for (int i = 1; i <= p; ++i)
      G[i] -= model.boot(i, k + 1) / items;
  std::vector<double> forms;
  std::vector<realmat> e;
  for (int k = 1; k <= items; ++k) {
    realmat ek(p, 1);
    for (int i = 1; i <= p; ++i)
      ek[i] = -model.boot(i, k + 1) - G[i];
    e.push_back(ek);
    // invJ is I / 11, so the quadratic form is the squared length of the item divided by p.
    forms.push_back((T(ek) * ek)[1] / p);
  }
  std::vector<double> sorted = forms;
  std::sort(sorted.begin(), sorted.end());
  // Zero-based places 2 to 19 of 22 remain, which is 18 items.
  const double lo = sorted[2], hi = sorted[items - 3];
  std::vector<bool> keep;
  for (double q : forms)
    keep.push_back(q >= lo && q <= hi);
  int reps;
  const realmat I = retained_outer_sum(e, keep, reps);
  ASSERT_EQ(reps, 18);

  realmat rho_mean, rho_mode, I_out, invJ, foc_hat;
  double post_high;
  int reps_out;
  a.get_asymptotics(rho_mean, rho_mode, post_high, I_out, invJ, foc_hat, reps_out);
  EXPECT_EQ(reps_out, 18);
  expect_near(invJ, A / p, 1e-15);
  expect_near(I_out, I / reps, 1e-8);
}

// Feeding the same chunk twice leaves the mean and covariance as they were, so each call adds
// identical items: the sum and the count both double and their ratio stays put. Copies are made
// anew for each call, five and five.
TEST(bstrap_asymptotics, items_accumulate_over_calls) {
  bstrap_fixture f;
  f.set_boot({column({9.0, 9.0}), column({1.1, 2.0}), column({0.8, 2.1}), column({1.0, 2.5}),
              column({1.3, 1.2})});
  bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
  a.set_asymptotics(f.chunk);
  realmat rho_mean, rho_mode, I1, I2, invJ, foc_hat;
  double post_high;
  int reps1, reps2;
  a.get_asymptotics(rho_mean, rho_mode, post_high, I1, invJ, foc_hat, reps1);
  a.set_asymptotics(f.chunk); // the same draws: the same rho_hat and items
  a.get_asymptotics(rho_mean, rho_mode, post_high, I2, invJ, foc_hat, reps2);
  EXPECT_EQ(reps2, 2 * reps1);
  expect_near(I2, I1, 1e-14);
  EXPECT_TRUE(f.log.live.empty());
  EXPECT_EQ(f.log.made, 10);
}

// A failing model is reported by one warning and a false return, while an error thrown midway
// passes through to the caller. In both cases the copies already made must be released and no
// partial items kept.
TEST(bstrap_asymptotics, failures_warn_return_false_and_release_every_copy) {
  // The bootstrap sample is refused: no copies are made.
  {
    bstrap_fixture f;
    f.number_boot(20);
    f.model.boot_fail = true;
    bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
    // Must exist before the call under test so that it collects that call's warning.
    testsupport::warning_log warnings;
    EXPECT_FALSE(a.set_asymptotics(f.chunk));
    ASSERT_EQ(warnings.messages().size(), 1u);
    EXPECT_EQ(warnings.messages()[0], "Warning, bstrap_asymptotics, bootstrap from usrmod failed");
    EXPECT_EQ(f.log.made, 0);
    realmat rho_hat, V_hat;
    int n;
    a.get_asymptotics(rho_hat, V_hat, n);
    expect_near(rho_hat, column({1.0, 2.0}), 1e-15); // the summaries keep the chunk
  }
  // A simulation fails during the derivatives, or at rho_hat for the
  // first-order condition.
  for (int at : {1, 3, 5}) {
    SCOPED_TRACE(at);
    bstrap_fixture f;
    f.number_boot(20);
    int count = 0;
    // Returns true on exactly one call, the one numbered at. Two parameters need four derivative
    // simulations, so 1 and 3 open the up and down pairs and 5 is the one at rho_hat.
    f.model.fail = [&](const realmat&) { return ++count == at; };
    bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
    testsupport::warning_log warnings;
    EXPECT_FALSE(a.set_asymptotics(f.chunk));
    ASSERT_EQ(warnings.messages().size(), 1u);
    EXPECT_EQ(warnings.messages()[0], "Warning, bstrap_asymptotics, sim from usrmod failed");
    EXPECT_EQ(f.log.made, 5);
    EXPECT_EQ(f.log.released, 5);
    EXPECT_TRUE(f.log.live.empty());
    realmat rho_mean, rho_mode, I, invJ, foc_hat;
    double post_high;
    int reps;
    a.get_asymptotics(rho_mean, rho_mode, post_high, I, invJ, foc_hat, reps);
    EXPECT_EQ(reps, 0);
    // The first-order condition stays at its zero start, even when the derivatives had succeeded
    // and only the last simulation failed.
    EXPECT_EQ(foc_hat, realmat(2, 1, 0.0));
  }
  // An error while the copies are re-based: those made are released.
  {
    bstrap_fixture f;
    f.number_boot(20);
    int calls = 0;
    f.log.on_set_parms = [&](const realmat&) {
      if (++calls == 3)
        liberr::error("Error, test, set_parms refused");
    };
    bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
    EXPECT_LIB_ERROR(a.set_asymptotics(f.chunk), "Error, test, set_parms refused");
    // Three and not five: a copy is re-based before the next one is made, so the third refusal
    // stops the loop there.
    EXPECT_EQ(f.log.made, 3);
    EXPECT_EQ(f.log.released, 3);
    EXPECT_TRUE(f.log.live.empty());
  }
}

// The row check comes before any update, so the refused 3-row chunk leaves no trace. The size of
// the bootstrap sample is checked after the draws are added, so the good chunk still counts.
TEST(bstrap_asymptotics, bad_inputs_end_the_run) {
  bstrap_fixture f;
  f.number_boot(3); // fewer columns than n = 4
  bstrap_asymptotics a(f.data, f.model, f.crit, f.chain);
  EXPECT_LIB_ERROR(a.set_asymptotics(realmat(3, 2, 0.0)),
                   "Error, bstrap_asymptotics, bad sim_rho matrix");
  EXPECT_LIB_ERROR(a.set_asymptotics(f.chunk), "Error, bstrap_asymptotics, bad boot matrix");
  realmat rho_hat, V_hat;
  int n;
  a.get_asymptotics(rho_hat, V_hat, n);
  expect_near(rho_hat, column({1.0, 2.0}), 1e-15); // updated before the error
  EXPECT_EQ(f.log.made, 0);

  // A default matrix has no columns, hence n = 0, which nothing could be divided by.
  const realmat no_data;
  bstrap_asymptotics b(no_data, f.model, f.crit, f.chain);
  EXPECT_LIB_ERROR(b.set_asymptotics(f.chunk),
                   "Error, bstrap_asymptotics, data has no observations");
}

// The numerical-Hessian estimator of invJ, which no operation selects.
class hessian_bstrap : public bstrap_asymptotics {
public:
  using bstrap_asymptotics::bstrap_asymptotics;
  // Sets the inherited selector; it has to be called before the first set_asymptotics for the
  // whole run to use this estimator.
  void use_hessian() { method = 'n'; }
};

// In this mode invJ is n times the inverse Hessian of the criterion, 4 A^-1, and rho_hat is the
// best mode and not the mean of the draws.
TEST(bstrap_asymptotics, numerical_hessian_at_the_best_mode) {
  bstrap_fixture f;
  f.number_boot(4);
  hessian_bstrap a(f.data, f.model, f.crit, f.chain);
  a.use_hessian();
  f.chain.mode = column({1.5, 2.5});
  f.chain.high = -1.0;
  EXPECT_TRUE(a.set_asymptotics(f.chunk));
  realmat rho_hat, V_hat, rho_mean, rho_mode, I, invJ, foc_hat;
  int n, reps;
  double post_high;
  a.get_asymptotics(rho_mean, rho_mode, post_high, I, invJ, foc_hat, reps);
  // Forward second differences of a quadratic: exact up to rounding of
  // order eps / s^2 relative to the values.
  expect_near(invJ, 4.0 * inverse2(f.A), 1e-3);
  a.get_asymptotics(rho_hat, V_hat, n);
  EXPECT_EQ(rho_hat, column({1.5, 2.5}));

  // A worse mode (farther from the criterion's centre) keeps rho_hat; a
  // better one replaces it.
  f.chain.mode = column({3.0, 0.0});
  a.set_asymptotics(f.chunk);
  a.get_asymptotics(rho_hat, V_hat, n);
  EXPECT_EQ(rho_hat, column({1.5, 2.5}));
  f.chain.mode = column({0.3, 1.7});
  a.set_asymptotics(f.chunk);
  a.get_asymptotics(rho_hat, V_hat, n);
  EXPECT_EQ(rho_hat, column({0.3, 1.7}));
  EXPECT_TRUE(f.log.live.empty());
}

} // namespace
