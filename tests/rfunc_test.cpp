// Scale function: construction, parameter column, nesting, the variance
// recursion against a hand recursion, and every Jacobian of a multi-call
// pass against central differences of value-only passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ios>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kronprd.h"
#include "realmat.h"
#include "rfunc.h"
#include "support/allocation_counter.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "ufunc.h"

using libhesk::rfunc;
using libhesk::ufunc;

namespace {

using testsupport::column;

// --------------------------------------------------------------- model

TEST(rfunc, constructor_shapes_parameter_order_and_identity) {
  rfunc f(2, 2, 0, 2.0, 1, 'd', 1, 's', 0, 'x', 1, 'f');
  EXPECT_EQ(f.get_lR(), 3);
  EXPECT_EQ(f.get_rowsP(), 2);
  EXPECT_EQ(f.get_colsP(), 1);
  EXPECT_EQ(f.get_rowsQ(), 1);
  EXPECT_EQ(f.get_colsQ(), 1);
  EXPECT_EQ(f.get_rowsV(), 0);
  EXPECT_EQ(f.get_colsV(), 0);
  EXPECT_EQ(f.get_rowsW(), 2);
  EXPECT_EQ(f.get_colsW(), 2);
  EXPECT_EQ(f.get_lRparms(), 10);
  const realmat& R0 = f.get_R0();
  EXPECT_EQ(R0[1], 1.0);
  EXPECT_EQ(R0[2], 0.0);
  EXPECT_EQ(R0[3], 1.0);
  EXPECT_EQ(f.get_R()[2], 0.0);
  EXPECT_EQ(f.get_R()[3], 1.0);

  // get_Rparms runs R0, P(1,1), P(2,1), Q(1,1), W(1,1), W(2,1), W(1,2), W(2,2).
  std::vector<double> vals;
  for (int i = 1; i <= 12; ++i)
    vals.push_back(0.5 * i);
  f.set_Rparms(column(vals));
  EXPECT_EQ(f.get_R0()[3], 1.5);
  EXPECT_EQ(f.get_P()(2, 1), 2.5);
  EXPECT_EQ(f.get_Q()(1, 1), 3.0);
  EXPECT_EQ(f.get_W()(2, 1), 4.0);
  EXPECT_EQ(f.get_W()(1, 2), 4.5);
  const realmat& back = f.get_Rparms();
  ASSERT_EQ(rows(back), 10);
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(back[i], vals[i - 1]);
}

TEST(rfunc, constructor_messages) {
  EXPECT_LIB_ERROR(rfunc(2, 2, 0, 2.0, 0, 's', 1, 's', 0, 's', 0, 's'),
                   "Error, rfunc, rfunc, q cannot be positive when p is zero");
  EXPECT_LIB_ERROR(rfunc(2, 2, 0, 2.0, 0, 's', 0, 's', 1, 's', 0, 's'),
                   "Error, rfunc, rfunc, v cannot be positive when p is zero");
  EXPECT_LIB_ERROR(rfunc(2, 2, 0, 2.0, 1, 'x', 0, 's', 0, 's', 0, 's'),
                   "Error, rfunc, rfunc, Ptype must be 's', 'd', or 'f'");
  EXPECT_LIB_ERROR(rfunc(2, 2, 0, 2.0, 1, 's', 1, 'x', 0, 's', 0, 's'),
                   "Error, rfunc, rfunc, Qtype must be 's', 'd', or 'f'");
  EXPECT_LIB_ERROR(rfunc(2, 2, 0, 2.0, 1, 's', 0, 's', 1, 'x', 0, 's'),
                   "Error, rfunc, rfunc, Vtype must be 's', 'd', or 'f'");
  EXPECT_LIB_ERROR(rfunc(2, 2, 0, 2.0, 1, 's', 0, 's', 0, 's', 1, 'x'),
                   "Error, rfunc, rfunc, Wtype must be 's', 'd', or 'f'");
  EXPECT_LIB_ERROR(rfunc(0, 0, 0, 2.0, 0, 's', 0, 's', 0, 's', 0, 's'),
                   "Error, realmat, realmat, number of rows not positive.");
  EXPECT_LIB_ERROR(rfunc(2, 3, 0, 2.0, 0, 's', 0, 's', 0, 's', 1, 's'),
                   "Error, rfunc, rfunc, lx must equal ly when w is positive");
  // A block that is absent never has its type examined.
  testsupport::throwing_handlers h;
  rfunc ok(2, 2, 0, 2.0, 0, '?', 0, '?', 0, '?', 2, 's');
  EXPECT_EQ(ok.get_lRparms(), 5);
  rfunc f(2, 2, 0, 2.0, 1, 's', 0, 's', 0, 's', 0, 's');
  EXPECT_LIB_ERROR(f.set_Rparms(realmat(3, 1, 0.0)),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
}

struct nest_case {
  int p, q, v, w;      // old lag counts
  char Pt, Qt, Vt, Wt; // old types
  int np, nq, nv, nw;  // new lag counts
  char nPt, nQt, nVt, nWt;
  bool warns;
};

TEST(rfunc, nesting_carries_coefficients_and_warns_when_old_coefficients_are_lost) {
  const std::vector<nest_case> cases = {
      {1, 1, 1, 1, 's', 'd', 'f', 's', 1, 1, 1, 1, 's', 'd', 'f', 's', false}, // same orders
      {1, 1, 0, 0, 's', 's', 's', 's', 2, 3, 1, 1, 's', 's', 's', 's', false}, // more lags
      {2, 1, 0, 0, 's', 's', 's', 's', 1, 1, 0, 0, 's', 's', 's', 's', true},  // fewer lags
      {1, 1, 0, 1, 's', 's', 's', 's', 1, 0, 0, 1, 's', 's', 's', 's', true},  // q dropped
      {1, 0, 0, 0, 's', 's', 's', 's', 1, 1, 1, 1, 's', 'd', 'f', 'd', false}, // blocks added
      {1, 1, 1, 1, 's', 's', 's', 's', 1, 1, 1, 1, 'd', 'f', 'd', 'f', false}, // widened types
      {1, 0, 0, 0, 'd', 's', 's', 's', 1, 0, 0, 0, 's', 's', 's', 's', true},  // 'd' into 's'
      {1, 0, 0, 0, 'f', 's', 's', 's', 1, 0, 0, 0, 'd', 's', 's', 's', true},  // 'f' into 'd'
      {1, 0, 0, 0, 'f', 's', 's', 's', 1, 0, 0, 0, 's', 's', 's', 's', true},  // 'f' into 's'
      {1, 0, 0, 0, 'd', 's', 's', 's', 1, 0, 0, 0, 'f', 's', 's', 's', false}, // 'd' into 'f'
      // Negative lag counts mean an absent block, in the old or the new model.
      {1, -1, 0, -2, 's', 's', 's', 's', 1, 0, 0, 0, 's', 's', 's', 's', false},
      {1, 0, 0, -1, 's', 's', 's', 's', 1, 0, 0, 1, 's', 's', 's', 's', false},
      {1, 1, 0, 1, 's', 's', 's', 's', 1, -1, 0, 1, 's', 's', 's', 's', true},
      {1, 0, 0, 1, 's', 's', 's', 's', 1, 0, 0, -3, 's', 's', 's', 's', true},
  };
  const int n = 2;
  for (size_t c = 0; c < cases.size(); ++c) {
    const nest_case& k = cases[c];
    SCOPED_TRACE("case " + std::to_string(c));
    rfunc old(n, n, 0, 2.0, k.p, k.Pt, k.q, k.Qt, k.v, k.Vt, k.w, k.Wt);
    realmat th(old.get_lRparms(), 1);
    for (int i = 1; i <= len(th); ++i)
      th[i] = 0.1 * i;
    old.set_Rparms(th);
    testsupport::warning_log log;
    rfunc nw(old, n, n, 1, 3.0, k.np, k.nPt, k.nq, k.nQt, k.nv, k.nVt, k.nw, k.nWt);
    ASSERT_EQ(log.messages().size(), k.warns ? 1u : 0u);
    if (k.warns) {
      EXPECT_EQ(log.messages()[0], "Warning, rfunc, rfunc, models not nested");
    }
    EXPECT_EQ(nw.get_squash(), 1);
    EXPECT_EQ(nw.get_inflec(), 3.0);
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(nw.get_R0()[i], old.get_R0()[i]);
    // Lag 1 of every block both models have, read as a full matrix, agrees
    // wherever the new type has room for an element: a diagonal keeps the
    // old diagonal, a scalar the old (1, 1) element.
    const realmat* olds[4] = {&old.get_P(), &old.get_Q(), &old.get_V(), &old.get_W()};
    const realmat* news[4] = {&nw.get_P(), &nw.get_Q(), &nw.get_V(), &nw.get_W()};
    const int Lo[4] = {k.p, k.q, k.v, k.w}, Ln[4] = {k.np, k.nq, k.nv, k.nw};
    const char To[4] = {k.Pt, k.Qt, k.Vt, k.Wt}, Tn[4] = {k.nPt, k.nQt, k.nVt, k.nWt};
    auto elem = [n](const realmat& m, char t, int r, int s) {
      if (t == 's')
        return r == s ? m(1, 1) : 0.0;
      if (t == 'd')
        return r == s ? m(r, 1) : 0.0;
      return m(r, s);
    };
    for (int b = 0; b < 4; ++b) {
      if (Lo[b] < 1 || Ln[b] < 1)
        continue;
      for (int r = 1; r <= n; ++r)
        for (int s = 1; s <= n; ++s) {
          const bool holds =
              Tn[b] == 'f' || (Tn[b] == 'd' && r == s) || (Tn[b] == 's' && r == 1 && s == 1);
          if (!holds)
            continue;
          EXPECT_EQ(elem(*news[b], Tn[b], r, s), elem(*olds[b], To[b], r, s)) << "block " << b;
        }
      // New lags beyond the old ones start at zero.
      if (Ln[b] > Lo[b]) {
        const int per = Tn[b] == 'f' ? n : 1;
        for (int r = 1; r <= rows(*news[b]); ++r)
          for (int s = Lo[b] * per + 1; s <= cols(*news[b]); ++s)
            EXPECT_EQ((*news[b])(r, s), 0.0);
      }
    }
  }
  rfunc a(2, 2, 0, 2.0, 1, 's', 0, 's', 0, 's', 0, 's');
  EXPECT_LIB_ERROR(rfunc(a, 3, 2, 0, 2.0, 1, 's', 0, 's', 0, 's', 0, 's'),
                   "Error, rfunc, rfunc, y lengths differ");
  EXPECT_LIB_ERROR(rfunc(a, 2, 3, 0, 2.0, 1, 's', 0, 's', 0, 's', 0, 's'),
                   "Error, rfunc, rfunc, x lengths differ");
}

// ------------------------------------------------------- value recursion

// 2c tanh(x/(2c)) is the logistic squash in closed form.
double logistic_squash(double x, double c) { return 2.0 * c * std::tanh(x / (2.0 * c)); }

TEST(rfunc, garch_one_one_in_one_dimension_follows_the_hand_recursion) {
  for (int sq : {0, 2}) {
    SCOPED_TRACE("squash " + std::to_string(sq));
    const double r0 = 0.7, a = 0.4, b = 0.8, c = 1.5;
    rfunc f(1, 1, sq, c, 1, 's', 1, 's', 0, 's', 0, 's');
    f.set_Rparms(column({r0, a, b}));
    const std::vector<double> ys = {1.3, -0.4, 2.5, 0.1, -3.0, 0.8};
    const std::vector<double> us = {0.2, 0.1, -0.5, 0.3, 0.0, -0.2};
    const double C = r0 * r0;
    double hprev = C; // an initial GARCH lag stands for C
    realmat x(1, 1, 0.0);
    for (size_t t = 0; t < ys.size(); ++t) {
      const double r = ys[t] - us[t];
      const double e = sq == 2 ? logistic_squash(r, c) : r;
      const double h = C + a * a * e * e + b * b * hprev;
      const realmat& R = f(column({ys[t]}), column({us[t]}), x);
      EXPECT_NEAR(R[1], std::sqrt(h), 1e-14 * std::sqrt(h));
      hprev = h;
    }
    // A reset starts the recursion again from C.
    f.initialize_state();
    const double r = ys[0] - us[0];
    const double e = sq == 2 ? logistic_squash(r, c) : r;
    EXPECT_NEAR(f(column({ys[0]}), column({us[0]}), x)[1], std::sqrt(C + a * a * e * e + b * b * C),
                1e-14);
  }
}

// One dimension with one lag in every block: H_t = r0^2 + a^2 e^2 +
// max0(c e)^2 + b^2 G_{t-1} + d^2 x^2, where the GARCH record G_t is H_t
// without its level term and C stands in before the first period. |c e| is
// at least 0.1, where the smooth maximum is max(z, 0) exactly.
TEST(rfunc, every_block_in_one_dimension_follows_the_hand_recursion) {
  const double r0 = 0.6, a = 0.5, b = 0.7, c = 0.9, d = 0.4;
  rfunc f(1, 1, 0, 2.0, 1, 's', 1, 's', 1, 's', 1, 's');
  f.set_Rparms(column({r0, a, b, c, d}));
  const std::vector<double> ys = {1.1, -0.6, 0.9, -1.4, 0.5, 2.0};
  const std::vector<double> us = {0.2, 0.1, -0.3, 0.2, 0.0, -0.1};
  const std::vector<double> xs = {0.3, -1.2, 0.8, 0.1, -0.5, 1.5};
  const double C = r0 * r0;
  double G = C;
  for (size_t t = 0; t < ys.size(); ++t) {
    const double e = ys[t] - us[t];
    const double lev = std::max(c * e, 0.0);
    const double Gt = C + a * a * e * e + lev * lev + b * b * G;
    const double h = Gt + d * d * xs[t] * xs[t];
    const realmat& R = f(column({ys[t]}), column({us[t]}), column({xs[t]}));
    EXPECT_NEAR(R[1], std::sqrt(h), 1e-14 * std::sqrt(h)) << "call " << t + 1;
    G = Gt;
  }
}

TEST(rfunc, all_lags_zero_gives_the_factor_of_the_squared_constant) {
  rfunc f(2, 2, 0, 2.0, 0, 's', 0, 's', 0, 's', 0, 's');
  // Arguments are neither read nor tested without lags.
  const realmat odd(5, 1, 9.0);
  const realmat& R = f(odd, odd, odd);
  EXPECT_EQ(R[1], 1.0);
  EXPECT_EQ(R[2], 0.0);
  EXPECT_EQ(R[3], 1.0);
  // S0 = [[2, 1], [1, 3]] read from packed (2, 1, 3): C = S0 S0' = [[5, 5], [5, 10]].
  f.set_Rparms(column({2.0, 1.0, 3.0}));
  const realmat& R2 = f(odd, odd, odd);
  // R R' with R = [[R1, R2], [0, R3]]: R1^2 + R2^2, R2 R3, R3^2.
  EXPECT_NEAR(R2[1] * R2[1] + R2[2] * R2[2], 5.0, 1e-13);
  EXPECT_NEAR(R2[2] * R2[3], 5.0, 1e-13);
  EXPECT_NEAR(R2[3] * R2[3], 10.0, 1e-13);
}

TEST(rfunc, leverage_below_zero_adds_nothing) {
  // Residuals y - u > 0 with a negative leverage coefficient: z < 0 throughout.
  rfunc with(2, 2, 0, 2.0, 1, 's', 0, 's', 1, 'd', 0, 's');
  rfunc without(2, 2, 0, 2.0, 1, 's', 0, 's', 0, 's', 0, 's');
  with.set_Rparms(column({1.0, 0.2, 0.9, 0.4, -0.5, -0.7}));
  without.set_Rparms(column({1.0, 0.2, 0.9, 0.4}));
  const realmat y = column({0.8, 1.5}), u = column({0.1, -0.3});
  const realmat I2 = [] {
    realmat m(2, 2, 0.0);
    m(1, 1) = m(2, 2) = 1.0;
    return m;
  }();
  realmat b1, B1, R01, P1, Q1, V1, W1, b2, B2, R02, P2, Q2, V2, W2;
  for (int t = 0; t < 2; ++t) {
    const realmat Rw = with(y, u, y, I2, kronprd(), b1, B1, R01, P1, Q1, V1, W1);
    const realmat Ro = without(y, u, y, I2, kronprd(), b2, B2, R02, P2, Q2, V2, W2);
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(Rw[i], Ro[i]);
    ASSERT_EQ(rows(V1), 3);
    ASSERT_EQ(cols(V1), 2);
    for (int i = 1; i <= len(V1); ++i)
      EXPECT_EQ(V1[i], 0.0);
    for (int i = 1; i <= len(b1); ++i)
      EXPECT_EQ(b1[i], b2[i]);
  }
}

TEST(rfunc, zero_constant_warns_once_and_returns_the_zero_triangle) {
  rfunc f(2, 2, 0, 2.0, 0, 's', 0, 's', 0, 's', 0, 's');
  f.set_Rparms(realmat(3, 1, 0.0));
  testsupport::warning_log log;
  const realmat y(2, 1, 0.0);
  const realmat none;
  realmat b0, B, dR0;
  kronprd dB;
  for (int call = 0; call < 3; ++call) {
    const realmat& R = call == 1 ? f(y, y, y, none, dB, b0, B, dR0) : f(y, y, y);
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(R[i], 0.0);
  }
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "Warning, rfunc, operator (), factorization failure");
  EXPECT_FALSE(f.get_warn_once());
  // A copy carries the spent flag; a fresh model warns again.
  rfunc g = f;
  g(y, y, y);
  EXPECT_EQ(log.messages().size(), 1u);
}

TEST(rfunc, step_messages) {
  rfunc f(2, 2, 0, 2.0, 1, 's', 0, 's', 0, 's', 1, 's');
  const realmat y2(2, 1, 0.5), y3(3, 1, 0.5);
  realmat d1, d2, d3;
  EXPECT_LIB_ERROR(f(y3, y2, y2), "Error, rfunc, operator (), y or u has wrong number of rows.");
  EXPECT_LIB_ERROR(f(y2, y3, y2), "Error, rfunc, operator (), y or u has wrong number of rows.");
  EXPECT_LIB_ERROR(f(y2, y2, y2, realmat(3, 2, 1.0), kronprd(), d1, d2, d3),
                   "Error, rfunc, operator (), iuwb0 has wrong row dimension");
  EXPECT_LIB_ERROR(
      f(y2, y2, y2, realmat(), kronprd(realmat(1, 2, 1.0), realmat(3, 3, 1.0)), d1, d2, d3),
      "Error, rfunc, operator (), iduwB has wrong row dimension");
  // An x that does not fit the level block is refused by the matrix operation
  // it enters: H + z z' for 's' and 'd', A x for 'f'.
  EXPECT_LIB_ERROR(f(y2, y2, y3), "Error, realmat, operator +=, matrices not conformable.");
  rfunc fd(2, 2, 0, 2.0, 0, 's', 0, 's', 0, 's', 1, 'd');
  EXPECT_LIB_ERROR(fd(y2, y2, realmat(1, 1, 0.5)),
                   "Error, realmat, operator +=, matrices not conformable.");
  rfunc ff(2, 2, 0, 2.0, 0, 's', 0, 's', 0, 's', 1, 'f');
  EXPECT_LIB_ERROR(ff(y2, y2, y3), "Error, realmat, operator *, matrices not conformable.");
  // Lag records written by the value-only step carry no derivatives, so the
  // step with Jacobians refuses them until the state is reset.
  rfunc mixed(2, 2, 0, 2.0, 2, 's', 1, 's', 0, 's', 0, 's');
  const realmat I2 = [] {
    realmat m(2, 2, 0.0);
    m(1, 1) = m(2, 2) = 1.0;
    return m;
  }();
  mixed(y2, y2, y2);
  EXPECT_LIB_ERROR(mixed(y2, y2, y2, I2, kronprd(), d1, d2, d3),
                   "Error, realmat, operator *, matrices not conformable.");
  mixed.initialize_state();
  {
    testsupport::throwing_handlers h;
    mixed(y2, y2, y2, I2, kronprd(), d1, d2, d3);
    mixed(y2, y2, y2, I2, kronprd(), d1, d2, d3);
  }
  // Without ARCH lags y and u are not tested.
  rfunc g(2, 2, 0, 2.0, 0, 's', 0, 's', 0, 's', 0, 's');
  testsupport::throwing_handlers h;
  g(y3, y3, y3);
}

// The form with one output per parameter block writes only the outputs of
// the blocks present and of the location derivatives passed non-empty.
TEST(rfunc, outputs_of_absent_blocks_keep_what_the_caller_passed) {
  const realmat y = column({0.8, -0.4}), u = column({0.1, 0.2}), x = column({0.3, 0.5});
  for (int p : {0, 1}) {
    SCOPED_TRACE("p " + std::to_string(p));
    rfunc f(2, 2, 0, 2.0, p, 's', 0, 's', 0, 's', 0, 's');
    f.set_Rparms(column({1.2, 0.3, 0.9, 0.5}));
    rfunc g = f;
    std::vector<realmat> out(7, realmat(1, 1, -7.0)); // b0, B, R0, P, Q, V, W
    realmat d0, dB, dRparms;
    for (int t = 0; t < 2; ++t) {
      f(y, u, x, realmat(), kronprd(), out[0], out[1], out[2], out[3], out[4], out[5], out[6]);
      g(y, u, x, realmat(), kronprd(), d0, dB, dRparms);
      ASSERT_EQ(rows(out[2]), 3);
      ASSERT_EQ(cols(out[2]), 3);
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
          EXPECT_EQ(out[2](r, c), dRparms(r, c));
      if (p > 0) {
        ASSERT_EQ(cols(out[3]), 1);
        for (int r = 1; r <= 3; ++r)
          EXPECT_EQ(out[3](r, 1), dRparms(r, 4));
      }
      for (int k : {0, 1, 4, 5, 6}) {
        ASSERT_EQ(len(out[k]), 1) << "output " << k;
        EXPECT_EQ(out[k][1], -7.0) << "output " << k;
      }
      if (p == 0) {
        EXPECT_EQ(out[3][1], -7.0);
      }
    }
  }
}

// ---------------------------------------------------- pass-level harness

struct mix {
  int squash;
  int ly;
  int p;
  char Pt;
  int q;
  char Qt;
  int v;
  char Vt;
  int w;
  char Wt;
  int ulag;   // lags of the location function
  bool icept; // the location function has an intercept
};

// A data set, a location function and a scale function with coefficients
// that keep H comfortably positive definite.
struct pass_setup {
  mix m;
  std::vector<realmat> ys, xs;
  ufunc uf;
  rfunc rf;

