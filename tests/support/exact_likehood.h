// Test-only pieces shared by the test criteria: re-basing a centre on the
// row means of a data set, and the exact likelihood exp(-c) of a model's
// simulation under a criterion c, without a grid.
#ifndef TESTS_SUPPORT_EXACT_LIKEHOOD_H
#define TESTS_SUPPORT_EXACT_LIKEHOOD_H

#include "libdorl.h"

namespace testsupport {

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
