// The default estimation criterion: the score of the fitted auxiliary model
// applied to a simulation. With s the summed score of a simulation of n_s
// columns, m = s / n_s its mean score and I the information of the data per
// observation, the value is c = n m W m', W = I^-1, n the data's sample size;
// a simulation that the auxiliary model cannot tell from the data gives m ~ 0.
// Re-basing on a data set re-fits the auxiliary parameters to it by BFGS.
#ifndef MOVRASRC_MOVRA_OBJFUN_H
#define MOVRASRC_MOVRA_OBJFUN_H

#include <ostream>

#include "heskll.h"
#include "mcmc.h"
#include "realmat.h"
#include "trnfrm.h"

namespace movra {

class movra_objfun : public libdorl::objfun_base {
private:
  hesk::trnfrm tr;   // normalisation built on the data, applied to every series later
  hesk::heskll ll;   // auxiliary log-likelihood at the current fitted parameters
  realmat W;         // weighting matrix, lrho x lrho
  int iter;          // iteration limit of the re-fit
  double toler;      // solution tolerance of the re-fit
  mutable realmat m; // mean score of the last evaluation, 1 x lrho; null before
  realmat Info;      // information / observations of the last data set, lrho x lrho
  bool bad_info;     // W comes from an information matrix that was not finite
  int fit_evals;     // objective evaluations (value and gradient) of the last re-fit
  int fit_iters;     // BFGS iterations of the last re-fit

public:
  // Reads the HESK parameter file, its data and the fitted auxiliary model;
  // report blocks go to detail when the file's print switch is set.
  movra_objfun(const char* file, std::ostream& detail);
  // Ends the run: a criterion needs its parameter file.
  movra_objfun();
  // Copies tr, ll, W (with its bad_info state), iter and toler; m and Info
  // start null.
  movra_objfun(const movra_objfun& other);
  // Assigns tr, ll, W, bad_info, iter and toler; m and Info keep their values.
  movra_objfun& operator=(const movra_objfun& other);

  // Re-fits the auxiliary parameters to data (M x n_b) and recomputes W.
  void set_parms(const realmat& data) override;
  // n m W m' for the simulation sim (M x n_s); a quiet NaN when the
  // simulation leaves no observation to score or W is not usable.
  double operator()(const realmat& sim) const override;
  // The score diagnostics table of the last evaluation.
  bool write_diagnostics(const char* file) const override;
  libdorl::objfun_base* new_objfun() override;
  void delete_objfun(libdorl::objfun_base* p) override;
  ~movra_objfun() override;

  const hesk::trnfrm& get_trnfrm() const { return tr; }
  const hesk::heskll& get_heskll() const { return ll; }
  const realmat& get_W() const { return W; }
  int get_iter() const { return iter; }
  double get_toler() const { return toler; }
  const realmat& get_m() const { return m; }
  const realmat& get_Info() const { return Info; }
  // True while W comes from an information matrix that was not finite.
  bool get_bad_info() const { return bad_info; }
  // Work of the last re-fit of this object; 0 before the first.
  int get_fit_evals() const { return fit_evals; }
  int get_fit_iters() const { return fit_iters; }
};

} // namespace movra

#endif // MOVRASRC_MOVRA_OBJFUN_H
