// The user model, second build: 4750 periods read transposed from
// "iv_data_3.dat" (a stretch of X(j,2) + X(j,3) jumps, X(j,3) counted), the
// negative jumps of "jm_data_3.dat" scored by their absolute value, and a
// support with closed bounds.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr int N = 4750;
const char* const range_error = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";

TEST(iv_usrmod_second, support_is_closed) {
  std::ostringstream detail;
  movra::iv_usrmod m({}, detail);
  const std::vector<support_case> cases = {
      {{0.0, 0.0}, true},   {{0.0, 3.0}, true},   {{2.0, 0.0}, true}, {{1.0, 1.0}, true},
      {{-0.1, 1.0}, false}, {{1.0, -0.1}, false}, {{-0.5}, false},
  };
  usrtest::expect_support(m, cases);
  EXPECT_LIB_ERROR(m.support(column({0.0})), range_error);
  EXPECT_LIB_ERROR(m.support(column({2.0})), range_error);
}

// |x| = 100 log(y/100 + exp(0.005124)) for the generalized Pareto quantile y at u.
double gp_abs_jump(double u, double xi, double sigma) {
  const double y = usrtest::gp_quantile(u, xi, sigma);
  return 100.0 * std::log(y / 100.0 + std::exp(0.005124));
}

// Periods 2..4750 with j % 89 == 2 hold 1 + j % 4 negative jumps (quantiles
// of GP(0.3, 0.8) at frac(k phi), negated), j % 3 positive ones interleaved
// with them and, for even j, a zero at the end: 137 negative jumps in all.
// Period 1's stretch (-50, 7, -60) is stepped over; its two negative jumps
// are counted.
struct jump_fixture {
  realmat iv; // 3 x N, as stored in the file
  realmat jumps;
  jump_fixture() : iv(3, N, 0.0) {
    std::vector<double> x = {-50.0, 7.0, -60.0};
    iv(2, 1) = 1.0;
    iv(3, 1) = 2.0;
    int k = 0;
    int kp = 0;
    for (int j = 1; j <= N; ++j) {
      iv(1, j) = 2000.0 + j;
      if (j < 2 || j % 89 != 2)
        continue;
      const int neg = 1 + j % 4;
      const int pos = j % 3;
      const int zero = j % 2 == 0 ? 1 : 0;
      for (int i = 0; i < std::max(neg, pos); ++i) {
        if (i < neg) {
          ++k;
          x.push_back(-gp_abs_jump(usrtest::golden_point(k), 0.3, 0.8));
        }
        if (i < pos)
          x.push_back(5.0 + ++kp);
      }
      if (zero)
        x.push_back(0.0);
      iv(2, j) = pos + zero;
      iv(3, j) = neg;
    }
    jumps = column(x);
  }
};

class iv_objfun_second : public usrtest::iv_criterion_test {
protected:
  iv_objfun_second() : iv_criterion_test("iv_data_3.dat", "jm_data_3.dat") {}
  // A 3 x N table with (X(j,2), X(j,3)) of periods 1, 2, ... and zeros after.
  static realmat table(std::initializer_list<std::pair<double, double>> n) {
    realmat iv(3, N, 0.0);
    int j = 1;
    for (const auto& v : n) {
      iv(2, j) = v.first;
      iv(3, j) = v.second;
      ++j;
    }
    return iv;
  }
  jump_fixture fx;
};

TEST_F(iv_objfun_second, zero_at_the_maximum_likelihood_estimate_of_the_negative_jumps) {
  // (xi, 100 sigma) maximising the GP likelihood of |x| of the negative jumps
  // of periods 2..4750, by Newton's method on the score equations in Python.
  const realmat mle = column({0.23641466570035702, 82.68384784147554});
  EXPECT_NEAR(value_of(fx.iv, fx.jumps, mle), 0.0, 1e-12);
  EXPECT_GT(value_of(fx.iv, fx.jumps, column({0.3, 82.68384784147554})), 1e-3);
  EXPECT_GT(value_of(fx.iv, fx.jumps, column({0.23641466570035702, 75.0})), 1e-3);
}

