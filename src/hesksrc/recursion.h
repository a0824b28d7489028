// The one-step-ahead recursion of the auxiliary model, the one place that
// turns the data (y, x) into the density's coefficients a, location u and
// scale R. Step t, given y_{t-1}, x_{t-1} and the location u_{t-1}:
//   u_t = u(x_{t-1}),  R_t = R(y_{t-1}, u_{t-1}, x_{t-1}; du_{t-1}),  a_t = a(x_{t-1}),
// after which the density describes y_t given the past. The start resets
// the lag states and forms u_2 = u(x_1), so observation 2 is the first lag
// of the scale function and the first step is t = 3; steps up to drop only
// build up the lag states. With derivatives, each step also keeps
// du_t/db0, du_t/dvec(B) (those of u_{t-1} enter R_t), dR_t/db0, dR_t/dvec(B)
// and dR_t/dRparms; without, none is formed. The derivatives of a_t are
// sparse and are read from the coefficient function's basis values h and
// index lists: da_t[idx_k]/dA(k, j) = h_j, da_t[odx_k]/da0_k = 1.
#ifndef HESKSRC_RECURSION_H
#define HESKSRC_RECURSION_H

#include "afunc.h"
#include "heskden.h"
#include "kronprd.h"
#include "realmat.h"
#include "rfunc.h"
#include "ufunc.h"

namespace hesk {

class recursion {
public:
  // Drives den, af, uf and rf (not owned) over data of M rows.
  recursion(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf, libhesk::rfunc& rf,
            int M, bool derivatives);
  recursion(const recursion&) = delete;
  recursion& operator=(const recursion&) = delete;

  // Resets the lag states of af, uf and rf, in this order, and forms
  // u_2 = u(x_1) from x1 (M elements).
  void start(const double* x1);
  // u_{t-1} := u_t, and the current location derivatives become the lagged ones.
  void shift();
  // The rest of the step from the lags ylag = y_{t-1}, xlag = x_{t-1} (M
  // elements each): u_t, R_t and a_t, then the density's R, a and u.
  void advance(const double* ylag, const double* xlag);
  void step(const double* ylag, const double* xlag) {
    shift();
    advance(ylag, xlag);
  }

  // Data of M rows, observation t in column t (X and Y at least t columns):
  // start on column 1 of X, then step t from columns t - 1.
  void start(const realmat& X) { start(xptr(X)); }
  void step(const realmat& X, const realmat& Y, int t) {
    const long long off = static_cast<long long>(M_) * (t - 2);
    step(xptr(Y) + off, xptr(X) + off);
  }

  const realmat& u() const { return u_[cur_]; }
  const realmat& u_prev() const { return u_[1 - cur_]; }
  const realmat& ylag() const { return ylag_; }
  const realmat& xlag() const { return xlag_; }
  // Derivatives of the last step (derivative form only).
  const realmat& Db0() const { return Db0_[cur_]; } // du_t/db0
  const kronprd& DB() const { return DB_[cur_]; }   // du_t/dvec(B)
  const realmat& Db0_prev() const { return Db0_[1 - cur_]; }
  const kronprd& DB_prev() const { return DB_[1 - cur_]; }
  const realmat& Jb0() const { return Jb0_; }      // dR_t/db0; empty when R_t does not depend on b0
  const realmat& JB() const { return JB_; }        // dR_t/dvec(B); likewise
  const realmat& JR() const { return JR_; }        // dR_t/dRparms
  const realmat& h() const { return af_.get_h(); } // basis values of a_t, ncolA x 1
  // Stacked lags of x in u_t, newest first: du_t/dvec(B) = xstack' (x) I.
  const realmat& xstack() const { return uf_.get_xlag(); }

private:
  libhesk::heskden& den_;
  libhesk::afunc& af_;
  libhesk::ufunc& uf_;
  libhesk::rfunc& rf_;
  int M_;
  bool derivatives_;
  int cur_; // u_[cur_] is u_t, u_[1 - cur_] is u_{t-1}; likewise Db0_, DB_
  realmat u_[2];
  realmat Db0_[2];
  kronprd DB_[2];
  realmat ylag_, xlag_;
  realmat Jb0_, JB_, JR_;
};

} // namespace hesk

#endif // HESKSRC_RECURSION_H
