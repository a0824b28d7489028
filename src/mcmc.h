// The estimation framework's interfaces and the tempered chain. The user
// model, criterion, likelihood, proposal, chain and posterior summaries meet
// only through the abstract classes below; density_value carries every
// density (log scale). dorl_mcmc draws rho by a Metropolis-Hastings chain
// whose target is (likelihood x prior)^temp (Metropolis et al. 1953;
// Hastings 1970), with the proposal densities in both directions.
#ifndef LIBDORL_MCMC_H
#define LIBDORL_MCMC_H

#include <cfloat>
#include <vector>

#include "realmat.h"

// A density value: nonzero, and its natural log; a zero density always
// carries -DBL_MAX as its log.
struct density_value {
  bool nonzero;
  double log_value;
  density_value() : nonzero(false), log_value(-DBL_MAX) {}
  density_value(bool nz, double lv) : nonzero(nz), log_value(lv) {}
};

// Product of two densities: flags and-ed, logs added; a zero product is
// (false, -DBL_MAX) whatever the operands held.
density_value operator*(const density_value& a, const density_value& b);

namespace libdorl {

// One group of a proposal definition.
struct prop_group {
  double freq = 0.0; // relative frequency of the group's move, not negative
  intvec gvec;       // 1-based indices into rho of the parameters it moves
  realmat mean;      // len(gvec) x 1 values of those parameters
  realmat Vmat;      // len(gvec) x len(gvec) variance of the move
};

// The user model: simulates at its current rho.
class usrmod_base {
public:
  virtual int len_rho() = 0;
  virtual int len_stats() = 0;
  virtual bool gen_sim(realmat& sim) = 0;                 // simulation only
  virtual bool gen_sim(realmat& sim, realmat& stats) = 0; // stats len_stats x 1; false on failure
  virtual bool gen_bootstrap(realmat& boot) = 0;          // observations in columns, at least n
  virtual void get_rho(realmat& rho) = 0;
  virtual void set_rho(const realmat& rho) = 0;
  virtual bool support(const realmat& rho) = 0;
  virtual density_value prior(const realmat& rho, const realmat& stats) = 0;
  virtual void write_usrvar(const char* filename); // default writes nothing
  virtual ~usrmod_base() {}
};

// The criterion: smaller is better; the likelihood is exp(-value). The
// defaults of set_parms, operator(), new_objfun and delete_objfun end the
// run; write_diagnostics by default writes nothing and reports success.
class objfun_base {
public:
  virtual void set_parms(const realmat& data); // re-base on a data set
  virtual double operator()(const realmat& sim) const;
  virtual bool write_diagnostics(const char* filename) const;
  virtual objfun_base* new_objfun();             // independent heap copy
  virtual void delete_objfun(objfun_base* copy); // releases a new_objfun copy
  virtual ~objfun_base() {}
};

// The likelihood of rho; fills stats (len_stats x 1).
class likehood_base {
public:
  virtual density_value operator()(const realmat& rho, realmat& stats) = 0;
  virtual int len_rho() = 0;
  virtual int len_stats() = 0;
  virtual ~likehood_base() {}
};

// The proposal: density of moving from rho_old to rho_new, and a draw.
class proposal_base {
public:
  virtual density_value operator()(const realmat& rho_old, const realmat& rho_new) = 0;
  virtual void draw(int& seed, const realmat& rho_old, realmat& rho_new) = 0;
  virtual int len_rho() = 0;
  virtual ~proposal_base() {}
};

// The chain: draw runs one chain file and returns its rejection rate.
class mcmc_base {
public:
  virtual double draw(int& seed, realmat& rho, realmat& sim_rho, realmat& sim_stats,
                      realmat& sim_pi) = 0;
  virtual void set_simulation_size(int n) = 0;
  virtual void set_temp(double t) = 0;
  virtual double get_temp() = 0;
  virtual realmat get_mode() = 0; // best point of the last draw call
  virtual double get_high() = 0;  // its untempered log posterior
  virtual ~mcmc_base() {}
};

// Posterior summaries, cumulative over every chunk of draws fed so far.
class asymptotics_base {
public:
  virtual bool set_asymptotics(const realmat& sim_rho) = 0; // lrho x S chunk
  virtual void get_asymptotics(realmat& rho_hat, realmat& V_hat, int& n) = 0;
  virtual void get_asymptotics(realmat& rho_mean, realmat& rho_mode, double& post_high, realmat& I,
                               realmat& invJ, realmat& foc_hat, int& reps) = 0;
  virtual ~asymptotics_base() {}
};

// Tempered Metropolis-Hastings chain. Its state is the candidate as drawn
// (never a snapped copy); mode and high track the highest untempered log
// posterior met during the last draw call, before the acceptance test.
class dorl_mcmc : public mcmc_base {
private:
  proposal_base* proposal;
  likehood_base* likehood;
  usrmod_base* usrmod;
  int simulation_size;
  double temp;
  realmat mode;
  double high;

public:
  dorl_mcmc(proposal_base& proposal, likehood_base& likehood, usrmod_base& usrmod);
  // Fills sim_rho (p x S), sim_stats (q x S) and sim_pi (1 x S, tempered
  // log posterior); leaves rho at the last draw and the seed advanced.
  double draw(int& seed, realmat& rho, realmat& sim_rho, realmat& sim_stats,
              realmat& sim_pi) override;
  void set_simulation_size(int n) override;
  void set_temp(double t) override;
  double get_temp() override;
  realmat get_mode() override;
  double get_high() override;
  ~dorl_mcmc() override {}
};

} // namespace libdorl

#endif // LIBDORL_MCMC_H
