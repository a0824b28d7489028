// Ancillary reports on Gaussian autoregressions, whose residuals, paths,
// densities and variances are known in closed form.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "afunc.h"
#include "heskden.h"
#include "heskparms.h"
#include "leverage.h"
#include "plot.h"
#include "resmusig.h"
#include "rfunc.h"
#include "simulate.h"
#include "starbox.h"
#include "support/handlers.h"
#include "support/hesk_records.h"
#include "trnfrm.h"
#include "ufunc.h"
#include "unsk.h"

namespace {

const double pi = 3.14159265358979323846;

// y_t = B y_{t-1} + S e_t, where the scale function's constant term holds S
// as a packed symmetric matrix, so that Var(y_t | past) = H = S S'. The data
// are normalized by the identity (useold with mean 0 and variance I).
struct var1_fixture {
  int M;
  int n;
  // The reports leave out the first drop observations or use them as starting values, so
  // observation t stands at index t - drop - 1 of a report that skips them.
  int drop = 10;
  hesk::optparms opm;
  hesk::datparms dpm;
  hesk::tranparms tpm;
  libhesk::heskden den;
  libhesk::afunc af;
  libhesk::ufunc uf;
  libhesk::rfunc rf;
  realmat B, R0, data;
  // Owned here and lent to the reports as a raw pointer, so the fixture must outlive each report.
  // A test that changes tpm has to rebuild it.
  std::unique_ptr<hesk::trnfrm> tr;
  std::ostringstream detail;

  var1_fixture(const realmat& Bm, const realmat& R0m, int nobs, int seed)
      : M(rows(Bm)), n(nobs), opm(testsupport::opt_record()),
        dpm(testsupport::data_record(M, n, drop)),
        tpm(testsupport::identity_tran(M, true, false, 4.0)), B(Bm), R0(R0m) {
    opm.pname = "ar1 test  ";
    opm.toler = 1e-6;
    opm.task = 1;
    opm.sfac = 8.0;
    opm.ngrid = 400;
    dpm.dsn = "none";
    dpm.fields = intvec(M, 1);
    // Degree 0 leaves the polynomial its constant term alone, so the density is Gaussian and the
    // closed forms used by the tests hold.
    den = libhesk::heskden(0, 0, M);
    af = libhesk::afunc(den.get_alpha(), 0, 0, 0, 0, M, 0);
    uf = libhesk::ufunc(M, M, 1, true);
    uf.set_B(B);
    rf = libhesk::rfunc(M, M, 0, 4.0, 0, 's', 0, 's', 0, 's', 0, 's');
    rf.set_Rparms(R0);
    // Column 1 stays zero and starts the recursion, which therefore runs from t = 2, where column
    // t - 1 exists.
    data = realmat(M, n, 0.0);
    realmat e(M, 1);
    for (int t = 2; t <= n; ++t) {
      for (int i = 1; i <= M; ++i)
        e[i] = libcpp::unsk(seed);
      const realmat yt = B * data("", t - 1) + Sfull() * e;
      for (int i = 1; i <= M; ++i)
        data(i, t) = yt[i];
    }
    // Comes last because it takes the data, which must be complete by now.
    tr.reset(new hesk::trnfrm(dpm, tpm, data));
  }

  // Unpacks the upper triangle column by column and mirrors it: R0 = (1.5, 0.4, 0.7) gives S(1,1)
  // = 1.5, S(1,2) = S(2,1) = 0.4 and S(2,2) = 0.7. k advances only in the second assignment, so
  // both halves get the same element.
  realmat Sfull() const {
    realmat S(M, M, 0.0);
    int k = 1;
    for (int j = 1; j <= M; ++j)
      for (int i = 1; i <= j; ++i) {
        S(i, j) = R0[k];
        S(j, i) = R0[k++];
      }
    return S;
  }

  // Takes a report through its required order, set_XY, initialize, calculate, finalize, and parses
  // what it wrote. The stream is local, so a report has to be given another one by initialize
  // before it calculates again.
  template <class Report> std::vector<double> run(Report& rep, bool* ok = nullptr) {
    std::ostringstream out;
    rep.set_XY(&data, &data);
    EXPECT_TRUE(rep.initialize(&out));
    const bool good = rep.calculate();
    EXPECT_TRUE(rep.finalize());
    if (ok)
      *ok = good;
    text = out.str();
    std::istringstream is(text);
    std::vector<double> v;
    double d;
    // Stops at the first token that is not a number, so stray text shows up in the tests as a
    // wrong count of values.
    while (is >> d)
      v.push_back(d);
    return v;
  }

