// Test-only pieces for the proposals and the posterior summaries: a user
// model whose simulation and statistics are rho itself, the quadratic
// criterion c(x) = (x - a)' A (x - a) / 2 (so exp(-c) with the flat prior is
// the N(a, A^-1) kernel and exp(-T c) is N(a, A^-1 / T)), re-based on a data
// set by taking a as its row means, the exact likelihood exp(-c) without a
// grid, and a chain that only reports a fixed temperature, mode and high.
#ifndef TESTS_SUPPORT_QUAD_CRITERION_H
#define TESTS_SUPPORT_QUAD_CRITERION_H

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <new>
#include <set>
#include <vector>

#include "libdorl.h"
#include "rho_model.h"

namespace testsupport {

class quad_usrmod : public rho_usrmod {
public:
  explicit quad_usrmod(int p) : rho_usrmod(p) {}
  using rho_usrmod::gen_sim;
  bool gen_sim(realmat& sim, realmat& stats) override {
    if (record)
      sim_points.push_back(rho_);
    if (fail && fail(rho_))
      return false;
    sim = rho_;
    stats = rho_;
    return true;
  }
  bool gen_bootstrap(realmat& b) override {
    boot_points.push_back(rho_);
    if (boot_fail)
      return false;
    b = boot;
    return true;
  }
  bool support(const realmat&) override { return true; }
  density_value prior(const realmat&, const realmat&) override {
    return density_value(true, log_prior);
  }

  bool record = true;                       // keep sim_points
  std::vector<realmat> sim_points;          // rho at every simulation
  std::vector<realmat> boot_points;         // rho at every bootstrap request
  std::function<bool(const realmat&)> fail; // the simulation fails at rho
  realmat boot;                             // the bootstrap sample handed out
  bool boot_fail = false;
  double log_prior = 0.0;
};

// Book-keeping shared by a criterion and all its copies.
struct quad_log {
  std::set<const libdorl::objfun_base*> live; // copies made and not yet released
  int made = 0;
  int released = 0;
  std::vector<realmat> parms; // every data set given to set_parms, in order
  // Called with each data set given to set_parms; may throw.
  std::function<void(const realmat&)> on_set_parms;
};

class quad_objfun : public libdorl::objfun_base {
public:
  quad_objfun(const realmat& a, const realmat& A, quad_log& log) : a_(a), A_(A), log_(&log) {}
  void set_parms(const realmat& data) override {
    log_->parms.push_back(data);
    if (log_->on_set_parms)
      log_->on_set_parms(data);
    row_means(data, a_);
  }
  double operator()(const realmat& sim) const override {
    const int p = rows(a_);
    double c = 0.0;
    for (int i = 1; i <= p; ++i)
      for (int j = 1; j <= p; ++j)
        c += (sim[i] - a_[i]) * A_(i, j) * (sim[j] - a_[j]);
    return 0.5 * c;
  }
  libdorl::objfun_base* new_objfun() override {
    quad_objfun* copy = new (std::nothrow) quad_objfun(*this);
    log_->live.insert(copy);
    ++log_->made;
    return copy;
  }
  void delete_objfun(libdorl::objfun_base* copy) override {
    EXPECT_EQ(log_->live.erase(copy), 1u) << "released a pointer that is not a live copy";
    ++log_->released;
    delete copy;
  }
  const realmat& centre() const { return a_; }

private:
  realmat a_;
  realmat A_;
  quad_log* log_;
};

// A chain that draws nothing and reports what the test sets.
class fixed_chain : public libdorl::mcmc_base {
public:
  double draw(int&, realmat&, realmat&, realmat&, realmat&) override { return 0.0; }
  void set_simulation_size(int) override {}
  void set_temp(double t) override { temp = t; }
  double get_temp() override { return temp; }
  realmat get_mode() override { return mode; }
  double get_high() override { return high; }

  double temp = 1.0;
  realmat mode;
  double high = -DBL_MAX;
};

} // namespace testsupport

#endif