TEST_F(iv_objfun_second, matches_an_independent_evaluation) {
  // Computed in Python from the definition: c = 139 negative jumps (period
  // 1's two counted), S over the periods with a non-zero score sum.
  struct value_case {
    double xi, s100, value;
  };
  for (const value_case& v :
       {value_case{0.4, 60.0, 5.7126182959062888}, value_case{0.2, 100.0, 2.5911294925226023}})
    EXPECT_NEAR(value_of(fx.iv, fx.jumps, column({v.xi, v.s100})), v.value, 1e-11 * v.value);
}

TEST_F(iv_objfun_second, only_negative_jumps_are_scored_and_the_stretch_advances_the_offset) {
  const realmat at = column({0.4, 60.0});
  // Period 2's stretch (-2, 3, 0) scores as the stretch (-2) alone.
  const double v = value_of(table({{0, 0}, {2, 1}, {0, 2}, {1, 1}}),
                            column({-2.0, 3.0, 0.0, -5.0, -1.0, 4.0, -3.0}), at);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(value_of(table({{0, 0}, {0, 1}, {0, 2}, {0, 1}}), column({-2.0, -5.0, -1.0, -3.0}), at),
            v);
  // Other positive jumps change nothing.
  EXPECT_EQ(value_of(table({{0, 0}, {2, 1}, {0, 2}, {1, 1}}),
                     column({-2.0, 300.0, 0.0, -5.0, -1.0, 0.5, -3.0}), at),
            v);
  // The stretch is (int) (X(j,2) + X(j,3)), the count (int) X(j,3).
  EXPECT_EQ(value_of(table({{0, 0}, {1.6, 1.6}, {0, 2}, {1, 1}}),
                     column({-2.0, 3.0, 0.0, -5.0, -1.0, 4.0, -3.0}), at),
            v);
  // Moving a stretch element from X(j,3) to X(j,2) keeps the stretches and
  // changes only the divisor.
  EXPECT_NE(value_of(table({{0, 0}, {1, 2}, {0, 2}, {1, 1}}),
                     column({-2.0, 3.0, 0.0, -5.0, -1.0, 4.0, -3.0}), at),
            v);
}

TEST_F(iv_objfun_second, covariance_takes_a_row_where_its_score_sum_is_non_zero) {
  // A jump on the threshold, |x| = 0.5124, has y = 0 and gives its period the
  // score sums (-1/sigma, 0). Some periods hold only such a jump (beside
  // jumps that are not scored); there the two rules for S(1,2) part.
  const double on_threshold = -0.5124;
  ASSERT_EQ(std::exp(on_threshold / -100.0), std::exp(0.005124));
  realmat iv(3, N, 0.0);
  std::vector<double> x = {-3.0, 4.0}; // period 1: stepped over, one counted
  iv(2, 1) = 1.0;
  iv(3, 1) = 1.0;
  std::vector<std::vector<double>> scored; // y of each scored period
  int c = 1;
  int k = 0;
  for (int j = 2; j <= N; ++j) {
    std::vector<double> stretch;
    int counted = 0;
    if (j % 53 == 2) { // ordinary negative jumps and a positive one
      for (int i = 0; i < 1 + j % 3; ++i, ++counted)
        stretch.push_back(-gp_abs_jump(usrtest::golden_point(++k), 0.3, 0.8));
      stretch.push_back(9.0);
    } else if (j % 71 == 5) { // the threshold jump alone
      stretch.push_back(on_threshold);
      ++counted;
    } else if (j % 97 == 9) { // the threshold jump beside a zero and a positive jump
      stretch = {0.0, on_threshold, 2.5};
      ++counted;
    } else if (j % 113 == 7) { // the threshold jump among ordinary ones
      stretch = {-gp_abs_jump(usrtest::golden_point(++k), 0.3, 0.8), on_threshold,
                 -gp_abs_jump(usrtest::golden_point(++k), 0.3, 0.8)};
      counted = 3;
    }
    if (stretch.empty())
      continue;
    iv(2, j) = static_cast<double>(stretch.size() - counted);
    iv(3, j) = counted;
    c += counted;
    std::vector<double> ys;
    for (double v : stretch) {
      x.push_back(v);
      if (v < 0.0)
        ys.push_back((std::exp(-v / 100.0) - std::exp(0.005124)) * 100.0);
    }
    scored.push_back(ys);
  }
  const realmat jumps = column(x);
  // Points where S is well conditioned under both rules (correlations 0.5 to
  // 0.86), so that its inverse is exact to a few units in the 13th digit.
  for (const std::vector<double>& at : {std::vector<double>{0.25, 60.0}, {0.3, 20.0}, {0.4, 80.0}})
    expect_s_rule(iv, jumps, scored, c, at, usrtest::s_rule::row_nonzero,
                  usrtest::s_rule::pair_nonzero);
}

