// Density plot report: the fitted conditional density on a grid, with its
// moments, increments and mass.
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ancillary_detail.h"
#include "intvec.h"
#include "starbox.h"

namespace hesk {

plot::plot(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
           libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t)
    : opm(std::move(op)), dpm(std::move(dp)), tpm(std::move(tp)), den(std::move(hd)),
      af(std::move(a)), uf(std::move(u)), rf(std::move(r)), detail(&detail_stream), tr(t),
      X(nullptr), Y(nullptr), out(nullptr) {}

void plot::set_XY(const realmat* x, const realmat* y) {
  detail::check_xy("plot", x, y);
  X = x;
  Y = y;
}

bool plot::initialize(std::ostream* output) {
  out = output;
  return detail::usable(out);
}

bool plot::finalize() { return detail::usable(out); }

namespace {

// The M x 2 matrix [y_prev in raw units, x_prev] of the conditioning section.
void write_lag(std::ostream& os, const trnfrm* tr, const realmat& y_prev, const realmat& x_prev) {
  realmat raw = y_prev;
  tr->unnormalize(raw);
  os << cbind(raw, x_prev);
}

} // namespace

bool plot::calculate() {
  detail::check_recursion("plot", X, Y, dpm.M, den);
  if (out == nullptr)
    return false;
  const int M = dpm.M;
  detail::onestep rec(den, af, uf, rf);
  realmat x, y, y_prev, x_prev;
  rec.warm_up(*X, *Y, dpm.drop, x, y);

  // The longest lag as the scale function sees it: its lags reach one
  // observation further back than the location and coefficient lags.
  int maxlag = std::max(0, af.get_lag());
  maxlag = std::max(maxlag, uf.get_lag());
  maxlag = std::max(maxlag, rf.get_p() + 1);
  maxlag = std::max(maxlag, rf.get_q() + 1);
  maxlag = std::max(maxlag, rf.get_v() + 1);
  maxlag = std::max(maxlag, rf.get_w() + 1);

  if (opm.print)
    *detail << libcpp::starbox("/Plot conditioning set/unnormalized, normalized//", '/');

  if (dpm.cond != 0) {
    // Wide counter: cond may be the largest int, and the loop runs to cond + 1.
    const long long cond = dpm.cond;
    for (long long l = static_cast<long long>(dpm.drop) + 1; l <= cond + 1; ++l) {
      y_prev = y;
      x_prev = x;
      if (l <= cond) {
        y = (*Y)("", static_cast<int>(l));
        x = (*X)("", static_cast<int>(l));
      }
      rec.step(y_prev, x_prev);
      if (opm.print && l > cond - maxlag + 1)
        write_lag(*detail, tr, y_prev, x_prev);
    }
  } else {
    for (int t = dpm.drop + 1; t <= dpm.n; ++t) {
      y_prev = y;
      x_prev = x;
      y = (*Y)("", t);
      x = (*X)("", t);
      rec.step(y_prev, x_prev);
    }
    for (int k = 1; k <= maxlag + 1; ++k) {
      y_prev = y;
      x_prev = x;
      y = tpm.mean;
      tr->normalize(y);
      x = y;
      detail::conditioning_value(tr, tpm.squash, x);
      rec.step(y_prev, x_prev);
      if (opm.print && k > 1)
        write_lag(*detail, tr, y_prev, x_prev);
    }
  }

  realmat mu, sig;
  den.musig(mu, sig);
  tr->unnormalize(mu);
  tr->unscale(sig);

  realmat inc(M, 1);
  for (int i = 1; i <= M; ++i)
    inc[i] = std::sqrt(sig(i, i)) * opm.sfac / static_cast<double>(opm.ngrid);

  if (opm.print) {
    *detail << libcpp::starbox("/Conditional mean, variance, and plot increment//", '/');
    *detail << mu << sig << inc;
  }

  std::ostream& os = *out;
  for (int i = 1; i <= M; ++i)
    os << mu[i] << '\n';
  for (int j = 1; j <= M; ++j)
    for (int i = 1; i <= M; ++i)
      os << sig(i, j) << '\n';
  for (int i = 1; i <= M; ++i)
    os << inc[i] << '\n';

  double vol = 1.0;
  for (int i = 1; i <= M; ++i)
    vol *= inc[i];
  double mass = 0.0;

  const int ngrid = opm.ngrid;
  intvec idx(M);
  for (int j = 1; j <= M; ++j)
    idx[j] = -ngrid;
  idx[1] = -ngrid - 1;
  // The grid point idx * inc, written in raw units and then normalized in
  // place for the density; every element is set anew at each point.
  realmat z(M, 1);
  double* pz = xptr(z);
  const double* pinc = xptr(inc);
  realmat d_a, d_u, d_R; // gradients of the log density, not used
  for (;;) {
    bool last = true;
    for (int j = 1; j <= M; ++j)
      if (idx[j] != ngrid) {
        last = false;
        break;
      }
    if (last)
      break;
    for (int j = 1; j <= M; ++j) {
      if (idx[j] < ngrid) {
        ++idx[j];
        break;
      }
      idx[j] = -ngrid;
    }
    for (int j = 0; j < M; ++j) {
      pz[j] = idx[j + 1] * pinc[j];
      os << pz[j] << '\n';
    }
    tr->normalize(z);
    const double f = std::exp(den.log_f(z, d_a, d_u, d_R)) * tr->get_detRinv();
    os << f << '\n';
    mass += f * vol;
  }

  if (opm.print) {
    *detail << libcpp::starbox("/Mass of density/near 1.0 if ngrid and sfac large//", '/');
    *detail << "\n\t\t" << mass << '\n';
    detail->flush();
  }
  return os.good();
}

} // namespace hesk
