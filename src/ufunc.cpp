// Vector-autoregressive location function.
#include "ufunc.h"

#include <climits>

#include "liberr.h"

namespace libhesk {

namespace {

// B holds ly*lx*lag elements; orders read from a file must keep that count,
// and every index into it, within int.
void check_size(int ly, int lx, int lag) {
  // The cast widens the whole product: 50000 * 50000 * 1 gives 2500000000, which int could not
  // hold for the comparison. Lag 0 still needs one block.
  const long long n = static_cast<long long>(ly) * lx * (lag > 0 ? lag : 1);
  if (n > INT_MAX)
    liberr::error("Error, ufunc, ufunc, model too large");
}

} // namespace

ufunc::ufunc() : ly(0), u(), lx(0), lag(0), xlag(), icept(false), has_x(false), b0(), B() {}

// Coefficients and lags start at zero, so u stays zero until set_b0 or set_B supplies values.
ufunc::ufunc(int ly_, int lx_, int lag_, bool icept_)
    : ly(ly_), u(ly_, 1, 0.0), lx(lx_), lag(lag_), xlag(), icept(icept_), has_x(false), b0(), B() {
  if (lag < 0)
    liberr::error("Error, ufunc, ufunc, lag cannot be negative");
  if (icept)
    b0 = realmat(ly, 1, 0.0);
  if (lx > 0) {
    check_size(ly, lx, lag);
    has_x = true;
    if (lag > 0) {
      B = realmat(ly, lx * lag, 0.0);
      xlag = realmat(lx * lag, 1, 0.0);
      initialize_state();
    } else {
      B = realmat(ly, lx, 0.0);
      xlag = realmat(lx, 1, 0.0);
    }
  }
}

ufunc::ufunc(const ufunc& old, int ly_, int lx_, int lag_, bool icept_)
    : ly(ly_), u(ly_, 1, 0.0), lx(lx_), lag(lag_), xlag(), icept(icept_), has_x(false), b0(), B() {
  if (old.ly != ly)
    liberr::error("Error, ufunc, ufunc, y lengths differ");
  if (lag < 0)
    liberr::error("Error, ufunc, ufunc, lag cannot be negative");
  // Stays true while each coefficient of old has a place in the new model; a dropped one leads to
  // the warning at the end.
  bool nested = true;
  if (icept) {
    b0 = realmat(ly, 1, 0.0);
    if (old.icept)
      b0 = old.b0;
  }
  if (lx > 0) {
    check_size(ly, lx, lag);
    has_x = true;
    if (lag > 0) {
      // Lag blocks are lx columns wide, so with another width the copied prefix would no longer
      // line up with the lags.
      if (old.lx != lx)
        liberr::error("Error, ufunc, ufunc, x lengths differ");
      B = realmat(ly, lx * lag, 0.0);
      xlag = realmat(lx * lag, 1, 0.0);
      initialize_state();
      // B is column-major with the newest lag first, so the shared lags are a prefix. Going from
      // lag 3 to 2 copies the first 2*ly*lx elements; an old lag of 0 copies none.
      const int n = lag < old.lag ? lag : old.lag;
      if (lag < old.lag)
        nested = false;
      // An old lag-0 block shares no lag with this model: it is dropped.
      if (old.lag == 0 && old.has_x)
        nested = false;
      const double* ob = xptr(old.B);
      double* nb = xptr(B);
      for (int k = 0; k < ly * lx * n; ++k)
        nb[k] = ob[k];
    } else {
      B = realmat(ly, lx, 0.0);
      xlag = realmat(lx, 1, 0.0);
      const double* ob = xptr(old.B);
      double* nb = xptr(B);
      if (lx < old.lx) {
        for (int k = 0; k < ly * lx; ++k)
          nb[k] = ob[k];
        nested = false;
      } else {
        // Added elements of x keep zero coefficients: with ly = 2, old.lx = 1 and lx = 3, two
        // elements are copied and four stay zero.
        for (int k = 0; k < ly * old.lx; ++k)
          nb[k] = ob[k];
      }
      // Only the block of the newest lag fits a lag-0 model; older ones
      // are dropped.
      if (old.lag >= 2 && old.has_x)
        nested = false;
    }
  }
  if (old.icept && !icept)
    nested = false;
  if (old.has_x && !has_x)
    nested = false;
  if (!nested)
    liberr::warn("Warning, ufunc, ufunc, models not nested");
}

ufunc::ufunc(const ufunc& f)
    : ly(f.ly), u(f.u), lx(f.lx), lag(f.lag), xlag(f.xlag), icept(f.icept), has_x(f.has_x),
      b0(f.b0), B(f.B) {}

// The scratch matrices are not assigned: the derivative call checks their shapes and refills
// xlagT_ before using it.
ufunc& ufunc::operator=(const ufunc& f) {
  if (this == &f)
    return *this;
  ly = f.ly;
  u = f.u;
  lx = f.lx;
  lag = f.lag;
  xlag = f.xlag;
  icept = f.icept;
  has_x = f.has_x;
  b0 = f.b0;
  B = f.B;
  return *this;
}

ufunc::~ufunc() = default;

// A lag-0 model is skipped because it keeps no history: push overwrites its whole xlag.
void ufunc::initialize_state() {
  if (lag <= 0 || lx <= 0)
    return;
  double* xl = xptr(xlag);
  for (int i = 0; i < lx * lag; ++i)
    xl[i] = 0.0;
}

void ufunc::push(const realmat& x) {
  if (!has_x)
    return;
  if (len(x) < lx)
    realmat_index_error();
  double* xl = xptr(xlag);
  const double* xp = xptr(x);
  // Runs downwards so that each element is read before it is overwritten. With lx = 2 and lag = 3,
  // elements 5 to 2 take the values of 3 to 0, and the oldest block drops out.
  if (lag > 0)
    for (int i = lx * lag - 1; i >= lx; --i)
      xl[i] = xl[i - lx];
  for (int j = 0; j < lx; ++j)
    xl[j] = xp[j];
}

// Reads xlag as it stands, so push must come first for u to include the current x.
void ufunc::location() {
  double* up = xptr(u);
  for (int i = 0; i < ly; ++i)
    up[i] = 0.0;
  if (icept) {
    const double* bp = xptr(b0);
    for (int i = 0; i < ly; ++i)
      up[i] += bp[i];
  }
  if (has_x) {
    // u + B*xlag: the product accumulates from 0 in ascending column of B
    // and is then added to u.
    const int n = len(xlag);
    const double* bp = xptr(B);
    const double* xl = xptr(xlag);
    for (int i = 0; i < ly; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k)
        s += bp[i + k * ly] * xl[k];
      up[i] += s;
    }
  }
}

