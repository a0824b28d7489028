// Framework records and interfaces, and the tempered Metropolis-Hastings
// chain: exact edge cases and the moments of known targets.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "libdorl.h"
#include "support/gauss_model.h"
#include "support/handlers.h"
#include "support/matrices.h"

using testsupport::column;
using testsupport::gauss_objfun;
using testsupport::gauss_usrmod;

namespace {

// Proposes a fixed point y with log density fwd from anywhere except y, and
// log density back from y; draws one uniform per call.
class fixed_proposal : public libdorl::proposal_base {
public:
  fixed_proposal(const realmat& y, density_value fwd, density_value back)
      : y_(y), fwd_(fwd), back_(back) {}
  density_value operator()(const realmat& rho_old, const realmat&) override {
    // The second argument, the point moved to, is ignored, so tests set the forward and backward
    // densities independently of the target.
    return rho_old == y_ ? back_ : fwd_;
  }
  void draw(int& seed, const realmat&, realmat& rho_new) override {
    // The value is thrown away; the call is there to advance the seed, so that tests can count the
    // stream at two uniforms a step, this one and the acceptance uniform.
    libcpp::ran(seed);
    rho_new = y_;
  }
  int len_rho() override { return rows(y_); }

private:
  realmat y_;
  density_value fwd_, back_;
};

// Mean and batch-means standard error of a series (50 batches).
struct series_stats {
  double mean, se;
};
// Splits x into 50 consecutive batches and judges the error of the overall mean by the scatter of
// the batch means, which allows for the correlation between neighbouring draws of a chain. x needs
// at least 50 elements, or b is 0 and the result is NaN; elements beyond 50 b are left out. With
// 100000 draws b is 2000.
series_stats batch_means(const std::vector<double>& x) {
  const int nb = 50;
  const size_t b = x.size() / nb;
  double tot = 0.0;
  std::vector<double> m(nb, 0.0);
  for (int k = 0; k < nb; ++k) {
    for (size_t i = 0; i < b; ++i)
      m[k] += x[k * b + i];
    m[k] /= static_cast<double>(b);
    tot += m[k];
  }
  const double mean = tot / nb;
  double ss = 0.0;
  for (int k = 0; k < nb; ++k)
    ss += (m[k] - mean) * (m[k] - mean);
  // ss / (nb - 1) is the variance of one batch mean; the further division by nb makes it the
  // variance of the mean of all batches.
  return {mean, std::sqrt(ss / (nb - 1) / nb)};
}

} // namespace

TEST(density_value, product_ands_flags_and_adds_logs) {
  const density_value a(true, -3.0), b(true, 1.5);
  const density_value ab = a * b;
  EXPECT_TRUE(ab.nonzero);
  EXPECT_EQ(ab.log_value, -1.5);

  // Plain addition of logs would not pass here: -DBL_MAX + 1e300 is a different double from
  // -DBL_MAX, and zero times zero would overflow to minus infinity. The false flag has to decide
  // the log.
  const density_value zero(false, -DBL_MAX);
  for (const density_value& other : {density_value(true, 1e300), density_value(true, -5.0), zero}) {
    const density_value z1 = zero * other, z2 = other * zero;
    EXPECT_FALSE(z1.nonzero);
    EXPECT_EQ(z1.log_value, -DBL_MAX);
    EXPECT_FALSE(z2.nonzero);
    EXPECT_EQ(z2.log_value, -DBL_MAX);
  }
  // A false flag with a stray log is restored to -DBL_MAX.
  const density_value odd = density_value(false, 7.0) * density_value(true, 1.0);
  EXPECT_EQ(odd.log_value, -DBL_MAX);
  const density_value dflt;
  EXPECT_FALSE(dflt.nonzero);
  EXPECT_EQ(dflt.log_value, -DBL_MAX);
}

