// The one-step-ahead recursion of the auxiliary model: on a Gaussian VAR(1)
// its location, scale and location derivatives are known in closed form;
// on a model with every block it leaves the density where the components,
// driven by hand in the order the recursion is defined by, leave it, in
// both its forms; and the reports' warm-up reads the data without
// allocating per step.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "afunc.h"
#include "ancillary_detail.h"
#include "heskden.h"
#include "kronprd.h"
#include "realmat.h"
#include "recursion.h"
#include "rfunc.h"
#include "support/allocation_counter.h"
#include "ufunc.h"
#include "unsk.h"

namespace {

using libhesk::afunc;
using libhesk::heskden;
using libhesk::rfunc;
using libhesk::ufunc;

realmat series(int M, int n, int seed) {
  realmat Y(M, n);
  for (int i = 1; i <= M; ++i) {
    double prev = 0.0;
    for (int t = 1; t <= n; ++t) {
      prev = 0.6 * prev + libcpp::unsk(seed);
      Y(i, t) = prev;
    }
  }
  return Y;
}

// Bit-for-bit equality of two matrices' elements.
void expect_same(const realmat& a, const realmat& b, const char* what, int t) {
  ASSERT_EQ(len(a), len(b)) << what << " at t = " << t;
  for (int k = 1; k <= len(a); ++k)
    EXPECT_EQ(a[k], b[k]) << what << "(" << k << ") at t = " << t;
}

struct var1 {
  const int M = 2;
  heskden den{0, 0, 2};
  afunc af{den.get_alpha(), 0, 0, 0, 0, 2, 1};
  ufunc uf{2, 2, 1, true};
  rfunc rf{2, 2, 0, 2.0, 0, 's', 0, 's', 0, 's', 0, 's'};
  realmat b0{2, 1}, B{2, 2}, R0{3, 1};
  var1() {
    b0[1] = 0.25;
    b0[2] = -0.5;
    B(1, 1) = 0.5;
    B(2, 1) = -0.125;
    B(1, 2) = 0.25;
    B(2, 2) = 0.375;
    uf.set_b0(b0);
    uf.set_B(B);
    R0[1] = 0.75;
    R0[2] = 0.125;
    R0[3] = 0.5;
    rf.set_Rparms(R0);
  }
};

TEST(recursion, gaussian_var1_location_scale_and_derivatives_in_closed_form) {
  for (bool derivatives : {false, true}) {
    var1 m;
    const int n = 12;
    const realmat Y = series(m.M, n, 4711);
    const realmat X = series(m.M, n, 815);
    hesk::recursion rec(m.den, m.af, m.uf, m.rf, m.M, derivatives);
    rec.start(X);
    for (int t = 3; t <= n; ++t) {
      rec.step(X, Y, t);
      // u_t = b0 + B x_{t-1}; R_t = R0; the lags are y_{t-1} and x_{t-1}.
      for (int i = 1; i <= m.M; ++i) {
        const double u = m.b0[i] + (m.B(i, 1) * X(1, t - 1) + m.B(i, 2) * X(2, t - 1));
        EXPECT_NEAR(m.den.get_u()[i], u, 1e-15) << "t = " << t;
        EXPECT_EQ(rec.ylag()[i], Y(i, t - 1));
        EXPECT_EQ(rec.xlag()[i], X(i, t - 1));
      }
      // R_t is the packed upper factor of H = S S', S the symmetric matrix
      // that R0 packs: (R R')(i, j) = (S S')(i, j).
      const realmat& R = m.den.get_R();
      const double r11 = R[1], r12 = R[2], r22 = R[3];
      const double s11 = m.R0[1], s12 = m.R0[2], s22 = m.R0[3];
      EXPECT_NEAR(r11 * r11 + r12 * r12, s11 * s11 + s12 * s12, 1e-14);
      EXPECT_NEAR(r12 * r22, s11 * s12 + s12 * s22, 1e-14);
      EXPECT_NEAR(r22 * r22, s12 * s12 + s22 * s22, 1e-14);
      if (!derivatives)
        continue;
      // du/db0 = I and du/dvec(B) = x_{t-1}' (x) I.
      ASSERT_EQ(rows(rec.Db0()), 2);
      ASSERT_EQ(cols(rec.Db0()), 2);
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
          EXPECT_EQ(rec.Db0()(i, j), i == j ? 1.0 : 0.0);
      const realmat DB = rec.DB();
      ASSERT_EQ(rows(DB), 2);
      ASSERT_EQ(cols(DB), 4);
      for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 2; ++i)
          EXPECT_EQ(DB(i, j), i == (j - 1) % 2 + 1 ? X((j - 1) / 2 + 1, t - 1) : 0.0);
    }
  }
}

