// Auxiliary log-likelihood: sum over t = drop+1..n of log f(y_t | a_t, u_t,
// R_t), the Hermite-series density with coefficients a_t from the coefficient
// function, location u_t from the location function and scale R_t from the
// scale recursion, with its score by the chain rule and the information sum
// of s_t' s_t, all over the free parameters rho. theta stacks the blocks a0,
// vec A, b0, vec B and Rparms; rho are the elements whose mask is 0.
// The scale recursion starts from its constant term: the first GARCH lag
// sees S0 S0', not the sample variance, so the values agree with GARCH
// fits started at the sample variance only once that start has died out
// (the difference decays as beta^t: with beta near 0.89 a GARCH(1,1) sum
// from observation 201 on agrees to about 1e-10, one from observation 5 by
// about 1 in the log-likelihood).
#ifndef HESKSRC_HESKLL_H
#define HESKSRC_HESKLL_H

#include <ostream>
#include <utility>
#include <vector>

#include "afunc.h"
#include "heskden.h"
#include "heskparms.h"
#include "intvec.h"
#include "realmat.h"
#include "rfunc.h"
#include "ufunc.h"

namespace hesk {

class heskll {
private:
  datparms dpm;              // M, n (last observation used) and drop are read here
  const realmat* Y;          // evaluated series, M x observations; not owned
  const realmat* X;          // conditioning series, same shape; not owned; may equal Y
  libhesk::heskden den;      // a, u and R are overwritten observation by observation
  libhesk::afunc af;         // current a0 and A
  libhesk::ufunc uf;         // current b0 and B
  libhesk::rfunc rf;         // current Rparms
  libhesk::afunc afunc_mask; // 0 free, anything else fixed
  libhesk::ufunc ufunc_mask;
  libhesk::rfunc rfunc_mask;
  realmat rho;           // free parameters in theta order
  realmat theta;         // a0, vec A, b0, vec B, Rparms
  intvec positive_theta; // 1-based theta positions to keep positive, ascending
  std::vector<std::pair<int, int>> rho_in_theta; // (rho index, theta index), 1-based
  realmat a0;                                    // copies of the blocks held by the components
  realmat A;
  realmat b0;
  realmat B;
  realmat Rparms;
  bool compute_infmat; // an evaluation also forms infmat
  realmat infmat;      // information sum of the last evaluation with the flag

  void agglomerate(); // theta from the five blocks
  void distribute();  // the five blocks from theta

public:
  heskll();
  heskll(datparms dpm, libhesk::heskden den, libhesk::afunc af, libhesk::ufunc uf,
         libhesk::rfunc rf, libhesk::afunc afunc_mask, libhesk::ufunc ufunc_mask,
         libhesk::rfunc rfunc_mask);
  heskll(const heskll& ll) = default; // the copy shares X and Y
  heskll& operator=(const heskll& ll) = default;
  ~heskll() = default;

  // Attaches the data (kept as pointers: the caller keeps them alive).
  void set_XY(const realmat* X, const realmat* Y);
  void set_rho(const realmat& irho);
  // With a scale not 0, free elements move by u*rel_scale*e (e != 0) or
  // u*abs_scale (e = 0), u uniform on (-1, 1) drawn from seed.
  void set_rho(const realmat& irho, double abs_scale, double rel_scale, int& seed);

  // Sum over t = drop+1..n of the log density; score (1 x len rho) the
  // summed score; infmat (len rho x len rho) the sum of s_t' s_t when
  // compute_infmat is set (the two-output form sets it for the call).
  double log_likehood(realmat& score);
  double log_likehood(realmat& score, realmat& infmat);
  double log_likehood(); // the value alone; refuses while compute_infmat is set

  // Fit report at the current parameters; evaluates once with infmat.
  std::ostream& write_stats(std::ostream& out);

  const datparms& get_dpm() const { return dpm; }
  void set_n(int n) { dpm.n = n; } // observations of the data about to be attached
  const realmat* get_X() const { return X; }
  const realmat* get_Y() const { return Y; }
  const libhesk::heskden& get_den() const { return den; }
  const libhesk::afunc& get_af() const { return af; }
  const libhesk::ufunc& get_uf() const { return uf; }
  const libhesk::rfunc& get_rf() const { return rf; }
  const libhesk::afunc& get_afunc_mask() const { return afunc_mask; }
  const libhesk::ufunc& get_ufunc_mask() const { return ufunc_mask; }
  const libhesk::rfunc& get_rfunc_mask() const { return rfunc_mask; }
  const realmat& get_rho() const { return rho; }
  const realmat& get_theta() const { return theta; }
  const intvec& get_positive_theta() const { return positive_theta; }
  const std::vector<std::pair<int, int>>& get_rho_in_theta() const { return rho_in_theta; }
  bool get_compute_infmat() const { return compute_infmat; }
  const realmat& get_infmat() const { return infmat; }
};

} // namespace hesk

#endif // HESKSRC_HESKLL_H