TEST(prop_group, copies_deeply) {
  libdorl::prop_group g;
  g.freq = 2.0;
  g.gvec = intvec(2, 1);
  g.mean = column({1.0, 2.0});
  g.Vmat = realmat(2, 2, 1.0);
  libdorl::prop_group h = g;
  // The copy is changed after it is made, one element or field at a time, so storage shared with g
  // would show up in the checks on g.
  h.gvec[1] = 7;
  h.mean[2] = 9.0;
  h.Vmat(1, 2) = 0.5;
  h.freq = 0.0;
  EXPECT_EQ(g.gvec[1], 1);
  EXPECT_EQ(g.mean[2], 2.0);
  EXPECT_EQ(g.Vmat(1, 2), 1.0);
  EXPECT_EQ(g.freq, 2.0);
}

namespace {
// Overrides the evaluation alone, so the other calls of the test below reach the base class's own
// versions.
class value_only : public libdorl::objfun_base {
public:
  double operator()(const realmat&) const override { return 0.0; }
};
} // namespace

TEST(objfun_base, defaults_report_or_succeed) {
  value_only f;
  const char* name = "objfun_default_diagnostics.dat";
  // A file left by an earlier run would look like output of write_diagnostics, so it is removed
  // first.
  std::remove(name);
  EXPECT_TRUE(f.write_diagnostics(name));
  std::FILE* fp = std::fopen(name, "r");
  EXPECT_EQ(fp, nullptr);
  if (fp)
    std::fclose(fp);

  libdorl::objfun_base& b = f;
  EXPECT_LIB_ERROR(b.set_parms(realmat(1, 1, 0.0)),
                   "Error, objfun_base, derived class must overide");
  EXPECT_LIB_ERROR(b.new_objfun(), "Error, objfun_base, derived class must overide");
  EXPECT_LIB_ERROR(b.delete_objfun(nullptr), "Error, objfun_base, derived class must overide");
  // The base class can be instantiated, so a missing evaluation shows up as a library error at the
  // call, not when compiling.
  libdorl::objfun_base plain;
  EXPECT_LIB_ERROR(plain(realmat(1, 1, 0.0)), "Error, objfun_base, derived class must overide");

  gauss_usrmod m(1);
  m.write_usrvar("usrvar_default.dat"); // does nothing
  fp = std::fopen("usrvar_default.dat", "r");
  EXPECT_EQ(fp, nullptr);
  if (fp)
    std::fclose(fp);
}

TEST(dorl_mcmc, refuses_bad_settings_and_starts) {
  gauss_usrmod m(2);
  gauss_objfun f(column({0, 0}), column({1, 1}));
  testsupport::exact_likehood lik(m, f);
  testsupport::rw_proposal prop(column({1, 1}));
  libdorl::dorl_mcmc chain(prop, lik, m);
  EXPECT_EQ(chain.get_temp(), 1.0);
  EXPECT_EQ(chain.get_high(), -DBL_MAX);
  EXPECT_EQ(len(chain.get_mode()), 0);

  EXPECT_LIB_ERROR(chain.set_simulation_size(0),
                   "Error, dorl_mcmc, simulation_size must be positive");
  // NaN is in the list because a test of the form t <= 0 is false for it and would let it through.
  // A refused value leaves the temperature at 1.
  for (double t : {0.0, -1.0, std::nan("")})
    EXPECT_LIB_ERROR(chain.set_temp(t), "Error, dorl_mcmc, temperature must be positive");
  EXPECT_EQ(chain.get_temp(), 1.0);

  int seed = 1234;
  realmat sr, ss, sp;
  realmat rho3 = column({0, 0, 0});
  EXPECT_LIB_ERROR(chain.draw(seed, rho3, sr, ss, sp), "Error, dorl_mcmc, bad rho_start or usrmod");
  // The length is checked before the model is simulated.
  EXPECT_EQ(m.sims, 0);

  // Each chain from here on mends the mismatch reported before it, so the next check is reached:
  // model, then likelihood, then proposal, whose length is still 2 against a start of length 3.
  gauss_usrmod m3(3);
  libdorl::dorl_mcmc c2(prop, lik, m3);
  EXPECT_LIB_ERROR(c2.draw(seed, rho3, sr, ss, sp), "Error, dorl_mcmc, bad rho_start or likehood");
  testsupport::exact_likehood lik3(m3, f);
  libdorl::dorl_mcmc c3(prop, lik3, m3);
  EXPECT_LIB_ERROR(c3.draw(seed, rho3, sr, ss, sp), "Error, dorl_mcmc, bad rho_start or proposal");

  // A default density_value has a false flag, so the start has prior density zero although its
  // length is now right.
  m.log_prior = [](const realmat&, const realmat&) { return density_value(); };
  realmat rho = column({0, 0});
  EXPECT_LIB_ERROR(chain.draw(seed, rho, sr, ss, sp), "Error, dorl_mcmc, bad rho_start or prior");
  // The refused draws used no random numbers; the seed is what it was before the first of them.
  EXPECT_EQ(seed, 1234);
}

