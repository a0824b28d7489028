// The default criterion's values on simulations from the AR(1) fitted to
// the data: with m the mean score of a simulation as long as the data and W
// the inverse information per observation, n m W m' is asymptotically
// chi-square with as many degrees of freedom as free auxiliary parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "movra_objfun.h"
#include "support/ar1_model.h"
#include "support/scratch_test.h"

namespace {

class movra_objfun_slow : public testsupport::scratch_test {};

// Simulations of the AR(1) fitted to the data give criterion values that are
// chi-square with as many degrees of freedom as free auxiliary parameters
// (3): mean 3 and variance 6, checked within 5 standard errors.
TEST_F(movra_objfun_slow, simulated_values_are_chi_square) {
  const int n = 400;
  const realmat data = testsupport::write_ar1_data("long.dat", n);
  testsupport::ar1_hesk h;
  h.dsn = "long.dat";
  h.n = n;
  testsupport::write_ar1_hesk("long.hesk", h);
  std::ostringstream detail;
  movra::movra_objfun c("long.hesk", detail);
  c.set_parms(data);

  // The fitted auxiliary model in raw units: y = mean + s z.
  const realmat& rho = c.get_heskll().get_rho();
  const hesk::tranparms& tp = c.get_trnfrm().get_tpm();
  const double ybar = tp.mean[1];
  const double s = std::sqrt(tp.variance[1]);
  realmat fitted(3, 1);
  fitted[2] = rho[2];
  fitted[3] = std::fabs(rho[3]) * s;
  fitted[1] = ybar * (1.0 - rho[2]) + s * rho[1];

  const int reps = 1000;
  double sum = 0.0, sum2 = 0.0;
  int above = 0; // values above the 0.95 quantile of chi-square(3)
  int sim_seed = 1234567;
  for (int r = 0; r < reps; ++r) {
    const double v = c(testsupport::ar1_series(fitted, n, sim_seed));
    sum += v;
    sum2 += v * v;
    above += v > 7.814727903251178;
  }
  const double mean = sum / reps;
  const double var = (sum2 - reps * mean * mean) / (reps - 1);
  EXPECT_NEAR(mean, 3.0, 5.0 * std::sqrt(6.0 / reps));
  // The sample variance has variance about (m4 - s^4) / reps, with the
  // central fourth moment m4 = 3k(k + 4) = 63 and s^4 = 36 for k = 3.
  EXPECT_NEAR(var, 6.0, 5.0 * std::sqrt((63.0 - 36.0) / reps));
  EXPECT_NEAR(static_cast<double>(above) / reps, 0.05, 5.0 * std::sqrt(0.05 * 0.95 / reps));
}

} // namespace
