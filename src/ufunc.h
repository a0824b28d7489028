// Vector-autoregressive location function of the auxiliary density:
//   u = b0 + B_1 x_(1) + B_2 x_(2) + ... + B_L x_(L),
// x_(1) the value of the current call, x_(2) that of the call before, and so
// on, with derivatives du/db0 = I and du/dvec(B) = xlag' (x) I held as a
// Kronecker product. The object keeps the lags of x; copies carry them.
#ifndef LIBHESK_UFUNC_H
#define LIBHESK_UFUNC_H

#include "kronprd.h"
#include "realmat.h"

namespace libhesk {

class ufunc {
private:
  int ly;       // rows of u
  realmat u;    // location of the last call
  int lx;       // rows of x
  int lag;      // lags of x; 0 evaluates like 1
  realmat xlag; // stacked lags of x, newest first
  bool icept;   // b0 is part of u
  bool has_x;   // lx > 0: B*xlag is part of u
  realmat b0;   // ly x 1 intercept, empty without one
  realmat B;    // [B_1 | ... | B_lag], ly x lx*max(lag, 1), empty when lx <= 0
  // Scratch of the derivative step: the factors xlag' and I of d_B, kept so
  // that a warm step allocates nothing. Copies start without them.
  realmat xlagT_;
  realmat eye_;

public:
  ufunc();
  ufunc(int ly, int lx, int lag, bool icept);
  // A model of the given orders carrying over b0 and the lag blocks it
  // shares with old; warns when coefficients of old are dropped.
  ufunc(const ufunc& old, int ly, int lx, int lag, bool icept);
  ufunc(const ufunc& f);
  ufunc& operator=(const ufunc& f);
  ~ufunc();

  void initialize_state(); // every stored lag becomes zero

  // Pushes x (at least lx elements) into the lags and returns u, a
  // reference to a member valid until the next call; d_b0 = du/db0 (ly x ly
  // identity, or 0 x 0 without intercept), d_B = du/dvec(B), ly rows (null
  // without x).
  const realmat& operator()(const realmat& x, realmat& d_b0, kronprd& d_B);
  const realmat& operator()(const realmat& x);

  int get_ly() const { return ly; }
  int get_lx() const { return lx; }
  int get_lag() const { return lag; }
  bool get_icept() const { return icept; }
  bool get_has_x() const { return has_x; }
  const realmat& get_b0() const { return b0; }
  const realmat& get_B() const { return B; }
  // The stacked lags of the last call, newest first: d_B = xlag' (x) I.
  const realmat& get_xlag() const { return xlag; }
  // Copy the member's element count from v in column-major order.
  void set_b0(const realmat& v);
  void set_B(const realmat& v);

private:
  void push(const realmat& x); // moves the lags one older and stores x
  void location();             // u from b0, B and the lags
};

} // namespace libhesk

#endif // LIBHESK_UFUNC_H