TEST(dorl_mcmc, outside_support_keeps_start_and_advances_seed) {
  gauss_usrmod m(1);
  m.in_support = [](const realmat& r) { return r[1] < 5.0; };
  gauss_objfun f(column({0}), column({1}));
  testsupport::exact_likehood lik(m, f);
  fixed_proposal prop(column({10.0}), density_value(true, 0.0), density_value(true, 0.0));
  libdorl::dorl_mcmc chain(prop, lik, m);
  chain.set_simulation_size(7);
  chain.set_temp(2.0);
  int seed = 4711;
  realmat rho = column({1.0});
  realmat sr, ss, sp;
  const double rate = chain.draw(seed, rho, sr, ss, sp);
  // The returned rate counts rejections, not acceptances: 7 of 7 steps stayed at the start.
  EXPECT_EQ(rate, 1.0);
  EXPECT_EQ(rows(sr), 1);
  EXPECT_EQ(cols(sr), 7);
  EXPECT_EQ(cols(sp), 7);
  for (int t = 1; t <= 7; ++t) {
    EXPECT_EQ(sr(1, t), 1.0);
    EXPECT_EQ(ss(1, t), 1.0);
    // The criterion at 1.0 is (1 - 0)^2 / 2 = 0.5, so the log posterior is -0.5 and the stored
    // value, at temperature 2, is -1.
    EXPECT_EQ(sp(1, t), 2.0 * -0.5);
  }
  EXPECT_EQ(rho[1], 1.0);
  EXPECT_EQ(m.sims, 1); // only the start is evaluated
  int expect = 4711;
  // Two uniforms for each of 7 steps: the acceptance uniform is used up even when the candidate is
  // outside the support, so the stream does not depend on the outcome of a step.
  for (int k = 0; k < 14; ++k)
    libcpp::ran(expect); // proposal's uniform + acceptance uniform
  EXPECT_EQ(seed, expect);
  EXPECT_EQ(chain.get_mode()[1], 1.0);
  // Unlike sim_pi, the value at the mode is not multiplied by the temperature: -0.5, not -1.
  EXPECT_EQ(chain.get_high(), -0.5);
}

