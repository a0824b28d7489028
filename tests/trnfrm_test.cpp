// Data transformation: mean and variance with divisor n, the three square
// roots, normalised data with mean 0 and covariance I, the inverses, the
// refusal of a zero variance, and the logistic squash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "heskparms.h"
#include "realmat.h"
#include "support/handlers.h"
#include "support/hesk_records.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"
#include "trnfrm.h"
#include "unsk.h"

namespace {

using hesk::trnfrm;
using testsupport::make;

hesk::datparms data_record(int M, int n) { return testsupport::data_record(M, n, 4); }

// With useold the transformation takes the mean and variance stored in the record in place of
// those of the data; with diag it keeps the variances and sets the covariances to 0.
hesk::tranparms tran_record(int M, bool useold, bool diag) {
  return testsupport::identity_tran(M, useold, diag, 2.0);
}

// Correlated M x n data: x = L e + mean with a fixed lower-triangular L.
realmat correlated(int M, int n, int seed) {
  realmat X(M, n);
  for (int t = 1; t <= n; ++t) {
    // Row i uses e_1 to e_i, so the draws of a column are made before its rows. For M = 2 the rows
    // are x_1 = 0.5 + 2 e_1 and x_2 = 1 + 0.7 e_1 + 3 e_2.
    std::vector<double> e(M);
    for (int i = 0; i < M; ++i)
      e[i] = libcpp::unsk(seed);
    for (int i = 1; i <= M; ++i) {
      double s = 0.5 * i;
      for (int k = 1; k <= i; ++k)
        s += (k == i ? 1.0 + i : 0.7 / k) * e[k - 1];
      X(i, t) = s;
    }
  }
  return X;
}

// A shape mismatch ends this helper but not the test that called it. A tol of 0 demands equality.
void expect_matrix_near(const realmat& A, const realmat& B, double tol, const std::string& what) {
  ASSERT_EQ(rows(A), rows(B)) << what;
  ASSERT_EQ(cols(A), cols(B)) << what;
  for (int k = 1; k <= len(A); ++k)
    EXPECT_NEAR(A[k], B[k], tol) << what << " element " << k;
}

TEST(trnfrm, diagonal_variance_gives_square_roots_on_the_diagonal) {
  // Series 1: -1, 3 (mean 1, variance 4); series 2: -1, 5 (mean 2, variance 9).
  const realmat data = make(2, 2, {-1, -1, 3, 5});
  // The two series have covariance ((-2)(-3) + 2*3)/2 = 6, so the zeros expected off the diagonal
  // come from the diag flag and not from the data.
  const trnfrm tr(data_record(2, 2), tran_record(2, false, true), data);
  expect_matrix_near(tr.get_tpm().mean, make(2, 1, {1, 2}), 0, "mean");
  expect_matrix_near(tr.get_tpm().variance, make(2, 2, {4, 0, 0, 9}), 0, "variance");
  expect_matrix_near(tr.get_R(), make(2, 2, {2, 0, 0, 3}), 0, "R");
  expect_matrix_near(tr.get_Rinv(), make(2, 2, {0.5, 0, 0, 1.0 / 3.0}), 0, "Rinv");
  EXPECT_DOUBLE_EQ(tr.get_detRinv(), 1.0 / 6.0);
  // This is the second column of data: (3 - 1)/2 = 1 and (5 - 2)/3 = 1.
  realmat x = make(2, 1, {3, 5});
  tr.normalize(x);
  expect_matrix_near(x, make(2, 1, {1, 1}), 1e-15, "normalized");
  tr.unnormalize(x);
  expect_matrix_near(x, make(2, 1, {3, 5}), 1e-15, "unnormalized");
}

// With n = 2 the mean is (1 + 3)/2 = 2 and the variance (1 + 1)/2 = 1. A divisor of n - 1 would
// give variance 2, and reading the third column would pull the mean to about 34.7.
TEST(trnfrm, one_series_uses_divisor_n_and_only_the_first_n_columns) {
  const realmat data = make(1, 3, {1, 3, 100});
  const trnfrm tr(data_record(1, 2), tran_record(1, false, false), data);
  EXPECT_EQ(tr.get_tpm().mean[1], 2.0);
  EXPECT_EQ(tr.get_tpm().variance[1], 1.0);
  EXPECT_EQ(tr.get_R()[1], 1.0);
  EXPECT_EQ(tr.get_Rinv()[1], 1.0);
  EXPECT_EQ(tr.get_detRinv(), 1.0);
}

TEST(trnfrm, stored_start_values_ignore_the_data) {
  hesk::tranparms tp = tran_record(2, true, false);
  tp.mean = make(2, 1, {1, -1});
  tp.variance = make(2, 2, {4, 1, 1, 2});
  const trnfrm tr(data_record(2, 50), tp, correlated(2, 50, 3));
  EXPECT_MATRIX_EQ(tr.get_tpm().mean, tp.mean);
  EXPECT_MATRIX_EQ(tr.get_tpm().variance, tp.variance);
  // Unscaling forms R S R', so the identity comes back as R R'. That has to equal the stored
  // variance whichever square root R is.
  realmat S = make(2, 2, {1, 0, 0, 1});
  tr.unscale(S);
  expect_matrix_near(S, tp.variance, 1e-14, "R R'");
}

TEST(trnfrm, normalized_data_have_mean_zero_and_covariance_identity) {
  for (int M : {1, 2, 4}) {
    const int n = 200;
    realmat data = correlated(M, n, 11 + M);
    const trnfrm tr(data_record(M, n), tran_record(M, false, false), data);
    realmat Z = data;
    tr.normalize(Z);
    realmat mean(M, 1, 0.0), cov(M, M, 0.0);
    for (int t = 1; t <= n; ++t)
      for (int i = 1; i <= M; ++i)
        mean[i] += Z(i, t) / n;
    for (int t = 1; t <= n; ++t)
      for (int i = 1; i <= M; ++i)
        for (int j = 1; j <= M; ++j)
          cov(i, j) += (Z(i, t) - mean[i]) * (Z(j, t) - mean[j]) / n;
    realmat I(M, M, 0.0);
    for (int i = 1; i <= M; ++i)
      I(i, i) = 1.0;
    expect_matrix_near(mean, realmat(M, 1, 0.0), 1e-13, "mean, M = " + std::to_string(M));
    expect_matrix_near(cov, I, 1e-12, "covariance, M = " + std::to_string(M));
    // The inverses bring the data and the variance back.
    tr.unnormalize(Z);
    expect_matrix_near(Z, data, 1e-12, "unnormalized");
    tr.unscale(I);
    expect_matrix_near(I, tr.get_tpm().variance, 1e-12, "unscale");
    // |det Rinv| is the inverse square root of det variance.
    if (M == 2) {
      const realmat& V = tr.get_tpm().variance;
      EXPECT_NEAR(tr.get_detRinv(), 1.0 / std::sqrt(V(1, 1) * V(2, 2) - V(1, 2) * V(2, 1)), 1e-12);
    }
  }
}

// Only each series' own variance becomes 1 here. The series stay correlated after normalising, so
// the test makes no claim about the covariances of Z.
TEST(trnfrm, diagonalised_variance_standardises_each_series) {
  const int M = 3, n = 100;
  realmat data = correlated(M, n, 5);
  const trnfrm tr(data_record(M, n), tran_record(M, false, true), data);
  realmat Z = data;
  tr.normalize(Z);
  for (int i = 1; i <= M; ++i) {
    double m = 0.0, v = 0.0;
    for (int t = 1; t <= n; ++t)
      m += Z(i, t) / n;
    for (int t = 1; t <= n; ++t)
      v += (Z(i, t) - m) * (Z(i, t) - m) / n;
    EXPECT_NEAR(m, 0.0, 1e-13);
    EXPECT_NEAR(v, 1.0, 1e-12);
    // Exact zeros are required, since the entries off the diagonal are set and not computed.
    for (int j = 1; j <= M; ++j)
      if (j != i) {
        EXPECT_EQ(tr.get_tpm().variance(i, j), 0.0);
        EXPECT_EQ(tr.get_R()(i, j), 0.0);
      }
  }
}

TEST(trnfrm, collinear_series_warn_and_go_on) {
  // The second series is the first plus a small independent part: rank
  // below M at the tolerance 1e-13, with a positive smallest value.
  const int n = 50;
  realmat data(2, n);
  int seed = 3;
  for (int t = 1; t <= n; ++t) {
    data(1, t) = libcpp::unsk(seed);
    // A part scaled by 1e-8 enters the variance matrix at the order of 1e-16, which is what brings
    // the ratio of the singular values under the tolerance.
    data(2, t) = data(1, t) + 1e-8 * libcpp::unsk(seed);
  }
  // Has to exist before tr, because the warning is raised inside the constructor.
  testsupport::warning_log log;
  const trnfrm tr(data_record(2, n), tran_record(2, false, false), data);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "Error, tran, data appears to be singular");
  EXPECT_TRUE(std::isfinite(tr.get_detRinv()));
}

