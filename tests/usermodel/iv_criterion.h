// Test support shared by the two user-model builds: the support table, the
// generalized Pareto quantile their jump fixtures are drawn from, the
// criterion computed from its definition under either rule for S, and a
// scratch-directory fixture that writes the two input files of a build and
// evaluates the criterion on them (this header counts the test program's
// allocations: include it in one source of a program).
#ifndef TESTS_USERMODEL_IV_CRITERION_H
#define TESTS_USERMODEL_IV_CRITERION_H

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "movrausr.h"
#include "scratch.h"
#include "starbox.h"
#include "support/allocation_counter.h"

namespace usrtest {

// A point of the parameter space and whether the support holds it.
struct support_case {
  std::vector<double> r;
  bool inside;
};

template <class Model> void expect_support(Model& m, const std::vector<support_case>& cases) {
  for (const support_case& c : cases)
    EXPECT_EQ(m.support(column(c.r)), c.inside) << column(c.r);
}

// The generalized Pareto quantile at u: y = (sigma/xi) ((1 - u)^-xi - 1).
inline double gp_quantile(double u, double xi, double sigma) {
  return sigma / xi * (std::pow(1.0 - u, -xi) - 1.0);
}

// The k-th golden-ratio point frac(k phi), for k = 1, 2, ...
inline double golden_point(int k) { return std::fmod(k * 0.6180339887498949, 1.0); }

// Which periods enter the covariance element S(r,s): those whose score sums
// G(l,r) and G(l,s) are both non-zero, or those whose G(l,r) is non-zero.
enum class s_rule { pair_nonzero, row_nonzero };

// The criterion (c/2) mbar' S^-1 mbar from its definition, in long double,
// for the transformed jumps y of each scored period (periods without a
// scored jump add nothing to the mean and never enter S), c counted jumps,
// at (xi, 100 sigma). The generalized Pareto scores of y are
// d/d sigma = -1/sigma + (1/xi + 1) (xi y / sigma^2) / h and
// d/d xi = log(h) / xi^2 - (1/xi + 1) (y / sigma) / h, h = 1 + xi y / sigma.
// S is read as the matrix inverted, symmetric with S(1,2) above and beside
// the diagonal; its 2 x 2 inverse is formed in closed form.
inline double criterion_by_definition(const std::vector<std::vector<double>>& periods, int c,
                                      double xi, double scale100, s_rule rule) {
  const long double a = xi, b = scale100 / 100.0L;
  std::vector<long double> g1, g2;
  for (const std::vector<double>& ys : periods) {
    long double s1 = 0.0L, s2 = 0.0L;
    for (double y : ys) {
      const long double h = 1.0L + a * y / b;
      s1 += -1.0L / b + (1.0L / a + 1.0L) * (a * y / (b * b)) / h;
      s2 += std::log(h) / (a * a) - (1.0L / a + 1.0L) * (y / b) / h;
    }
    g1.push_back(s1);
    g2.push_back(s2);
  }
  long double m1 = 0.0L, m2 = 0.0L;
  for (size_t l = 0; l < g1.size(); ++l) {
    m1 += g1[l] / c;
    m2 += g2[l] / c;
  }
  long double s11 = 0.0L, s12 = 0.0L, s22 = 0.0L;
  for (size_t l = 0; l < g1.size(); ++l) {
    const long double d1 = g1[l] - m1, d2 = g2[l] - m2;
    if (g1[l] != 0.0L)
      s11 += d1 * d1;
    if (g2[l] != 0.0L)
      s22 += d2 * d2;
    if (g1[l] != 0.0L && (rule == s_rule::row_nonzero || g2[l] != 0.0L))
      s12 += d1 * d2;
  }
  s11 /= c;
  s12 /= c;
  s22 /= c;
  const long double q =
      (m1 * m1 * s22 - 2.0L * m1 * m2 * s12 + m2 * m2 * s11) / (s11 * s22 - s12 * s12);
  return static_cast<double>(c * 0.5L * q);
}

// Runs in a scratch directory and writes the build's period table and jump
// vector under the file names it reads.
class iv_criterion_test : public scratch_test {
protected:
  iv_criterion_test(const char* iv_file, const char* jumps_file)
      : iv_file_(iv_file), jumps_file_(jumps_file) {}

  void put_inputs(const realmat& iv, const realmat& jumps) const {
    put(iv_file_, iv);
    put(jumps_file_, jumps);
  }
  // Writes the two input files and builds the criterion on them.
  movra::iv_objfun criterion_on(const realmat& iv, const realmat& jumps) const {
    put_inputs(iv, jumps);
    std::ostringstream detail;
    return movra::iv_objfun("unused.hesk", detail);
  }
  // The criterion built on the two inputs, at `at`.
  double value_of(const realmat& iv, const realmat& jumps, const realmat& at) const {
    return criterion_on(iv, jumps)(at);
  }
  // The criterion on the two inputs at `at` is the value of rule `own` for
  // the scored jumps of each period (to 1e-13 relative) and differs from
  // that of rule `other`, which the fixture must part from it.
  void expect_s_rule(const realmat& iv, const realmat& jumps,
                     const std::vector<std::vector<double>>& scored, int c,
                     const std::vector<double>& at, s_rule own, s_rule other) const {
    const double mine = criterion_by_definition(scored, c, at[0], at[1], own);
    const double theirs = criterion_by_definition(scored, c, at[0], at[1], other);
    ASSERT_GT(std::fabs(mine - theirs), 1e-6 * std::fabs(mine))
        << "the fixture must part the rules";
    const double v = value_of(iv, jumps, column(at));
    EXPECT_NEAR(v, mine, 1e-13 * std::fabs(mine)) << column(at);
    EXPECT_GT(std::fabs(v - theirs), 1e-7 * std::fabs(theirs)) << column(at);
  }
  // The allocations of one warm evaluation at `at` of the criterion built
  // on the two inputs (after a first evaluation); both values are finite.
  long warm_allocations(const realmat& iv, const realmat& jumps, const realmat& at) const {
    const movra::iv_objfun f = criterion_on(iv, jumps);
    EXPECT_TRUE(std::isfinite(f(at)));
    const long before = testsupport::allocation_count();
    const double v = f(at);
    const long made = testsupport::allocation_count() - before;
    EXPECT_TRUE(std::isfinite(v));
    return made;
  }
  // The report a criterion of n periods writes on construction: its
  // settings, the first six jumps and the identity weighting matrix.
  static std::string model_report(int n, const realmat& jumps) {
    std::ostringstream expected;
    expected << libcpp::starbox("/The model//", '/') << '\n';
    expected << libcpp::starbox("/Parameter settings//", '/') << '\n';
    expected << "\t n = " << n << "\n\t p = 2\n";
    expected << libcpp::starbox("/First six observations on data and the weighting matrix//", '/')
             << '\n';
    realmat first6(6, 1);
    for (int i = 1; i <= 6; ++i)
      first6[i] = jumps[i];
    expected << first6 << '\n' << identity2() << '\n';
    return expected.str();
  }
  static realmat identity2() {
    realmat W0(2, 2, 0.0);
    W0(1, 1) = 1.0;
    W0(2, 2) = 1.0;
    return W0;
  }

private:
  const char* iv_file_;
  const char* jumps_file_;
};

} // namespace usrtest

#endif
