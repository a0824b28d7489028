// The auxiliary log-likelihood built from its own object module and the
// archives of subsystems 1 and 3 only: it links, evaluates and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "afunc.h"
#include "heskden.h"
#include "heskll.h"
#include "heskparms.h"
#include "realmat.h"
#include "rfunc.h"
#include "ufunc.h"

namespace {

TEST(heskcode3, LinksAgainstTheMatrixAndDensityLibrariesAlone) {
  hesk::datparms dp;
  dp.M = 1;
  dp.n = 12;
  dp.drop = 4;
  libhesk::heskden den(2, 2, 1);
  libhesk::afunc af(den.get_alpha(), 0, 0, 0, 0, 1, 1);
  libhesk::ufunc uf(1, 1, 1, true);
  libhesk::rfunc rf(1, 1, 0, 2.0, 1, 's', 1, 's', 0, 's', 0, 's');
  libhesk::afunc am = af;
  am.set_A(realmat(1, 1, 0.0));
  libhesk::rfunc rm = rf;
  rm.set_Rparms(realmat(rf.get_lRparms(), 1, 0.0));
  hesk::heskll ll(dp, den, af, uf, rf, am, uf, rm);
  realmat Y(1, 12);
  for (int t = 1; t <= 12; ++t)
    Y[t] = std::sin(0.9 * t);
  ll.set_XY(&Y, &Y);
  realmat score, info;
  const double v = ll.log_likehood(score, info);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(cols(score), len(ll.get_rho()));
  hesk::heskll copy;
  copy = ll;
  EXPECT_EQ(copy.log_likehood(), v);
}

} // namespace
