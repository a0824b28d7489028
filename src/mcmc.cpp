// Density products, the interface defaults and the tempered chain.
#include "mcmc.h"

#include <cmath>

#include "liberr.h"
#include "ran.h"

// Runs a Metropolis-Hastings chain over rho and keeps the best point it meets. Each step of draw
// takes a candidate from the proposal, asks the user model for its support and prior and the
// likelihood for its density and statistics, then stores one column per step. Chain length and
// temperature must be set before draw, while mode and high are reset by each draw and read after
// it. The chain holds pointers to its three collaborators, so they must outlive it.
density_value operator*(const density_value& a, const density_value& b) {
  density_value r;
  r.nonzero = a.nonzero && b.nonzero;
  // Adding two zero densities would overflow -DBL_MAX to minus infinity, so the log is set
  // outright.
  r.log_value = r.nonzero ? a.log_value + b.log_value : -DBL_MAX;
  return r;
}

namespace libdorl {

void usrmod_base::write_usrvar(const char*) {}

void objfun_base::set_parms(const realmat&) {
  liberr::error("Error, objfun_base, derived class must overide");
}

double objfun_base::operator()(const realmat&) const {
  liberr::error("Error, objfun_base, derived class must overide");
}

bool objfun_base::write_diagnostics(const char*) const { return true; }

objfun_base* objfun_base::new_objfun() {
  liberr::error("Error, objfun_base, derived class must overide");
}

void objfun_base::delete_objfun(objfun_base*) {
  liberr::error("Error, objfun_base, derived class must overide");
}

dorl_mcmc::dorl_mcmc(proposal_base& proposal_in, likehood_base& likehood_in, usrmod_base& usrmod_in)
    : proposal(&proposal_in), likehood(&likehood_in), usrmod(&usrmod_in), simulation_size(1),
      temp(1.0), mode(), high(-DBL_MAX) {}

void dorl_mcmc::set_simulation_size(int n) {
  if (n <= 0)
    liberr::error("Error, dorl_mcmc, simulation_size must be positive");
  simulation_size = n;
}

void dorl_mcmc::set_temp(double t) {
  // Written as a negated test so that a NaN temperature is refused too.
  if (!(t > 0.0))
    liberr::error("Error, dorl_mcmc, temperature must be positive");
  temp = t;
}

double dorl_mcmc::get_temp() { return temp; }

realmat dorl_mcmc::get_mode() { return mode; }

double dorl_mcmc::get_high() { return high; }

namespace {

// Column t of out (rows(out) x S) = the first rows(out) elements of v; a
// shorter v is reported by the matrix's own range test.
void put_column(realmat& out, int t, const realmat& v) {
  const int r = rows(out);
  if (len(v) < r)
    (void)v[r];
  const double* src = xptr(v);
  // Storage is by column and t is 1-based: with r = 3, t = 4 starts at offset 9.
  double* dst = xptr(out) + static_cast<long>(r) * (t - 1);
  for (int k = 0; k < r; ++k)
    dst[k] = src[k];
}

} // namespace

double dorl_mcmc::draw(int& seed, realmat& rho, realmat& sim_rho, realmat& sim_stats,
                       realmat& sim_pi) {
  const int p = rows(rho);
  const int q = likehood->len_stats();

  if (usrmod->len_rho() != p)
    liberr::error("Error, dorl_mcmc, bad rho_start or usrmod");
  if (likehood->len_rho() != p)
    liberr::error("Error, dorl_mcmc, bad rho_start or likehood");
  if (proposal->len_rho() != p)
    liberr::error("Error, dorl_mcmc, bad rho_start or proposal");

  const int S = simulation_size;
  if (rows(sim_rho) != p || cols(sim_rho) != S)
    sim_rho.resize(p, S);
  if (rows(sim_stats) != q || cols(sim_stats) != S)
    sim_stats.resize(q, S);
  if (rows(sim_pi) != 1 || cols(sim_pi) != S)
    sim_pi.resize(1, S);

  int working_seed = seed;
  double steps = 0.0;
  double rejections = 0.0;

  realmat x = rho;
  realmat s_x;
  // The likelihood must run first, because it fills the s_x that the prior takes.
  density_value post_x = (*likehood)(x, s_x);
  post_x = post_x * usrmod->prior(x, s_x);

  mode = rho;
  high = post_x.log_value;

  if (!post_x.nonzero)
    liberr::error("Error, dorl_mcmc, bad rho_start or prior");
  // Tempering comes after high is recorded, and post_x stays tempered from here on: a log of -10
  // at temp 0.5 becomes -5.
  post_x.log_value *= temp;

  realmat y = x;
  realmat s_y = s_x;
  density_value post_y;
  double* pi = xptr(sim_pi);

  for (int t = 1; t <= S; ++t) {
    steps += 1.0;
    proposal->draw(working_seed, x, y);
    // Drawn even when the candidate fails the support test, so each step uses one uniform whatever
    // its outcome.
    const double u = libcpp::ran(working_seed);
    bool accepted = false;

    if (usrmod->support(y)) {
      post_y = (*likehood)(y, s_y);
      post_y = post_y * usrmod->prior(y, s_y);
      if (post_y.nonzero) {
        if (post_y.log_value > high) {
          mode = y;
          high = post_y.log_value;
        }
        post_y.log_value *= temp;
        // The reverse move, y to x, is paired with the candidate's posterior, which corrects for
        // an asymmetric proposal.
        const density_value numerator = post_y * (*proposal)(y, x);
        const density_value denominator = post_x * (*proposal)(x, y);
        // A zero numerator (no way back from y to x) is a rejection; the
        // log difference alone would make two zero densities look equal.
        if (numerator.nonzero) {
          const double d = numerator.log_value - denominator.log_value;
          // Capping at 1 keeps exp from overflowing. With d = -1, alpha is about 0.368, so u = 0.3
          // accepts and u = 0.5 rejects.
          const double alpha = d > 0.0 ? 1.0 : std::exp(d);
          accepted = alpha >= u;
        }
      }
    }

    if (accepted) {
      put_column(sim_rho, t, y);
      put_column(sim_stats, t, s_y);
      pi[t - 1] = post_y.log_value;
      x = y;
      s_x = s_y;
      post_x = post_y;
    } else {
      // A rejection repeats the current point, so column t is filled either way.
      put_column(sim_rho, t, x);
      put_column(sim_stats, t, s_x);
      pi[t - 1] = post_x.log_value;
      rejections += 1.0;
    }
  }

  const double* last = xptr(sim_rho) + static_cast<long>(p) * (S - 1);
  double* r = xptr(rho);
  for (int k = 0; k < p; ++k)
    r[k] = last[k];

  seed = working_seed;
  return rejections / steps;
}

} // namespace libdorl
