/*
 * Drives the quasi-Newton minimiser nlopt over small functions with known answers and checks the
 * point it returns, its termination code, its BFGS matrix, its warnings and its printed report. A
 * test fills a scalar_fn with value, gradient and sometimes fails callbacks, hands it to nlopt,
 * applies any settings before calling minimize, and reads results back afterwards. The scalar_fn
 * also records evaluated points, which tests read from their own object after the run. Expected
 * reports and line search results are rebuilt independently with starbox, table_row and linesrch,
 * then compared exactly.
 */
#include "nlopt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "linesrch.h"
#include "starbox.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"
#include "support/scalar_fn.h"

namespace {

using libcpp::nlopt;

using testsupport::column;
using testsupport::rosenbrock;
using testsupport::row;
using testsupport::scalar_fn;

// (x1 - 1)^2 + (x2 - 2)^2: from (3, -1) the first line search lands exactly
// on the minimiser (1, 2), where the next direction is zero.
scalar_fn separable() {
  // At (3, -1) the gradient is (4, -6), so steepest descent moves along (-4, 6), and a step of 0.5
  // gives (3 - 2, -1 + 3) = (1, 2). The tests that expect exact equality depend on these small,
  // exactly representable numbers.
  scalar_fn f;
  f.value = [](const realmat& x) {
    return (x[1] - 1.0) * (x[1] - 1.0) + (x[2] - 2.0) * (x[2] - 2.0);
  };
  // Gradients are 1 x n rows while points are n x 1 columns, hence the transposes wherever a
  // gradient becomes a direction.
  f.gradient = [](const realmat& x) { return row({2.0 * (x[1] - 1.0), 2.0 * (x[2] - 2.0)}); };
  return f;
}

// False as soon as one element is NaN or infinite; an empty matrix counts as finite. Elements are
// indexed from 1.
bool all_finite(const realmat& a) {
  for (int k = 1; k <= len(a); ++k)
    if (!std::isfinite(a[k]))
      return false;
  return true;
}

TEST(nlopt, reaches_the_minimiser_of_an_spd_quadratic) {
  // f = x'Ax/2 - b'x with b = A x*, minimised at x*.
  const double A[3][3] = {{4.0, 1.0, 0.5}, {1.0, 3.0, 0.2}, {0.5, 0.2, 2.0}};
  const double xs[3] = {1.0, -2.0, 0.5};
  double b[3];
  // Working back from xs makes the minimiser known in advance: b = (2.25, -4.9, 1.1), and the
  // gradient Ax - b is zero exactly where x = xs.
  for (int i = 0; i < 3; ++i)
    b[i] = A[i][0] * xs[0] + A[i][1] * xs[1] + A[i][2] * xs[2];
  scalar_fn f;
  f.value = [&](const realmat& x) {
    double v = 0.0;
    for (int i = 0; i < 3; ++i) {
      double Ax = 0.0;
      for (int j = 0; j < 3; ++j)
        Ax += A[i][j] * x[j + 1];
      v += 0.5 * x[i + 1] * Ax - b[i] * x[i + 1];
    }
    return v;
  };
  // Ax - b is the gradient only because A is symmetric; changing one off-diagonal entry without
  // its mirror would make value and gradient disagree.
  f.gradient = [&](const realmat& x) {
    realmat g(1, 3);
    for (int i = 0; i < 3; ++i) {
      double Ax = 0.0;
      for (int j = 0; j < 3; ++j)
        Ax += A[i][j] * x[j + 1];
      g[i + 1] = Ax - b[i];
    }
    return g;
  };
  nlopt opt(f);
  realmat x_stop;
  ASSERT_TRUE(opt.minimize(column({5.0, 5.0, -5.0}), x_stop));
  EXPECT_LE(opt.get_termination_code(), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(x_stop[i + 1], xs[i], 1e-5);
  // The BFGS approximation tends to the inverse Hessian A^-1: H A ~ I.
  const realmat H = opt.get_H_matrix();
  // The tolerance is far looser than the one on x_stop because the approximation is built from the
  // few steps taken and need not have settled when the point has.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double HA = 0.0;
      for (int k = 1; k <= 3; ++k)
        HA += H(i, k) * A[k - 1][j - 1];
      EXPECT_NEAR(HA, i == j ? 1.0 : 0.0, 0.1);
    }
}

TEST(nlopt, reaches_the_minimiser_of_rosenbrocks_function) {
  scalar_fn f = rosenbrock();
  nlopt opt(f);
  realmat x_stop;
  ASSERT_TRUE(opt.minimize(column({-1.2, 1.0}), x_stop));
  EXPECT_NEAR(x_stop[1], 1.0, 1e-4);
  EXPECT_NEAR(x_stop[2], 1.0, 1e-4);
  EXPECT_LT(f.value(x_stop), 1e-8);
  EXPECT_GT(opt.get_iter_count(), 5);
  EXPECT_LT(opt.get_iter_count(), 100);
}

TEST(nlopt, converges_when_a_line_search_lands_on_the_minimiser) {
  // The next direction is zero and so is the slope along it.
  scalar_fn f = separable();
  // A zero direction invites 0/0 in step or slope ratios, so besides the exact answer the recorded
  // points are checked for NaN and infinity.
  nlopt opt(f);
  realmat x_stop;
  EXPECT_TRUE(opt.minimize(column({3.0, -1.0}), x_stop));
  EXPECT_EQ(opt.get_termination_code(), 0);
  EXPECT_EQ(x_stop[1], 1.0);
  EXPECT_EQ(x_stop[2], 2.0);
  for (const realmat& p : f.points)
    EXPECT_TRUE(all_finite(p));
}

TEST(nlopt, a_zero_curvature_product_skips_the_update) {
  // With tol 0 the stopping rule needs a rise in the value, so the search
  // stays at the minimiser with s = 0 and y = 0 until the iteration limit.
  scalar_fn f = separable();
  nlopt opt(f);
  opt.set_solution_tolerance(0.0);
  opt.set_iter_limit(4);
  realmat x_stop;
  // The result is false with code 11 although x_stop is the exact minimiser: it reports that the
  // limit was hit, not how good the point is. A division by the zero product of s and y would show
  // up as non-finite entries in H.
  EXPECT_FALSE(opt.minimize(column({3.0, -1.0}), x_stop));
  EXPECT_EQ(opt.get_termination_code(), 11);
  EXPECT_EQ(x_stop[1], 1.0);
  EXPECT_EQ(x_stop[2], 2.0);
  EXPECT_TRUE(all_finite(opt.get_H_matrix()));
}

TEST(nlopt, iteration_limit_zero_returns_the_first_line_search_point) {
  scalar_fn f = rosenbrock();
  const realmat x0 = column({-1.2, 1.0});
  // The first line search on its own: along -F from x0, guess 1, the floor
  // f - (|f| + 1) / 2, tolerance 1e-13.
  realmat f0, F0;
  f.get_F(x0, f0, F0);
  libcpp::linesrch ls(f);
  realmat x1, f1, F1;
  // The floor lies strictly below the starting value even when that value is zero: f = 4 gives 4 -
  // 2.5 = 1.5, and f = 0 gives -0.5. These arguments must match those nlopt uses, since x_stop is
  // compared with x1 for equality.
  ls.search(-1.0 * realmat(T(F0)), f0[1] - (std::fabs(f0[1]) + 1.0) * 0.5, x0, f0, F0, x1, f1, F1);

  nlopt opt(f);
  opt.set_iter_limit(0);
  realmat x_stop;
  EXPECT_FALSE(opt.minimize(x0, x_stop));
  EXPECT_EQ(opt.get_termination_code(), 11);
  // One iteration is counted even with a limit of 0, because the first line search runs before the
  // limit stops the run.
  EXPECT_EQ(opt.get_iter_count(), 1);
  EXPECT_MATRIX_EQ(x_stop, x1);
  EXPECT_FALSE(x_stop == x0);
}

TEST(nlopt, failures_at_the_start_leave_x_stop_at_x_start) {
  struct cfg {
    const char* name;
    double value;
    double grad;
    bool fails;
    int code;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each row spoils one quantity and leaves the ones checked earlier usable, so each code from 12
  // to 15 is reached by its own cause.
  for (const cfg& c : std::vector<cfg>{{"evaluation fails", 1.0, 1.0, true, 12},
                                       {"value infinite", inf, 1.0, false, 13},
                                       {"gradient NaN", 1.0, nan, false, 14},
                                       {"direction infinite", 1.0, 1e308, false, 15}}) {
    scalar_fn f;
    f.value = [&](const realmat&) { return c.value; };
    f.gradient = [&](const realmat&) { return row({c.grad, 1e308}); };
    f.fails = [&](const realmat&) { return c.fails; };
    nlopt opt(f);
    if (c.code == 15) {
      realmat H(2, 2, 0.0);
      H(1, 1) = 10.0;
      H(2, 2) = 10.0;
      opt.set_H_matrix(H);
    }
    const realmat x0 = column({0.5, -0.5});
    // Starts with the wrong length as well as the wrong values, so the comparison passes only if
    // minimize both resizes and overwrites it.
    realmat x_stop = column({9.0, 9.0, 9.0});
    EXPECT_FALSE(opt.minimize(x0, x_stop)) << c.name;
    EXPECT_EQ(opt.get_termination_code(), c.code) << c.name;
    EXPECT_MATRIX_EQ(x_stop, x0) << c.name;
  }
}

TEST(nlopt, failed_derivative_check_leaves_x_stop_at_x_start) {
  scalar_fn f = separable();
  f.fails = [](const realmat&) { return true; };
  nlopt opt(f);
  opt.set_check_derivatives(true);
  const realmat x0 = column({3.0, -1.0});
  // A one-element start value shows that x_stop is replaced even when the run ends this early,
  // with the same code as a failed first evaluation.
  realmat x_stop = column({7.0});
  EXPECT_FALSE(opt.minimize(x0, x_stop));
  EXPECT_MATRIX_EQ(x_stop, x0);
  EXPECT_EQ(opt.get_termination_code(), 12);
}

TEST(nlopt, derivative_check_flags_a_wrong_gradient) {
  scalar_fn good = separable();
  scalar_fn bad = separable();
  // Only the second element is wrong: at (3, -1) it gives -9 where the true slope is -6, while the
  // first agrees at 4.
  bad.gradient = [](const realmat& x) { return row({2.0 * (x[1] - 1.0), 3.0 * (x[2] - 2.0)}); };
  {
    testsupport::warning_log log;
    nlopt opt(good);
    opt.set_check_derivatives(true);
    opt.set_warning_messages(true);
    realmat x_stop;
    EXPECT_TRUE(opt.minimize(column({3.0, -1.0}), x_stop));
    EXPECT_TRUE(log.messages().empty());
  }
  {
    testsupport::warning_log log;
    nlopt opt(bad);
    opt.set_check_derivatives(true);
    opt.set_warning_messages(true);
    realmat x_stop;
    // The result is ignored on purpose, since a wrong gradient may or may not still lead to a
    // solution; only the first message matters here.
    opt.minimize(column({3.0, -1.0}), x_stop);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages()[0], "Warning, nlopt, derivatives seem wrong");
  }
}

TEST(nlopt, failed_evaluations_are_retried_with_halved_guesses) {
  // f = (x - 10)^2 from 0: the first trial of a search with guess g is
  // x = 20 g. Evaluations fail beyond 0.1, so every retry fails.
  scalar_fn f;
  f.value = [](const realmat& x) { return (x[1] - 10.0) * (x[1] - 10.0); };
  f.gradient = [](const realmat& x) { return row({2.0 * (x[1] - 10.0)}); };
  f.fails = [](const realmat& x) { return x[1] > 0.1; };
  testsupport::warning_log log;
  nlopt opt(f);
  opt.set_warning_messages(true);
  const realmat x0 = column({0.0});
  realmat x_stop;
  EXPECT_FALSE(opt.minimize(x0, x_stop));
  EXPECT_EQ(opt.get_termination_code(), 2);
  EXPECT_MATRIX_EQ(x_stop, x0);
  // The slope at 0 is -20, so the guesses 1 down to 1/32 try 20, 10, 5, 2.5, 1.25 and 0.625, all
  // beyond 0.1. Six attempts mean five recovery warnings, one per retry, followed by the failure
  // message.
  ASSERT_EQ(f.points.size(), 7u); // the start, then 1, 0.5, ..., 1/32 times 20
  for (int k = 1; k <= 6; ++k)
    EXPECT_DOUBLE_EQ(f.points[k][1], 20.0 / std::pow(2.0, k - 1));
  std::vector<std::string> want(5, "Warning, nlopt, attempt NaN recovery");
  want.push_back("Warning, nlopt, line search failed at iter = 0");
  EXPECT_EQ(log.messages(), want);

  // Once a halved guess succeeds the minimisation goes on.
  scalar_fn g = f;
  // Now 20 fails but the first retry, at 10, is allowed, and that is the minimiser. The copy also
  // carries the points recorded by f, so they are cleared.
  g.fails = [](const realmat& x) { return x[1] > 12.0; };
  g.points.clear();
  nlopt again(g);
  realmat x_end;
  EXPECT_TRUE(again.minimize(x0, x_end));
  EXPECT_NEAR(x_end[1], 10.0, 1e-6);
}

TEST(nlopt, settings_and_their_messages) {
  scalar_fn f = separable();
  nlopt opt(f);
  realmat unused;
  EXPECT_LIB_ERROR(opt.minimize(realmat(2, 2, 0.0), unused),
                   "Error, nlopt, x_start not a column vector");
  opt.set_solution_tolerance(-1.0); // silent with warnings off
  opt.set_warning_messages(true);
  EXPECT_LIB_WARN(opt.set_solution_tolerance(-1.0), "Warning, nlsolve, negative tol not set");

  // Opened after the tolerance checks so that the first logged message is the one about H. A 3 x 3
  // matrix cannot fit two variables, yet the run still succeeds from the identity.
  testsupport::warning_log log;
  opt.set_H_matrix(realmat(3, 3, 1.0));
  realmat x_stop;
  EXPECT_TRUE(opt.minimize(column({3.0, -1.0}), x_stop));
  ASSERT_FALSE(log.messages().empty());
  EXPECT_EQ(log.messages()[0],
            "Warning, nlopt, h matrix set to wrong dimensions, reset to identity");
  EXPECT_EQ(x_stop[1], 1.0);
}

// Builds one expected line: iteration, value with 17 decimals, the same value with 8 significant
// digits, then the code. The widths add up to 1 + 9 + 27 + 21 + 6 + 1 = 65 characters, counting
// the tab and the newline.
std::string table_row(int t, double f, int code) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "\t%9d%27.17e%21.8g%6d\n", t, f, f, code);
  return buf;
}

