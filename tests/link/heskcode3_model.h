// The model both link checks of heskcode3 evaluate: a univariate Gaussian
// AR(1), y_t = b0 + B y_(t-1) + e_t with e_t ~ N(0, R0^2) (Hermite degree
// 0, so the density is normal; no scale lags, so R_t = R0), b0 = 0.1,
// B = 0.5, R0 = 0.8, over t = 5..12 of twelve fixed observations. Every
// parameter of the location and scale is free.
#ifndef TESTS_LINK_HESKCODE3_MODEL_H
#define TESTS_LINK_HESKCODE3_MODEL_H

#include "afunc.h"
#include "heskden.h"
#include "heskll.h"
#include "heskparms.h"
#include "realmat.h"
#include "rfunc.h"
#include "ufunc.h"

namespace heskcode3_check {

// sum over t = 5..12 of -ln(2 pi)/2 - ln R0 - ((y_t - b0 - B y_(t-1))/R0)^2 / 2,
// computed outside this code in 50-digit decimal arithmetic.
constexpr double gaussian_log_likelihood = -12.486281730123704;

// The observations and the log-likelihood that points at them; not
// copyable, since the log-likelihood keeps a pointer to the data.
struct model {
  realmat Y;
  hesk::heskll ll;

  model() : Y(1, 12) {
    const double y[12] = {0.3, -0.5, 1.1, 0.7, -0.2, 0.4, 1.5, -0.9, 0.0, 0.6, 0.8, -1.3};
    for (int t = 1; t <= 12; ++t)
      Y[t] = y[t - 1];
    hesk::datparms dp;
    dp.M = 1;
    dp.n = 12;
    dp.drop = 4;
    const libhesk::heskden den(0, 0, 1);
    const libhesk::afunc af(den.get_alpha(), 0, 0, 0, 0, 1, 1);
    libhesk::ufunc uf(1, 1, 1, true);
    uf.set_b0(realmat(1, 1, 0.1));
    uf.set_B(realmat(1, 1, 0.5));
    libhesk::rfunc rf(1, 1, 0, 2.0, 0, 's', 0, 's', 0, 's', 0, 's');
    rf.set_Rparms(realmat(1, 1, 0.8));
    libhesk::afunc am = af;
    am.set_A(realmat(len(af.get_A()), 1, 0.0));
    libhesk::ufunc um = uf;
    um.set_b0(realmat(1, 1, 0.0));
    um.set_B(realmat(1, 1, 0.0));
    libhesk::rfunc rm = rf;
    rm.set_Rparms(realmat(1, 1, 0.0));
    ll = hesk::heskll(dp, den, af, uf, rf, am, um, rm);
    ll.set_XY(&Y, &Y);
  }
  model(const model&) = delete;
  model& operator=(const model&) = delete;
};

} // namespace heskcode3_check

#endif