TEST(trnfrm, zero_variance_ends_the_run) {
  const realmat constant = make(1, 4, {2, 2, 2, 2});
  EXPECT_LIB_ERROR(trnfrm(data_record(1, 4), tran_record(1, false, false), constant),
                   "Error, tran, data has zero variance");
  // The first series varies (1, 2, 3) and the second is 5 throughout: one flat series is enough
  // for the error.
  const realmat one_flat = make(2, 3, {1, 5, 2, 5, 3, 5});
  EXPECT_LIB_ERROR(trnfrm(data_record(2, 3), tran_record(2, false, true), one_flat),
                   "Error, tran, data has zero variance");
  // A zero singular value: the rank warning, then the error.
  hesk::tranparms zero = tran_record(2, true, false);
  // The determinant is 1*1 - 1*1 = 0 and the singular values are 2 and 0. The variance is the
  // stored one, so the data passed below have no part in the result.
  zero.variance = make(2, 2, {1, 1, 1, 1});
  testsupport::warning_log log;
  // The handler is swapped by hand so that the error arrives as an exception whose text can be
  // kept, while log holds the warning that came before it.
  const auto previous = liberr::set_lib_error_handler(&liberr::alternate_lib_error_handler);
  std::string message;
  try {
    trnfrm tr(data_record(2, 3), zero, one_flat);
  } catch (const liberr::lib_error& e) {
    message = e.msg;
  }
  // Restored ahead of the assertions, since a failing ASSERT returns at once and would leave the
  // throwing handler in place for later tests.
  liberr::set_lib_error_handler(previous);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "Error, tran, data appears to be singular");
  EXPECT_EQ(message, "Error, tran, data has zero variance");
}

