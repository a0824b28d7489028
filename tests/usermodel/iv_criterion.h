// Test support shared by the two user-model builds: the support table, the
// generalized Pareto quantile their jump fixtures are drawn from, and a
// scratch-directory fixture that writes the two input files of a build and
// evaluates the criterion on them.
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
  double value_of(const realmat& iv, const realmat& jumps, const realmat& at) const {
    put_inputs(iv, jumps);
    std::ostringstream detail;
    movra::iv_objfun f("unused.hesk", detail);
    return f(at);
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