  explicit pass_setup(const mix& mm) : m(mm) {
    const int n = m.ly;
    std::mt19937 gen(20261227u + 7u * static_cast<unsigned>(m.p + 3 * m.q + 9 * m.v + 27 * m.w));
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    const int T = 7;
    for (int t = 0; t < T; ++t) {
      realmat y(n, 1), x(n, 1);
      for (int i = 1; i <= n; ++i) {
        y[i] = 1.2 * U(gen);
        x[i] = U(gen);
      }
      ys.push_back(y);
      xs.push_back(x);
    }
    uf = ufunc(n, n, m.ulag, m.icept);
    if (m.icept) {
      realmat b0(n, 1);
      for (int i = 1; i <= n; ++i)
        b0[i] = 0.3 * U(gen);
      uf.set_b0(b0);
    }
    realmat B(n, n * std::max(m.ulag, 1));
    for (int i = 1; i <= len(B); ++i)
      B[i] = 0.3 * U(gen);
    uf.set_B(B);

    rf = rfunc(n, n, m.squash, 0.8, m.p, m.Pt, m.q, m.Qt, m.v, m.Vt, m.w, m.Wt);
    realmat th(rf.get_lRparms(), 1);
    int pos = 1;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i)
        th[pos++] = i == j ? 1.0 + 0.2 * U(gen) : 0.15 * U(gen);
    auto fill_block = [&](int L, char t, double scale) {
      if (L <= 0)
        return;
      const int per = t == 's' ? 1 : t == 'd' ? n : n * n;
      for (int i = 0; i < L * per; ++i) {
        double val = scale * (0.6 + 0.4 * U(gen));
        // Off-diagonal elements of a full block are smaller and signed.
        if (t == 'f' && (i % (n * n)) % (n + 1) != 0)
          val = 0.3 * scale * U(gen);
        th[pos++] = val;
      }
    };
    fill_block(m.p, m.Pt, 0.5);
    fill_block(m.q, m.Qt, 0.45);
    fill_block(m.v, m.Vt, 0.9);
    fill_block(m.w, m.Wt, 0.3);
    rf.set_Rparms(th);
  }
};

