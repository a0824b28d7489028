// The auxiliary log-likelihood and its fit report built from heskcode3's
// objects and the archives of subsystems 1 and 3 only: they link, evaluate,
// copy and report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "afunc.h"
#include "heskcode3_model.h"
#include "heskden.h"
#include "heskll.h"
#include "heskparms.h"
#include "realmat.h"
#include "rfunc.h"
#include "ufunc.h"

namespace {

TEST(heskcode3, links_against_the_matrix_and_density_libraries_alone) {
  hesk::datparms dp;
  dp.M = 1;
  dp.n = 12;
  dp.drop = 4;
  libhesk::heskden den(2, 2, 1);
  libhesk::afunc af(den.get_alpha(), 0, 0, 0, 0, 1, 1);
  libhesk::ufunc uf(1, 1, 1, true);
  libhesk::rfunc rf(1, 1, 0, 2.0, 1, 's', 1, 's', 0, 's', 0, 's');
  libhesk::afunc am = af;
  am.set_A(realmat(1, 1, 0.0));
  libhesk::rfunc rm = rf;
  rm.set_Rparms(realmat(rf.get_lRparms(), 1, 0.0));
  hesk::heskll ll(dp, den, af, uf, rf, am, uf, rm);
  realmat Y(1, 12);
  for (int t = 1; t <= 12; ++t)
    Y[t] = std::sin(0.9 * t);
  ll.set_XY(&Y, &Y);
  realmat score, info;
  const double v = ll.log_likehood(score, info);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(cols(score), len(ll.get_rho()));
  hesk::heskll copy;
  copy = ll;
  EXPECT_EQ(copy.log_likehood(), v);
}

// The value of the Gaussian AR(1) against its closed form, with a score
// and an information sum over the three free parameters b0, B and R0.
TEST(heskcode3, evaluates_the_gaussian_log_likelihood) {
  heskcode3_check::model m;
  realmat score, info;
  const double v = m.ll.log_likehood(score, info);
  const double expect = heskcode3_check::gaussian_log_likelihood;
  EXPECT_NEAR(v, expect, 1e-12 * std::fabs(expect));
  EXPECT_EQ(len(m.ll.get_rho()), 3);
  EXPECT_EQ(cols(score), 3);
  EXPECT_EQ(rows(info), 3);
  EXPECT_EQ(cols(info), 3);
}

// The fit report of the same model: its criteria are those of the value
// above, over n - drop = 8 observations.
TEST(heskcode3, writes_the_fit_report) {
  heskcode3_check::model m;
  const double v = m.ll.log_likehood();
  std::ostringstream report;
  m.ll.write_stats(report);
  ASSERT_TRUE(report.good());
  const std::string text = report.str();
  EXPECT_EQ(text.rfind("Fit criteria:\n", 0), 0u);
  EXPECT_NE(text.find("  Length rho =            3\n"), std::string::npos);
  EXPECT_NE(text.find("  n - drop =              8\n"), std::string::npos);
  const std::string label = "  -2 ln likelihood = ";
  const std::string::size_type at = text.find(label);
  ASSERT_NE(at, std::string::npos);
  // Fixed form in 20 columns, then the exponent form with 17 digits.
  EXPECT_EQ(std::strtod(text.c_str() + at + label.size() + 20, nullptr), -2.0 * v);
  EXPECT_NE(text.find("elements of theta to be positive: "), std::string::npos);
}

} // namespace
