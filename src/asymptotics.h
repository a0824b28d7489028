// Posterior summaries of the chain's draws, cumulative over chunks. Both keep
// the mean of the draws, the best chain mode and temp * n times the draws'
// covariance, the quasi-posterior estimate of n times the estimator's variance
// whatever the temperature (Chernozhukov and Hong, J. Econometrics 2003).
// bstrap_asymptotics adds a bootstrap of the criterion's score at the point
// estimate, for the sandwich invJ (I/reps) invJ / n (White, Econometrica 1982).
#ifndef LIBDORL_ASYMPTOTICS_H
#define LIBDORL_ASYMPTOTICS_H

#include <vector>

#include "mcmc.h"
#include "realmat.h"

namespace libdorl {

class minimal_asymptotics : public asymptotics_base {
private:
  const realmat* data;
  int n;
  mcmc_base* mcmc;
  int lrho;
  realmat rho_mean;
  realmat rho_mode;
  realmat rho_hat;
  realmat V;
  int total;
  double high;

public:
  // Keeps the address of data (only its column count n is used) and the chain.
  minimal_asymptotics(const realmat& data, usrmod_base& usrmod, mcmc_base& mcmc);
  // Folds in one chunk (lrho x m) drawn by the chain's last draw call.
  bool set_asymptotics(const realmat& sim_rho) override;
  // rho_hat, V/n and n.
  void get_asymptotics(realmat& rho_hat, realmat& V_hat, int& n) override;
  // I and foc_hat null, invJ = V (not divided by n), reps 0.
  void get_asymptotics(realmat& rho_mean, realmat& rho_mode, double& post_high, realmat& I,
                       realmat& invJ, realmat& foc_hat, int& reps) override;
  ~minimal_asymptotics() override;
};

class bstrap_asymptotics : public asymptotics_base {
protected:
  struct deriv_item {
    objfun_base* objfun = nullptr; // a copy by new_objfun, alive only within set_asymptotics
    realmat deriv;                 // lrho x 1 derivative of its negative log posterior / sqrt(n)
  };

  const realmat* data;
  int n;
  usrmod_base* usrmod;
  objfun_base* objfun;
  mcmc_base* mcmc;
  int lrho;
  realmat rho_mean;
  realmat rho_mode;
  realmat rho_hat;
  realmat invJ;
  realmat foc_hat;
  int total;
  realmat I;
  int reps;
  int max_items;
  std::vector<deriv_item> items;
  char method; // 's' spread of the draws, 'n' numerical Hessian
  double best;
  double post_high;

public:
  bstrap_asymptotics(const realmat& data, usrmod_base& usrmod, objfun_base& objfun,
                     mcmc_base& mcmc);
  // Folds in one chunk, then one bootstrap pass; true when the pass completed.
  bool set_asymptotics(const realmat& sim_rho) override;
  // rho_hat, invJ (I/reps) invJ / n and n.
  void get_asymptotics(realmat& rho_hat, realmat& V_hat, int& n) override;
  // I is returned divided by reps.
  void get_asymptotics(realmat& rho_mean, realmat& rho_mode, double& post_high, realmat& I,
                       realmat& invJ, realmat& foc_hat, int& reps) override;
  ~bstrap_asymptotics() override;

private:
  // Criterion c minus the log prior at point (simulating there); false when
  // the simulation failed.
  bool neg_log_post(objfun_base& c, const realmat& point, double& f);
  bool numerical_hessian(const realmat& M);
  // The phases of a bootstrap pass over the first R items.
  bool score_items(int R);
  void add_retained_items(int R);
  void release_copies();
};

} // namespace libdorl

#endif // LIBDORL_ASYMPTOTICS_H
