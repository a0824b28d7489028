// Test-only user model, criterion and proposal for the estimation
// framework (the exact likelihood comes with them). The model's simulation and statistics are rho
// itself; the criterion is the Gaussian c(x) = sum_j ((x_j - mu_j)/sd_j)^2/2,
// so exp(-c) with the flat prior is the N(mu, diag(sd^2)) kernel and the
// tempered target exp(-T c) is N(mu, diag(sd^2)/T).
#ifndef TESTS_SUPPORT_GAUSS_MODEL_H
#define TESTS_SUPPORT_GAUSS_MODEL_H

#include <cfloat>
#include <cmath>
#include <functional>
#include <new>

#include "libdorl.h"
#include "numbers.h"
#include "rho_model.h"

namespace testsupport {

class gauss_usrmod : public rho_usrmod {
public:
  explicit gauss_usrmod(int p) : rho_usrmod(p) {}
  using rho_usrmod::gen_sim;
  bool gen_sim(realmat& sim, realmat& stats) override {
    ++sims;
    if (fail && fail(rho_))
      return false;
    stats = rho_;
    sim = rho_;
    return true;
  }
  // A bootstrap sample of boot_cols columns, each the current rho plus
  // boot_shift (column index times the shift vector, when set).
  bool gen_bootstrap(realmat& boot) override {
    if (boot_fail)
      return false;
    boot.resize(p_, boot_cols);
    for (int t = 1; t <= boot_cols; ++t)
      for (int j = 1; j <= p_; ++j)
        boot(j, t) = rho_[j] + (len(boot_shift) == p_ ? t * boot_shift[j] : 0.0);
    return true;
  }
  bool support(const realmat& rho) override { return in_support ? in_support(rho) : true; }
  density_value prior(const realmat& rho, const realmat& stats) override {
    return log_prior ? log_prior(rho, stats) : density_value(true, 0.0);
  }

  long sims = 0;                                                          // simulations made
  std::function<bool(const realmat&)> fail;                               // simulation fails at rho
  std::function<bool(const realmat&)> in_support;                         // default: everywhere
  std::function<density_value(const realmat&, const realmat&)> log_prior; // default flat
  int boot_cols = 1;
  realmat boot_shift;
  bool boot_fail = false;
};

class gauss_objfun : public libdorl::objfun_base {
public:
  gauss_objfun(const realmat& mu, const realmat& sd) : mu_(mu), sd_(sd) {}
  // Re-basing centres the criterion on the row means of the data.
  void set_parms(const realmat& data) override { row_means(data, mu_); }
  double operator()(const realmat& sim) const override {
    if (nan_value)
      return std::nan("");
    double c = 0.0;
    for (int j = 1; j <= rows(mu_); ++j) {
      const double z = (sim[j] - mu_[j]) / sd_[j];
      c += 0.5 * z * z;
    }
    return c + shift;
  }
  libdorl::objfun_base* new_objfun() override {
    ++live_copies();
    return new (std::nothrow) gauss_objfun(*this);
  }
  void delete_objfun(libdorl::objfun_base* copy) override {
    if (copy)
      --live_copies();
    delete copy;
  }
  const realmat& mu() const { return mu_; }

  static int& live_copies() {
    static int n = 0;
    return n;
  }
  bool nan_value = false;
  double shift = 0.0;

private:
  realmat mu_;
  realmat sd_;
};

// Gaussian random walk moving every coordinate: rho_new = rho_old + sd z.
class rw_proposal : public libdorl::proposal_base {
public:
  explicit rw_proposal(const realmat& sd) : sd_(sd) {}
  density_value operator()(const realmat& rho_old, const realmat& rho_new) override {
    double l = 0.0;
    for (int j = 1; j <= rows(sd_); ++j) {
      const double z = (rho_new[j] - rho_old[j]) / sd_[j];
      l += -0.5 * z * z - std::log(sd_[j] * std::sqrt(2.0 * testsupport::pi));
    }
    return density_value(true, l);
  }
  void draw(int& seed, const realmat& rho_old, realmat& rho_new) override {
    rho_new = rho_old;
    for (int j = 1; j <= rows(sd_); ++j)
      rho_new[j] += sd_[j] * libcpp::unsk(seed);
  }
  int len_rho() override { return rows(sd_); }

private:
  realmat sd_;
};

} // namespace testsupport

#endif
