// The one-step-ahead recursion of the fitted auxiliary model that every
// ancillary report runs, and the checks and output fields they share.
// Step at observation t, given y_{t-1}, x_{t-1} and the location u_{t-1}:
//   u_t = u(x_{t-1}),  R_t = R(y_{t-1}, u_{t-1}, x_{t-1}),  a_t = a(x_{t-1}),
// after which the density describes y_t given the past (normalized units).
#ifndef HESKSRC_ANCILLARY_DETAIL_H
#define HESKSRC_ANCILLARY_DETAIL_H

#include <functional>
#include <ostream>

#include "afunc.h"
#include "heskden.h"
#include "kronprd.h"
#include "realmat.h"
#include "recursion.h"
#include "rfunc.h"
#include "trnfrm.h"
#include "ufunc.h"

namespace hesk {
namespace detail {

// set_XY: null data give "data not initialized"; then row and column counts.
void check_xy(const char* who, const realmat* X, const realmat* Y);
// calculate: data present, and data rows and density dimension equal to M.
void check_recursion(const char* who, const realmat* X, const realmat* Y, int M,
                     const libhesk::heskden& den);

// The transformation's squash of x in place (see squash_detail.h): the
// conditioning value that belongs to a density value made up by a report.
void conditioning_value(const trnfrm* tr, int squash, realmat& x);

// initialize and finalize: a stream is set and still good.
inline bool usable(const std::ostream* out) { return out != nullptr && out->good(); }

// One value as a %26.17e field and a newline.
void write_e(std::ostream& os, double v);

// Drives the report's own copies of the model through the recursion of the
// auxiliary log-likelihood, with its derivative outputs (discarded here).
class onestep {
public:
  onestep(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf, libhesk::rfunc& rf);
  // Resets every lag state and starts the location function at x (column 1).
  void start(const realmat& x);
  // start(X(., 1)), then the warm-up over t = 3..drop; x and y end at
  // observation drop. each, when set, sees y after every warm-up step. The
  // steps read the data in place: nothing is allocated per step.
  void warm_up(const realmat& X, const realmat& Y, int drop, realmat& x, realmat& y,
               const std::function<void(const realmat&)>& each = nullptr);
  // u_prev := u and the current mean derivatives become the lagged ones.
  void shift() { rec_.shift(); }
  // The rest of the step: u, R and a from the lags, then the density's R, a, u.
  void advance(const realmat& y_prev, const realmat& x_prev) {
    rec_.advance(xptr(y_prev), xptr(x_prev));
  }
  // shift() followed by advance().
  void step(const realmat& y_prev, const realmat& x_prev) {
    shift();
    advance(y_prev, x_prev);
  }
  // The density, coefficient, location and scale copies at (ys, xs) with the
  // current lagged location and derivatives: the state a shocked lag gives.
  void shocked(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf, libhesk::rfunc& rf,
               const realmat& ys, const realmat& xs);

private:
  int M_;
  recursion rec_;
  realmat y_;                   // the warm-up's current observation
  realmat dRdb0_, dRdB_, dRdR_; // discarded Jacobians of a shocked step
  realmat da0_, dA_;            // discarded coefficient derivatives
};

} // namespace detail
} // namespace hesk

#endif // HESKSRC_ANCILLARY_DETAIL_H