TEST(nlopt, prints_the_iteration_table) {
  scalar_fn f = separable();
  nlopt opt(f);
  std::ostringstream os;
  opt.set_output(true, &os, false);
  realmat x_stop;
  ASSERT_TRUE(opt.minimize(column({3.0, -1.0}), x_stop));
  const std::string rule = "\t" + std::string(64, '-') + "\n";
  std::string want = libcpp::starbox("/Primary Iterations//", '/');
  want +=
      "\n" + rule + "\t     iter         objective function           (repeated)  code \n" + rule;
  // Row 0 follows the first line search, which already reaches f = 0; row 1 follows the zero step
  // that ends the run.
  want += "\n" + table_row(0, 0.0, 0) + table_row(1, 0.0, 0) + "\n" + rule;
  EXPECT_EQ(os.str(), want);
  EXPECT_EQ(table_row(0, 0.0, 0).size(), 65u); // a tab and 64 columns
}

TEST(nlopt, detail_prints_each_stage) {
  scalar_fn f = separable();
  nlopt opt(f);
  std::ostringstream os;
  opt.set_output(true, &os, true);
  realmat x_stop;
  ASSERT_TRUE(opt.minimize(column({3.0, -1.0}), x_stop));
  // Stage by stage: the first search lands on (1, 2), where f = 0 and F = 0.
  const realmat x = column({1.0, 2.0});
  const realmat f0(1, 1, 0.0);
  const realmat F0(1, 2, 0.0);
  // Read after the run but expected in the iteration 1 printout, so the comparison relies on H not
  // changing once it has been printed.
  const realmat H = opt.get_H_matrix();
  // Computed like a real step instead of written as zeros, because negating a zero can give -0.0,
  // which may print differently.
  const realmat d = -(H * T(F0));
  const std::string rule = "\t" + std::string(64, '-') + "\n";
  std::ostringstream want;
  want << libcpp::starbox("/Primary Iterations//", '/') << "\n"
       << rule << "\t     iter         objective function           (repeated)  code \n"
       << rule << "\n"
       << table_row(0, 0.0, 0);
  want << "\n\t Iteration = 1\n" << libcpp::starbox("/x, f, and F//", '/') << x << f0 << F0;
  want << libcpp::starbox("/Full BFGS step//", '/') << d << H << F0;
  want << table_row(1, 0.0, 0) << "\n" << rule;
  want << libcpp::starbox("/Solution found/x, f ,F//", '/') << x << f0 << F0
       << "\n\t Line search termination code = 0\n";
  EXPECT_EQ(os.str(), want.str());
}

TEST(nlopt, messages_open_a_banner_in_the_report) {
  scalar_fn f = separable();
  f.fails = [](const realmat&) { return true; };
  nlopt opt(f);
  std::ostringstream os;
  opt.set_output(true, &os, false);
  realmat x_stop;
  EXPECT_FALSE(opt.minimize(column({3.0, -1.0}), x_stop));
  // The evaluation fails before the table is opened, so the banner is the entire report, and it
  // appears without warning messages being switched on.
  EXPECT_EQ(os.str(), std::string(libcpp::starbox("/Function evaluation failed//", '/')));
}

} // namespace