TEST_F(iv_objfun_second, evaluation_allocates_nothing_per_period_or_jump) {
  // The fixture's 137 negative jumps, and every period holding
  // one to three negative jumps and a positive one: an evaluation makes the
  // same few allocations on both.
  realmat dense(3, N, 0.0);
  std::vector<double> x;
  int k = 0;
  for (int j = 1; j <= N; ++j) {
    dense(2, j) = 1.0;
    dense(3, j) = 1 + j % 3;
    x.push_back(4.0);
    for (int i = 0; i < 1 + j % 3; ++i)
      x.push_back(-gp_abs_jump(usrtest::golden_point(++k), 0.3, 0.8));
  }
  const realmat at = column({0.4, 60.0});
  const long sparse_made = warm_allocations(fx.iv, fx.jumps, at);
  EXPECT_EQ(sparse_made, warm_allocations(dense, column(x), at));
  EXPECT_LE(sparse_made, 12);
}

TEST_F(iv_objfun_second, period_one_and_row_one_are_not_scored) {
  const realmat at = column({0.4, 60.0});
  const double base = value_of(fx.iv, fx.jumps, at);
  realmat iv = fx.iv;
  for (int j = 1; j <= N; ++j)
    iv(1, j) = -1.0 * j;
  realmat jumps = fx.jumps;
  jumps[1] = -1e6;
  jumps[3] = 2.5;
  EXPECT_EQ(value_of(iv, jumps, at), base);
}

TEST_F(iv_objfun_second, not_a_number_on_the_closed_bounds) {
  for (const realmat& at : {column({0.0, 60.0}), column({0.4, 0.0})})
    EXPECT_TRUE(std::isnan(value_of(fx.iv, fx.jumps, at))) << at;
}

TEST_F(iv_objfun_second, not_a_number_where_no_period_enters_the_covariance) {
  // Counted jumps, none of them negative.
  EXPECT_TRUE(
      std::isnan(value_of(table({{0, 0}, {2, 1}}), column({1.0, 2.0, 3.0}), column({0.4, 60.0}))));
}

TEST_F(iv_objfun_second, not_a_number_for_scores_that_are_not_finite) {
  // |x| = 0.01 lies below the threshold, y = -0.50: 1 + a y / b < 0 at (3, 1).
  const realmat iv = table({{0, 0}, {0, 2}, {0, 1}});
  const realmat jumps = column({-0.01, -2.0, -3.0});
  EXPECT_TRUE(std::isnan(value_of(iv, jumps, column({3.0, 1.0}))));
  EXPECT_TRUE(std::isfinite(value_of(iv, jumps, column({0.01, 60.0}))));
}