TEST(dorl_mcmc, equal_posterior_is_always_accepted_and_one_step_gives_one_column) {
  gauss_usrmod m(2);
  gauss_objfun f(column({0, 0}), column({1e300, 1e300})); // flat: c = 0 everywhere
  testsupport::exact_likehood lik(m, f);
  testsupport::rw_proposal prop(column({1, 1}));
  libdorl::dorl_mcmc chain(prop, lik, m);
  chain.set_simulation_size(500);
  int seed = 99;
  realmat rho = column({0.5, -0.5});
  realmat sr, ss, sp;
  // Equal posteriors and a symmetric step give a ratio of 1, which no uniform exceeds, so not one
  // step is rejected.
  EXPECT_EQ(chain.draw(seed, rho, sr, ss, sp), 0.0);
  // rho returns the last state, which lets a further call carry on from it, as the one-step call
  // below does.
  EXPECT_EQ(rho[1], sr(1, 500));
  EXPECT_EQ(rho[2], sr(2, 500));
  EXPECT_EQ(ss(2, 500), sr(2, 500));

  chain.set_simulation_size(1);
  const double r1 = chain.draw(seed, rho, sr, ss, sp);
  EXPECT_EQ(cols(sr), 1);
  EXPECT_EQ(cols(ss), 1);
  EXPECT_EQ(cols(sp), 1);
  // With a single step the rate is 0 / 1 or 1 / 1.
  EXPECT_TRUE(r1 == 0.0 || r1 == 1.0);
}

TEST(dorl_mcmc, mode_is_taken_before_the_acceptance_test_and_reset_each_call) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  testsupport::exact_likehood lik(m, f);
  // y = 0.1 is better than the start 1.0, but the way back is very unlikely.
  fixed_proposal prop(column({0.1}), density_value(true, 0.0), density_value(true, -100.0));
  libdorl::dorl_mcmc chain(prop, lik, m);
  chain.set_simulation_size(3);
  int seed = 5;
  realmat rho = column({1.0});
  realmat sr, ss, sp;
  // The log ratio is (-0.005 - 100) - (-0.5 + 0) = -99.505, a probability of about 6e-44, so all
  // three steps are rejected while the candidate is still recorded as the mode.
  EXPECT_EQ(chain.draw(seed, rho, sr, ss, sp), 1.0);
  EXPECT_EQ(rho[1], 1.0);
  EXPECT_EQ(chain.get_mode()[1], 0.1);
  EXPECT_DOUBLE_EQ(chain.get_high(), -0.005);

  // A second call from a start worse than 0.1, whose only candidate is
  // outside the support, keeps its own start as the mode.
  m.in_support = [](const realmat& r) { return r[1] > 0.5; };
  realmat rho2 = column({2.0});
  chain.draw(seed, rho2, sr, ss, sp);
  EXPECT_EQ(chain.get_mode()[1], 2.0);
  // The criterion at 2.0 is 2, which is worse than the -0.005 of the first call; a mode carried
  // over between calls would still show that value.
  EXPECT_EQ(chain.get_high(), -2.0);
}

TEST(dorl_mcmc, zero_density_both_ways_is_rejected) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  testsupport::exact_likehood lik(m, f);
  // The candidate 0.0 is the peak of the target, so the posterior alone would accept it. The two
  // logs of -DBL_MAX also cancel to 0, so the rejection has to come from the flags.
  fixed_proposal prop(column({0.0}), density_value(), density_value());
  libdorl::dorl_mcmc chain(prop, lik, m);
  chain.set_simulation_size(20);
  int seed = 77;
  realmat rho = column({3.0});
  realmat sr, ss, sp;
  EXPECT_EQ(chain.draw(seed, rho, sr, ss, sp), 1.0);
  EXPECT_EQ(rho[1], 3.0);
  EXPECT_EQ(chain.get_mode()[1], 0.0); // still seen as the best point
}

namespace {
// Jumps between two points a and b, drawing one uniform per move; both
// directions have density 1.
class swap_proposal : public libdorl::proposal_base {
public:
  swap_proposal(double a, double b) : a_(a), b_(b) {}
  density_value operator()(const realmat&, const realmat&) override {
    return density_value(true, 0.0);
  }
  void draw(int& seed, const realmat& rho_old, realmat& rho_new) override {
    libcpp::ran(seed);
    rho_new = rho_old;
    // Exact comparison works because the state is a copy of a_ or b_. A point equal to neither
    // would be sent to a_.
    rho_new[1] = rho_old[1] == a_ ? b_ : a_;
  }
  int len_rho() override { return 1; }

private:
  double a_, b_;
};
} // namespace