TEST(recursion, both_forms_leave_the_density_where_the_components_driven_by_hand_do) {
  const int M = 2, n = 30;
  heskden den(4, 4, M);
  afunc af(den.get_alpha(), 1, 1, 1, 1, M, 1);
  ufunc uf(M, M, 2, true);
  rfunc rf(M, M, 1, 2.0, 1, 'd', 1, 'f', 1, 's', 1, 'd');
  realmat A = af.get_A();
  for (int k = 2; k <= len(A); ++k)
    A[k] = 0.1 * std::sin(1.3 * k);
  af.set_A(A);
  realmat B = uf.get_B();
  for (int k = 1; k <= len(B); ++k)
    B[k] = 0.1 * std::cos(0.9 * k);
  uf.set_B(B);
  uf.set_b0(realmat(M, 1, 0.1));
  realmat R = rf.get_Rparms();
  R[1] = 0.8;
  R[2] = 0.1;
  R[3] = 0.7;
  for (int k = 4; k <= len(R); ++k)
    R[k] = 0.2 + 0.05 * std::sin(double(k));
  rf.set_Rparms(R);
  const realmat Y = series(M, n, 99);
  const realmat X = series(M, n, 7);

  // By hand: u_2 = u(x_1); step t: u_t = u(x_{t-1}), R_t = R(y_{t-1},
  // u_{t-1}, x_{t-1}) with the lagged location derivatives, a_t = a(x_{t-1}).
  heskden hd = den;
  afunc ha = af;
  ufunc hu = uf;
  rfunc hr = rf;
  ha.initialize_state();
  hu.initialize_state();
  hr.initialize_state();
  realmat db0[2], J0, JB, JR, da0, dA;
  kronprd dB[2];
  realmat u_prev = hu(X("", 1), db0[0], dB[0]);
  heskden d_val = den, d_der = den;
  afunc a_val = af, a_der = af;
  ufunc u_val = uf, u_der = uf;
  rfunc r_val = rf, r_der = rf;
  hesk::recursion rv(d_val, a_val, u_val, r_val, M, false);
  hesk::recursion rd(d_der, a_der, u_der, r_der, M, true);
  rv.start(X);
  rd.start(X);
  for (int t = 3; t <= n; ++t) {
    const int c = t % 2, p = 1 - c;
    const realmat ylag = Y("", t - 1), xlag = X("", t - 1);
    const realmat u = hu(xlag, db0[c], dB[c]);
    hd.set_R(hr(ylag, u_prev, xlag, db0[p], dB[p], J0, JB, JR));
    hd.set_a(ha(xlag, da0, dA));
    hd.set_u(u);
    u_prev = u;
    rv.step(X, Y, t);
    rd.step(X, Y, t);
    for (const heskden* d : {&d_val, &d_der}) {
      expect_same(d->get_a(), hd.get_a(), "a", t);
      expect_same(d->get_u(), hd.get_u(), "u", t);
      expect_same(d->get_R(), hd.get_R(), "R", t);
    }
    expect_same(rd.JR(), JR, "dR/dRparms", t);
    // The dense da/dvec(A) holds h_j at row idx_k of column (k, j), 0 elsewhere.
    const realmat& h = rd.h();
    const intvec& idx = a_der.get_idx();
    const int nrowA = a_der.get_nrowA();
    ASSERT_EQ(len(h), a_der.get_ncolA());
    for (int j = 1; j <= len(h); ++j)
      for (int k = 1; k <= nrowA; ++k)
        for (int r = 1; r <= rows(dA); ++r)
          EXPECT_EQ(dA(r, k + (j - 1) * nrowA), r == idx[k] ? h[j] : 0.0) << "t = " << t;
  }
}

TEST(recursion, the_reports_warm_up_allocates_nothing_per_step) {
  var1 m;
  const int n = 80;
  const realmat Y = series(m.M, n, 3);
  long count[2];
  const int drops[2] = {10, 70};
  for (int r = 0; r < 2; ++r) {
    hesk::detail::onestep warm(m.den, m.af, m.uf, m.rf);
    realmat x, y;
    warm.warm_up(Y, Y, drops[r], x, y); // settles the components' scratch
    const long before = testsupport::allocation_count();
    hesk::detail::onestep rec(m.den, m.af, m.uf, m.rf);
    rec.warm_up(Y, Y, drops[r], x, y);
    count[r] = testsupport::allocation_count() - before;
    for (int i = 1; i <= m.M; ++i) {
      EXPECT_EQ(x[i], Y(i, drops[r]));
      EXPECT_EQ(y[i], Y(i, drops[r]));
    }
  }
  EXPECT_EQ(count[0], count[1]);
}

} // namespace
