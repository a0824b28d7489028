// Leverage report: the averaged conditional variance against a shock to the
// first element of the lagged observation.
#include "leverage.h"

#include <utility>

#include "ancillary_detail.h"

namespace hesk {

leverage::leverage(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
                   libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t)
    : opm(std::move(op)), dpm(std::move(dp)), tpm(std::move(tp)), den(std::move(hd)),
      af(std::move(a)), uf(std::move(u)), rf(std::move(r)), detail(&detail_stream), tr(t),
      X(nullptr), Y(nullptr), out(nullptr) {}

void leverage::set_XY(const realmat* x, const realmat* y) {
  detail::check_xy("leverage", x, y);
  X = x;
  Y = y;
}

bool leverage::initialize(std::ostream* output) {
  out = output;
  return detail::usable(out);
}

bool leverage::finalize() { return detail::usable(out); }

bool leverage::calculate() {
  detail::check_recursion("leverage", X, Y, dpm.M, den);
  if (out == nullptr)
    return false;
  const int M = dpm.M;
  const int lR = den.get_lR();
  // The shocks, set once: a run without observations after drop still
  // writes them.
  realmat shock(1, 101);
  for (int k = -50; k <= 50; ++k)
    shock[k + 51] = k * 5.0 / 50;
  realmat V(lR, 101, 0.0);

  detail::onestep rec(den, af, uf, rf);
  realmat x, y, y_prev, x_prev;
  rec.warm_up(*X, *Y, dpm.drop, x, y);

  const double nobs = static_cast<double>(dpm.n - dpm.drop);
  realmat ys, xs, mu, var;
  for (int t = dpm.drop + 1; t <= dpm.n; ++t) {
    y_prev = y;
    x_prev = x;
    y = (*Y)("", t);
    x = (*X)("", t);
    rec.shift();
    for (int k = -50; k <= 50; ++k) {
      libhesk::heskden den_k = den;
      libhesk::afunc af_k = af;
      libhesk::ufunc uf_k = uf;
      libhesk::rfunc rf_k = rf;
      ys = y_prev;
      ys[1] += shock[k + 51];
      xs = ys;
      detail::conditioning_value(tr, tpm.squash, xs);
      rec.shocked(den_k, af_k, uf_k, rf_k, ys, xs);
      den_k.musig(mu, var);
      tr->unscale(var);
      // Upper triangle of the M x M variance, column by column, into column
      // k + 51 of the lR x 101 table.
      const double* pvar = xptr(var);
      double* vk = xptr(V) + static_cast<long>(k + 50) * lR;
      for (int i = 1; i <= M; ++i)
        for (int l = 1; l <= i; ++l)
          vk[i * (i - 1) / 2 + l - 1] += pvar[(i - 1) * M + (l - 1)] / nobs;
    }
    rec.advance(y_prev, x_prev);
  }

  std::ostream& os = *out;
  for (int k = -50; k <= 50; ++k) {
    os << shock[k + 51] << ' ';
    for (int m = 1; m <= lR; ++m)
      os << V(m, k + 51) << ' ';
    os << '\n';
  }
  return os.good();
}

} // namespace hesk
