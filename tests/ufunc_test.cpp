// Location function: closed forms through the lag state, derivatives
// against central differences over a pass, nesting, copies, messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "libhesk.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/pass_differences.h"

using libhesk::ufunc;

namespace {

using testsupport::column;

// Deterministic, irregular values for coefficients and data.
double wobble(int k) { return std::sin(1.3 * k + 0.4) + 0.25 * std::cos(0.7 * k * k); }

// The values depend on t and j but not on lx, so series of different widths share their leading
// elements. The nesting tests rely on this when they feed a wider function.
realmat series_value(int t, int lx) {
  realmat x(lx + 1, 1); // one extra element: ignored
  for (int j = 1; j <= lx + 1; ++j)
    x[j] = wobble(10 * t + j);
  return x;
}

// The current b0 and B are used as templates, so their shapes are kept and an empty one stays
// empty. The offset of 100 keeps the two sets of values apart, and equal seeds give equal
// coefficients to functions of the same shape.
void fill_coefficients(ufunc& f, int seed) {
  realmat b0 = f.get_b0(), B = f.get_B();
  for (int k = 1; k <= len(b0); ++k)
    b0[k] = wobble(seed + k);
  for (int k = 1; k <= len(B); ++k)
    B[k] = wobble(seed + 100 + k);
  f.set_b0(b0);
  f.set_B(B);
}

// Locations of a pass of n calls from a cleared lag state.
std::vector<realmat> pass(ufunc f, int n) {
  // f is a copy, so the caller's lag state is neither used nor changed and repeated passes start
  // alike.
  f.initialize_state();
  std::vector<realmat> out;
  for (int t = 1; t <= n; ++t)
    out.push_back(f(series_value(t, f.get_lx() > 0 ? f.get_lx() : 1)));
  return out;
}

// The orders in the sequence the ufunc constructor takes them. A lag of 0 or an lx of 0 is a valid
// case.
struct orders {
  int ly, lx, lag;
  bool icept;
};

class ufunc_orders : public ::testing::TestWithParam<orders> {};

// u = b0 + sum_i B_i x_(i), the sum written out, pre-sample lags zero.
TEST_P(ufunc_orders, location_is_the_lagged_regression) {
  const orders o = GetParam();
  ufunc f(o.ly, o.lx, o.lag, o.icept);
  fill_coefficients(f, 3);
  // Lag 0 still has one block of coefficients, the one on the current x.
  const int L = o.lag > 0 ? o.lag : 1;
  std::vector<realmat> xs;
  for (int t = 1; t <= 5; ++t) {
    const realmat x = series_value(t, o.lx > 0 ? o.lx : 1);
    xs.push_back(x);
    const realmat u = f(x);
    ASSERT_EQ(rows(u), o.ly);
    for (int r = 1; r <= o.ly; ++r) {
      double want = o.icept ? f.get_b0()[r] : 0.0;
      // Block i multiplies the x of i - 1 periods ago. As xs counts from 0, xs[t - i] is that x:
      // at t = 3, i = 2 gives xs[1], the x of period 2. A negative index lies before the sample
      // and adds nothing. With lx = 3, block 2 starts at column 4 of B.
      for (int i = 1; i <= L && o.lx > 0; ++i) {
        if (t - i < 0)
          break;
        for (int j = 1; j <= o.lx; ++j)
          want += f.get_B()(r, (i - 1) * o.lx + j) * xs[t - i][j];
      }
      EXPECT_NEAR(u[r], want, 1e-14) << "t=" << t << " r=" << r;
    }
  }
}

// Every derivative matches a central difference of the whole pass, the
// perturbed coefficient acting through every stored lag.
TEST_P(ufunc_orders, derivatives_match_central_differences) {
  const orders o = GetParam();
  ufunc f(o.ly, o.lx, o.lag, o.icept);
  fill_coefficients(f, 7);
  const int n = 5;
  const int lxs = o.lx > 0 ? o.lx : 1;
  std::vector<realmat> db0s, dBs;
  // The derivatives come from a copy with cleared lags, matching the start of each pass that is
  // differenced.
  ufunc g(f);
  g.initialize_state();
  for (int t = 1; t <= n; ++t) {
    realmat db0;
    kronprd dB;
    g(series_value(t, lxs), db0, dB);
    db0s.push_back(db0);
    dBs.push_back(realmat(dB));
  }
  // The location is linear in b0 and B, so the central difference has no truncation error and the
  // step only has to keep rounding small.
  const double h = 1e-6;
  const realmat b0 = f.get_b0(), B = f.get_B();
  ASSERT_NO_FATAL_FAILURE(
      testsupport::expect_pass_differences(f, &ufunc::set_b0, b0, db0s, o.ly, o.ly, h, pass));
  if (!o.icept) {
    for (int t = 0; t < n; ++t)
      EXPECT_EQ(len(db0s[t]), 0);
  }
  ASSERT_NO_FATAL_FAILURE(
      testsupport::expect_pass_differences(f, &ufunc::set_B, B, dBs, o.ly, len(B), h, pass));
  if (o.lx <= 0) {
    for (int t = 0; t < n; ++t)
      EXPECT_EQ(len(dBs[t]), 0);
  }
}

// A copy taken mid-pass continues exactly like its source, derivatives too.
TEST_P(ufunc_orders, copy_continues_like_source) {
  const orders o = GetParam();
  const int lxs = o.lx > 0 ? o.lx : 1;
  ufunc f(o.ly, o.lx, o.lag, o.icept);
  fill_coefficients(f, 11);
  // Three periods fill even the longest lag store among the cases, so the copies have real history
  // to carry over.
  for (int t = 1; t <= 3; ++t)
    f(series_value(t, lxs));
  ufunc c(f);
  ufunc d;
  d = f;
  // All three functions advance on the same x. Were the lag state shared between them, it would
  // shift three times a period and the results would part.
  for (int t = 4; t <= 7; ++t) {
    realmat fb0, cb0, db0;
    kronprd fB, cB, dB;
    const realmat uf = f(series_value(t, lxs), fb0, fB);
    EXPECT_EQ(c(series_value(t, lxs), cb0, cB), uf);
    EXPECT_EQ(d(series_value(t, lxs), db0, dB), uf);
    EXPECT_EQ(cb0, fb0);
    EXPECT_EQ(realmat(cB), realmat(fB));
    EXPECT_EQ(realmat(dB), realmat(fB));
  }
}

// The cases cover lags from 0 to 3, lx above, equal to and below ly, an lx of 0, and both settings
// of the intercept.
INSTANTIATE_TEST_SUITE_P(orders, ufunc_orders,
                         ::testing::Values(orders{2, 3, 2, true}, orders{2, 2, 0, true},
                                           orders{1, 1, 1, false}, orders{3, 2, 3, true},
                                           orders{2, 0, 2, true}, orders{2, 3, 0, false},
                                           orders{3, 1, 2, false}));

// Both have a single block on the current x, so the same seed fills them alike and the results
// must agree exactly.
TEST(ufunc, lag_zero_and_one_alike) {
  ufunc f0(2, 3, 0, true), f1(2, 3, 1, true);
  fill_coefficients(f0, 5);
  fill_coefficients(f1, 5);
  for (int t = 1; t <= 4; ++t) {
    realmat d0, d1;
    kronprd k0, k1;
    EXPECT_EQ(f0(series_value(t, 3), d0, k0), f1(series_value(t, 3), d1, k1));
    EXPECT_EQ(d0, d1);
    EXPECT_EQ(realmat(k0), realmat(k1));
  }
}

TEST(ufunc, derivative_shapes) {
  ufunc f(2, 3, 2, true);
  realmat db0;
  kronprd dB;
  // The first call only puts {1, 2, 3} into the lag store; the checks look at the outputs of the
  // second.
  f(column({1, 2, 3}), db0, dB);
  f(column({4, 5, 6}), db0, dB);
  EXPECT_EQ(db0, diag(column({1, 1})));
  // du/dvec(B) = xlag' (x) I: element (r, (c - 1)*ly + r) is xlag[c].
  const realmat D = dB;
  ASSERT_EQ(rows(D), 2);
  ASSERT_EQ(cols(D), 12);
  // The newest x comes first. Its 6 elements times ly = 2 give the 12 columns of D; for c = 4 and
  // r = 1 the column is 7, and D(1, 7) = 1.
  const std::vector<double> xlag = {4, 5, 6, 1, 2, 3};
  for (int c = 1; c <= 6; ++c)
    for (int r = 1; r <= 2; ++r)
      for (int s = 1; s <= 2; ++s)
        EXPECT_EQ(D(s, (c - 1) * 2 + r), s == r ? xlag[c - 1] : 0.0);

  // With neither intercept nor regression the location is 0 and both derivatives are empty, though
  // a column still has to be passed in.
  ufunc g(2, 0, 1, false);
  const realmat u = g(column({1}), db0, dB);
  EXPECT_EQ(u, column({0, 0}));
  EXPECT_EQ(len(db0), 0);
  EXPECT_EQ(len(realmat(dB)), 0);
  EXPECT_EQ(len(g.get_B()), 0);
}

// With B = (1, 10) each location is x plus ten times the x before it: 3, then 5 + 30 = 35, then 7
// + 50 = 57. After the reset 2 gives 2, where a kept lag would give 2 + 70 = 72.
TEST(ufunc, initialize_state_clears_lags) {
  ufunc f(1, 1, 2, false);
  f.set_B(column({1, 10}));
  EXPECT_EQ(f(column({3}))[1], 3.0);
  EXPECT_EQ(f(column({5}))[1], 35.0);
  EXPECT_EQ(f(column({7}))[1], 57.0);
  f.initialize_state();
  EXPECT_EQ(f(column({2}))[1], 2.0);
}

// Nesting into larger orders with zero new coefficients evaluates identically.
TEST(ufunc_nesting, larger_orders_evaluate_identically) {
  struct nest {
    orders from, to;
  };
  // Going from lag 1 to lag 0 belongs here because both hold one block. Where lx grows from 2 to
  // 3, the added x element meets a zero coefficient.
  const std::vector<nest> cases = {
      {{2, 2, 1, true}, {2, 2, 3, true}},  {{2, 2, 2, true}, {2, 2, 2, true}},
      {{2, 2, 2, false}, {2, 2, 4, true}}, {{2, 2, 0, true}, {2, 3, 0, true}},
      {{3, 2, 1, true}, {3, 2, 1, true}},  {{2, 0, 0, true}, {2, 0, 3, true}},
      {{2, 2, 1, true}, {2, 2, 0, true}},  {{1, 3, 2, false}, {1, 3, 5, false}}};
  for (const nest& c : cases) {
    ufunc old(c.from.ly, c.from.lx, c.from.lag, c.from.icept);
    fill_coefficients(old, 13);
    testsupport::throwing_handlers guard;
    ufunc fresh(old, c.to.ly, c.to.lx, c.to.lag, c.to.icept);
    const std::vector<realmat> a = pass(old, 6), b = pass(fresh, 6);
    for (int t = 0; t < 6; ++t)
      EXPECT_EQ(a[t], b[t]) << "t=" << t;
  }
}

TEST(ufunc_nesting, shared_blocks_and_warnings) {
  struct nest {
    orders from, to;
    bool warns;
    int carried_cols; // leading columns of B that come from old
  };
  const std::vector<nest> cases = {
      {{2, 2, 1, true}, {2, 2, 2, true}, false, 2}, {{2, 2, 2, true}, {2, 2, 1, true}, true, 2},
      {{2, 2, 0, true}, {2, 2, 1, true}, true, 0}, // old lag-0 block is dropped
      {{2, 2, 2, true}, {2, 2, 0, true}, true, 2}, // old B_2 is dropped
      {{2, 2, 3, true}, {2, 2, 0, true}, true, 2},  {{2, 2, 1, true}, {2, 2, 0, true}, false, 2},
      {{2, 3, 0, true}, {2, 2, 0, true}, true, 2},  // fewer x columns
      {{2, 2, 1, true}, {2, 2, 1, false}, true, 2}, // intercept dropped
      {{2, 2, 1, true}, {2, 0, 1, true}, true, 0},  // regression dropped
      {{3, 2, 2, true}, {3, 2, 3, true}, false, 4}, // ly differs from lx
  };
  for (const nest& c : cases) {
    ufunc old(c.from.ly, c.from.lx, c.from.lag, c.from.icept);
    fill_coefficients(old, 17);
    testsupport::warning_log log;
    // The log is already in place, since any warning comes from this constructor.
    ufunc f(old, c.to.ly, c.to.lx, c.to.lag, c.to.icept);
    const std::vector<std::string> want =
        c.warns ? std::vector<std::string>{"Warning, ufunc, ufunc, models not nested"}
                : std::vector<std::string>{};
    EXPECT_EQ(testsupport::warning_log::messages(), want)
        << c.from.lag << "->" << c.to.lag << " " << c.from.lx << "->" << c.to.lx;
    const realmat& B = f.get_B();
    // Columns past the carried ones must be exactly 0. From {3, 2, 2} to {3, 2, 3} the first 2*2 =
    // 4 of the 6 columns are old; with a new lx of 0 there are no columns to visit.
    for (int j = 1; j <= cols(B); ++j)
      for (int r = 1; r <= rows(B); ++r)
        EXPECT_EQ(B(r, j), j <= c.carried_cols ? old.get_B()(r, j) : 0.0) << r << "," << j;
    if (c.to.icept) {
      EXPECT_EQ(f.get_b0(), c.from.icept ? old.get_b0() : realmat(c.to.ly, 1, 0.0));
    }
  }
}

TEST(ufunc_messages, errors) {
  EXPECT_LIB_ERROR(ufunc(2, 2, -1, true), "Error, ufunc, ufunc, lag cannot be negative");
  const ufunc old(2, 2, 1, true);
  EXPECT_LIB_ERROR(ufunc(old, 2, 2, -1, true), "Error, ufunc, ufunc, lag cannot be negative");
  // Both ly and lag are wrong here, and the message shows that the y lengths are tested first.
  EXPECT_LIB_ERROR(ufunc(old, 3, 2, -1, true), "Error, ufunc, ufunc, y lengths differ");
  // A change of lx is refused at lag 1, whereas the nesting cases above allow it between functions
  // of lag 0.
  EXPECT_LIB_ERROR(ufunc(old, 2, 3, 1, true), "Error, ufunc, ufunc, x lengths differ");
  // B would need 2000000 * 2000 = 4000000000 columns, which is more than an int can count.
  EXPECT_LIB_ERROR(ufunc(2, 2000000, 2000, false), "Error, ufunc, ufunc, model too large");
  // Needs 3 elements of x, 2 of b0 and 2*3 = 6 of B; each call below is one short.
  ufunc f(2, 3, 1, true);
  EXPECT_LIB_ERROR(f(column({1, 2})),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
  EXPECT_LIB_ERROR(f.set_b0(column({1})),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
  EXPECT_LIB_ERROR(f.set_B(column({1, 2, 3, 4, 5})),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
}

} // namespace