struct pass_result {
  std::vector<realmat> R, dRdb0, dRdB, dRdRparms;
};

// One pass over the data: the location of y_t from x_{t-1} and the step
// with that location, as the auxiliary log-likelihood drives them.
pass_result run_pass(ufunc uf, rfunc rf, const pass_setup& s, bool jac) {
  pass_result out;
  uf.initialize_state();
  rf.initialize_state();
  for (size_t t = 1; t < s.ys.size(); ++t) {
    if (jac) {
      realmat db0;
      kronprd dB;
      const realmat u = uf(s.xs[t - 1], db0, dB);
      realmat dRdb0(1, 1, -7.0), dRdB(1, 1, -7.0), dRdRparms;
      out.R.push_back(rf(s.ys[t], u, s.xs[t], db0, dB, dRdb0, dRdB, dRdRparms));
      out.dRdb0.push_back(dRdb0);
      out.dRdB.push_back(dRdB);
      out.dRdRparms.push_back(dRdRparms);
    } else {
      const realmat u = uf(s.xs[t - 1]);
      out.R.push_back(rf(s.ys[t], u, s.xs[t]));
    }
  }
  return out;
}

// Checks one Jacobian column at every call against (R(+h) - R(-h))/(2h).
void expect_column(const std::vector<realmat>& J, int col, const pass_result& plus,
                   const pass_result& minus, double h, const std::string& what) {
  for (size_t t = 0; t < J.size(); ++t)
    for (int r = 1; r <= rows(J[t]); ++r) {
      const double fd = (plus.R[t][r] - minus.R[t][r]) / (2.0 * h);
      EXPECT_NEAR(J[t](r, col), fd, 2e-7 * (1.0 + std::fabs(fd)))
          << what << " column " << col << " call " << t + 1 << " row " << r;
    }
}