const realmat& ufunc::operator()(const realmat& x, realmat& d_b0, kronprd& d_B) {
  push(x);
  location();
  if (icept) {
    // Resized just when the shape differs, but cleared on each call, since the caller owns d_b0
    // and may have changed it.
    if (rows(d_b0) != ly || cols(d_b0) != ly)
      d_b0.resize(ly, ly);
    double* d = xptr(d_b0);
    for (int k = 0; k < ly * ly; ++k)
      d[k] = 0.0;
    for (int i = 0; i < ly; ++i)
      d[i + i * ly] = 1.0;
  } else {
    d_b0.resize(0, 0);
  }
  if (has_x) {
    // The identity depends on ly alone, so it is rebuilt only when that size changes.
    if (rows(eye_) != ly || cols(eye_) != ly) {
      eye_.resize(ly, ly, 0.0);
      double* ip = xptr(eye_);
      for (int i = 0; i < ly; ++i)
        ip[i + i * ly] = 1.0;
    }
    const int nx = len(xlag);
    if (rows(xlagT_) != 1 || cols(xlagT_) != nx)
      xlagT_.resize(1, nx);
    const double* xl = xptr(xlag);
    double* xt = xptr(xlagT_);
    for (int i = 0; i < nx; ++i)
      xt[i] = xl[i];
    // The product has one column for each element of B: ly = 2 and nx = 3 give 2 x 6.
    d_B.copy_values_from(xlagT_, eye_);
  } else {
    d_B = kronprd();
  }
  return u;
}

// This form advances the lags as well, so calling both forms for one observation would store x
// twice.
const realmat& ufunc::operator()(const realmat& x) {
  push(x);
  location();
  return u;
}

// The member's length sets the loop, so v must hold at least that many elements; without an
// intercept nothing is copied.
void ufunc::set_b0(const realmat& v) {
  for (int k = 1; k <= len(b0); ++k)
    b0[k] = v[k];
}

void ufunc::set_B(const realmat& v) {
  for (int k = 1; k <= len(B); ++k)
    B[k] = v[k];
}

} // namespace libhesk