// The step's stream is the proposal's uniform, then the acceptance uniform
// u; a move from a to b (posterior ratio 1/2) is accepted when 1/2 >= u,
// the way back always.
TEST(dorl_mcmc, acceptance_uses_the_uniform_after_the_proposals) {
  const double a = 1.0, b = 2.0;
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1e300})); // c = 0 everywhere
  // The likelihood is flat, so the prior alone sets the posterior ratio: log 0.5 at b against 0 at
  // a.
  m.log_prior = [b](const realmat& r, const realmat&) {
    return density_value(true, r[1] == b ? std::log(0.5) : 0.0);
  };
  testsupport::exact_likehood lik(m, f);
  swap_proposal prop(a, b);
  libdorl::dorl_mcmc chain(prop, lik, m);
  const int S = 200;
  chain.set_simulation_size(S);
  int seed = 8675309;
  realmat rho = column({a});
  realmat sr, ss, sp;
  const double rate = chain.draw(seed, rho, sr, ss, sp);

  int expect_seed = 8675309;
  double x = a;
  int rejected = 0;
  // Taken through the logarithm, as the posterior is held in logs, so that a rounding difference
  // from 0.5 cannot change a comparison with u.
  const double half = std::exp(std::log(0.5));
  for (int t = 1; t <= S; ++t) {
    // The replay has to discard this uniform first; using it as u would shift the whole sequence
    // of decisions.
    libcpp::ran(expect_seed); // the proposal's
    const double u = libcpp::ran(expect_seed);
    if (x == b || half >= u)
      x = x == a ? b : a;
    else
      ++rejected;
    // Stops at the first difference, since the replay and the chain part ways after it and later
    // steps would say nothing.
    ASSERT_EQ(sr(1, t), x) << "step " << t;
    EXPECT_EQ(sp(1, t), x == b ? std::log(0.5) : 0.0);
  }
  EXPECT_EQ(seed, expect_seed);
  EXPECT_EQ(rate, rejected / static_cast<double>(S));
  // Guards against a run that hardly tests the rejecting branch. The chain spends about 2/3 of its
  // steps at a and rejects half of those moves, so some 67 rejections in 200 are expected.
  EXPECT_GT(rejected, 20);
}

// A random-walk chain on N(mu, diag(sd^2)) tempered by T must have mean mu
// and variance sd^2/T.
class chain_moments : public ::testing::TestWithParam<double> {};

TEST_P(chain_moments, reproduce_the_tempered_target) {
  const double T = GetParam();
  const realmat mu = column({1.0, -2.0});
  const realmat sd = column({0.5, 2.0});
  gauss_usrmod m(2);
  gauss_objfun f(mu, sd);
  testsupport::exact_likehood lik(m, f);
  // The steps are twice the standard deviations of the tempered target, 2 * 0.5 and 2 * 2.0 over
  // sqrt(T), so the rejection rate is much the same at each temperature.
  testsupport::rw_proposal prop(column({1.0 / std::sqrt(T), 4.0 / std::sqrt(T)}));
  libdorl::dorl_mcmc chain(prop, lik, m);
  const int S = 100000;
  chain.set_simulation_size(S);
  chain.set_temp(T);
  int seed = 20240611;
  // Starting at the mean of the target avoids a run-in that would have to be dropped.
  realmat rho = column({1.0, -2.0});
  realmat sr, ss, sp;
  const double rate = chain.draw(seed, rho, sr, ss, sp);
  EXPECT_GT(rate, 0.2);
  EXPECT_LT(rate, 0.9);
  for (int j = 1; j <= 2; ++j) {
    std::vector<double> x(S), x2(S);
    // For example, with T = 2.5 the second variance is 4 / 2.5 = 1.6.
    const double var = sd[j] * sd[j] / T;
    for (int t = 1; t <= S; ++t) {
      x[t - 1] = sr(j, t);
      // Deviations are taken from the known mean, not the sample's, so their expected square is
      // exactly the variance.
      x2[t - 1] = (sr(j, t) - mu[j]) * (sr(j, t) - mu[j]);
    }
    const series_stats a = batch_means(x), b = batch_means(x2);
    EXPECT_NEAR(a.mean, mu[j], 6.0 * a.se) << "row " << j;
    EXPECT_NEAR(b.mean, var, 6.0 * b.se) << "row " << j;
    // Keeps the tolerance of 6 standard errors on the mean below 0.3 standard deviations of the
    // target; a poorly mixing chain would otherwise pass by having a large error.
    EXPECT_LT(a.se, 0.05 * std::sqrt(var)); // the check has power
  }
  // sim_pi is the tempered log posterior of each state.
  for (int t = 1; t <= 5; ++t) {
    realmat x(2, 1);
    x[1] = sr(1, t);
    x[2] = sr(2, t);
    EXPECT_DOUBLE_EQ(sp(1, t), -T * f(x));
  }
}