class rfunc_pass : public ::testing::TestWithParam<mix> {};

TEST_P(rfunc_pass, every_jacobian_column_matches_central_differences_over_the_pass) {
  const pass_setup s(GetParam());
  const int n = s.m.ly;
  const int lR = n * (n + 1) / 2;
  const pass_result base = run_pass(s.uf, s.rf, s, true);
  const pass_result vals = run_pass(s.uf, s.rf, s, false);
  ASSERT_EQ(base.R.size(), vals.R.size());
  for (size_t t = 0; t < base.R.size(); ++t) {
    ASSERT_EQ(rows(base.R[t]), lR);
    ASSERT_EQ(rows(base.dRdRparms[t]), lR);
    ASSERT_EQ(cols(base.dRdRparms[t]), s.rf.get_lRparms());
    for (int r = 1; r <= lR; ++r)
      EXPECT_EQ(base.R[t][r], vals.R[t][r]); // same recursion
  }

  const double h = 1e-6;
  const realmat th = s.rf.get_Rparms();
  for (int c = 1; c <= len(th); ++c) {
    rfunc rp = s.rf, rm = s.rf;
    realmat tp = th, tm = th;
    tp[c] += h;
    tm[c] -= h;
    rp.set_Rparms(tp);
    rm.set_Rparms(tm);
    expect_column(base.dRdRparms, c, run_pass(s.uf, rp, s, false), run_pass(s.uf, rm, s, false), h,
                  "Rparms");
  }

  const bool located = s.m.p > 0;
  if (located && s.m.icept) {
    const realmat b0 = s.uf.get_b0();
    ASSERT_EQ(cols(base.dRdb0[0]), n);
    for (int c = 1; c <= n; ++c) {
      ufunc up = s.uf, um = s.uf;
      realmat bp = b0, bm = b0;
      bp[c] += h;
      bm[c] -= h;
      up.set_b0(bp);
      um.set_b0(bm);
      expect_column(base.dRdb0, c, run_pass(up, s.rf, s, false), run_pass(um, s.rf, s, false), h,
                    "b0");
    }
  }
  if (!located || !s.m.icept) {
    for (const realmat& d : base.dRdb0)
      EXPECT_EQ(d[1], -7.0); // left as passed
  }
  if (!located) {
    for (const realmat& d : base.dRdB)
      EXPECT_EQ(d[1], -7.0);
  }

  if (located) {
    const realmat B = s.uf.get_B();
    for (int c = 1; c <= len(B); ++c) {
      ufunc up = s.uf, um = s.uf;
      realmat bp = B, bm = B;
      bp[c] += h;
      bm[c] -= h;
      up.set_B(bp);
      um.set_B(bm);
      ASSERT_EQ(cols(base.dRdB[0]), len(B));
      expect_column(base.dRdB, c, run_pass(up, s.rf, s, false), run_pass(um, s.rf, s, false), h,
                    "B");
    }
  }
}