  // Hands over the fixture's settings as they stand, so tests change opm, dpm, tpm, af or tr
  // before they call this.
  template <class Report> Report make() {
    return Report(opm, dpm, tpm, den, af, uf, rf, detail, tr.get());
  }

  // Raw output of the latest run; a test that compares it with a later one copies it first.
  std::string text;
};

realmat ar1_B(double phi) { return realmat(1, 1, phi); }

struct moments {
  double mean, var, rho1;
};

// Divides by n, not n - 1, and sets the n - 1 lagged products against the full sum of squares. For
// 1, 1, -1, -1 the mean is 0, var 4/4 = 1 and rho1 = 1/4. The series must be neither empty nor
// constant, or the quotients are 0/0.
moments sample_moments(const std::vector<double>& x) {
  const double n = static_cast<double>(x.size());
  double m = 0;
  for (double v : x)
    m += v;
  m /= n;
  double s2 = 0, c1 = 0;
  for (std::size_t t = 0; t < x.size(); ++t) {
    s2 += (x[t] - m) * (x[t] - m);
    if (t > 0)
      c1 += (x[t] - m) * (x[t - 1] - m);
  }
  return {m, s2 / n, c1 / s2};
}

TEST(ancillary_report, residuals_of_an_autoregression_are_its_standardized_innovations) {
  const double phi = 0.6, sigma = 0.8;
  var1_fixture f(ar1_B(phi), realmat(1, 1, sigma), 20000, 1234);
  hesk::resmusig rep = f.make<hesk::resmusig>();
  const std::vector<double> e = f.run(rep);
  ASSERT_EQ(e.size(), static_cast<std::size_t>(f.n - f.drop));
  // Checks a sample of the residuals across the whole range; t = 11 is the first one reported,
  // e[0].
  for (int t = f.drop + 1; t <= f.n; t += 997)
    EXPECT_NEAR(e[t - f.drop - 1], (f.data[t] - phi * f.data[t - 1]) / sigma, 1e-13);
  const moments m = sample_moments(e);
  const double n = static_cast<double>(e.size());
  // Bounds of three standard errors, 2/n being the variance of the mean of n squared standard
  // normals. The seed is fixed, so the outcome does not vary from run to run.
  EXPECT_NEAR(m.mean, 0.0, 3.0 / std::sqrt(n));
  EXPECT_NEAR(m.var, 1.0, 3.0 * std::sqrt(2.0 / n));
  EXPECT_NEAR(m.rho1, 0.0, 3.0 / std::sqrt(n));
  // Every value line is a %26.17e field.
  std::istringstream lines(f.text);
  std::string line;
  while (std::getline(lines, line))
    ASSERT_EQ(line.size(), 26u);
}

TEST(ancillary_report, residuals_means_and_variances_of_a_bivariate_model) {
  realmat B(2, 2, 0.0);
  B(1, 1) = 0.5;
  B(2, 1) = 0.2;
  B(2, 2) = -0.3;
  realmat R0(3, 1);
  R0[1] = 1.5; // S = [1.5 0.4; 0.4 0.7]
  R0[2] = 0.4;
  R0[3] = 0.7;
  var1_fixture f(B, R0, 200, 99);
  const realmat S = f.Sfull();
  // S is symmetric, so S S equals S S'. Here H(1,1) = 2.25 + 0.16 = 2.41, H(1,2) = 0.6 + 0.28 =
  // 0.88 and H(2,2) = 0.16 + 0.49 = 0.65.
  const realmat H = S * S;

  // The task selects what resmusig writes: 1 residuals, 2 conditional means, 3 conditional
  // variances. It is set before the report is made.
  f.opm.task = 3;
  hesk::resmusig var_rep = f.make<hesk::resmusig>();
  const std::vector<double> v = f.run(var_rep);
  // Three values per observation, the upper triangle of H. They are the same for each t because
  // the scale function has only its constant term.
  ASSERT_EQ(v.size(), 3u * (f.n - f.drop));
  for (std::size_t k = 0; k < v.size(); k += 3) {
    EXPECT_NEAR(v[k], H(1, 1), 1e-14);
    EXPECT_NEAR(v[k + 1], H(1, 2), 1e-14);
    EXPECT_NEAR(v[k + 2], H(2, 2), 1e-14);
  }

  f.opm.task = 2;
  hesk::resmusig mean_rep = f.make<hesk::resmusig>();
  const std::vector<double> mu = f.run(mean_rep);
  ASSERT_EQ(mu.size(), 2u * (f.n - f.drop));
  for (int t = f.drop + 1; t <= f.n; ++t) {
    const realmat m = B * f.data("", t - 1);
    EXPECT_NEAR(mu[2 * (t - f.drop - 1)], m[1], 1e-14);
    EXPECT_NEAR(mu[2 * (t - f.drop - 1) + 1], m[2], 1e-14);
  }

  // Whatever inverse square root S is used, e'e is the Mahalanobis distance.
  f.opm.task = 1;
  hesk::resmusig res_rep = f.make<hesk::resmusig>();
  const std::vector<double> e = f.run(res_rep);
  ASSERT_EQ(e.size(), 2u * (f.n - f.drop));
  // 2.41 * 0.65 - 0.88^2 = 0.7921, the square of det S = 0.89.
  const double det = H(1, 1) * H(2, 2) - H(1, 2) * H(1, 2);
  for (int t = f.drop + 1; t <= f.n; ++t) {
    const realmat d = f.data("", t) - B * f.data("", t - 1);
    const double maha =
        (H(2, 2) * d[1] * d[1] - 2 * H(1, 2) * d[1] * d[2] + H(1, 1) * d[2] * d[2]) / det;
    const double e1 = e[2 * (t - f.drop - 1)], e2 = e[2 * (t - f.drop - 1) + 1];
    EXPECT_NEAR(e1 * e1 + e2 * e2, maha, 1e-10 * (1 + maha));
  }

  // Calling calculate again restarts the recursion and writes the same.
  const std::string first = f.text;
  std::ostringstream again;
  // The data pointers given to set_XY are still in place after finalize, so a new stream is enough
  // to run the report again.
  res_rep.initialize(&again);
  res_rep.calculate();
  EXPECT_EQ(again.str(), first);
}

TEST(ancillary_report, simulated_path_has_the_autoregressions_moments) {
  const double phi = 0.7, sigma = 1.3;
  var1_fixture f(ar1_B(phi), realmat(1, 1, sigma), 50, 4321);
  f.opm.extra = 40000;
  hesk::simulate rep = f.make<hesk::simulate>();
  const std::vector<double> path = f.run(rep);
  ASSERT_EQ(path.size(), static_cast<std::size_t>(f.n + f.opm.extra));
  // The path opens with the observed data that start the recursion. Exact equality also requires
  // that the report print enough digits to read each double back unchanged.
  for (int t = 1; t <= f.drop; ++t)
    EXPECT_EQ(path[t - 1], f.data[t]);
  // Leaves out the copied observations, which are not draws of the simulation.
  const std::vector<double> sim(path.begin() + f.drop, path.end());
  const moments m = sample_moments(sim);
  const double n = static_cast<double>(sim.size());
  // Stationary variance of the autoregression: 1.69 / 0.51, about 3.31.
  const double var = sigma * sigma / (1 - phi * phi);
  // Standard errors for an AR(1): the mean's variance is var (1+phi)/(1-phi)/n,
  // the variance's about 2 var^2 (1+phi^2)/(1-phi^2)/n, rho1's (1-phi^2)/n.
  EXPECT_NEAR(m.mean, 0.0, 5 * std::sqrt(var * (1 + phi) / (1 - phi) / n));
  EXPECT_NEAR(m.var, var, 5 * std::sqrt(2 * var * var * (1 + phi * phi) / (1 - phi * phi) / n));
  EXPECT_NEAR(m.rho1, phi, 5 * std::sqrt((1 - phi * phi) / n));

  // Repeated calls restart from the seed; another seed changes only the draws.
  const std::string first = f.text;
  std::ostringstream again;
  rep.initialize(&again);
  rep.calculate();
  EXPECT_EQ(again.str(), first);
  f.opm.iseed = 5;
  hesk::simulate other = f.make<hesk::simulate>();
  const std::vector<double> path2 = f.run(other);
  EXPECT_EQ(std::vector<double>(path2.begin(), path2.begin() + f.drop),
            std::vector<double>(path.begin(), path.begin() + f.drop));
  EXPECT_NE(path2.back(), path.back());
}

TEST(ancillary_report, plotted_density_is_the_conditional_normal_with_unit_mass) {
  const double phi = 0.5, sigma = 0.9;
  var1_fixture f(ar1_B(phi), realmat(1, 1, sigma), 60, 77);
  f.dpm.cond = f.n; // the density of observation n + 1 given the data
  hesk::plot rep = f.make<hesk::plot>();
  const std::vector<double> v = f.run(rep);
  // The grid runs from -ngrid to ngrid, here 801 points. Each gives a pair (y, f), after the three
  // leading values mean, variance and increment.
  const int points = 2 * f.opm.ngrid + 1;
  ASSERT_EQ(v.size(), static_cast<std::size_t>(3 + 2 * points));
  // Written with six significant digits (the stream's default format).
  const double mu = phi * f.data[f.n];
  EXPECT_NEAR(v[0], mu, 1e-5 * (1 + std::fabs(mu)));
  EXPECT_NEAR(v[1], sigma * sigma, 1e-5);
  EXPECT_NEAR(v[2], sigma * f.opm.sfac / f.opm.ngrid, 1e-7);
  double mass = 0;
  const double inc = sigma * f.opm.sfac / f.opm.ngrid;
  for (int k = 0; k < points; ++k) {
    const double y = v[3 + 2 * k], fy = v[4 + 2 * k];
    // The grid is centred on zero and not on the conditional mean: it spans -7.2 to 7.2 in steps
    // of 0.9 * 8 / 400 = 0.018.
    EXPECT_NEAR(y, (k - f.opm.ngrid) * inc, 1e-5 * (1 + std::fabs(y)));
    const double z = (y - v[0]) / sigma;
    const double phi_y = std::exp(-0.5 * z * z) / (sigma * std::sqrt(2 * pi));
    // The relative part allows for six printed digits; the small absolute part covers the far
    // tails, where the density is almost zero.
    EXPECT_NEAR(fy, phi_y, 1e-5 * phi_y + 1e-12);
    mass += fy * inc;
  }
  EXPECT_NEAR(mass, 1.0, 1e-3);
}

TEST(ancillary_report, plot_grid_runs_first_series_fastest_and_reports_its_mass) {
  realmat B(2, 2, 0.0);
  realmat R0(3, 1);
  R0[1] = 1.0;
  R0[2] = 0.0;
  R0[3] = 2.0;
  var1_fixture f(B, R0, 30, 5);
  // One step to each side gives three points per axis and nine in all, few enough to list the
  // whole order.
  f.opm.ngrid = 1;
  f.opm.sfac = 1.0;
  f.opm.print = true;
  hesk::plot rep = f.make<hesk::plot>();
  const std::vector<double> v = f.run(rep);
  // mu (2), sig (4), inc (2), then nine points of two coordinates and f.
  ASSERT_EQ(v.size(), 8u + 9u * 3u);
  // Conditioned on the unconditional mean 0 over every lag: mean B 0 = 0 and
  // variance H = S S' = diag(1, 4); increments sqrt(H_ii) sfac / ngrid.
  const double expected[8] = {0, 0, 1, 0, 0, 4, 1, 2};
  for (int k = 0; k < 8; ++k)
    EXPECT_NEAR(v[k], expected[k], 1e-12);
  const int order[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                           {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
  for (int k = 0; k < 9; ++k) {
    // The increments are 1 and 2, so the second coordinate takes the values -2, 0 and 2, and it
    // changes only after the first has run through its three.
    EXPECT_DOUBLE_EQ(v[8 + 3 * k], order[k][0] * 1.0);
    EXPECT_DOUBLE_EQ(v[9 + 3 * k], order[k][1] * 2.0);
  }
  const std::string rep_text = f.detail.str();
  EXPECT_NE(rep_text.find("Plot conditioning set"), std::string::npos);
  EXPECT_NE(rep_text.find("Mass of density"), std::string::npos);
}

// A line of the leverage report: the shock and the variance it leads to.
struct leverage_line {
  std::string text;
  double shock;
  double variance;
};

std::vector<leverage_line> leverage_lines(const std::string& report) {
  std::vector<leverage_line> out;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    // A line that ends before a number leaves that field NaN, which fails the comparisons below,
    // where a default of 0 could pass as a variance of zero.
    leverage_line l{line, std::nan(""), std::nan("")};
    std::istringstream(line) >> l.shock >> l.variance;
    out.push_back(l);
  }
  return out;
}

TEST(ancillary_report, leverage_is_flat_without_arch_or_level_terms) {
  const double sigma = 0.6;
  var1_fixture f(ar1_B(0.4), realmat(1, 1, sigma), 80, 31);
  hesk::leverage rep = f.make<hesk::leverage>();
  f.run(rep);
  const std::vector<leverage_line> lines = leverage_lines(f.text);
  // Shocks run from -5 to 5 in steps of 0.1, so shock k * 0.1 stands at index k + 50.
  ASSERT_EQ(lines.size(), 101u);
  for (int k = -50; k <= 50; ++k) {
    const leverage_line& l = lines[static_cast<std::size_t>(k + 50)];
    ASSERT_FALSE(l.text.empty());
    EXPECT_EQ(l.text.back(), ' ');
    EXPECT_NEAR(l.shock, k * 0.1, 1e-12);
    // With only a constant in the scale function the variance is 0.36 whatever the shock.
    EXPECT_NEAR(l.variance, sigma * sigma, 1e-6);
  }
}

TEST(ancillary_report, leverage_without_observations_writes_the_shocks_and_zeros) {
  // All ten observations are dropped, so there is nothing to average; the variances must come out
  // as 0 and not as the NaN of 0/0.
  var1_fixture f(ar1_B(0.4), realmat(1, 1, 0.6), 10, 31); // n = drop
  hesk::leverage rep = f.make<hesk::leverage>();
  f.run(rep);
  const std::vector<leverage_line> lines = leverage_lines(f.text);
  ASSERT_EQ(lines.size(), 101u);
  for (int k = -50; k <= 50; ++k) {
    const leverage_line& l = lines[static_cast<std::size_t>(k + 50)];
    EXPECT_NEAR(l.shock, k * 0.1, 1e-12);
    EXPECT_EQ(l.variance, 0.0);
  }
}

TEST(ancillary_report, plot_conditioned_on_the_mean_prints_its_sections_to_detail) {
  // Raw mean 1 and variance 4: the normalized mean is 0, its raw value 1. The
  // coefficient function's two lags make maxlag 2, so two conditioning rows.
  var1_fixture f(ar1_B(0.3), realmat(1, 1, 0.5), 40, 8);
  f.tpm.mean = realmat(1, 1, 1.0);
  f.tpm.variance = realmat(1, 1, 4.0);
  // The transform was built from the identity settings in the constructor; without this the new
  // mean and variance would not reach it.
  f.tr.reset(new hesk::trnfrm(f.dpm, f.tpm, f.data));
  // The polynomial in x keeps degree 0, so the extra lag lengthens the conditioning set without
  // changing the density.
  f.af = libhesk::afunc(f.den.get_alpha(), 0, 0, 0, 0, 1, 2);
  f.opm.print = true;
  hesk::plot rep = f.make<hesk::plot>();
  const std::vector<double> v = f.run(rep);
  ASSERT_GE(v.size(), 3u);
  // The scale factor R is the root of the variance 4, so sig = 2 * 0.25 * 2 = 1 and the normalized
  // mean 0 maps to 1.
  EXPECT_EQ(v[0], 1.0);  // mu = R 0 + mean
  EXPECT_EQ(v[1], 1.0);  // sig = R 0.5^2 R
  EXPECT_EQ(v[2], 0.02); // inc = 1 * 8 / 400

  // One conditioning row: the raw value 1, then its normalized value 0. It is expected twice, once
  // per lag.
  realmat lag(1, 2);
  lag[1] = 1.0;
  lag[2] = 0.0;
  std::ostringstream expect;
  expect << libcpp::starbox("/Plot conditioning set/unnormalized, normalized//", '/') << lag << lag;
  expect << libcpp::starbox("/Conditional mean, variance, and plot increment//", '/')
         << realmat(1, 1, 1.0) << realmat(1, 1, 1.0) << realmat(1, 1, 0.02);
  expect << libcpp::starbox("/Mass of density/near 1.0 if ngrid and sfac large//", '/') << "\n\t\t";
  const std::string text = f.detail.str();
  // Makes sure that something follows the expected prefix, since the mass is parsed from the rest
  // and back() needs a character there.
  ASSERT_GT(text.size(), expect.str().size());
  EXPECT_EQ(text.substr(0, expect.str().size()), expect.str());
  // The grid spans -8..8 around zero: the N(1, 1) mass inside is 1 - 1.2e-12.
  const std::string tail = text.substr(expect.str().size());
  EXPECT_EQ(tail.back(), '\n');
  EXPECT_NEAR(std::stod(tail), 1.0, 1e-3);
}

TEST(ancillary_report, plot_conditioned_beyond_the_data_stops_at_the_missing_column) {
  // The conditioning loop runs to cond + 1: the largest int must not wrap.
  var1_fixture f(ar1_B(0.5), realmat(1, 1, 1.0), 20, 3);
  f.dpm.cond = INT_MAX;
  // Raised along with cond, while the data matrix still has 20 columns; the run has to end at the
  // first column it lacks.
  f.dpm.n = INT_MAX;
  hesk::plot rep = f.make<hesk::plot>();
  std::ostringstream out;
  rep.set_XY(&f.data, &f.data);
  ASSERT_TRUE(rep.initialize(&out));
  EXPECT_LIB_ERROR(rep.calculate(), "Error, realmat, operator (), column index out of range");
  // The error must come before anything is written to the report stream.
  EXPECT_TRUE(out.str().empty());
}

TEST(ancillary_report, missing_data_and_streams_are_reported) {
  var1_fixture f(ar1_B(0.5), realmat(1, 1, 1.0), 20, 3);
  realmat two_rows(2, 20, 0.0), short_cols(1, 19, 0.0);
  std::ostringstream out;
  // Takes the base class, so the same sequence runs against each report. Its order matters: the
  // first calculate has to come before any set_XY succeeds.
  auto check = [&](hesk::ancillary_base& rep, const std::string& who) {
    EXPECT_LIB_ERROR(rep.calculate(), "Error, " + who + ", data not initialized");
    EXPECT_LIB_ERROR(rep.set_XY(nullptr, &f.data), "Error, " + who + ", data not initialized");
    EXPECT_LIB_ERROR(rep.set_XY(&f.data, nullptr), "Error, " + who + ", data not initialized");
    EXPECT_LIB_ERROR(rep.set_XY(&f.data, &two_rows), "Error, " + who + ", row dim of x & y differ");
    EXPECT_LIB_ERROR(rep.set_XY(&f.data, &short_cols),
                     "Error, " + who + ", col dim of x & y differ");
    // The two matrices agree with each other, so set_XY accepts them; that they have two rows
    // where the model has one series comes out only in calculate.
    rep.set_XY(&two_rows, &two_rows);
    EXPECT_LIB_ERROR(rep.calculate(), "Error, " + who + ", this should never happen");
    // Restores valid data, so that the failures below come from the stream alone.
    rep.set_XY(&f.data, &f.data);
    EXPECT_FALSE(rep.initialize(nullptr));
    // After a refused stream calculate and finalize return false and raise no error, unlike the
    // missing data above.
    EXPECT_FALSE(rep.calculate());
    EXPECT_FALSE(rep.finalize());
    std::ostringstream bad;
    // A stream already in a failed state is refused just like a null one.
    bad.setstate(std::ios::failbit);
    EXPECT_FALSE(rep.initialize(&bad));
    EXPECT_FALSE(rep.calculate());
  };
  hesk::resmusig r = f.make<hesk::resmusig>();
  check(r, "resmusig");
  hesk::simulate s = f.make<hesk::simulate>();
  check(s, "simulate");
  hesk::plot p = f.make<hesk::plot>();
  check(p, "plot");
  hesk::leverage l = f.make<hesk::leverage>();
  check(l, "leverage");
}

} // namespace
