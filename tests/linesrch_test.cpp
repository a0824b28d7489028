#include "linesrch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/handlers.h"
#include "support/matrices.h"
#include "support/scalar_fn.h"

namespace {

using libcpp::linesrch;

using testsupport::column;
using testsupport::row;
using testsupport::scalar_fn;

// phi(a) = (a - 1)^2 along d = 1 from x0 = 0.
scalar_fn shifted_square() {
  scalar_fn f;
  f.value = [](const realmat& x) { return (x[1] - 1.0) * (x[1] - 1.0); };
  f.gradient = [](const realmat& x) { return row({2.0 * (x[1] - 1.0)}); };
  return f;
}

struct start {
  realmat x0;
  realmat f0;
  realmat F0;
};

start at(scalar_fn& f, const realmat& x0) {
  start s;
  s.x0 = x0;
  f.get_F(x0, s.f0, s.F0);
  f.points.clear();
  return s;
}

double dot(const realmat& F, const realmat& d) {
  double s = 0.0;
  for (int i = 1; i <= len(d); ++i)
    s += F[i] * d[i];
  return s;
}

TEST(linesrch, first_trial_at_the_minimum_is_accepted) {
  scalar_fn f = shifted_square();
  start s = at(f, column({0.0}));
  linesrch ls(f);
  realmat x1, f1, F1;
  const double a = ls.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1);
  EXPECT_EQ(ls.get_termination_code(), 0);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(f.points.size(), 1u);
}

TEST(linesrch, overshoot_is_sectioned_by_the_cubic_onto_the_minimum) {
  scalar_fn f = shifted_square();
  start s = at(f, column({0.0}));
  linesrch ls(f);
  ls.set_initial_guess(4.0);
  realmat x1, f1, F1;
  const double a = ls.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1);
  EXPECT_EQ(ls.get_termination_code(), 0);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(f.points.size(), 2u);
  EXPECT_EQ(x1[1], 1.0);
  EXPECT_EQ(f1[1], 0.0);
}

TEST(linesrch, sectioning_compares_with_the_point_evaluated_just_before) {
  // phi(a) = (a - 1)^2 + 0.02 sin(30 a), phi(0) = 1, phi'(0) = -1.4: from the
  // trial 3 the interval [0, 3] is sectioned. The accepted step lies above
  // the lowest value seen, which a comparison with the best end of the
  // interval would never allow.
  scalar_fn f;
  f.value = [](const realmat& x) {
    return (x[1] - 1.0) * (x[1] - 1.0) + 0.02 * std::sin(30.0 * x[1]);
  };
  f.gradient = [](const realmat& x) {
    return row({2.0 * (x[1] - 1.0) + 0.6 * std::cos(30.0 * x[1])});
  };
  start s = at(f, column({0.0}));
  linesrch ls(f);
  ls.set_initial_guess(3.0);
  realmat x1, f1, F1;
  const double a = ls.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1);
  EXPECT_EQ(ls.get_termination_code(), 0);
  ASSERT_EQ(f.points.size(), 4u);
  EXPECT_EQ(f.points[0][1], 3.0);
  EXPECT_EQ(a, f.points[3][1]);
  EXPECT_EQ(x1[1], a);

  const double phi0 = 1.0, g0 = -1.4, rho = 0.01, sigma = 0.1;
  std::vector<double> al, v, g;
  for (const realmat& p : f.points) {
    al.push_back(p[1]);
    v.push_back(f.value(p));
    g.push_back(f.gradient(p)[1]);
  }
  auto decrease = [&](int i) { return v[i] <= phi0 + (al[i] * rho) * g0; };
  // The second point decreases enough but is too steep: it becomes the good end.
  EXPECT_TRUE(decrease(1));
  EXPECT_GT(std::fabs(g[1]), -sigma * g0);
  EXPECT_LT(g[1], 0.0);
  // The third decreases enough too, but lies above the point before it.
  EXPECT_TRUE(decrease(2));
  EXPECT_GT(v[2], v[1]);
  // The fourth lies above the good end, below the point before it, and is
  // accepted by the slope condition.
  EXPECT_TRUE(decrease(3));
  EXPECT_GT(v[3], v[1]);
  EXPECT_LT(v[3], v[2]);
  EXPECT_LE(std::fabs(g[3]), -sigma * g0);
}