TEST(trnfrm, copies_and_the_identity_squashes) {
  const realmat data = correlated(2, 30, 9);
  const trnfrm tr(data_record(2, 30), tran_record(2, false, false), data);
  // A default-constructed object holds empty matrices and a determinant of 0 until it is assigned
  // to.
  trnfrm copy(tr), assigned;
  EXPECT_EQ(assigned.get_detRinv(), 0.0);
  EXPECT_EQ(len(assigned.get_R()), 0);
  assigned = tr;
  assigned = assigned;
  for (const trnfrm* t : {&copy, &assigned}) {
    EXPECT_TRUE(t->get_R() == tr.get_R());
    EXPECT_TRUE(t->get_Rinv() == tr.get_Rinv());
    EXPECT_TRUE(t->get_tpm().mean == tr.get_tpm().mean);
    EXPECT_EQ(t->get_detRinv(), tr.get_detRinv());
  }
  // This record asks for no squash, so both calls must leave X unchanged to the last bit.
  realmat X = data;
  tr.spline(X);
  tr.logistic(X);
  EXPECT_MATRIX_EQ(X, data);
  // The operators named in the messages show the order of work: normalize subtracts the mean
  // before it scales, and unnormalize multiplies by R before it adds the mean.
  realmat wrong(3, 2, 0.0);
  EXPECT_LIB_ERROR(tr.normalize(wrong), "Error, realmat, operator -, matrices not conformable.");
  EXPECT_LIB_ERROR(tr.unnormalize(wrong), "Error, realmat, operator *, matrices not conformable.");
}

