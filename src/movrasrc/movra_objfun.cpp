// The default criterion: construction from the HESK parameter file and its
// data, evaluation of n m W m' on a simulation, copies, and re-basing by a
// BFGS re-fit of the auxiliary parameters (Nocedal and Wright, Numerical
// Optimization, 2nd ed., section 6.1) to the negative mean log-likelihood.

#include "movra_objfun.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "datread.h"
#include "dsolve.h"
#include "dsweep.h"
#include "heskparms.h"
#include "intvec.h"
#include "liberr.h"
#include "nleqns.h"
#include "nlopt.h"
#include "parmfile.h"
#include "report_detail.h"
#include "squash_detail.h"
#include "starbox.h"

namespace movra {

namespace {

// The work copy of the auxiliary log-likelihood that every evaluation and
// every re-fit of every criterion object starts by assigning its own to.
// A function-local static: built at first use, so no other static object
// can reach it before it exists, and destroyed at exit.
hesk::heskll& nlopt_ll() {
  static hesk::heskll scratch;
  return scratch;
}

// The objective of the re-fit: -L(x) / n and its gradient -score(x) / n,
// L the log-likelihood of the series attached to the work copy at free
// parameters x, n that copy's observation count.
class objective_function : public libcpp::nleqns_base {
public:
  bool get_f(const realmat& x, realmat& f) override {
    realmat score;
    evaluate(x, f, score);
    return true;
  }
  bool get_F(const realmat& x, realmat& f, realmat& F) override {
    ++evals;
    realmat score;
    const int n = evaluate(x, f, score);
    F = -score / n;
    return true;
  }
  int evals = 0; // calls of get_F

private:
  // f := -L(x) / n (1 x 1) with the score of L at x left in score; returns n.
  static int evaluate(const realmat& x, realmat& f, realmat& score) {
    if (rows(f) != 1)
      f.resize(1, 1);
    hesk::heskll& ll = nlopt_ll();
    ll.set_rho(x);
    const double value = ll.log_likehood(score);
    const int n = ll.get_dpm().n;
    f[1] = -value / n;
    return n;
  }
};

// While alive, the work copy may point at series local to the caller; on
// leaving, it is detached from them, so no pointer outlives its series.
class work_series {
public:
  explicit work_series(hesk::heskll& ll) : ll_(ll) {}
  ~work_series() { ll_.set_XY(nullptr, nullptr); }
  work_series(const work_series&) = delete;
  work_series& operator=(const work_series&) = delete;

private:
  hesk::heskll& ll_;
};

// Normalises the series Y (a copy of a simulation or data set) with tr and
// attaches it to ll: with the squash of tr at 1 or 2 a separately
// transformed copy X is the conditioning series, otherwise Y serves as both.
void attach_series(const hesk::trnfrm& tr, hesk::heskll& ll, realmat& Y, realmat& X) {
  tr.normalize(Y);
  const int squash = tr.get_tpm().squash;
  if (hesk::detail::squashes(squash)) {
    X = Y;
    hesk::detail::apply_squash(tr, squash, X);
    ll.set_XY(&X, &Y);
  } else {
    ll.set_XY(&Y, &Y);
  }
}

bool all_finite(const realmat& A) {
  const double* a = xptr(A);
  const int n = len(A);
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(a[i]))
      return false;
  return true;
}

} // namespace

movra_objfun::movra_objfun(const char* file, std::ostream& detail)
    : tr(), ll(), W(), iter(0), toler(0.0), m(), Info(), bad_info(false), fit_evals(0),
      fit_iters(0) {
  hesk::parmfile pf;
  if (!pf.read_parms(file, detail)) {
    // The print switch may not have been read: flush whatever was written.
    detail.flush();
    liberr::error("Error, movra_objfun, cannot read parmfile");
  }

  const std::string prefix = std::string("Warning, movra_objfun, ") + file;
  const hesk::optparms& op = pf.get_optparms();
  const bool print = op.print;

  iter = op.itmax0;
  if (iter <= 14) {
    liberr::warn(prefix + " value for itmax0 too small, iter set to 15");
    iter = 15;
  }
  toler = op.toler;
  // "Root EPS": the minimiser's default tolerance, the square root of 1e-13.
  const double root_eps = libcpp::nlopt::default_tolerance;
  if (toler < root_eps || toler > 0.1) {
    liberr::warn(prefix + " value for toler invalid, reset to root EPS");
    toler = root_eps;
  }

  const hesk::datparms dp = pf.get_datparms();
  const int n = dp.n;
  realmat Y;
  {
    hesk::datread dr;
    dr.initialize(dp);
    if (!dr.read_data(Y))
      liberr::error("Error, movra_objfun, read_data failed");
  }

  if (print) {
    movra::detail::write_first_last_12(detail, "observations", Y, n);
  }

  tr = hesk::trnfrm(dp, pf.get_tranparms(), Y);
  pf.set_tranparms(tr.get_tpm());
  const hesk::tranparms& tp = pf.get_tranparms();
  if (print) {
    detail << libcpp::starbox("/Mean and variance of data//", '/');
    if (tp.diag)
      detail << "(Variance has been diagonalized.)" << '\n';
    detail << tp.mean;
    detail << tp.variance;
  }

  realmat X = Y;
  tr.normalize(Y);
  tr.normalize(X);
  hesk::detail::apply_squash(tr, tp.squash, X);

  if (print) {
    movra::detail::write_first_last_12(detail, "normalized observations", Y, n);
    if (tp.squash > 0)
      movra::detail::write_first_last_12(detail, "transformed observations", X, n);
    detail.flush();
  }

  ll = hesk::heskll(dp, pf.get_heskden(), pf.get_afunc(), pf.get_ufunc(), pf.get_rfunc(),
                    pf.get_afunc_mask(), pf.get_ufunc_mask(), pf.get_rfunc_mask());
  ll.set_XY(&X, &Y);

  realmat score, infmat;
  ll.log_likehood(score, infmat);
  Info = infmat / n;
  W = invpsd(Info, 1e-13);
  // X and Y go out of scope here: ll is never evaluated on them again (every
  // evaluation attaches its own series to the work copy), and neither it nor
  // its copies keep pointers to them.
  ll.set_XY(nullptr, nullptr);
}

