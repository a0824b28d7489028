// Shared pieces of the ancillary reports: checks, output field, recursion.
#include "ancillary_detail.h"

#include <cstring>

#include <string>

#include "fmt.h"
#include "liberr.h"
#include "squash_detail.h"

namespace hesk {
namespace detail {

void check_xy(const char* who, const realmat* X, const realmat* Y) {
  const std::string name(who);
  // The null test must come first, because the shape tests below dereference both pointers.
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
  // The column copies in warm_up take M values at offsets that are multiples of M, so data with
  // another row count would be read from the wrong places.
  if (rows(*Y) != M || rows(*X) != M || den.get_ly() != M)
    liberr::error("Error, " + name + ", this should never happen");
}

void conditioning_value(const trnfrm* tr, int squash, realmat& x) { apply_squash(*tr, squash, x); }

// The longest finite value takes 25 characters, so a width of 26 leaves at least one leading
// blank.
void write_e(std::ostream& os, double v) { os << libcpp::fmt('e', 26, 17, v) << '\n'; }

namespace {

// to := column t of the M-row data D, as an M x 1 matrix.
void load_column(const realmat& D, int t, int M, realmat& to) {
  if (rows(to) != M || cols(to) != 1)
    to.resize(M, 1);
  // Storage is column-major and t counts from 1: with M = 3, column 4 starts at element 9. The
  // product is widened before multiplying so that a long series cannot overflow int.
  std::memcpy(xptr(to), xptr(D) + static_cast<long long>(M) * (t - 1),
              sizeof(double) * static_cast<std::size_t>(M));
}

} // namespace

onestep::onestep(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf, libhesk::rfunc& rf)
    : M_(den.get_ly()), rec_(den, af, uf, rf, den.get_ly(), true) {}

void onestep::start(const realmat& x) { rec_.start(xptr(x)); }

void onestep::warm_up(const realmat& X, const realmat& Y, int drop, realmat& x, realmat& y,
                      const std::function<void(const realmat&)>& each) {
  if (cols(X) < 1)
    realmat_index_error();
  rec_.start(X);
  for (int t = 3; t <= drop; ++t) {
    // Tested at each step, so the callbacks for earlier columns have already run when a column is
    // missing.
    if (cols(X) < t || cols(Y) < t) // the first missing column ends the run
      realmat_index_error();
    rec_.step(X, Y, t);
    if (each) {
      load_column(Y, t, M_, y_);
      each(y_);
    }
  }
  // With drop below 3 no step has run: x becomes column 1 and y keeps what the caller passed.
  if (drop >= 3) {
    load_column(X, drop, M_, x);
    load_column(Y, drop, M_, y);
  } else {
    load_column(X, 1, M_, x);
  }
}

void onestep::shocked(libhesk::heskden& den, libhesk::afunc& af, libhesk::ufunc& uf,
                      libhesk::rfunc& rf, const realmat& ys, const realmat& xs) {
  // The shock replaces only ys and xs; the location and mean derivatives are still the lagged ones
  // held by rec_.
  den.set_R(rf(ys, rec_.u_prev(), xs, rec_.Db0_prev(), rec_.DB_prev(), dRdb0_, dRdB_, dRdR_));
  den.set_a(af(xs, da0_, dA_));
  den.set_u(uf(xs));
}

} // namespace detail
} // namespace hesk
