// Residual report: standardized residuals, conditional means or variances.
#include "resmusig.h"

#include <cmath>
#include <utility>

#include "ancillary_detail.h"
#include "svd.h"

namespace hesk {

// Walks the data one observation at a time and writes a residual, a mean or a variance for each
// one after drop. set_XY and initialize come before calculate, which reads the stored pointers and
// returns false without a stream. Residuals are formed in normalized units; means and variances
// are mapped back to raw units first.
resmusig::resmusig(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
                   libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t)
    : opm(std::move(op)), dpm(std::move(dp)), tpm(std::move(tp)), den(std::move(hd)),
      af(std::move(a)), uf(std::move(u)), rf(std::move(r)), detail(&detail_stream), tr(t),
      X(nullptr), Y(nullptr), out(nullptr) {}

void resmusig::set_XY(const realmat* x, const realmat* y) {
  detail::check_xy("resmusig", x, y);
  X = x;
  Y = y;
}

bool resmusig::initialize(std::ostream* output) {
  out = output;
  return detail::usable(out);
}

bool resmusig::calculate() {
  detail::check_recursion("resmusig", X, Y, dpm.M, den);
  if (out == nullptr)
    return false;
  const int M = dpm.M;
  detail::onestep rec(den, af, uf, rf);
  realmat x, y, y_prev, x_prev;
  rec.warm_up(*X, *Y, dpm.drop, x, y);
  realmat mu, sig, U, s, V;
  realmat S(M, M); // diag(s)^(-1/2) U', the inverse root of sig from its SVD
  double* pS = xptr(S);
  for (int t = dpm.drop + 1; t <= dpm.n; ++t) {
    // The lags are saved before y and x move on to t, so the step sees nothing of observation t.
    y_prev = y;
    x_prev = x;
    y = (*Y)("", t);
    x = (*X)("", t);
    rec.step(y_prev, x_prev);
    den.musig(mu, sig);
    if (opm.task == 1) {
      realmat e;
      if (M == 1) {
        e = realmat(1, 1, (y[1] - mu[1]) * (1.0 / std::sqrt(sig[1])));
      } else {
        // With sig = U diag(s) U', S sig S' is the identity. Storage runs by column: for M = 2, i
        // = 0 and j = 1 set pS[2], which is S(1,2), to U(2,1) / sqrt(s_1).
        libcpp::svd(sig, U, s, V, 1e-13);
        const double* pU = xptr(U);
        const double* ps = xptr(s);
        for (int i = 0; i < M; ++i) {
          const double r = 1.0 / std::sqrt(ps[i]);
          for (int j = 0; j < M; ++j)
            pS[j * M + i] = r * pU[i * M + j];
        }
        e = S * (y - mu);
      }
      for (int i = 1; i <= M; ++i)
        detail::write_e(*out, e[i]);
    } else if (opm.task == 2) {
      tr->unnormalize(mu);
      for (int i = 1; i <= M; ++i)
        detail::write_e(*out, mu[i]);
    } else {
      tr->unscale(sig);
      // Column by column: M = 2 writes sig(1,1), sig(1,2), sig(2,2).
      for (int j = 1; j <= M; ++j)
        for (int i = 1; i <= j; ++i)
          detail::write_e(*out, sig(i, j));
    }
  }
  return out->good();
}

bool resmusig::finalize() { return detail::usable(out); }

} // namespace hesk