// Together the mixes use every type of every block, each squash function,
// one and two lags, with and without an intercept in the location; full
// GARCH coefficients at ly = 2 and 3.
const std::vector<mix> pass_mixes = {mix{0, 1, 1, 's', 1, 's', 0, 's', 0, 's', 1, true},
                                     mix{0, 2, 1, 's', 1, 's', 0, 's', 0, 's', 1, true},
                                     mix{2, 2, 2, 'd', 1, 'd', 1, 's', 1, 'd', 2, true},
                                     mix{1, 2, 1, 'f', 2, 'f', 1, 'd', 1, 's', 1, false},
                                     mix{0, 2, 2, 's', 1, 'f', 2, 'f', 2, 'f', 0, true},
                                     mix{2, 3, 1, 'd', 2, 's', 1, 'f', 1, 'd', 1, true},
                                     mix{1, 3, 2, 'f', 1, 'd', 2, 's', 0, 's', 2, false},
                                     mix{2, 3, 1, 's', 2, 'f', 0, 's', 1, 'f', 1, true},
                                     mix{0, 2, 0, 's', 0, 's', 0, 's', 2, 'f', 1, true},
                                     mix{0, 2, 0, 's', 0, 's', 0, 's', 0, 's', 1, true}};

INSTANTIATE_TEST_SUITE_P(mixes, rfunc_pass, ::testing::ValuesIn(pass_mixes));

