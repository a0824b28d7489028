// Default criterion and its score diagnostics on a Gaussian AR(1) auxiliary
// model, whose score, information and least-squares fit have closed forms:
// with z the normalised series, e_t = z_t - b0 - B z_(t-1) and scale r,
//   s_t = (e_t / r^2, e_t z_(t-1) / r^2, -1/r + e_t^2 / r^3),
// summed over t = drop+1..n. The fixture digits below were computed apart
// from this code, in double precision, from the 24 observations of kData.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "movra_objfun.h"
#include "support/ar1_model.h"
#include "support/handlers.h"
#include "support/matrix_compare.h"
#include "support/scratch_test.h"
#include "support/sync_counter.h"
#include "support/text_files.h"

namespace {

using testsupport::read_file;

const double kData[24] = {0.7953, 1.2863,  0.9909,  0.7425, 0.1015, 0.2902, 1.4637, 1.6175,
                          2.2,    1.9191,  1.8673,  1.6686, 0.0683, 1.1252, 1.4802, 1.6872,
                          0.0592, -0.9596, -0.8874, -0.507, 0.3401, 0.5674, 1.1572, 0.5805};

// Value n m W m' of the data at (b0, B, R0) = (0.1, 0.5, 0.9), drop 4.
const double kValue = 2.9273879116765418;
// Summed score of the data there.
const double kScore[3] = {-2.97232922939515, 5.113532379107503, -3.0962489252136782};
// Information sum of the data divided by n = 24.
const double kInfo[3][3] = {{0.8854617267133585, -0.024991986107297748, -0.6366867773573943},
                            {-0.024991986107297748, 1.0175220592119967, -0.11562862745308101},
                            {-0.6366867773573943, -0.11562862745308101, 1.0659976301433323}};
// Least-squares regression of z_t on (1, z_(t-1)), t = 5..24, and the root
// mean squared residual.
const double kLS[3] = {-0.016576250046069413, 0.6734334822798521, 0.8044815830120756};

// The summed score s_t above at (b0, B, r) = (0.1, 0.5, 0.9) over t = 5..cols(y)
// of the series y, normalised by the mean and variance (divisor 24) of kData.
std::vector<double> ar1_score(const realmat& y) {
  double mean = 0.0;
  for (double v : kData)
    mean += v;
  mean /= 24.0;
  double var = 0.0;
  for (double v : kData)
    var += (v - mean) * (v - mean);
  const double sd = std::sqrt(var / 24.0);
  const double b0 = 0.1, B = 0.5, r = 0.9;
  std::vector<double> s(3, 0.0);
  for (int t = 5; t <= cols(y); ++t) {
    const double z = (y[t] - mean) / sd, z1 = (y[t - 1] - mean) / sd;
    const double e = z - b0 - B * z1;
    s[0] += e / (r * r);
    s[1] += e * z1 / (r * r);
    s[2] += -1.0 / r + e * e / (r * r * r);
  }
  return s;
}

// x' A^-1 x for a symmetric 3 x 3 A, by cofactors.
double inverse_form(const double A[3][3], const std::vector<double>& x) {
  const double c00 = A[1][1] * A[2][2] - A[1][2] * A[2][1];
  const double c01 = A[1][2] * A[2][0] - A[1][0] * A[2][2];
  const double c02 = A[1][0] * A[2][1] - A[1][1] * A[2][0];
  const double c11 = A[0][0] * A[2][2] - A[0][2] * A[2][0];
  const double c12 = A[0][2] * A[1][0] - A[0][0] * A[1][2];
  const double c22 = A[0][0] * A[1][1] - A[0][1] * A[1][0];
  const double det = A[0][0] * c00 + A[0][1] * c01 + A[0][2] * c02;
  return (c00 * x[0] * x[0] + c11 * x[1] * x[1] + c22 * x[2] * x[2] + 2.0 * c01 * x[0] * x[1] +
          2.0 * c02 * x[0] * x[2] + 2.0 * c12 * x[1] * x[2]) /
         det;
}

realmat data_matrix() {
  realmat y(1, 24);
  for (int t = 1; t <= 24; ++t)
    y[t] = kData[t - 1];
  return y;
}

// Each test runs in a scratch directory of its own, holding its files.
class movra_objfun : public testsupport::scratch_test {
protected:
  void SetUp() override {
    scratch_test::SetUp();
    testsupport::write_series("ar1.dat", data_matrix());
  }