struct wolfe_case {
  std::string name;
  scalar_fn f;
  realmat x0;
  realmat d; // empty: steepest descent
  double max_guess = 1e300;
};

std::vector<wolfe_case> wolfe_cases() {
  std::vector<wolfe_case> cases;
  {
    wolfe_case c{"shifted square", shifted_square(), column({0.0}), column({1.0})};
    cases.push_back(c);
  }
  cases.push_back({"Rosenbrock", testsupport::rosenbrock(), column({-1.2, 1.0}), realmat()});
  {
    scalar_fn f; // a double well with a tilt
    f.value = [](const realmat& x) { return std::pow(x[1], 4) - 2.0 * x[1] * x[1] + 0.5 * x[1]; };
    f.gradient = [](const realmat& x) { return row({4.0 * std::pow(x[1], 3) - 4.0 * x[1] + 0.5}); };
    cases.push_back({"double well", f, column({2.0}), realmat()});
  }
  {
    scalar_fn f;
    f.value = [](const realmat& x) { return std::exp(x[1]) + std::exp(-x[1]); };
    f.gradient = [](const realmat& x) { return row({std::exp(x[1]) - std::exp(-x[1])}); };
    // exp overflows beyond |x| of about 709: no initial guess of 1000 here.
    cases.push_back({"cosh", f, column({3.0}), realmat(), 10.0});
  }
  {
    scalar_fn f; // far minimum on a shallow bowl: needs extrapolation
    f.value = [](const realmat& x) { return 1e-3 * (x[1] - 100.0) * (x[1] - 100.0); };
    f.gradient = [](const realmat& x) { return row({2e-3 * (x[1] - 100.0)}); };
    cases.push_back({"shallow bowl", f, column({0.0}), column({1.0})});
  }
  {
    scalar_fn f;
    f.value = [](const realmat& x) {
      return std::log(1.0 + x[1] * x[1]) + std::log(1.0 + 4.0 * x[2] * x[2]);
    };
    f.gradient = [](const realmat& x) {
      return row({2.0 * x[1] / (1.0 + x[1] * x[1]), 8.0 * x[2] / (1.0 + 4.0 * x[2] * x[2])});
    };
    cases.push_back({"log bowls", f, column({2.5, -1.5}), realmat()});
  }
  {
    scalar_fn f; // a narrow well
    f.value = [](const realmat& x) { return -std::exp(-50.0 * (x[1] - 0.3) * (x[1] - 0.3)); };
    f.gradient = [](const realmat& x) {
      return row({100.0 * (x[1] - 0.3) * std::exp(-50.0 * (x[1] - 0.3) * (x[1] - 0.3))});
    };
    cases.push_back({"narrow well", f, column({0.15}), column({1.0})});
  }
  return cases;
}

TEST(linesrch, accepted_steps_satisfy_the_strong_wolfe_conditions) {
  const double rho = 0.01;
  const double sigma = 0.1;
  for (wolfe_case& c : wolfe_cases()) {
    for (double guess : {1e-3, 0.1, 1.0, 10.0, 1000.0}) {
      if (guess > c.max_guess)
        continue;
      start s = at(c.f, c.x0);
      const realmat d = len(c.d) > 0 ? c.d : realmat(-1.0 * realmat(T(s.F0)));
      const double phi0 = s.f0[1];
      const double g0 = dot(s.F0, d);
      ASSERT_LT(g0, 0.0);
      linesrch ls(c.f);
      ls.set_initial_guess(guess);
      realmat x1, f1, F1;
      const double a = ls.search(d, -1e300, s.x0, s.f0, s.F0, x1, f1, F1);
      ASSERT_EQ(ls.get_termination_code(), 0) << c.name << " guess " << guess;
      EXPECT_GT(a, 0.0);
      // x1, f1, F1 are the accepted point, its value and gradient.
      for (int i = 1; i <= len(d); ++i)
        EXPECT_EQ(x1[i], s.x0[i] + a * d[i]);
      EXPECT_EQ(f1[1], c.f.value(x1));
      const double phi = f1[1];
      const double g = dot(F1, d);
      EXPECT_LE(phi, phi0 + a * rho * g0) << c.name << " guess " << guess;
      EXPECT_LE(std::fabs(g), -sigma * g0) << c.name << " guess " << guess;
    }
  }
}