// FNV-1a over the bytes of every element of a sequence of matrices, with
// their shapes: equal digests mean equal results to the bit.
struct digest {
  unsigned long long h = 14695981039346656037ull;
  void bytes(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t k = 0; k < n; ++k) {
      h ^= b[k];
      h *= 1099511628211ull;
    }
  }
  void add(const realmat& m) {
    const int shape[2] = {rows(m), cols(m)};
    bytes(shape, sizeof shape);
    if (len(m) > 0)
      bytes(xptr(m), sizeof(double) * static_cast<size_t>(len(m)));
  }
};

// Every output of a pass in all three forms of the step, recorded from the
// scale function as it stood before its step was divided into named parts.
TEST(rfunc, passes_reproduce_their_recorded_outputs_to_the_bit) {
  std::vector<mix> mixes = pass_mixes;
  mixes.push_back(mix{1, 3, 2, 'f', 1, 'd', 1, 'f', 0, 's', 1, true});
  mixes.push_back(mix{2, 2, 2, 'f', 2, 'd', 1, 'f', 1, 's', 1, true});
  const unsigned long long recorded[] = {
      0x577ca9cf51ed53aeull, 0xbfea30da82016390ull, 0xccd375c3118cc849ull, 0x6256996e90480fbdull,
      0xa9a02b141c47847aull, 0x055b713b873ac36cull, 0x0a24a2ce53d22c1cull, 0x22f0b683ff27fb1cull,
      0x8816bc0c5be0e7e9ull, 0x37410ed955a1282dull, 0xb8248e2a305c4fa5ull, 0x17c5908fc5ca85bfull,
  };
  ASSERT_EQ(mixes.size(), sizeof recorded / sizeof recorded[0]);
  for (size_t k = 0; k < mixes.size(); ++k) {
    const pass_setup s(mixes[k]);
    digest d;
    const pass_result packed = run_pass(s.uf, s.rf, s, true);
    for (size_t t = 0; t < packed.R.size(); ++t) {
      d.add(packed.R[t]);
      d.add(packed.dRdb0[t]);
      d.add(packed.dRdB[t]);
      d.add(packed.dRdRparms[t]);
    }
    ufunc uf = s.uf;
    rfunc rf = s.rf;
    uf.initialize_state();
    rf.initialize_state();
    realmat db0, d0, dB0, dR0, dP, dQ, dV, dW;
    kronprd dB;
    for (size_t t = 1; t < s.ys.size(); ++t) {
      const realmat u = uf(s.xs[t - 1], db0, dB);
      d.add(rf(s.ys[t], u, s.xs[t], db0, dB, d0, dB0, dR0, dP, dQ, dV, dW));
      for (const realmat* m : {&d0, &dB0, &dR0, &dP, &dQ, &dV, &dW})
        d.add(*m);
    }
    for (const realmat& R : run_pass(s.uf, s.rf, s, false).R)
      d.add(R);
    EXPECT_EQ(d.h, recorded[k]) << "mix " << k << " digest 0x" << std::hex << d.h;
  }
}