TEST_F(iv_objfun_second, no_counted_jump_is_a_data_fault) {
  const movra::iv_objfun f = criterion_on(table({{0, 0}, {2, 0}}), column({1.0, 2.0}));
  EXPECT_LIB_ERROR(f(column({0.4, 60.0})), "Error, dcnd, negative diagonal element");
}

TEST_F(iv_objfun_second, stretches_must_lie_in_the_jump_vector) {
  const realmat at = column({0.4, 60.0});
  const std::vector<realmat> tables = {
      table({{0, 0}, {1, 2}}),   // the missing third element would not be scored
      table({{0, 0}, {1, 3e9}}), // count beyond int
      table({{-2, 0}, {0, 1}}),  // offset below zero
  };
  for (const realmat& iv : tables) {
    const movra::iv_objfun f = criterion_on(iv, column({-1.0, -2.0}));
    EXPECT_LIB_ERROR(f(at), range_error);
  }
}

TEST_F(iv_objfun_second, negative_counts_are_range_errors) {
  // Either truncation, (int) (X(j,2) + X(j,3)) or (int) X(j,3), below 0 is a
  // fault, in any period; each table leaves every stretch inside the jumps.
  const realmat at = column({0.4, 60.0});
  struct negative_case {
    int period;
    double x2, x3;
  };
  for (const negative_case& c :
       {negative_case{N, -100.0, 0.0}, negative_case{N, 0.5, -1.0}, negative_case{2000, 0.0, -1.0},
        negative_case{2000, -3.0, 1.0}, negative_case{1, 3.0, -1.0}, negative_case{1, 1.5, -1.2}}) {
    realmat iv = fx.iv;
    iv(2, c.period) = c.x2;
    iv(3, c.period) = c.x3;
    const movra::iv_objfun f = criterion_on(iv, fx.jumps);
    SCOPED_TRACE(testing::Message() << c.period << " " << c.x2 << " " << c.x3);
    EXPECT_LIB_ERROR(f(at), range_error);
  }
  // Values above -1 truncate to 0 and are no fault: (X(j,2), X(j,3)) =
  // (-0.5, 0.4) gives a stretch of (int) -0.1 = 0 and a count of 0, and
  // (0, -0.9) gives 0 and 0.
  realmat iv = fx.iv;
  iv(2, N) = -0.5;
  iv(3, N) = 0.4;
  const double base = value_of(fx.iv, fx.jumps, at);
  EXPECT_EQ(value_of(iv, fx.jumps, at), base);
  iv(2, N) = 0.0;
  iv(3, N) = -0.9;
  EXPECT_EQ(value_of(iv, fx.jumps, at), base);
}

TEST_F(iv_objfun_second, input_files_and_their_shapes) {
  std::ostringstream detail;
  EXPECT_LIB_ERROR(movra::iv_objfun("unused.hesk", detail),
                   "Error, realmat, vecread, cannot open iv_data_3.dat");
  put("iv_data_3.dat", realmat(3, N, 0.0));
  EXPECT_LIB_ERROR(movra::iv_objfun("unused.hesk", detail),
                   "Error, realmat, vecread, cannot open jm_data_3.dat");
  put("jm_data_3.dat", column({-1.0}));
  for (const realmat& iv : {realmat(2, N, 0.0), realmat(3, N - 1, 0.0), realmat(N, 3, 0.0)}) {
    put("iv_data_3.dat", iv);
    EXPECT_LIB_ERROR(movra::iv_objfun("unused.hesk", detail), range_error);
  }
}

TEST_F(iv_objfun_second, construction_reports_the_second_builds_periods) {
  put_inputs(realmat(4, N + 10, 1.0), fx.jumps); // extra rows and columns are ignored
  std::ostringstream detail;
  movra::iv_objfun f("unused.hesk", detail);
  EXPECT_EQ(detail.str(), model_report(4750, fx.jumps));
}

} // namespace
