// Minimal and bootstrap posterior summaries.
#include "asymptotics.h"

#include <cfloat>
#include <cmath>

#include "dsolve.h"
#include "liberr.h"

namespace libdorl {

namespace {

// Weights of the old summaries and of a chunk of m draws after total draws.
void chunk_weights(int total, int m, double& w_old, double& w_new) {
  const double all = static_cast<double>(static_cast<long long>(m) + total);
  w_old = static_cast<double>(total) / all;
  w_new = static_cast<double>(m) / all;
}

// Mean of the columns of x, summed in column order and then divided by m.
realmat chunk_mean(const realmat& x) {
  const int p = rows(x);
  const int m = cols(x);
  realmat c(p, 1, 0.0);
  double* cx = xptr(c);
  const double* xx = xptr(x);
  for (int t = 0; t < m; ++t) {
    const double* col = xx + static_cast<long long>(p) * t;
    for (int k = 0; k < p; ++k)
      cx[k] += col[k];
  }
  return c / m;
}

// Scatter of the columns of x about c, scaled by factor:
// factor * sum_t (x_t - c)(x_t - c)'.
realmat scaled_scatter(const realmat& x, const realmat& c, double factor) {
  const int p = rows(x);
  const int m = cols(x);
  realmat S(p, p, 0.0);
  double* sx = xptr(S);
  const double* xx = xptr(x);
  const double* cx = xptr(c);
  for (int t = 0; t < m; ++t) {
    const double* col = xx + static_cast<long long>(p) * t;
    for (int g = 0; g < p; ++g) {
      const double eg = col[g] - cx[g];
      for (int k = 0; k < p; ++k)
        sx[g * p + k] += (col[k] - cx[k]) * eg;
    }
  }
  return factor * S;
}

// A chunk of draws against the draws before it: the weights of the old
// summaries and of the chunk, the chunk's mean and the chain's mode.
struct chunk_summary {
  double w_old;
  double w_new;
  realmat c;
  realmat M;
};

// Folds the chunk's mean into rho_mean and takes the chain's mode when its
// height beats high.
chunk_summary fold_mean_and_mode(const realmat& sim_rho, int total, mcmc_base& mcmc,
                                 realmat& rho_mean, realmat& rho_mode, double& high) {
  chunk_summary s;
  chunk_weights(total, cols(sim_rho), s.w_old, s.w_new);
  s.c = chunk_mean(sim_rho);
  rho_mean = s.w_old * rho_mean + s.w_new * s.c;

  s.M = mcmc.get_mode();
  const double H = mcmc.get_high();
  if (H > high) {
    rho_mode = s.M;
    high = H;
  }
  return s;
}

// The scatter estimate: rho_hat and V as running means of the chunk means
// and of temp n times the chunk's scatter about its mean over m.
void fold_scatter(const realmat& sim_rho, const chunk_summary& s, mcmc_base& mcmc, int n,
                  realmat& rho_hat, realmat& V) {
  const int m = cols(sim_rho);
  const double factor = mcmc.get_temp() * n;
  const realmat S = scaled_scatter(sim_rho, s.c, factor);
  rho_hat = s.w_old * rho_hat + s.w_new * s.c;
  V = s.w_old * V + s.w_new * (S / m);
}

} // namespace

// ---------------------------------------------------------------------------
// Minimal summaries

minimal_asymptotics::minimal_asymptotics(const realmat& data_in, usrmod_base& usrmod,
                                         mcmc_base& mcmc_in)
    : data(&data_in), n(cols(data_in)), mcmc(&mcmc_in), lrho(usrmod.len_rho()),
      rho_mean(lrho, 1, 0.0), rho_mode(lrho, 1, 0.0), rho_hat(lrho, 1, 0.0), V(lrho, lrho, 0.0),
      total(0), high(-DBL_MAX) {}

minimal_asymptotics::~minimal_asymptotics() {}

bool minimal_asymptotics::set_asymptotics(const realmat& sim_rho) {
  if (rows(sim_rho) != lrho)
    liberr::error("Error, minimal_asymptotics, bad sim_rho matrix");
  const int m = cols(sim_rho);

  const chunk_summary s = fold_mean_and_mode(sim_rho, total, *mcmc, rho_mean, rho_mode, high);
  fold_scatter(sim_rho, s, *mcmc, n, rho_hat, V);
  total += m;
  return true;
}

void minimal_asymptotics::get_asymptotics(realmat& rho_hat_out, realmat& V_hat, int& n_out) {
  rho_hat_out = rho_hat;
  V_hat = V / n;
  n_out = n;
}

void minimal_asymptotics::get_asymptotics(realmat& rho_mean_out, realmat& rho_mode_out,
                                          double& post_high, realmat& I, realmat& invJ,
                                          realmat& foc_hat, int& reps) {
  rho_mean_out = rho_mean;
  rho_mode_out = rho_mode;
  post_high = high;
  I = realmat();
  invJ = V;
  foc_hat = realmat();
  reps = 0;
}

// ---------------------------------------------------------------------------
// Bootstrap summaries

namespace {

// Step of the numerical derivatives: the cube root of the machine epsilon,
// written as the exponent 0.33333333.
const double h = std::pow(DBL_EPSILON, 0.33333333);

// The trimming rule of the bootstrap items: with u usable forms sorted
// ascending in v, v_1 <= ... <= v_u, and v_0 = 0 standing below them, the
// retained forms are those in [lo, hi]:
//   u > 20:       lo = v_(1+t), hi = v_(u-t), t = u/10 (a tenth off each end);
//   4 <= u <= 20: lo = v_1,     hi = v_(u-2)  (the two largest dropped);
//   u <= 3:       lo = v_0 = 0, hi = v_(u-1)  (the largest dropped).
// Counted among R places with the b unusable forms first and v_0 next, the
// two middle cases are places b+2 and R-2, and b+1 and R-1.
void trimming_bounds(const realmat& v, int u, double& lo, double& hi) {
  if (u > 20) {
    const int t = u / 10;
    lo = v[1 + t];
    hi = v[u - t];
  } else if (u >= 4) {
    lo = v[1];
    hi = v[u - 2];
  } else {
    lo = 0.0;
    hi = u - 1 >= 1 ? v[u - 1] : 0.0;
  }
}

} // namespace

bstrap_asymptotics::bstrap_asymptotics(const realmat& data_in, usrmod_base& usrmod_in,
                                       objfun_base& objfun_in, mcmc_base& mcmc_in)
    : data(&data_in), n(cols(data_in)), usrmod(&usrmod_in), objfun(&objfun_in), mcmc(&mcmc_in),
      lrho(usrmod_in.len_rho()), rho_mean(lrho, 1, 0.0), rho_mode(lrho, 1, 0.0),
      rho_hat(lrho, 1, 0.0), invJ(lrho, lrho, 0.0), foc_hat(lrho, 1, 0.0), total(0),
      I(lrho, lrho, 0.0), reps(0), max_items(2 * lrho + 1), items(static_cast<size_t>(max_items)),
      method('s'), best(DBL_MAX), post_high(-DBL_MAX) {}

// The copies live only within set_asymptotics, which releases them itself.
bstrap_asymptotics::~bstrap_asymptotics() {}

void bstrap_asymptotics::release_copies() {
  for (deriv_item& it : items) {
    if (it.objfun != nullptr) {
      objfun_base* copy = it.objfun;
      it.objfun = nullptr;
      objfun->delete_objfun(copy);
    }
  }
}

bool bstrap_asymptotics::neg_log_post(objfun_base& c, const realmat& point, double& f) {
  usrmod->set_rho(point);
  realmat sim, stats;
  if (!usrmod->gen_sim(sim, stats))
    return false;
  const double value = c(sim);
  const double log_prior = usrmod->prior(point, stats).log_value;
  f = value - log_prior;
  return true;
}

// invJ = n inverse of the forward-difference Hessian of the negative log
// posterior at the best chain mode seen so far.
bool bstrap_asymptotics::numerical_hessian(const realmat& M) {
  realmat x = M;
  double f0;
  if (!neg_log_post(*objfun, x, f0)) {
    liberr::warn("Warning, bstrap_asymptotics, sim from usrmod failed");
    return false;
  }
  if (f0 < best) {
    best = f0;
    rho_hat = x;
  } else {
    x = rho_hat;
    f0 = best;
  }

  realmat s(lrho, 1);
  realmat u(lrho, 1);
  for (int i = 1; i <= lrho; ++i) {
    s[i] = std::fabs(x[i]) * h;
    if (s[i] == 0.0)
      s[i] = h;
    u[i] = x[i] + s[i];
  }

  realmat H(lrho, lrho);
  for (int i = 1; i <= lrho; ++i) {
    realmat xi = x;
    xi[i] = u[i];
    double fi;
    if (!neg_log_post(*objfun, xi, fi)) {
      liberr::warn("Warning, bstrap_asymptotics, sim from usrmod failed");
      return false;
    }
    for (int j = 1; j <= i; ++j) {
      realmat xj = x;
      xj[j] = u[j];
      double fj;
      if (!neg_log_post(*objfun, xj, fj)) {
        liberr::warn("Warning, bstrap_asymptotics, sim from usrmod failed");
        return false;
      }
      realmat xij = x;
      if (i == j) {
        xij[i] = x[i] + s[i] + s[i];
      } else {
        xij[j] = u[j];
        xij[i] = u[i];
      }
      double fij;
      if (!neg_log_post(*objfun, xij, fij)) {
        liberr::warn("Warning, bstrap_asymptotics, sim from usrmod failed");
        return false;
      }
      H(j, i) = ((fij - fi) - (fj - f0)) / ((u[j] - x[j]) * (u[i] - x[i]));
      H(i, j) = H(j, i);
    }
  }
  invJ = static_cast<double>(n) * inv(H, 1e-13);
  return true;
}

bool bstrap_asymptotics::set_asymptotics(const realmat& sim_rho) {
  if (rows(sim_rho) != lrho)
    liberr::error("Error, bstrap_asymptotics, bad sim_rho matrix");
  const int m = cols(sim_rho);

  // Running summaries of the draws, kept whatever happens below.
  const chunk_summary s = fold_mean_and_mode(sim_rho, total, *mcmc, rho_mean, rho_mode, post_high);
  total += m;

  if (method == 's') {
    fold_scatter(sim_rho, s, *mcmc, n, rho_hat, invJ);
  } else if (method == 'n') {
    if (!numerical_hessian(s.M))
      return false;
  }

  // The bootstrap sample at rho_hat; blocks of n columns are data sets.
  if (n < 1)
    liberr::error("Error, bstrap_asymptotics, data has no observations");
  usrmod->set_rho(rho_hat);
  realmat boot;
  if (!usrmod->gen_bootstrap(boot)) {
    liberr::warn("Warning, bstrap_asymptotics, bootstrap from usrmod failed");
    return false;
  }
  const int B = cols(boot);
  if (B < n)
    liberr::error("Error, bstrap_asymptotics, bad boot matrix");

  int R, step;
  if (B / n < max_items) {
    R = B / n;
    step = n;
  } else {
    R = max_items;
    step = B / max_items;
  }

  // Every copy is released on every way out of this call, and its pointer
  // cleared first, so that none is released twice.
  struct copy_guard {
    bstrap_asymptotics* self;
    ~copy_guard() { self->release_copies(); }
  } guard{this};

  for (int i = 0; i < R; ++i) {
    deriv_item& it = items[static_cast<size_t>(i)];
    it.objfun = objfun->new_objfun();
    if (it.objfun == nullptr)
      liberr::error("Error, bstrap_asymptotics, new_objfun failed");
    it.objfun->set_parms(boot(intvec(), seq(i * step + 1, i * step + n)));
    it.deriv.resize(lrho, 1);
  }
  items[0].objfun->set_parms(*data);

  if (!score_items(R))
    return false;

  // First-order condition of the data copy, weighted by the posterior.
  double f0;
  if (!neg_log_post(*objfun, rho_hat, f0)) {
    liberr::warn("Warning, bstrap_asymptotics, sim from usrmod failed");
    return false;
  }
  foc_hat = (-std::exp(-f0)) * items[0].deriv;

  add_retained_items(R);
  return true;
}

// The scores of the R copies at rho_hat: central differences of each copy's
// negative log posterior, divided by sqrt(n), with the step sqrt(|x_i| h)
// (sqrt(h) at 0); one simulation serves every copy. False when a
// simulation failed.
bool bstrap_asymptotics::score_items(int R) {
  const realmat x = rho_hat;
  const double s_n = std::sqrt(static_cast<double>(n));
  realmat sim, stats;
  for (int i = 1; i <= lrho; ++i) {
    double d = std::fabs(x[i]) * h;
    if (d == 0.0)
      d = h;
    d = std::sqrt(d);
    const double up = x[i] + d;
    const double down = x[i] - d;

    realmat point = x;
    point[i] = up;
    usrmod->set_rho(point);
    if (!usrmod->gen_sim(sim, stats)) {
      liberr::warn("Warning, bstrap_asymptotics, sim from usrmod failed");
      return false;
    }
    for (int j = 0; j < R; ++j) {
      deriv_item& it = items[static_cast<size_t>(j)];
      const double value = (*it.objfun)(sim);
      const double log_prior = usrmod->prior(point, stats).log_value;
      it.deriv[i] = (value - log_prior) / s_n;
    }

    point[i] = down;
    usrmod->set_rho(point);
    if (!usrmod->gen_sim(sim, stats)) {
      liberr::warn("Warning, bstrap_asymptotics, sim from usrmod failed");
      return false;
    }
    for (int j = 0; j < R; ++j) {
      deriv_item& it = items[static_cast<size_t>(j)];
      const double value = (*it.objfun)(sim);
      const double log_prior = usrmod->prior(point, stats).log_value;
      it.deriv[i] -= (value - log_prior) / s_n;
      it.deriv[i] /= (up - down);
    }
  }
  return true;
}

// Bootstrap items 1 .. R-1 into I. Centre G: their mean (zero when not
// finite). Form q_k = (d_k - G)' invJ (d_k - G); a form that is not finite
// marks item k unusable. Item k is retained when lo <= q_k <= hi by the
// trimming rule, and I += (d_k - G)(d_k - G)' for each retained item.
void bstrap_asymptotics::add_retained_items(int R) {
  const int nb = R - 1;
  if (nb < 1)
    return;

  realmat G(lrho, 1, 0.0);
  for (int k = 1; k <= nb; ++k)
    G += items[static_cast<size_t>(k)].deriv;
  G = G / nb;
  bool finite = true;
  for (int i = 1; i <= lrho; ++i)
    if (!std::isfinite(G[i]))
      finite = false;
  if (!finite)
    fill(G, 0.0);

  std::vector<realmat> e(static_cast<size_t>(R));
  std::vector<double> q(static_cast<size_t>(R), 0.0);
  std::vector<bool> usable(static_cast<size_t>(R), false);
  int u = 0;
  for (int k = 1; k <= nb; ++k) {
    e[static_cast<size_t>(k)] = items[static_cast<size_t>(k)].deriv - G;
    const realmat& ek = e[static_cast<size_t>(k)];
    q[static_cast<size_t>(k)] = ((T(ek) * invJ) * ek)[1];
    usable[static_cast<size_t>(k)] = std::isfinite(q[static_cast<size_t>(k)]);
    if (usable[static_cast<size_t>(k)])
      ++u;
  }
  if (u == 0)
    return;

  realmat v(u, 1);
  int pos = 0;
  for (int k = 1; k <= nb; ++k)
    if (usable[static_cast<size_t>(k)])
      v[++pos] = q[static_cast<size_t>(k)];
  v.sort(1);

  double lo, hi;
  trimming_bounds(v, u, lo, hi);

  int count = 0;
  for (int k = 1; k <= nb; ++k) {
    const double qk = q[static_cast<size_t>(k)];
    if (!usable[static_cast<size_t>(k)] || qk < lo || qk > hi)
      continue;
    const realmat& ek = e[static_cast<size_t>(k)];
    I += ek * T(ek);
    ++count;
  }
  reps += count;
}

void bstrap_asymptotics::get_asymptotics(realmat& rho_hat_out, realmat& V_hat, int& n_out) {
  rho_hat_out = rho_hat;
  V_hat = ((invJ * (I / reps)) * invJ) / n;
  n_out = n;
}

void bstrap_asymptotics::get_asymptotics(realmat& rho_mean_out, realmat& rho_mode_out,
                                         double& post_high_out, realmat& I_out, realmat& invJ_out,
                                         realmat& foc_hat_out, int& reps_out) {
  rho_mean_out = rho_mean;
  rho_mode_out = rho_mode;
  post_high_out = post_high;
  I_out = I / reps;
  invJ_out = invJ;
  foc_hat_out = foc_hat;
  reps_out = reps;
}

} // namespace libdorl