// Once every lag record holds a real lag, a step keeps all its storage in
// the object: neither variant allocates, for any block type.
TEST(rfunc, warm_step_allocates_nothing) {
  const std::vector<mix> mixes = {mix{2, 2, 2, 'd', 1, 'd', 1, 's', 1, 'd', 2, true},
                                  mix{1, 2, 1, 'f', 2, 'f', 1, 'd', 1, 's', 1, false},
                                  mix{0, 2, 2, 's', 1, 'f', 2, 'f', 2, 'f', 0, true},
                                  mix{2, 3, 1, 'd', 2, 's', 1, 'f', 1, 'd', 1, true}};
  for (const mix& m : mixes) {
    const pass_setup s(m);
    ufunc uf = s.uf;
    uf.initialize_state();
    std::vector<realmat> us, db0s;
    std::vector<kronprd> dBs;
    for (size_t t = 1; t < s.ys.size(); ++t) {
      realmat db0;
      kronprd dB;
      us.push_back(uf(s.xs[t - 1], db0, dB));
      db0s.push_back(db0);
      dBs.push_back(dB);
    }
    rfunc rf = s.rf, rv = s.rf;
    rf.initialize_state();
    rv.initialize_state();
    realmat dRdb0, dRdB, dRdRparms, d0, dB0, dR0, dP, dQ, dV, dW;
    long counted = 0;
    for (size_t t = 1; t < s.ys.size(); ++t) {
      const long before = testsupport::allocation_count();
      rf(s.ys[t], us[t - 1], s.xs[t], db0s[t - 1], dBs[t - 1], dRdb0, dRdB, dRdRparms);
      rf(s.ys[t], us[t - 1], s.xs[t], db0s[t - 1], dBs[t - 1], d0, dB0, dR0, dP, dQ, dV, dW);
      rv(s.ys[t], us[t - 1], s.xs[t]);
      if (t > 4) // both steps of a call have filled every record (lags <= 2)
        counted += testsupport::allocation_count() - before;
    }
    EXPECT_EQ(counted, 0) << "mix with ly " << m.ly;
  }
}