TEST(linesrch, a_step_at_or_below_the_floor_is_accepted_and_the_floor_caps_the_first_trial) {
  scalar_fn f = shifted_square();
  start s = at(f, column({0.0}));
  linesrch ls(f);
  ls.set_initial_guess(0.5);
  realmat x1, f1, F1;
  // phi(0.5) = 0.25 is below the floor 0.5 though the slope test fails.
  EXPECT_EQ(ls.search(column({1.0}), 0.5, s.x0, s.f0, s.F0, x1, f1, F1), 0.5);
  EXPECT_EQ(ls.get_termination_code(), 0);

  // The sufficient-decrease line reaches f_bar = 0.9 at mu = 0.1 / 0.02 = 5:
  // the first trial is 5 rather than the initial guess 10.
  f.points.clear();
  ls.set_initial_guess(10.0);
  ls.search(column({1.0}), 0.9, s.x0, s.f0, s.F0, x1, f1, F1);
  ASSERT_FALSE(f.points.empty());
  EXPECT_DOUBLE_EQ(f.points[0][1], 5.0);
}

TEST(linesrch, ascent_direction_is_refused_without_evaluation) {
  scalar_fn f = shifted_square();
  start s = at(f, column({0.0}));
  linesrch ls(f);
  realmat x1(1, 1, 7.0), f1(1, 1, 8.0), F1(1, 1, 9.0);
  EXPECT_EQ(ls.search(column({-1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1), 0.0);
  EXPECT_EQ(ls.get_termination_code(), 8);
  EXPECT_TRUE(f.points.empty());
  EXPECT_EQ(x1[1], 7.0);
  EXPECT_EQ(f1[1], 8.0);
  EXPECT_EQ(F1[1], 9.0);
}

TEST(linesrch, zero_slope_evaluates_only_finite_points_and_accepts) {
  // At a stationary point with a zero direction every trial is x0 itself;
  // the step to the floor is infinite, not -inf.
  scalar_fn f = shifted_square();
  start s = at(f, column({1.0}));
  linesrch ls(f);
  realmat x1, f1, F1;
  const double a = ls.search(column({0.0}), -0.5, s.x0, s.f0, s.F0, x1, f1, F1);
  EXPECT_EQ(ls.get_termination_code(), 0);
  EXPECT_TRUE(std::isfinite(a));
  EXPECT_GT(a, 0.0);
  EXPECT_EQ(x1[1], 1.0);
  ASSERT_FALSE(f.points.empty());
  for (const realmat& p : f.points)
    EXPECT_TRUE(std::isfinite(p[1]));

  // A direction along which the function is flat behaves the same way.
  scalar_fn g;
  g.value = [](const realmat& x) { return x[2] * x[2]; };
  g.gradient = [](const realmat& x) { return row({0.0, 2.0 * x[2]}); };
  start t = at(g, column({3.0, 0.0}));
  linesrch lg(g);
  lg.search(column({1.0, 0.0}), -0.5, t.x0, t.f0, t.F0, x1, f1, F1);
  EXPECT_EQ(lg.get_termination_code(), 0);
  for (const realmat& p : g.points)
    EXPECT_TRUE(std::isfinite(p[1]));
}

TEST(linesrch, outputs_may_be_the_inputs) {
  scalar_fn f = shifted_square();
  realmat x = column({0.0});
  realmat fx;
  realmat Fx;
  f.get_F(x, fx, Fx);
  linesrch ls(f);
  ls.set_initial_guess(4.0);
  EXPECT_EQ(ls.search(column({1.0}), -1e10, x, fx, Fx, x, fx, Fx), 1.0);
  EXPECT_EQ(x[1], 1.0);
  EXPECT_EQ(fx[1], 0.0);
  EXPECT_EQ(Fx[1], 0.0);
}

TEST(linesrch, failures_have_their_codes_and_return_zero) {
  struct cfg {
    const char* name;
    std::function<bool(const realmat&)> fails;
    bool nan_instead;
    int code;
  };
  // With guess 4 the first trial (x = 4) brackets and the second is x = 1.
  const std::vector<cfg> cases = {
      {"fails while bracketing", [](const realmat& x) { return x[1] > 2.0; }, false, 2},
      {"NaN while bracketing", [](const realmat& x) { return x[1] > 2.0; }, true, 3},
      {"fails while sectioning", [](const realmat& x) { return x[1] < 2.0; }, false, 5},
      {"NaN while sectioning", [](const realmat& x) { return x[1] < 2.0; }, true, 6},
  };
  for (const cfg& c : cases) {
    scalar_fn f = shifted_square();
    start s = at(f, column({0.0}));
    if (c.nan_instead) {
      auto bad = c.fails;
      f.value = [bad](const realmat& x) {
        return bad(x) ? std::numeric_limits<double>::quiet_NaN() : (x[1] - 1.0) * (x[1] - 1.0);
      };
    } else {
      f.fails = c.fails;
    }
    linesrch ls(f);
    ls.set_initial_guess(4.0);
    realmat x1, f1, F1;
    EXPECT_EQ(ls.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1), 0.0) << c.name;
    EXPECT_EQ(ls.get_termination_code(), c.code) << c.name;
  }
}

TEST(linesrch, pass_limits_end_each_phase) {
  // A bowl a million steps away: bracketing extrapolates by at most a factor
  // of ten per pass.
  scalar_fn far;
  far.value = [](const realmat& x) { return 1e-12 * (x[1] - 1e6) * (x[1] - 1e6); };
  far.gradient = [](const realmat& x) { return row({2e-12 * (x[1] - 1e6)}); };
  start s = at(far, column({0.0}));
  linesrch ls(far);
  ls.set_initial_guess(1e-3);
  ls.set_iter_limit(2);
  realmat x1, f1, F1;
  EXPECT_EQ(ls.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1), 0.0);
  EXPECT_EQ(ls.get_termination_code(), 4);
  EXPECT_EQ(far.points.size(), 3u); // passes 1 to 3; the third exceeds the limit

  // Strictly increasing along d from a minimum: sectioning never finds a
  // decrease and stops at its limit.
  scalar_fn up = shifted_square();
  start t = at(up, column({1.0}));
  linesrch lu(up);
  lu.set_iter_limit(5);
  EXPECT_EQ(lu.search(column({1.0}), -1e10, t.x0, t.f0, t.F0, x1, f1, F1), 0.0);
  EXPECT_EQ(lu.get_termination_code(), 7);
}

