// The one-step-ahead recursion of the auxiliary model.
#include "recursion.h"

#include <cstring>

namespace hesk {

namespace {

// The first len(to) elements of u, the function's member, into to.
inline void keep(const realmat& u, realmat& to) {
  std::memcpy(xptr(to), xptr(u), sizeof(double) * static_cast<std::size_t>(len(to)));
}

inline void load(const double* from, realmat& to) {
  std::memcpy(xptr(to), from, sizeof(double) * static_cast<std::size_t>(len(to)));
}

} // namespace

recursion::recursion(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf,
                     libhesk::rfunc& rf, int M, bool derivatives)
    : den_(den), af_(af), uf_(uf), rf_(rf), M_(M), derivatives_(derivatives),
      cur_(0), u_{realmat(M, 1, 0.0), realmat(M, 1, 0.0)}, ylag_(M, 1, 0.0), xlag_(M, 1, 0.0) {}

void recursion::start(const double* x1) {
  af_.initialize_state();
  uf_.initialize_state();
  rf_.initialize_state();
  cur_ = 0;
  load(x1, xlag_);
  if (derivatives_)
    keep(uf_(xlag_, Db0_[cur_], DB_[cur_]), u_[cur_]);
  else
    keep(uf_(xlag_), u_[cur_]);
}

void recursion::shift() { cur_ = 1 - cur_; }

void recursion::advance(const double* ylag, const double* xlag) {
  load(ylag, ylag_);
  load(xlag, xlag_);
  const int prev = 1 - cur_;
  if (derivatives_) {
    keep(uf_(xlag_, Db0_[cur_], DB_[cur_]), u_[cur_]);
    den_.set_R(rf_(ylag_, u_[prev], xlag_, Db0_[prev], DB_[prev], Jb0_, JB_, JR_));
  } else {
    keep(uf_(xlag_), u_[cur_]);
    den_.set_R(rf_(ylag_, u_[prev], xlag_));
  }
  den_.set_a(af_(xlag_)); // a_t and the basis values that carry its derivatives
  den_.set_u(u_[cur_]);
}

} // namespace hesk