// The location derivative enters through its elements only: given in any
// Kronecker factorization with ly rows, dR/dB equals, bit for bit, that of
// its expansion passed as the product of the expanded matrix and [1].
TEST(rfunc, location_derivative_in_any_factorization_acts_as_its_expansion) {
  const pass_setup s(mix{1, 3, 2, 'f', 1, 'd', 1, 'f', 0, 's', 1, true});
  std::mt19937 gen(424242u);
  std::uniform_real_distribution<double> U(-1.0, 1.0);
  auto filled = [&](int r, int c) {
    realmat m(r, c);
    for (int i = 1; i <= len(m); ++i)
      m[i] = U(gen);
    return m;
  };
  const realmat one(1, 1, 1.0);
  const std::vector<std::pair<int, int>> shapes = {{3, 2}, {1, 2}}; // rows, cols of A
  for (const auto& sh : shapes) {
    const int rA = sh.first, rB = 3 / rA;
    rfunc rf = s.rf, re = s.rf;
    ufunc uf = s.uf;
    rf.initialize_state();
    re.initialize_state();
    uf.initialize_state();
    for (size_t t = 1; t < s.ys.size(); ++t) {
      const realmat u = uf(s.xs[t - 1]);
      const realmat db0 = filled(3, 3);
      const kronprd K(filled(rA, sh.second), filled(rB, 3));
      const kronprd Kx(realmat(K), one);
      ASSERT_EQ(cols(Kx), cols(K));
      realmat b0f, Bf, Pf, b0e, Be, Pe;
      rf(s.ys[t], u, s.xs[t], db0, K, b0f, Bf, Pf);
      re(s.ys[t], u, s.xs[t], db0, Kx, b0e, Be, Pe);
      ASSERT_EQ(cols(Bf), cols(K));
      for (int i = 1; i <= len(Bf); ++i)
        EXPECT_EQ(Bf[i], Be[i]) << "factor rows " << rA << " call " << t << " element " << i;
      for (int i = 1; i <= len(Pf); ++i)
        EXPECT_EQ(Pf[i], Pe[i]);
    }
  }
}

TEST(rfunc, copy_taken_mid_pass_continues_like_its_source) {
  const pass_setup s(mix{2, 2, 2, 'f', 2, 'd', 1, 'f', 1, 's', 1, true});
  ufunc uf = s.uf;
  rfunc rf = s.rf;
  uf.initialize_state();
  rf.initialize_state();
  realmat db0, d1, d2, d3;
  kronprd dB;
  for (int t = 1; t <= 3; ++t)
    rf(s.ys[t], uf(s.xs[t - 1], db0, dB), s.xs[t], db0, dB, d1, d2, d3);
  ufunc uc = uf;
  rfunc rc = rf;
  realmat e1, e2, e3;
  for (int t = 4; t < 7; ++t) {
    const realmat R = rf(s.ys[t], uf(s.xs[t - 1], db0, dB), s.xs[t], db0, dB, d1, d2, d3);
    const realmat Rc = rc(s.ys[t], uc(s.xs[t - 1], db0, dB), s.xs[t], db0, dB, e1, e2, e3);
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(R[i], Rc[i]);
    for (int i = 1; i <= len(d3); ++i)
      EXPECT_EQ(d3[i], e3[i]);
  }
}

// One object passed over the data with one R0 and then, after set_Rparms or
// an assignment, with another (an off-diagonal +0 becoming -0 among the
// changes) gives, bit for bit, what a fresh object gives with the second:
// the constant term follows every change of R0.
TEST(rfunc, constant_term_follows_every_change_of_r0) {
  const pass_setup s(mix{2, 2, 1, 'd', 1, 'd', 1, 's', 1, 'd', 1, true});
  realmat first = s.rf.get_Rparms();
  first[2] = 0.0;
  realmat second = first;
  second[2] = -0.0;
  realmat third = first;
  third[1] = 1.25;
  third[3] = 0.75;
  auto pass = [&](rfunc& rf, std::vector<realmat>& out) {
    ufunc uf = s.uf;
    uf.initialize_state();
    rf.initialize_state();
    realmat db0, dRdb0, dRdB, dRdRparms;
    kronprd dB;
    for (size_t t = 1; t < s.ys.size(); ++t) {
      const realmat u = uf(s.xs[t - 1], db0, dB);
      out.push_back(rf(s.ys[t], u, s.xs[t], db0, dB, dRdb0, dRdB, dRdRparms));
      out.push_back(dRdRparms);
    }
    uf.initialize_state();
    rf.initialize_state();
    for (size_t t = 1; t < s.ys.size(); ++t)
      out.push_back(rf(s.ys[t], uf(s.xs[t - 1]), s.xs[t]));
  };
  for (const realmat* next : {&second, &third}) {
    rfunc fresh = s.rf;
    fresh.set_Rparms(*next);
    std::vector<realmat> want, by_set, by_assign, scratch;
    pass(fresh, want);
    rfunc rf = s.rf, ra = s.rf;
    rf.set_Rparms(first);
    ra.set_Rparms(first);
    pass(rf, scratch);
    pass(ra, scratch);
    rf.set_Rparms(*next);
    pass(rf, by_set);
    ra = fresh;
    pass(ra, by_assign);
    ASSERT_EQ(by_set.size(), want.size());
    ASSERT_EQ(by_assign.size(), want.size());
    digest dw, ds, da;
    for (size_t k = 0; k < want.size(); ++k) {
      dw.add(want[k]);
      ds.add(by_set[k]);
      da.add(by_assign[k]);
    }
    EXPECT_EQ(ds.h, dw.h);
    EXPECT_EQ(da.h, dw.h);
  }
}

} // namespace
