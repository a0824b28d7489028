// Shared pieces of the ancillary reports: checks, output field, recursion.
#include "ancillary_detail.h"

#include <string>

#include "fmt.h"
#include "liberr.h"

namespace hesk {
namespace detail {

void check_xy(const char* who, const realmat* X, const realmat* Y) {
  const std::string name(who);
  if (X == nullptr || Y == nullptr)
    liberr::error("Error, " + name + ", data not initialized");
  if (rows(*X) != rows(*Y))
    liberr::error("Error, " + name + ", row dim of x & y differ");
  if (cols(*X) != cols(*Y))
    liberr::error("Error, " + name + ", col dim of x & y differ");
}

void check_recursion(const char* who, const realmat* X, const realmat* Y, int M,
                     const libhesk::heskden& den) {
  const std::string name(who);
  if (Y == nullptr || X == nullptr)
    liberr::error("Error, " + name + ", data not initialized");
  if (rows(*Y) != M || rows(*X) != M || den.get_ly() != M)
    liberr::error("Error, " + name + ", this should never happen");
}

void conditioning_value(const trnfrm* tr, int squash, realmat& x) {
  if (squash == 1)
    tr->spline(x);
  else if (squash == 2)
    tr->logistic(x);
}

void write_e(std::ostream& os, double v) { os << libcpp::fmt('e', 26, 17, v) << '\n'; }

onestep::onestep(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf, libhesk::rfunc& rf)
    : den_(den), af_(af), uf_(uf), rf_(rf) {}

void onestep::start(const realmat& x) {
  af_.initialize_state();
  uf_.initialize_state();
  rf_.initialize_state();
  u_ = uf_(x, uwb0_, duwB_);
}

void onestep::warm_up(const realmat& X, const realmat& Y, int drop, realmat& x, realmat& y,
                      const std::function<void(const realmat&)>& each) {
  x = X("", 1);
  start(x);
  realmat y_prev, x_prev;
  for (int t = 3; t <= drop; ++t) {
    y = Y("", t);
    x = X("", t);
    y_prev = Y("", t - 1);
    x_prev = X("", t - 1);
    step(y_prev, x_prev);
    if (each)
      each(y);
  }
}

void onestep::shift() {
  u_prev_ = u_;
  iuwb0_ = uwb0_;
  iduwB_ = duwB_;
}

void onestep::advance(const realmat& y_prev, const realmat& x_prev) {
  u_ = uf_(x_prev, uwb0_, duwB_);
  den_.set_R(rf_(y_prev, u_prev_, x_prev, iuwb0_, iduwB_, dRdb0_, dRdB_, dRdR0_, dRdP_, dRdQ_,
                 dRdV_, dRdW_));
  den_.set_a(af_(x_prev, da0_, dA_));
  den_.set_u(u_);
}

void onestep::shocked(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf,
                      libhesk::rfunc& rf, const realmat& ys, const realmat& xs) {
  den.set_R(rf(ys, u_prev_, xs, iuwb0_, iduwB_, dRdb0_, dRdB_, dRdR0_, dRdP_, dRdQ_, dRdV_, dRdW_));
  den.set_a(af(xs, da0_, dA_));
  den.set_u(uf(xs));
}

} // namespace detail
} // namespace hesk