INSTANTIATE_TEST_SUITE_P(temperatures, chain_moments, ::testing::Values(1.0, 2.5));

// With the grid likelihood the target is flat within each cell, so the
// snapped draws fall in cell k with probability proportional to
// exp(-T c(centre_k)).
TEST(dorl_mcmc, snapped_draws_follow_the_cell_centres) {
  const double w = 0.5, T = 1.5;
  gauss_usrmod m(1);
  gauss_objfun f(column({0.1}), column({1.0}));
  libdorl::grid_likehood lik(m, f, column({w}));
  testsupport::rw_proposal prop(column({1.5}));
  libdorl::dorl_mcmc chain(prop, lik, m);
  const int S = 100000;
  chain.set_simulation_size(S);
  chain.set_temp(T);
  int seed = 31337;
  realmat rho = column({0.3});
  realmat sr, ss, sp;
  chain.draw(seed, rho, sr, ss, sp);
  EXPECT_LT(m.sims, 200); // one simulation per visited cell
  // get_grid overwrites its argument with the cell centres, so the chain's own states are saved
  // first.
  const realmat raw = sr;
  lik.get_grid(sr);
  int unsnapped = 0; // the chain's states are the candidates, not their centres
  for (int t = 1; t <= S; ++t)
    if (raw(1, t) != sr(1, t))
      ++unsnapped;
  EXPECT_EQ(unsnapped, S);
  realmat mode = chain.get_mode(), centre = mode;
  lik.get_grid(centre);
  EXPECT_NE(mode[1], centre[1]); // the mode is a candidate, not its centre

  std::vector<double> centres, prob;
  double tot = 0.0;
  // The 16 cells cover -4 to 4, with centres from -3.75 to 3.75. The tempered target has mean 0.1
  // and standard deviation of about 0.82, so what lies outside is negligible and the probabilities
  // can be scaled to sum to 1 over these cells.
  for (int k = -8; k < 8; ++k) {
    const double c = k * w + 0.5 * w;
    centres.push_back(c);
    const double pk = std::exp(-T * f(column({c})));
    prob.push_back(pk);
    tot += pk;
  }
  for (size_t k = 0; k < centres.size(); ++k) {
    prob[k] /= tot;
    // Cells visited rarely give too few hits for a dependable batch standard error.
    if (prob[k] < 0.02)
      continue;
    std::vector<double> ind(S);
    // The series is 1 where the draw lies in cell k, so its mean is the share of draws there. The
    // centres are odd multiples of 0.25, exact in binary, which is why equality can pick out a
    // cell.
    for (int t = 1; t <= S; ++t)
      ind[t - 1] = sr(1, t) == centres[k] ? 1.0 : 0.0;
    const series_stats a = batch_means(ind);
    EXPECT_NEAR(a.mean, prob[k], 6.0 * a.se + 1e-3) << "centre " << centres[k];
  }
}