// The squash as written out: L = e/(e + 1), 4cL - 2c, f = (L - L^2)/c,
// d1 = 4c f, d2 = 4c ((f - 2L f)/c).
double ref_gst(double x, double c, double& d1, double& d2) {
  // The tests compare with this bit for bit, so the order of operations matters and an
  // algebraically equal form could fail. For x = 0 and c = 2: e = 1, L = 1/2, f = 1/8, d1 = 8/8 =
  // 1, d2 = 0 and the value is 4 - 4 = 0.
  const double e = std::exp(x / c);
  const double L = e / (e + 1.0);
  const double f = (L - L * L) / c;
  d1 = 4.0 * c * f;
  d2 = 4.0 * c * ((f - 2.0 * L * f) / c);
  return 4.0 * c * L - 2.0 * c;
}

TEST(trnfrm, logistic_squash_values_and_derivatives) {
  double d1, d2;
  EXPECT_EQ(hesk::gst0(0.0, 2.0), 0.0);
  hesk::gst1(0.0, d1, 2.0);
  EXPECT_EQ(d1, 1.0);
  hesk::gst2(0.0, d1, d2, 2.0);
  EXPECT_EQ(d2, 0.0);
  for (double c : {0.5, 2.0}) {
    for (double x : {-30.0, -3.1, -0.7, 0.2, 1.0, 4.5, 25.0}) {
      double r1, r2;
      const double r = ref_gst(x, c, r1, r2);
      EXPECT_EQ(hesk::gst0(x, c), r);
      EXPECT_EQ(hesk::gst1(x, d1, c), r);
      EXPECT_EQ(d1, r1);
      EXPECT_EQ(hesk::gst2(x, d1, d2, c), r);
      EXPECT_EQ(d1, r1);
      EXPECT_EQ(d2, r2);
      // The squash is odd in x, but 4cL - 2c rounds differently on the two sides, hence a
      // tolerance.
      EXPECT_NEAR(hesk::gst0(-x, c), -hesk::gst0(x, c), 1e-14);
      // With this step a central difference has a truncation error of order h^2 = 1e-10, well
      // inside the 1e-8 allowed. The second derivative is checked by differencing d1.
      const double h = 1e-5;
      EXPECT_NEAR(d1, (hesk::gst0(x + h, c) - hesk::gst0(x - h, c)) / (2 * h), 1e-8);
      double u1, l1;
      hesk::gst1(x + h, u1, c);
      hesk::gst1(x - h, l1, c);
      EXPECT_NEAR(d2, (u1 - l1) / (2 * h), 1e-8);
    }
  }
}

// For x = 1e4 the exponent is about 6667, far above the 709 or so that a double can take, and e/(e
// + 1) would be inf/inf, a NaN. The limits 2c = 3 and -2c = -3 are expected instead, with flat
// derivatives.
TEST(trnfrm, logistic_squash_saturates_where_the_exponential_overflows) {
  double d1, d2;
  for (double x : {1e4, 1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(hesk::gst0(x, 1.5), 3.0);
    EXPECT_EQ(hesk::gst2(x, d1, d2, 1.5), 3.0);
    EXPECT_EQ(d1, 0.0);
    EXPECT_EQ(d2, 0.0);
    EXPECT_EQ(hesk::gst1(-x, d1, 1.5), -3.0);
    EXPECT_EQ(d1, 0.0);
  }
}

} // namespace
