// The kernels of the user model, linked from the build that this test is
// compiled for: the checked count conversion, the score sums of one period
// against central differences of the generalized Pareto log density, and
// the Parzen weight.
#include "movrausr_detail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/handlers.h"
#include "support/matrices.h"

namespace {

using movra::detail::count_of;
using movra::detail::moment;
using movra::detail::parzen;
using movra::detail::period_count;
#ifdef MOVRAUSR_SECOND_BUILD
using movra::detail::indic_sign;
#endif

const char* const range_error = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";

TEST(count_of, truncates_toward_zero_within_int) {
  struct count_case {
    double v;
    int n;
  };
  for (const count_case& c :
       {count_case{2.9, 2}, count_case{0.5, 0}, count_case{-0.5, 0}, count_case{-2.9, -2},
        count_case{2147483647.9, 2147483647}, count_case{-2147483648.9, -2147483647 - 1}})
    EXPECT_EQ(count_of(c.v), c.n) << c.v;
}

TEST(count_of, not_a_number_and_out_of_range_are_range_errors) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v :
       {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 2147483648.0, -2147483649.0, 1e300})
    EXPECT_LIB_ERROR(count_of(v), range_error);
}

TEST(period_count, negative_counts_are_range_errors) {
  struct count_case {
    double v;
    int n;
  };
  for (const count_case& c : {count_case{2.9, 2}, count_case{0.0, 0}, count_case{-0.9, 0},
                              count_case{2147483647.9, 2147483647}})
    EXPECT_EQ(period_count(c.v), c.n) << c.v;
  for (double v : {-1.0, -2.9, -2147483648.9, std::numeric_limits<double>::quiet_NaN(), 3e9})
    EXPECT_LIB_ERROR(period_count(v), range_error);
}

// Generalized Pareto log density of y with shape xi and scale sigma.
double gp_log_density(double y, double xi, double sigma) {
  return -std::log(sigma) - (1.0 / xi + 1.0) * std::log(1.0 + xi * y / sigma);
}

// (d/d sigma, d/d xi) of the summed log density, by central differences.
void gp_score_fd(const std::vector<double>& ys, double xi, double sigma, double& ds, double& dx) {
  const double hs = 1e-6 * sigma, hx = 1e-6 * xi;
  ds = 0.0;
  dx = 0.0;
  for (double y : ys) {
    ds += (gp_log_density(y, xi, sigma + hs) - gp_log_density(y, xi, sigma - hs)) / (2.0 * hs);
    dx += (gp_log_density(y, xi + hx, sigma) - gp_log_density(y, xi - hx, sigma)) / (2.0 * hx);
  }
}

using testsupport::column;

#ifndef MOVRAUSR_SECOND_BUILD

TEST(moment, scores_are_the_generalized_pareto_derivatives) {
  // Period 2 holds jumps 3..5 of J, after the two of period 1.
  realmat X(3, 2, 0.0);
  X(1, 2) = 2.0;
  X(2, 2) = 3.9;
  const std::vector<double> x = {100.0, 200.0, 1.5, 40.0, 0.7, 9.0};
  const realmat J = column(x);
  std::vector<double> ys;
  for (int i = 2; i < 5; ++i)
    ys.push_back(100.0 * (std::exp(x[i] / 100.0) - std::exp(0.005423)));
  for (const std::vector<double>& r : {std::vector<double>{0.25, 60.0}, {0.8, 150.0}}) {
    double m[2];
    moment(J, r[0], r[1] / 100.0, 2, count_of(X(2, 2)), m);
    double ds, dx;
    gp_score_fd(ys, r[0], r[1] / 100.0, ds, dx);
    EXPECT_NEAR(m[0], ds, 1e-6 * std::fabs(ds) + 1e-9);
    EXPECT_NEAR(m[1], dx, 1e-6 * std::fabs(dx) + 1e-9);
  }
  double m[2] = {1.0, 1.0};
  moment(J, 0.25, 0.6, 5, count_of(X(3, 2)), m); // no jumps
  EXPECT_EQ(m[0], 0.0);
  EXPECT_EQ(m[1], 0.0);
  EXPECT_LIB_ERROR(moment(J, 0.25, 0.6, 4, count_of(X(2, 2)), m), range_error);
}

#else

TEST(moment, scores_only_the_negative_jumps_by_their_absolute_value) {
  // Period 2's stretch of (int) (2.5 + 3.6) = 6 elements follows period 1's one.
  realmat X(3, 3, 0.0);
  X(1, 2) = 1.0;
  X(2, 2) = 2.5;
  X(2, 3) = 3.6;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {-50.0, -2.0, 3.0, 0.0, -40.0, nan, -0.9, 8.0};
  const realmat J = column(x);
  std::vector<double> ys;
  for (double a : {2.0, 40.0, 0.9})
    ys.push_back(100.0 * (std::exp(a / 100.0) - std::exp(0.005124)));
  double m[2];
  moment(J, 0.3, 0.7, 1, count_of(X(2, 2) + X(2, 3)), indic_sign, m);
  double ds, dx;
  gp_score_fd(ys, 0.3, 0.7, ds, dx);
  EXPECT_NEAR(m[0], ds, 1e-6 * std::fabs(ds));
  EXPECT_NEAR(m[1], dx, 1e-6 * std::fabs(dx));

  // The sign argument selects: 1 scores the positive jumps 3 alone.
  const int positive = 1;
  moment(J, 0.3, 0.7, 1, count_of(X(2, 2) + X(2, 3)), positive, m);
  gp_score_fd({100.0 * (std::exp(0.03) - std::exp(0.005124))}, 0.3, 0.7, ds, dx);
  EXPECT_NEAR(m[0], ds, 1e-6 * std::fabs(ds));
  EXPECT_NEAR(m[1], dx, 1e-6 * std::fabs(dx));

  // The stretch must lie in J even where nothing would be scored.
  EXPECT_LIB_ERROR(moment(J, 0.3, 0.7, 3, count_of(X(2, 2) + X(2, 3)), indic_sign, m), range_error);
}

#endif

TEST(parzen, kernel_weights) {
  struct weight_case {
    double x, w;
  };
  for (const weight_case& c :
       {weight_case{0.0, 1.0}, weight_case{0.5, 0.25}, weight_case{1.0, 0.0}, weight_case{2.0, 0.0},
        weight_case{-0.25, 0.71875}, weight_case{0.75, 0.03125},
        weight_case{std::numeric_limits<double>::quiet_NaN(), 0.0}})
    EXPECT_DOUBLE_EQ(parzen(c.x), c.w) << c.x;
}

} // namespace