movra_objfun::movra_objfun()
    : tr(), ll(), W(), iter(0), toler(0.0), m(), Info(), bad_info(false), fit_evals(0),
      fit_iters(0) {
  liberr::error("Error, movra_objfun, default constructor got called");
}

movra_objfun::movra_objfun(const movra_objfun& other)
    : libdorl::objfun_base(other), tr(other.tr), ll(other.ll), W(other.W), iter(other.iter),
      toler(other.toler), m(), Info(), bad_info(other.bad_info), fit_evals(0), fit_iters(0) {}

movra_objfun& movra_objfun::operator=(const movra_objfun& other) {
  if (this != &other) {
    tr = other.tr;
    ll = other.ll;
    W = other.W;
    iter = other.iter;
    toler = other.toler;
    bad_info = other.bad_info;
  }
  return *this;
}

movra_objfun::~movra_objfun() {}

double movra_objfun::operator()(const realmat& sim) const {
  const int ns = cols(sim);
  const int lrho = len(ll.get_rho());
  // A simulation that leaves no observation after the warm-up has a zero
  // score for want of observations, not for fitting well.
  if (ns <= ll.get_dpm().drop) {
    m.resize(1, lrho, std::numeric_limits<double>::quiet_NaN());
    return std::numeric_limits<double>::quiet_NaN();
  }

  hesk::heskll& work = nlopt_ll();
  work = ll;
  realmat Y = sim;
  realmat X;
  const work_series detach(work);
  work.set_n(ns);
  attach_series(tr, work, Y, X);

  realmat score;
  work.log_likehood(score);
  m = score / ns;

  const realmat mW = m * W;
  const double q = (mW * T(m))[1];
  const double value = static_cast<double>(ll.get_dpm().n) * q;
  // W from an information matrix that was not finite is no weighting at all.
  if (bad_info)
    return std::numeric_limits<double>::quiet_NaN();
  return value;
}

void movra_objfun::set_parms(const realmat& data) {
  hesk::heskll& work = nlopt_ll();
  work = ll;
  realmat Y = data;
  realmat X;
  const work_series detach(work);
  const int nb = cols(data);
  work.set_n(nb);
  attach_series(tr, work, Y, X);

  objective_function objective;
  libcpp::nlopt minimizer(objective);
  minimizer.set_iter_limit(iter);
  minimizer.set_solution_tolerance(toler);
  const realmat x_start = work.get_rho();
  realmat x_stop = x_start;
  minimizer.minimize(x_start, x_stop);
  fit_evals = objective.evals;
  fit_iters = minimizer.get_iter_count();

  ll.set_rho(x_stop);
  work.set_rho(x_stop);

  realmat score, infmat;
  work.log_likehood(score, infmat);
  Info = infmat / nb;
  if (!all_finite(Info)) {
    liberr::warn("Warning, movra_objfun, set_parms, bad simulation");
    W = inv(Info, 1e-13);
    bad_info = true;
  } else {
    W = invpsd(Info, 1e-13);
    bad_info = false;
  }
}

libdorl::objfun_base* movra_objfun::new_objfun() {
  movra_objfun* copy = new (std::nothrow) movra_objfun(*this);
  if (copy == nullptr)
    liberr::error("Error, movra_objfun, operator new failed");
  return copy;
}

void movra_objfun::delete_objfun(libdorl::objfun_base* p) { delete p; }

} // namespace movra