TEST(linesrch, setters_refuse_values_out_of_range) {
  scalar_fn f = shifted_square();
  start s = at(f, column({0.0}));
  realmat x1, f1, F1;
  {
    // Refused silently: the first trial stays at 1 and is accepted.
    linesrch ls(f);
    ls.set_iter_limit(0);
    ls.set_solution_tolerance(0.0);
    ls.set_initial_guess(-1.0);
    ls.set_sigma(0.005);
    ls.set_sigma(0.05);
    EXPECT_EQ(ls.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1), 1.0);
    EXPECT_EQ(ls.get_termination_code(), 0);
  }
  {
    linesrch ls(f);
    ls.set_warning_messages(true);
    EXPECT_LIB_WARN(ls.set_iter_limit(0), "Warning, linesrch, iter_limit not set");
    EXPECT_LIB_WARN(ls.set_solution_tolerance(0.0),
                    "Warning, linesrch, solution_tolerance not set");
    EXPECT_LIB_WARN(ls.set_initial_guess(-1.0), "Warning, linesrch, initial_guess not set");
    EXPECT_LIB_WARN(ls.set_sigma(0.005), "Warning, linesrch, sigma not set");
    EXPECT_LIB_WARN(ls.set_sigma(0.05), "Warning, linesrch, sigma not set");
  }
  {
    // sigma 0.5 accepts phi'(0.6) = -0.8, which sigma 0.1 refuses.
    linesrch strict(f);
    strict.set_initial_guess(0.6);
    f.points.clear();
    strict.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1);
    EXPECT_GT(f.points.size(), 1u);
    linesrch loose(f);
    loose.set_initial_guess(0.6);
    loose.set_sigma(0.5);
    f.points.clear();
    EXPECT_EQ(loose.search(column({1.0}), -1e10, s.x0, s.f0, s.F0, x1, f1, F1), 0.6);
    EXPECT_EQ(f.points.size(), 1u);
  }
}

} // namespace
