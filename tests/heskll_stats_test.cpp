#include "heskll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "afunc.h"
#include "heskden.h"
#include "rfunc.h"
#include "support/handlers.h"
#include "support/hesk_records.h"
#include "support/matrix_compare.h"
#include "ufunc.h"

namespace {

// Two series, 40 observations: a draw from a Gaussian VAR(1) rounded to
// four decimals, column t = observation t.
const double var1_data[40][2] = {
    {0.0, 0.0},        {2.3649, 0.2795},   {2.0342, -1.4486}, {2.0066, 0.0816},  {2.562, 0.9372},
    {1.7895, -1.0716}, {2.1421, -1.1623},  {0.668, -1.5909},  {1.7526, -0.3877}, {-0.2596, -0.0597},
    {0.0202, 0.4503},  {-0.2936, 0.6264},  {0.6787, 1.1203},  {2.173, 1.4048},   {-0.128, -0.7716},
    {0.8504, -0.8722}, {2.3819, -0.2505},  {2.8655, 1.155},   {0.8662, 0.5398},  {-0.4333, -0.5963},
    {0.302, -0.2586},  {0.6529, 0.7637},   {1.5277, 1.99},    {1.4365, -0.3036}, {0.4675, -0.2945},
    {-0.6193, 0.5625}, {-0.7801, -0.7651}, {-0.3426, 0.0688}, {-1.7411, 0.0225}, {-2.2689, -0.7954},
    {-0.5448, 0.189},  {1.0493, 1.4863},   {2.543, 0.6333},   {2.5151, 0.7225},  {1.3442, -0.0463},
    {1.2443, -0.5876}, {0.7746, -0.8935},  {1.0743, -2.2873}, {0.1235, -2.5034}, {0.1007, -0.2791}};

realmat var1_matrix() {
  realmat y(2, 40);
  for (int t = 1; t <= 40; ++t) {
    y(1, t) = var1_data[t - 1][0];
    y(2, t) = var1_data[t - 1][1];
  }
  return y;
}

struct model_orders {
  int Lu;
  bool icept;
  int Lr;
  char Ptype;
  int Lg;
  char Qtype;
};

// A Gaussian model of two series (Hermite degree 0, so the density is the
// normal density of y - u with variance S0 S0, S0 the symmetric matrix of
// R0), with a location of Lu lags and the given scale lags; every
// parameter free except the leading A(1,1).
hesk::heskll make_model(const model_orders& s, int n, int drop) {
  const hesk::datparms dp = testsupport::data_record(2, n, drop);
  const libhesk::heskden den(0, 0, 2);
  const libhesk::afunc af(den.get_alpha(), 0, 0, 0, 0, 2, 1);
  const libhesk::ufunc uf(2, 2, s.Lu, s.icept);
  const libhesk::rfunc rf(2, 2, 0, 1.0, s.Lr, s.Ptype, s.Lg, s.Qtype, 0, 's', 0, 's');
  libhesk::afunc afm = af;
  afm.set_A(realmat(len(af.get_A()), 1, 0.0));
  libhesk::ufunc ufm = uf;
  if (len(uf.get_b0()) > 0)
    ufm.set_b0(realmat(len(uf.get_b0()), 1, 0.0));
  if (len(uf.get_B()) > 0)
    ufm.set_B(realmat(len(uf.get_B()), 1, 0.0));
  libhesk::rfunc rfm = rf;
  rfm.set_Rparms(realmat(rf.get_lRparms(), 1, 0.0));
  return hesk::heskll(dp, den, af, uf, rf, afm, ufm, rfm);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Digits after the decimal point of a fixed-point token, -1 otherwise.
int fixed_decimals(const std::string& tok) {
  if (tok.find_first_of("eE") != std::string::npos)
    return -1;
  const std::string::size_type dot = tok.find('.');
  return dot == std::string::npos ? -1 : static_cast<int>(tok.size() - dot - 1);
}

// Compares a report with the expected one: the same lines, the same
// columns (every whitespace-separated token starts in the same column),
// words equal, and numbers within max(1e-12 |expected|, 1.5 units in the
// last printed place of a fixed-point field).
void expect_report(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> a = split_lines(actual);
  const std::vector<std::string> e = split_lines(expected);
  ASSERT_EQ(a.size(), e.size()) << actual;
  ASSERT_EQ(actual.back(), '\n');
  for (size_t k = 0; k < e.size(); ++k) {
    ASSERT_EQ(a[k].size(), e[k].size()) << "line " << k + 1 << ":\n" << a[k] << "\n" << e[k];
    size_t pos = 0;
    while (pos < e[k].size()) {
      if (e[k][pos] == ' ') {
        EXPECT_EQ(a[k][pos], ' ') << "line " << k + 1 << " column " << pos + 1;
        ++pos;
        continue;
      }
      const size_t end = std::min(e[k].find(' ', pos), e[k].size());
      const std::string et = e[k].substr(pos, end - pos);
      const std::string at = a[k].substr(pos, end - pos);
      char* stop = nullptr;
      const double ev = std::strtod(et.c_str(), &stop);
      if (*stop != '\0' || et == "nan") {
        EXPECT_EQ(at, et) << "line " << k + 1;
      } else {
        const double av = std::strtod(at.c_str(), &stop);
        EXPECT_EQ(*stop, '\0') << "line " << k + 1 << ": " << at;
        const int dec = fixed_decimals(et);
        double tol = 1e-12 * std::fabs(ev);
        if (dec >= 0)
          tol = std::max(tol, 1.5 * std::pow(10.0, -dec));
        EXPECT_NEAR(av, ev, tol) << "line " << k + 1 << ": " << at << " vs " << et;
      }
      pos = end;
    }
  }
}

// The fit of a Gaussian VAR(1) with intercept at the least-squares
// coefficients (rounded to four decimals) and R0 the rounded symmetric
// square root of the residual variance. The expected numbers come from an
// independent double-precision computation of sum_t log N(y_t; b0 + B
// y_(t-1), S0 S0) over t = 5..40, of the analytic scores and of the inverse
// of their outer-product sum by Gauss-Jordan elimination.
const char* const var1_report =
    "Fit criteria:\n"
    "  Length rho =            9\n"
    "  Length theta =         10\n"
    "  n - drop =             36\n"
    "  -2 ln likelihood =         183.78253483    1.83782534829529936e+02\n"
    "  sn =            2.29728169    2.29728168536912403e+00\n"
    "  aic =           2.52228169    2.52228168536912412e+00\n"
    "  hq =            2.59097930    2.59097930208585225e+00\n"
    "  bic =           2.71228062    2.71228062395694192e+00\n"
    "Index           theta       std error     t-statistic    descriptor\n"
    "    1         1.00000         0.00000         0.00000    A(1,1)  00 00\n"
    "    2         0.26560         0.20764         1.27915    b0[1] \n"
    "    3         0.08930         0.19961         0.44738    b0[2] \n"
    "    4         0.59640         0.14880         4.00807    B(1,1) \n"
    "    5        -0.17430         0.13616        -1.28007    B(2,1) \n"
    "    6         0.00170         0.18281         0.00930    B(1,2) \n"
    "    7         0.49880         0.13945         3.57686    B(2,2) \n"
    "    8         0.94700         0.16096         5.88329    R0[1] \n"
    "    9         0.20140         0.09880         2.03840    R0[2] \n"
    "   10         0.83670         0.13153         6.36140    R0[3] \n"
    "\n"
    "For estimation of this HESK specification by MCMC, restrict the following\n"
    "elements of theta to be positive:  8 10\n";

realmat var1_rho() {
  realmat rho(9, 1);
  const double v[9] = {0.2656, 0.0893, 0.5964, -0.1743, 0.0017, 0.4988, 0.947, 0.2014, 0.8367};
  for (int k = 1; k <= 9; ++k)
    rho[k] = v[k - 1];
  return rho;
}

TEST(heskll_stats, gaussian_var1_report) {
  testsupport::throwing_handlers handlers;
  const realmat y = var1_matrix();
  hesk::heskll ll = make_model({1, true, 0, 's', 0, 's'}, 40, 4);
  ll.set_rho(var1_rho());
  ll.set_XY(&y, &y);
  std::ostringstream out;
  EXPECT_EQ(&ll.write_stats(out), &out);
  expect_report(out.str(), var1_report);

  // The criteria divide by n, not by the 36 terms of the sum.
  const double ll_value = -183.78253482952994 / 2.0;
  const double sn = -ll_value / 40.0;
  EXPECT_NEAR(sn, 2.29728168536912403, 1e-14);
  EXPECT_NEAR(2.52228168536912412 - sn, 9.0 / 40.0, 1e-14);

  // Afterwards the member holds the information sum at rho, and the flag is
  // down.
  EXPECT_FALSE(ll.get_compute_infmat());
  const realmat kept = ll.get_infmat();
  realmat score, infmat;
  ll.log_likehood(score, infmat);
  EXPECT_MATRIX_EQ(kept, infmat);
  EXPECT_TRUE(ll.get_rho() == var1_rho());
}

TEST(heskll_stats, non_finite_information_gives_nan_errors) {
  testsupport::throwing_handlers handlers;
  realmat y = var1_matrix();
  y(1, 12) = std::numeric_limits<double>::quiet_NaN();
  hesk::heskll ll = make_model({1, true, 0, 's', 0, 's'}, 40, 4);
  ll.set_rho(var1_rho());
  ll.set_XY(&y, &y);
  std::ostringstream out;
  ll.write_stats(out); // no error from the inverse
  const std::vector<std::string> lines = split_lines(out.str());
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[10], "    1         1.00000         0.00000         0.00000    A(1,1)  00 00");
  EXPECT_EQ(lines[11], "    2         0.26560             nan             nan    b0[1] ");
  EXPECT_EQ(lines[19], "   10         0.83670             nan             nan    R0[3] ");
  EXPECT_EQ(lines[22], "elements of theta to be positive:  8 10");
}

TEST(heskll_stats, descriptors_follow_theta) {
  testsupport::throwing_handlers handlers;
  const realmat y = var1_matrix();
  // No intercept, a location without lags (B over lx columns), a diagonal
  // ARCH lag and a scalar GARCH lag; leverage and level blocks absent.
  hesk::heskll ll = make_model({0, false, 1, 'd', 1, 's'}, 40, 4);
  realmat rho = ll.get_rho();
  ASSERT_EQ(len(rho), 10);
  const double v[10] = {0.3, 0.0, 0.0, 0.2, 0.9, 0.1, 0.8, 0.2, 0.2, 0.5};
  for (int k = 1; k <= 10; ++k)
    rho[k] = v[k - 1];
  ll.set_rho(rho);
  ll.set_XY(&y, &y);
  std::ostringstream out;
  ll.write_stats(out);
  const std::vector<std::string> lines = split_lines(out.str());
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[1], "  Length rho =           10");
  EXPECT_EQ(lines[2], "  Length theta =         11");
  const std::vector<std::string> descriptors = {
      "    A(1,1)  00 00", "    B(1,1) ",   "    B(2,1) ",  "    B(1,2) ",
      "    B(2,2) ",       "    R0[1] ",    "    R0[2] ",   "    R0[3] ",
      "    P(1,1)  d",     "    P(2,1)  d", "    Q(1,1)  s"};
  for (size_t k = 0; k < descriptors.size(); ++k) {
    const std::string& row = lines[10 + k];
    ASSERT_GE(row.size(), 53u);
    EXPECT_EQ(std::atoi(row.substr(0, 5).c_str()), static_cast<int>(k + 1)) << row;
    EXPECT_EQ(row.substr(53), descriptors[k]) << row;
  }
  EXPECT_EQ(lines[10].substr(5, 48), "         1.00000         0.00000         0.00000");
  EXPECT_EQ(lines[22], "For estimation of this HESK specification by MCMC, restrict the following");
  EXPECT_EQ(lines[23], "elements of theta to be positive:  6 8 9 11");
}

} // namespace
