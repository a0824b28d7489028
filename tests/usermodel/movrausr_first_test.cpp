// The user model, default build: the rho-is-the-simulation model with its
// positive support, and the generalized Pareto moment criterion on the jumps
// of 5000 periods read from "iv.dat" and "jumps.dat".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "iv_criterion.h"
#include "movrausr.h"
#include "scratch.h"
#include "support/handlers.h"

namespace {

using usrtest::column;
using usrtest::support_case;

constexpr int N = 5000;
const char* const range_error = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";

// ------------------------------------------------------------------ iv_usrmod

TEST(iv_usrmod, fresh_model_is_two_zeros) {
  std::ostringstream detail;
  movra::iv_usrmod m(std::vector<std::string>{"ignored"}, detail);
  EXPECT_EQ(m.len_rho(), 2);
  EXPECT_EQ(m.len_stats(), 2);
  const realmat zero(2, 1, 0.0);
  realmat sim, stats, boot, r;
  EXPECT_TRUE(m.gen_sim(sim));
  EXPECT_EQ(sim, zero);
  EXPECT_TRUE(m.gen_sim(sim, stats));
  EXPECT_EQ(sim, zero);
  EXPECT_EQ(stats, zero);
  EXPECT_TRUE(m.gen_bootstrap(boot));
  EXPECT_EQ(boot, zero);
  m.get_rho(r);
  EXPECT_EQ(r, zero);
  EXPECT_TRUE(detail.str().empty());
}

TEST(iv_usrmod, simulation_statistics_and_bootstrap_are_rho) {
  std::ostringstream detail;
  movra::iv_usrmod m({}, detail);
  const realmat rho = column({0.5, 30.0, 7.0});
  m.set_rho(rho);
  EXPECT_EQ(m.len_rho(), 3);
  EXPECT_EQ(m.len_stats(), 3);
  realmat sim, stats, boot, r;
  EXPECT_TRUE(m.gen_sim(sim, stats));
  EXPECT_EQ(sim, rho);
  EXPECT_EQ(stats, rho);
  EXPECT_TRUE(m.gen_bootstrap(boot));
  EXPECT_EQ(boot, rho);
  EXPECT_EQ(cols(boot), 1);
  m.get_rho(r);
  EXPECT_EQ(r, rho);
}

TEST(iv_usrmod, prior_is_flat_everywhere) {
  std::ostringstream detail;
  movra::iv_usrmod m({}, detail);
  for (const realmat& r : {column({1.0, 1.0}), column({-1.0, -3.0}), column({0.0})}) {
    const density_value p = m.prior(r, r);
    EXPECT_TRUE(p.nonzero);
    EXPECT_EQ(p.log_value, 0.0);
  }
}

TEST(iv_usrmod, support_is_open_positive_quadrant) {
  std::ostringstream detail;
  movra::iv_usrmod m({}, detail);
  const std::vector<support_case> cases = {
      {{1.0, 1.0}, true},   {{1e-300, 1e-300}, true}, {{0.0, 1.0}, false}, {{1.0, 0.0}, false},
      {{-1.0, 5.0}, false}, {{2.0, -0.1}, false},     {{0.0}, false},      {{-2.0}, false},
  };
  usrtest::expect_support(m, cases);
  EXPECT_LIB_ERROR(m.support(column({0.5})), range_error);
}

using iv_usrmod_files = usrtest::scratch_test;

TEST_F(iv_usrmod_files, write_usrvar_creates_no_file) {
  std::ostringstream detail;
  movra::iv_usrmod m({}, detail);
  m.write_usrvar("iv_usrmod_never_written.dat");
  EXPECT_FALSE(usrtest::scratch_test::exists("iv_usrmod_never_written.dat"));
}

// ------------------------------------------------------------------ fixtures

// The generalized Pareto quantile at u, mapped to the jump scale of the
// criterion: y = 100 (exp(x/100) - exp(0.005423)), so x = 100 log(y/100 + exp(0.005423)).
double gp_jump(double u, double xi, double sigma) {
  const double y = usrtest::gp_quantile(u, xi, sigma);
  return 100.0 * std::log(y / 100.0 + std::exp(0.005423));
}

// Periods 2..5000 with j % 97 == 2 hold 1 + j % 5 jumps, 158 in all: the
// quantiles of GP(0.25, 0.6) at the golden-ratio points frac(k phi).
// Period 1 holds three large jumps that are counted but never scored.
struct jump_fixture {
  realmat iv;
  realmat jumps;
  jump_fixture() : iv(N, 2, 0.0) {
    std::vector<double> x = {50.0, 60.0, 70.0};
    iv(1, 2) = 3.0;
    int k = 0;
    for (int j = 1; j <= N; ++j) {
      iv(j, 1) = 1000.0 + j;
      if (j >= 2 && j % 97 == 2) {
        const int n = 1 + j % 5;
        iv(j, 2) = n;
        for (int i = 0; i < n; ++i) {
          ++k;
          x.push_back(gp_jump(usrtest::golden_point(k), 0.25, 0.6));
        }
      }
    }
    jumps = column(x);
  }
};

class iv_objfun : public usrtest::iv_criterion_test {
protected:
  iv_objfun() : iv_criterion_test("iv.dat", "jumps.dat") {}
  // A table with the given counts in periods 1, 2, ... and zeros after.
  static realmat counts(std::initializer_list<double> n) {
    realmat iv(N, 2, 0.0);
    int j = 1;
    for (double v : n)
      iv(j++, 2) = v;
    return iv;
  }
  jump_fixture fx;
};

// ------------------------------------------------------------------ values

TEST_F(iv_objfun, zero_at_the_generalized_pareto_maximum_likelihood_estimate) {
  // (xi, 100 sigma) maximising the GP likelihood of the transformed jumps of
  // periods 2..5000, by Newton's method on the score equations in Python.
  const realmat mle = column({0.23692343206669431, 60.641793882635383});
  EXPECT_NEAR(value_of(fx.iv, fx.jumps, mle), 0.0, 1e-12);
  // Away from it the criterion is clearly positive.
  EXPECT_GT(value_of(fx.iv, fx.jumps, column({0.3, 60.641793882635383})), 1e-3);
  EXPECT_GT(value_of(fx.iv, fx.jumps, column({0.23692343206669431, 55.0})), 1e-3);
}

TEST_F(iv_objfun, matches_an_independent_evaluation) {
  // (c/2) mbar' S^-1 mbar computed in Python from its definition, with c
  // = 161 (period 1's three jumps counted) and S over the scored periods.
  struct value_case {
    double xi, s100, value;
  };
  for (const value_case& v :
       {value_case{0.3, 50.0, 3.234925931640884}, value_case{0.2, 70.0, 1.9644487909033042}})
    EXPECT_NEAR(value_of(fx.iv, fx.jumps, column({v.xi, v.s100})), v.value, 1e-11 * v.value);
}

TEST_F(iv_objfun, covariance_takes_a_pair_where_both_score_sums_are_non_zero) {
  // A jump on the threshold, x = 0.5423, has y = 0 and gives its period the
  // score sums (-1/sigma, 0). Some periods hold only such a jump; there the
  // two rules for S(1,2) part.
  const double on_threshold = 0.5423;
  ASSERT_EQ(std::exp(on_threshold / 100.0), std::exp(0.005423));
  realmat iv(N, 2, 0.0);
  std::vector<double> x = {30.0, 40.0}; // period 1: stepped over, counted
  iv(1, 2) = 2.0;
  std::vector<std::vector<double>> scored; // y of each scored period
  int c = 2;
  int k = 0;
  for (int j = 2; j <= N; ++j) {
    std::vector<double> stretch;
    if (j % 53 == 2) { // ordinary jumps
      for (int i = 0; i < 1 + j % 3; ++i)
        stretch.push_back(gp_jump(usrtest::golden_point(++k), 0.25, 0.6));
    } else if (j % 71 == 5) { // the threshold jump alone
      stretch.push_back(on_threshold);
    } else if (j % 113 == 7) { // the threshold jump among ordinary ones
      stretch = {gp_jump(usrtest::golden_point(++k), 0.25, 0.6), on_threshold};
    }
    if (stretch.empty())
      continue;
    iv(j, 2) = static_cast<double>(stretch.size());
    c += static_cast<int>(stretch.size());
    std::vector<double> ys;
    for (double v : stretch) {
      x.push_back(v);
      ys.push_back((std::exp(v / 100.0) - std::exp(0.005423)) * 100.0);
    }
    scored.push_back(ys);
  }
  const realmat jumps = column(x);
  for (const std::vector<double>& at : {std::vector<double>{0.25, 60.0}, {0.4, 80.0}})
    expect_s_rule(iv, jumps, scored, c, at, usrtest::s_rule::pair_nonzero,
                  usrtest::s_rule::row_nonzero);
}

TEST_F(iv_objfun, period_one_and_column_one_are_not_scored) {
  const realmat at = column({0.3, 50.0});
  const double base = value_of(fx.iv, fx.jumps, at);
  realmat iv = fx.iv;
  for (int j = 1; j <= N; ++j)
    iv(j, 1) = -7.5 * j;
  realmat jumps = fx.jumps;
  jumps[1] = -300.0;
  jumps[3] = 1e6;
  EXPECT_EQ(value_of(iv, jumps, at), base);
  // Period 1's count moves every later stretch and the divisor.
  realmat shifted = fx.iv;
  shifted(1, 2) = 2.0;
  EXPECT_NE(value_of(shifted, fx.jumps, at), base);
}

TEST_F(iv_objfun, counts_are_truncated) {
  const realmat jumps = column({1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
  const realmat at = column({0.4, 80.0});
  const double whole = value_of(counts({0, 2, 0, 1, 3}), jumps, at);
  EXPECT_TRUE(std::isfinite(whole));
  EXPECT_EQ(value_of(counts({0, 2.9, 0.5, 1.99, 3}), jumps, at), whole);
}

TEST_F(iv_objfun, copies_and_parms_leave_the_value) {
  put_inputs(fx.iv, fx.jumps);
  std::ostringstream detail;
  movra::iv_objfun f("unused.hesk", detail);
  const realmat at = column({0.3, 50.0});
  const double v = f(at);
  f.set_parms(column({9.0, 9.0}));
  EXPECT_EQ(f(at), v);
  EXPECT_LIB_ERROR(f.set_parms(realmat(1, 2, 0.0)),
                   "Error, iv_objfun, set_parms, wrong diminsions");
  EXPECT_LIB_ERROR(f.set_parms(realmat(2, 2, 0.0)),
                   "Error, iv_objfun, set_parms, wrong diminsions");

  libdorl::objfun_base* copy = f.new_objfun();
  EXPECT_EQ((*copy)(at), v);
  f.delete_objfun(copy);
  f.delete_objfun(nullptr);

  const movra::iv_objfun g(f);
  EXPECT_EQ(g(at), v);
  put_inputs(counts({0, 1, 1}), column({1.0, 2.0}));
  movra::iv_objfun h("unused.hesk", detail);
  EXPECT_NE(h(at), v);
  h = f;
  EXPECT_EQ(h(at), v);
  const movra::iv_objfun& self = h;
  h = self;
  EXPECT_EQ(h(at), v);

  EXPECT_TRUE(f.write_diagnostics("iv_objfun.diagnostics.dat"));
  EXPECT_FALSE(exists("iv_objfun.diagnostics.dat"));
}

TEST_F(iv_objfun, default_constructor_ends_the_run) {
  EXPECT_LIB_ERROR(movra::iv_objfun f, "Error, iv_objfun, default constructor got called");
}

TEST_F(iv_objfun, evaluation_allocates_nothing_per_period_or_jump) {
  // The fixture's 158 scored jumps, and about 10000 with every period
  // holding some: an evaluation makes the same few allocations on both.
  realmat dense(N, 2, 0.0);
  std::vector<double> x;
  for (int j = 1; j <= N; ++j) {
    dense(j, 2) = 1 + j % 3;
    for (int i = 0; i < 1 + j % 3; ++i)
      x.push_back(gp_jump(usrtest::golden_point(static_cast<int>(x.size()) + 1), 0.25, 0.6));
  }
  const realmat at = column({0.3, 50.0});
  const long sparse_made = warm_allocations(fx.iv, fx.jumps, at);
  EXPECT_EQ(sparse_made, warm_allocations(dense, column(x), at));
  EXPECT_LE(sparse_made, 12);
}

// ------------------------------------------------------------------ report

TEST_F(iv_objfun, construction_writes_the_model_report) {
  put_inputs(realmat(N + 1000, 3, 1.0), fx.jumps); // extra rows and columns are ignored
  std::ostringstream detail;
  movra::iv_objfun f("unused.hesk", detail);
  EXPECT_EQ(detail.str(), model_report(5000, fx.jumps));

  // A jump vector of fewer than six rows is listed whole.
  put("jumps.dat", column({1.5, 2.5}));
  std::ostringstream short_detail;
  movra::iv_objfun g("unused.hesk", short_detail);
  std::ostringstream listed;
  listed << column({1.5, 2.5}) << '\n' << identity2() << '\n';
  const std::string text = short_detail.str();
  EXPECT_EQ(text.substr(text.size() - listed.str().size()), listed.str());
}

// ------------------------------------------------------------------ faults

TEST_F(iv_objfun, no_jump_at_all_is_a_data_fault) {
  const movra::iv_objfun f = criterion_on(counts({}), column({1.0}));
  EXPECT_LIB_ERROR(f(column({0.3, 50.0})), "Error, dcnd, negative diagonal element");
}

TEST_F(iv_objfun, not_a_number_where_no_period_enters_the_covariance) {
  // Only period 1 holds jumps: the count is positive, S is zero.
  EXPECT_TRUE(std::isnan(value_of(counts({3}), column({1.0, 2.0, 3.0}), column({0.3, 50.0}))));
}

TEST_F(iv_objfun, not_a_number_for_scores_that_are_not_finite) {
  // x = -90 maps to y = -59.9: 1 + a y / b < 0 at (1, 50) inside the support.
  const realmat iv = counts({0, 2, 1});
  const realmat jumps = column({1.0, -90.0, 2.0});
  const double v = value_of(iv, jumps, column({1.0, 50.0}));
  EXPECT_TRUE(std::isnan(v));
  // The same data at a scale that keeps every h positive give a number.
  EXPECT_TRUE(std::isfinite(value_of(iv, jumps, column({0.001, 50.0}))));
}

TEST_F(iv_objfun, bad_counts_and_stretches_are_range_errors) {
  const realmat at = column({0.3, 50.0});
  const realmat jumps = column({1.0, 2.0, 3.0});
  struct bad_case {
    std::vector<double> n;
  };
  const std::vector<bad_case> cases = {
      {{0, 3e9}},     // count beyond int
      {{0, 1, -3e9}}, // beyond int, negative
      {{1e300}},      // period 1 alone
      {{-1, 2}},      // offset below zero
      {{0, 2, 2}},    // stretch past the last jump
  };
  for (const bad_case& c : cases) {
    realmat iv(N, 2, 0.0);
    for (size_t j = 0; j < c.n.size(); ++j)
      iv(static_cast<int>(j) + 1, 2) = c.n[j];
    const movra::iv_objfun f = criterion_on(iv, jumps);
    EXPECT_LIB_ERROR(f(at), range_error);
  }
  const movra::iv_objfun f = criterion_on(counts({0, 1}), jumps);
  EXPECT_LIB_ERROR(f(column({0.3})), range_error);
}

TEST_F(iv_objfun, jumps_that_are_not_finite_are_named_at_construction) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct bad_jumps {
    std::vector<std::pair<int, double>> set; // 1-based element, value
    std::string warning;
    bool has_value; // only period 1, never scored, holds them
  };
  const std::string head = "Warning, movrausr, jumps.dat holds ";
  const std::vector<bad_jumps> cases = {
      {{{17, nan}}, head + "1 value that is not finite, nan at element 17", false},
      {{{40, 5.0}, {100, -inf}, {17, inf}, {3, nan}},
       head + "3 values that are not finite, the first nan at element 3",
       false},
      {{{158, -nan}, {161, inf}},
       head + "2 values that are not finite, the first -nan at element 158",
       false},
      {{{2, nan}, {1, -inf}},
       head + "2 values that are not finite, the first -inf at element 1",
       true},
  };
  for (const bad_jumps& c : cases) {
    realmat jumps = fx.jumps;
    for (const auto& e : c.set)
      jumps[e.first] = e.second;
    put_inputs(fx.iv, jumps);
    testsupport::warning_log log;
    std::ostringstream detail;
    movra::iv_objfun f("unused.hesk", detail);
    EXPECT_EQ(log.messages(), std::vector<std::string>{c.warning});
    // The report and the value are as they were without the warning.
    EXPECT_EQ(detail.str(), model_report(5000, jumps));
    EXPECT_EQ(std::isnan(f(column({0.3, 50.0}))), !c.has_value) << c.warning;
  }
  // Finite jumps give no warning.
  put_inputs(fx.iv, fx.jumps);
  testsupport::warning_log log;
  std::ostringstream detail;
  movra::iv_objfun f("unused.hesk", detail);
  EXPECT_TRUE(log.messages().empty());
}

TEST_F(iv_objfun, negative_counts_are_range_errors) {
  // Each table below evaluated without a message before negative counts were
  // refused: its counts leave every stretch inside the jump vector.
  const realmat at = column({0.3, 50.0});
  struct negative_case {
    int period;
    double count;
  };
  for (const negative_case& c : {negative_case{N, -100.0}, negative_case{2500, -1.0},
                                 negative_case{4999, -3.0}, negative_case{N, -1.5}}) {
    realmat iv = fx.iv;
    iv(c.period, 2) = c.count;
    const movra::iv_objfun f = criterion_on(iv, fx.jumps);
    SCOPED_TRACE(testing::Message() << c.period << " " << c.count);
    EXPECT_LIB_ERROR(f(at), range_error);
  }
  // Periods 1 and 2 both reach the jumps 1 and 2 with period 2's count -1.
  const movra::iv_objfun f = criterion_on(counts({2, -1, 1, 2}), column({1.0, 2.0, 3.0, 4.0}));
  EXPECT_LIB_ERROR(f(at), range_error);
  // A count above -1 truncates to 0 and is no fault.
  realmat iv = fx.iv;
  iv(N, 2) = -0.9;
  EXPECT_EQ(value_of(iv, fx.jumps, at), value_of(fx.iv, fx.jumps, at));
}

TEST_F(iv_objfun, input_files_must_exist_and_cover_every_period) {
  std::ostringstream detail;
  EXPECT_LIB_ERROR(movra::iv_objfun("unused.hesk", detail),
                   "Error, realmat, vecread, cannot open iv.dat");
  put("iv.dat", realmat(N, 2, 0.0));
  EXPECT_LIB_ERROR(movra::iv_objfun("unused.hesk", detail),
                   "Error, realmat, vecread, cannot open jumps.dat");
  put("jumps.dat", column({1.0}));
  for (const realmat& iv : {realmat(N - 1, 2, 0.0), realmat(N, 1, 0.0)}) {
    put("iv.dat", iv);
    EXPECT_LIB_ERROR(movra::iv_objfun("unused.hesk", detail), range_error);
  }
}

} // namespace