  // A criterion on a HESK parameter file with the settings h.
  movra::movra_objfun make(const testsupport::ar1_hesk& h = testsupport::ar1_hesk()) {
    testsupport::write_ar1_hesk("ar1.hesk", h);
    std::ostringstream detail;
    return movra::movra_objfun("ar1.hesk", detail);
  }
};

TEST_F(movra_objfun, value_on_the_data_is_the_closed_form) {
  // The squash switch changes the conditioning series only by name: the
  // scale function without ARCH lags has no residual to squash.
  for (int squash : {0, 1, 2}) {
    testsupport::ar1_hesk h;
    h.squash = squash;
    const movra::movra_objfun c = make(h);
    EXPECT_NEAR(c(data_matrix()), kValue, 1e-12 * kValue) << "squash " << squash;
    const realmat& Info = c.get_Info();
    ASSERT_EQ(rows(Info), 3);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        EXPECT_NEAR(Info(i, j), kInfo[i - 1][j - 1], 1e-13);
    const realmat& m = c.get_m();
    ASSERT_EQ(cols(m), 3);
    for (int i = 1; i <= 3; ++i)
      EXPECT_NEAR(m[i], kScore[i - 1] / 24.0, 1e-13);
  }
}

TEST_F(movra_objfun, multiplier_is_the_data_size_and_divisor_the_simulation_columns) {
  movra::movra_objfun c = make();
  // The same series twice over: summed score s over 20 + 44 observations
  // of 48 columns; the value is 24 (s/48) W (s/48)'.
  const realmat y = data_matrix();
  const realmat yy = cbind(y, y);
  const double v = c(yy);
  const realmat m = c.get_m();
  const realmat q = m * c.get_W() * T(m);
  EXPECT_DOUBLE_EQ(v, 24.0 * q[1]);
  EXPECT_EQ(cols(m), 3);
  // Against the closed-form score of the 48 columns and the data's information.
  const std::vector<double> s = ar1_score(yy);
  std::vector<double> mean_score(3);
  for (int i = 1; i <= 3; ++i) {
    mean_score[i - 1] = s[i - 1] / 48.0;
    EXPECT_NEAR(m[i], mean_score[i - 1], 1e-13);
  }
  EXPECT_NEAR(v, 24.0 * inverse_form(kInfo, mean_score), 1e-10 * v);
}

TEST_F(movra_objfun, refit_gives_the_least_squares_estimates_and_a_zero_value) {
  movra::movra_objfun c = make();
  c.set_parms(data_matrix());
  const realmat& rho = c.get_heskll().get_rho();
  ASSERT_EQ(len(rho), 3);
  EXPECT_NEAR(rho[1], kLS[0], 1e-4);
  EXPECT_NEAR(rho[2], kLS[1], 1e-4);
  EXPECT_NEAR(std::fabs(rho[3]), kLS[2], 1e-4);
  EXPECT_LT(c(data_matrix()), 1e-6);
  EXPECT_FALSE(c.get_bad_info());
}

TEST_F(movra_objfun, refit_keeps_the_data_size_and_transformation) {
  movra::movra_objfun c = make();
  const hesk::tranparms before = c.get_trnfrm().get_tpm();
  const realmat y = data_matrix();
  realmat longer = cbind(y, y);
  for (int t = 1; t <= cols(longer); ++t)
    longer[t] = 2.0 * longer[t] + 1.0;
  c.set_parms(longer);
  EXPECT_MATRIX_EQ(c.get_trnfrm().get_tpm().mean, before.mean);
  EXPECT_EQ(c.get_heskll().get_dpm().n, 24);
  EXPECT_GT(c.get_fit_evals(), 0);
  const double v = c(y);
  const realmat m = c.get_m();
  EXPECT_DOUBLE_EQ(v, 24.0 * (m * c.get_W() * T(m))[1]);
  // W is the inverse of the information of the 48 columns per column.
  const realmat I = c.get_Info() * c.get_W();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(I(i, j), i == j ? 1.0 : 0.0, 1e-10);
}

TEST_F(movra_objfun, iteration_limit_and_tolerance_are_checked) {
  struct row {
    int itmax0;
    const char* toler;
    int iter;
    double tol;
    std::vector<std::string> warnings;
  };
  const std::string p = "Warning, movra_objfun, ar1.hesk";
  const std::vector<row> table = {
      {14, "1.0e-5", 15, 1e-5, {p + " value for itmax0 too small, iter set to 15"}},
      {15, "1.0e-5", 15, 1e-5, {}},
      {40, "0.1", 40, 0.1, {}},
      {40, "3.16228e-7", 40, 3.16228e-7, {}},
      {40, "0.2", 40, 3.162277660168379e-7, {p + " value for toler invalid, reset to root EPS"}},
      {40, "1.0e-9", 40, 3.162277660168379e-7, {p + " value for toler invalid, reset to root EPS"}},
  };
  for (const row& r : table) {
    testsupport::warning_log log;
    testsupport::ar1_hesk h;
    h.itmax0 = r.itmax0;
    h.toler = r.toler;
    const movra::movra_objfun c = make(h);
    EXPECT_EQ(c.get_iter(), r.iter) << r.itmax0;
    EXPECT_EQ(c.get_toler(), r.tol) << r.toler;
    EXPECT_EQ(log.messages(), r.warnings) << r.itmax0 << " " << r.toler;
  }
}

TEST_F(movra_objfun, construction_failures) {
  EXPECT_LIB_ERROR(movra::movra_objfun c, "Error, movra_objfun, default constructor got called");
  {
    // The print switch was never read: the report is flushed all the same.
    testsupport::sync_counter buf;
    std::ostream detail(&buf);
    detail << "before";
    EXPECT_LIB_ERROR(movra::movra_objfun c("no_such.hesk", detail),
                     "Error, movra_objfun, cannot read parmfile");
    EXPECT_GE(buf.syncs, 1);
  }
  testsupport::ar1_hesk h;
  h.dsn = "missing.dat";
  testsupport::write_ar1_hesk("ar1.hesk", h);
  std::ostringstream detail;
  EXPECT_LIB_ERROR(movra::movra_objfun c("ar1.hesk", detail),
                   "Error, movra_objfun, read_data failed");
}

TEST_F(movra_objfun, report_blocks_only_with_print) {
  testsupport::ar1_hesk h;
  testsupport::write_ar1_hesk("ar1.hesk", h);
  std::ostringstream quiet;
  movra::movra_objfun c0("ar1.hesk", quiet);
  EXPECT_EQ(quiet.str(), "");

  h.print = 1;
  h.squash = 1;
  testsupport::write_ar1_hesk("ar1.hesk", h);
  std::ostringstream loud;
  movra::movra_objfun c1("ar1.hesk", loud);
  const std::string s = loud.str();
  const std::vector<std::string> titles = {
      "First 12 observations",           "Last 12 observations",
      "Mean and variance of data",       "First 12 normalized observations",
      "Last 12 normalized observations", "First 12 transformed observations",
      "Last 12 transformed observations"};
  size_t at = 0;
  for (const std::string& t : titles) {
    const size_t k = s.find(t, at);
    EXPECT_NE(k, std::string::npos) << t;
    if (k != std::string::npos)
      at = k;
  }
  EXPECT_EQ(s.find("(Variance has been diagonalized.)"), std::string::npos);
}

TEST_F(movra_objfun, copies_start_without_score_or_information) {
  movra::movra_objfun c = make();
  c(data_matrix());
  libdorl::objfun_base* p = c.new_objfun();
  ASSERT_NE(p, nullptr);
  const movra::movra_objfun& copy = dynamic_cast<const movra::movra_objfun&>(*p);
  EXPECT_EQ(len(copy.get_m()), 0);
  EXPECT_EQ(len(copy.get_Info()), 0);
  EXPECT_MATRIX_EQ(copy.get_W(), c.get_W());
  EXPECT_NEAR((*p)(data_matrix()), kValue, 1e-12 * kValue);

  // A re-fit of the copy leaves the original alone.
  p->set_parms(data_matrix());
  EXPECT_NEAR(c(data_matrix()), kValue, 1e-12 * kValue);
  c.delete_objfun(p);
  c.delete_objfun(nullptr);

  // Assignment keeps the target's score and information.
  movra::movra_objfun d = make();
  d(cbind(data_matrix(), data_matrix()));
  const realmat m_before = d.get_m();
  d = c;
  EXPECT_MATRIX_EQ(d.get_m(), m_before);
  EXPECT_MATRIX_EQ(d.get_W(), c.get_W());
}

TEST_F(movra_objfun, no_pointer_to_series_outlives_them) {
  // The series of construction are gone once it is done: neither the
  // criterion's log-likelihood nor a copy of it points at them.
  movra::movra_objfun c = make();
  EXPECT_EQ(c.get_heskll().get_X(), nullptr);
  EXPECT_EQ(c.get_heskll().get_Y(), nullptr);
  c(data_matrix());
  c.set_parms(data_matrix());
  libdorl::objfun_base* p = c.new_objfun();
  const movra::movra_objfun& copy = dynamic_cast<const movra::movra_objfun&>(*p);
  EXPECT_EQ(copy.get_heskll().get_X(), nullptr);
  EXPECT_EQ(copy.get_heskll().get_Y(), nullptr);
  hesk::heskll ll = copy.get_heskll();
  realmat score;
  EXPECT_LIB_ERROR(ll.log_likehood(score), "Error, heskll, log_likehood, data not initialized");
  c.delete_objfun(p);
}

TEST_F(movra_objfun, simulation_without_scored_observations_is_not_a_value) {
  const movra::movra_objfun c = make();
  const realmat y = data_matrix();
  EXPECT_TRUE(std::isnan(c(y("", "1:4")))); // drop = 4 columns: nothing scored
  EXPECT_TRUE(std::isnan(c(realmat())));
  EXPECT_TRUE(std::isfinite(c(y("", "1:5"))));
}

TEST_F(movra_objfun, non_finite_information_after_a_refit_is_not_a_value) {
  movra::movra_objfun c = make();
  realmat bad = data_matrix();
  bad[10] = std::nan("");
  {
    testsupport::warning_log log;
    c.set_parms(bad);
    bool warned = false;
    for (const std::string& w : log.messages())
      warned = warned || w == "Warning, movra_objfun, set_parms, bad simulation";
    EXPECT_TRUE(warned);
  }
  EXPECT_TRUE(c.get_bad_info());
  EXPECT_TRUE(std::isnan(c(data_matrix())));
  // The copies of the bad state are no better; a good re-fit mends it.
  libdorl::objfun_base* p = c.new_objfun();
  EXPECT_TRUE(std::isnan((*p)(data_matrix())));
  c.delete_objfun(p);
  c.set_parms(data_matrix());
  EXPECT_LT(c(data_matrix()), 1e-6);
}

TEST_F(movra_objfun, diagnostics_of_the_ar1_model) {
  const movra::movra_objfun c = make();
  c(data_matrix());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(c.write_diagnostics("diag.dat"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "9\n");
  const std::string expected =
      "Score diagnostics:\n"
      "           normalized        standard\n"
      "Index      mean score           error     t-statistic    descriptor\n"
      "    1         0.00000         0.00000         0.00000    A(1,1)  0 0\n"
      "    2        -0.60672         0.94099        -0.64477    b0[1] \n"
      "    3         1.04380         1.00872         1.03477    B(1,1) \n"
      "    4        -0.63202         1.03247        -0.61214    R0[1] \n";
  EXPECT_EQ(read_file("diag.dat"), expected);

  EXPECT_LIB_ERROR(c.write_diagnostics("no_such_dir/diag.dat"),
                   "Error, movra_objfun, write_diagnostics, cannot open no_such_dir/diag.dat");
}

TEST_F(movra_objfun, diagnostics_need_an_evaluation) {
  const movra::movra_objfun c = make();
  ::testing::internal::CaptureStderr();
  EXPECT_LIB_ERROR(c.write_diagnostics("diag.dat"),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
  ::testing::internal::GetCapturedStderr();
}

// Descriptor column of a diagnostics row: what follows the four fields.
std::string descriptor(const std::string& line) { return line.substr(5 + 3 * 16); }

// Writes under name a HESK parameter file of project pname on the 24
// observations of ar1.dat, its model the blocks from the polynomial's
// description on, and builds the criterion on it.
movra::movra_objfun criterion_of(const char* name, const char* pname, const char* model) {
  std::ofstream(name) << "OPTIMIZATION DESCRIPTION\n"
                      << pname << "\n9.0\n50\n10\n1.0e-5\n0\n0\n0\n1.0\n740726\n100\n0\n"
                      << "DATA DESCRIPTION\n1\n24\n4\n0\n0\nar1.dat\n1\n"
                      << "TRANSFORM DESCRIPTION\n0\n0\n0\n2.0\n"
                      << model;
  std::ostringstream detail;
  return movra::movra_objfun(name, detail);
}

// Evaluates c on the data and returns the lines of its diagnostics file.
std::vector<std::string> diagnostic_lines(const movra::movra_objfun& c) {
  c(data_matrix());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(c.write_diagnostics("diag.dat"));
  ::testing::internal::GetCapturedStderr();
  return testsupport::lines_of(read_file("diag.dat"));
}

TEST_F(movra_objfun, diagnostics_name_every_block) {
  // Kz = 2 with maxKz = 1: alpha (0), (1) depend on x (A), (2) is constant
  // (a0); Kx = 1 gives beta (0), (1). Location with two lags; every scale
  // block present, W with two lags.
  const char* const model = "POLYNOMIAL START VALUE DESCRIPTION\n2\n2\n0.0\n1\n1\n1\n1\n1\n"
                            "MEAN FUNCTION START VALUE DESCRIPTION\n2\n1\n"
                            "VARIANCE FUNCTION START VALUE DESCRIPTION\n"
                            "1         Lg\nd         Qtype\n1         Lr\ns         Ptype\n"
                            "1         Lv\nf         Vtype\n2         Lw\ns         Wtype\n"
                            "VARIANCE FUNCTION START VALUES FOR Rparms\n"
                            "1.0 1\n0.1 1\n0.1 1\n0.0 1\n0.0 1\n0.0 1\n";
  const movra::movra_objfun c = criterion_of("every.hesk", "every_blk_", model);
  const std::vector<std::string> lines = diagnostic_lines(c);
  const std::vector<std::string> expected = {
      "    a0[1]   2", "    A(1,1)  0 0", "    A(2,1)  1 0", "    A(1,2)  0 1", "    A(2,2)  1 1",
      "    b0[1] ",    "    B(1,1) ",     "    B(1,2) ",     "    R0[1] ",      "    P(1,1)  s",
      "    Q(1,1)  d", "    V(1,1)  f",   "    W(1,1)  s",   "    W(1,2)  s"};
  ASSERT_EQ(lines.size(), expected.size() + 3);
  EXPECT_EQ(len(c.get_heskll().get_theta()), static_cast<int>(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k) {
    const std::string& l = lines[k + 3];
    EXPECT_EQ(l.substr(0, 5), std::string(4 - (k + 1 >= 10), ' ') + std::to_string(k + 1));
    EXPECT_EQ(descriptor(l), expected[k]);
  }
  // The fixed leading coefficient A(1,1) shows zeros; a free one its values.
  EXPECT_EQ(lines[4].substr(0, 53), "    2         0.00000         0.00000         0.00000");
}

TEST_F(movra_objfun, diagnostics_of_a_location_without_lags) {
  // With Lu = 0 the location still has one block of x terms, B(1,1).
  const char* const model = "POLYNOMIAL START VALUE DESCRIPTION\n0\n0\n0.0\n1\n0\n0\n0\n0\n"
                            "MEAN FUNCTION START VALUE DESCRIPTION\n0\n1\n"
                            "VARIANCE FUNCTION START VALUE DESCRIPTION\n0\ns\n0\ns\n0\ns\n0\ns\n";
  const movra::movra_objfun c = criterion_of("lu0.hesk", "lu0_model_", model);
  const std::vector<std::string> d = diagnostic_lines(c);
  ASSERT_EQ(d.size(), 3u + 4u);
  EXPECT_EQ(descriptor(d[3]), "    A(1,1)  0 0");
  EXPECT_EQ(descriptor(d[4]), "    b0[1] ");
  EXPECT_EQ(descriptor(d[5]), "    B(1,1) ");
  EXPECT_EQ(descriptor(d[6]), "    R0[1] ");
}

} // namespace
