// Test-only pieces shared by the test models and criteria: a user model
// whose simulation and statistics are rho itself, re-basing a centre on the
// row means of a data set, and the exact likelihood exp(-c) of a model's
// simulation under a criterion c, without a grid.
#ifndef TESTS_SUPPORT_RHO_MODEL_H
#define TESTS_SUPPORT_RHO_MODEL_H

#include "libdorl.h"

namespace testsupport {

// The parts of a user model of p parameters whose simulation is rho: a
// derived model adds its own gen_sim(sim, stats), bootstrap, support and
// prior (and brings gen_sim into scope with a using-declaration).
class rho_usrmod : public libdorl::usrmod_base {
public:
  explicit rho_usrmod(int p) : p_(p), rho_(p, 1, 0.0) {}
  int len_rho() override { return p_; }
  int len_stats() override { return p_; }
  bool gen_sim(realmat& sim) override {
    realmat stats;
    return gen_sim(sim, stats);
  }
  using libdorl::usrmod_base::gen_sim;
  void get_rho(realmat& rho) override { rho = rho_; }
  void set_rho(const realmat& rho) override { rho_ = rho; }

protected:
  int p_;
  realmat rho_;
};

// centre[j] = the mean of row j of data, summed in column order.
inline void row_means(const realmat& data, realmat& centre) {
  for (int j = 1; j <= rows(data); ++j) {
    double s = 0.0;
    for (int t = 1; t <= cols(data); ++t)
      s += data(j, t);
    centre[j] = s / cols(data);
  }
}

// exp(-c) of the model's simulation at rho.
class exact_likehood : public libdorl::likehood_base {
public:
  exact_likehood(libdorl::usrmod_base& m, libdorl::objfun_base& f) : m_(&m), f_(&f) {}
  density_value operator()(const realmat& rho, realmat& stats) override {
    m_->set_rho(rho);
    realmat sim;
    if (!m_->gen_sim(sim, stats))
      return density_value();
    return density_value(true, -(*f_)(sim));
  }
  int len_rho() override { return m_->len_rho(); }
  int len_stats() override { return m_->len_stats(); }

private:
  libdorl::usrmod_base* m_;
  libdorl::objfun_base* f_;
};

} // namespace testsupport

#endif
