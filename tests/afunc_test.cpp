// Polynomial coefficient function: the idx/odx split, values against the
// Hermite polynomials written out, derivatives against central differences
// over a pass, nesting, copies, messages.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "libhesk.h"
#include "support/handlers.h"
#include "support/hermite.h"
#include "support/pass_differences.h"

using libhesk::afunc;

namespace {

// Each literal goes to the intvec constructor that parses comma-separated text, so "0,1" becomes
// the two-element multi-index (0,1).
std::vector<intvec> multi(const std::vector<const char*>& s) {
  std::vector<intvec> v;
  for (const char* t : s)
    v.emplace_back(t);
  return v;
}

// Multi-indices of a one-variable density of degree 4, and of a
// two-variable density of degree 2 with interactions, in basis order.
const std::vector<intvec> alpha1 = multi({"0", "1", "2", "3", "4"});
// The order matters: the expected idx and odx lists below name these entries by position, counted
// from 1, so (0,2) is 3 and (1,1) is 5.
const std::vector<intvec> alpha2 = multi({"0,0", "0,1", "0,2", "1,0", "1,1", "2,0"});
// Holds each multi-index of alpha2 but at other positions: (1,0) is the fourth entry there and the
// fifth here. The nesting test therefore has to match entries by multi-index and not by position.
const std::vector<intvec> alpha2big =
    multi({"0,0", "0,1", "0,2", "0,3", "1,0", "1,1", "1,2", "2,0", "2,1", "3,0"});

// Copies a 1-based intvec into a 0-based std::vector, which the test macros can compare with a
// braced list and print on failure.
std::vector<int> list(const intvec& v) {
  std::vector<int> out;
  for (int i = 1; i <= len(v); ++i)
    out.push_back(v[i]);
  return out;
}

// Stands in for random numbers: a fixed function of k, so that failures repeat, and at most 1.3 in
// absolute value, so that the Hermite products stay moderate and the tight absolute tolerances
// hold.
double wobble(int k) { return std::sin(1.7 * k + 0.2) + 0.3 * std::cos(0.9 * k * k); }

// Builds one element more than lx. The expected values read only the first lx, so the extra one
// checks that a longer x is accepted and its tail ignored. Periods draw from different k because 7
// t leaves room for the few j in use.
realmat series_value(int t, int lx) {
  realmat x(lx + 1, 1);
  for (int j = 1; j <= lx + 1; ++j)
    x[j] = wobble(7 * t + j);
  return x;
}

// Edits copies of the coefficient matrices and hands them back through the setters, which keeps
// their dimensions as the setters need. When no row is in odx, a0 is empty and its loop does not
// run.
void fill_coefficients(afunc& f, int seed) {
  realmat A = f.get_A(), a0 = f.get_a0();
  for (int k = 1; k <= len(A); ++k)
    A[k] = 0.5 * wobble(seed + k);
  for (int k = 1; k <= len(a0); ++k)
    a0[k] = wobble(seed + 50 + k);
  f.set_A(A);
  f.set_a0(a0);
}

// Takes f by value, so the caller's lag stack stays as it was, and clears the copy's stack first.
// Two passes with equal coefficients thus give equal results, which both the difference quotients
// and the nesting comparison rely on.
std::vector<realmat> pass(afunc f, int n) {
  f.initialize_state();
  std::vector<realmat> out;
  for (int t = 1; t <= n; ++t)
    out.push_back(f(series_value(t, f.get_lx())));
  return out;
}

// He_d(x)/sqrt(d!), the orthonormal Hermite polynomials; the bases here
// reach degree 3 at most.
double hermite(int d, double x) {
  // A basis of higher degree than planned is recorded as a test failure here instead of being
  // passed on to the helper.
  if (d < 0 || d > 3) {
    ADD_FAILURE() << "degree " << d;
    return 0.0;
  }
  return testsupport::hermite(d, x);
}

TEST(afunc, split_by_degree) {
  struct split {
    std::vector<intvec> alpha;
    int maxKz, maxIz;
    std::vector<int> idx, odx;
  };
  // maxKz bounds each exponent and maxIz the sum of an interaction. With maxKz = 1 the entries
  // (0,2) and (2,0), positions 3 and 6, go to odx; (1,1) has sum 2, so it stays in idx for maxIz =
  // 2 and leaves for maxIz = 1.
  const std::vector<split> cases = {{alpha1, 2, 2, {1, 2, 3}, {4, 5}},
                                    {alpha2, 1, 2, {1, 2, 4, 5}, {3, 6}},
                                    {alpha2, 1, 1, {1, 2, 4}, {3, 5, 6}},
                                    {alpha2, 2, 2, {1, 2, 3, 4, 5, 6}, {}}};
  for (const split& c : cases) {
    const afunc f(c.alpha, c.maxKz, c.maxIz, 1, 1, 2, 1);
    EXPECT_EQ(list(f.get_idx()), c.idx);
    EXPECT_EQ(list(f.get_odx()), c.odx);
    EXPECT_EQ(f.get_nrowA(), static_cast<int>(c.idx.size()));
    EXPECT_EQ(f.get_nrowa0(), static_cast<int>(c.odx.size()));
    EXPECT_EQ(f.get_la(), static_cast<int>(c.alpha.size()));
    EXPECT_EQ(len(f.get_a0()), static_cast<int>(c.odx.size()));
    // Leading coefficient 1 on the constant basis function, all else 0.
    const realmat& A = f.get_A();
    for (int k = 1; k <= len(A); ++k)
      EXPECT_EQ(A[k], k == 1 ? 1.0 : 0.0);
  }
}

TEST(afunc, basis_of_the_lag_stack) {
  const afunc f(alpha1, 2, 2, 2, 1, 1, 2);
  const std::vector<intvec> beta = f.get_beta();
  // Ix = 1 rules out the interaction (1,1), while Kx = 2 lets either lag reach degree 2 by itself.
  // The first element of each multi-index belongs to the newest x.
  const std::vector<std::vector<int>> want = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};
  ASSERT_EQ(beta.size(), want.size());
  for (size_t j = 0; j < want.size(); ++j)
    EXPECT_EQ(list(beta[j]), want[j]);
  EXPECT_EQ(f.get_ncolA(), 5);
}

// The fields stand in the order of the constructor's arguments; keep it so, because the tables
// below fill them by position.
struct orders {
  std::vector<intvec> alpha;
  int maxKz, maxIz, Kx, Ix, lx, lag;
};

// The cases cover lags 0 to 3, one and two variables, and an empty odx (the fourth and fifth). Kx
// must not exceed 3, the highest degree the local hermite accepts.
const std::vector<orders> order_cases = {{alpha1, 2, 2, 2, 1, 1, 2},
                                         {alpha2, 1, 2, 2, 2, 2, 1},
                                         {alpha2, 1, 1, 1, 1, 2, 0},
                                         {alpha1, 4, 4, 3, 2, 1, 3},
                                         {alpha2, 2, 2, 2, 1, 1, 2}};

// a[idx[k]] = sum_j A(k, j) prod_i He_{beta_j,i}(xlag_i)/sqrt(beta_j,i!),
// the lag stack newest first with zeros before the sample; a[odx[k]] = a0[k].
TEST(afunc, values_through_the_lag_stack) {
  for (const orders& o : order_cases) {
    afunc f(o.alpha, o.maxKz, o.maxIz, o.Kx, o.Ix, o.lx, o.lag);
    fill_coefficients(f, 3);
    // Lag 0 still keeps the current x, so the stack has lx elements, just as for lag 1.
    const int L = o.lx * (o.lag > 0 ? o.lag : 1);
    std::vector<realmat> xs;
    for (int t = 1; t <= 5; ++t) {
      const realmat x = series_value(t, o.lx);
      xs.push_back(x);
      std::vector<double> xlag(L, 0.0);
      for (int i = 0; i < L; ++i) {
        // Splits the stack position into calls back and component: with lx = 1, i = 2 is the x of
        // two calls ago; with lx = 2, i = 1 is the second component of the current x.
        const int back = i / o.lx, j = i % o.lx + 1;
        if (t - 1 - back >= 0)
          xlag[i] = xs[t - 1 - back][j];
      }
      // Evaluating also pushes x on the stack, so f must be called exactly once per period, in
      // order, or its stack would part from the xlag built above.
      const realmat a = f(x);
      ASSERT_EQ(rows(a), f.get_la());
      for (int k = 1; k <= f.get_nrowA(); ++k) {
        double want = 0.0;
        for (int j = 1; j <= f.get_ncolA(); ++j) {
          double h = 1.0;
          for (int i = 1; i <= L; ++i)
            h *= hermite(f.get_beta()[j - 1][i], xlag[i - 1]);
          want += f.get_A()(k, j) * h;
        }
        EXPECT_NEAR(a[f.get_idx()[k]], want, 1e-13) << "t=" << t << " k=" << k;
      }
      for (int k = 1; k <= f.get_nrowa0(); ++k)
        EXPECT_EQ(a[f.get_odx()[k]], f.get_a0()[k]);
    }
  }
}

TEST(afunc, derivatives_match_central_differences) {
  // The function is linear in A and a0, so central differences carry no truncation error and the
  // step has to be weighed against rounding only.
  const double h = 1e-6;
  const int n = 5;
  for (const orders& o : order_cases) {
    afunc f(o.alpha, o.maxKz, o.maxIz, o.Kx, o.Ix, o.lx, o.lag);
    fill_coefficients(f, 9);
    std::vector<realmat> da0s, dAs;
    // The analytic derivatives come from a copy, whose stack advances through the pass, while f
    // keeps its initial state for the difference quotients.
    afunc g(f);
    for (int t = 1; t <= n; ++t) {
      realmat da0, dA;
      g(series_value(t, o.lx), da0, dA);
      da0s.push_back(da0);
      dAs.push_back(dA);
    }
    const realmat A = f.get_A(), a0 = f.get_a0();
    // A fatal failure inside the helper returns from the helper alone; the wrapper makes it end
    // this test as well.
    ASSERT_NO_FATAL_FAILURE(testsupport::expect_pass_differences(f, &afunc::set_A, A, dAs,
                                                                 f.get_la(), len(A), h, pass));
    ASSERT_NO_FATAL_FAILURE(testsupport::expect_pass_differences(f, &afunc::set_a0, a0, da0s,
                                                                 f.get_la(), len(a0), h, pass));
    if (f.get_nrowa0() == 0) {
      for (int t = 0; t < n; ++t)
        EXPECT_EQ(len(da0s[t]), 0);
    }
  }
}

TEST(afunc, lag_stack_order) {
  // Kx = 1, lx = 1, lag = 2: basis 1, x_(2), x_(1).
  afunc f(alpha1, 2, 2, 1, 1, 1, 2);
  realmat A = f.get_A();
  // A new function has a 1 at A(1,1); it must be cleared or a[1] would be the lagged x plus 1.
  fill(A, 0.0);
  A(1, 2) = 1.0; // a[1] = x of the call before
  A(2, 3) = 1.0; // a[2] = x of this call
  f.set_A(A);
  f(realmat(1, 1, 5.0));
  const realmat a = f(realmat(1, 1, 7.0));
  EXPECT_EQ(a[1], 5.0);
  EXPECT_EQ(a[2], 7.0);
  // Without the reset the next call would see 7, the x of the call before, in a[1]; the expected 0
  // shows that the stack was emptied.
  f.initialize_state();
  EXPECT_EQ(f(realmat(1, 1, 3.0))[1], 0.0);
}

TEST(afunc, lag_zero_and_one_alike) {
  afunc f0(alpha2, 1, 2, 2, 1, 2, 0), f1(alpha2, 1, 2, 2, 1, 2, 1);
  fill_coefficients(f0, 21);
  fill_coefficients(f1, 21);
  for (int t = 1; t <= 4; ++t) {
    realmat a0a, a0b, dAa, dAb;
    EXPECT_EQ(f0(series_value(t, 2), a0a, dAa), f1(series_value(t, 2), a0b, dAb));
    EXPECT_EQ(a0a, a0b);
    EXPECT_EQ(dAa, dAb);
  }
}

TEST(afunc, copy_continues_like_source) {
  for (const orders& o : order_cases) {
    afunc f(o.alpha, o.maxKz, o.maxIz, o.Kx, o.Ix, o.lx, o.lag);
    fill_coefficients(f, 31);
    for (int t = 1; t <= 3; ++t)
      f(series_value(t, o.lx));
    // The copies are taken in mid-run, after three calls, so that even the case with lag 3 has a
    // full stack to carry over. The first calls after the copy still read those old values; a copy
    // of the coefficients alone would fail at t = 4.
    afunc c(f);
    afunc d;
    d = f;
    for (int t = 4; t <= 7; ++t) {
      realmat fa0, ca0, da0, fA, cA, dA;
      const realmat af = f(series_value(t, o.lx), fa0, fA);
      EXPECT_EQ(c(series_value(t, o.lx), ca0, cA), af);
      EXPECT_EQ(d(series_value(t, o.lx), da0, dA), af);
      EXPECT_EQ(ca0, fa0);
      EXPECT_EQ(cA, fA);
      EXPECT_EQ(dA, fA);
    }
  }
}

// Larger orders with zero new coefficients evaluate identically: the new a
// holds the old a at each shared multi-index and 0 elsewhere.
TEST(afunc_nesting, larger_orders_evaluate_identically) {
  struct nest {
    orders from, to;
  };
  const std::vector<nest> cases = {
      {{alpha2, 1, 2, 1, 1, 2, 1}, {alpha2, 1, 2, 1, 1, 2, 1}},    // same orders
      {{alpha2, 1, 2, 1, 1, 2, 1}, {alpha2, 1, 2, 2, 2, 2, 1}},    // higher Kx, Ix
      {{alpha2, 1, 2, 1, 1, 2, 1}, {alpha2, 1, 2, 1, 1, 2, 3}},    // more lags
      {{alpha2, 1, 1, 1, 1, 2, 1}, {alpha2, 2, 2, 1, 1, 2, 1}},    // odx rows move to idx
      {{alpha2, 1, 2, 2, 1, 2, 2}, {alpha2big, 2, 3, 2, 2, 2, 3}}, // larger density
      {{alpha1, 2, 2, 2, 1, 1, 0}, {alpha1, 2, 2, 2, 1, 1, 1}},    // lag 0 into lag 1
  };
  for (const nest& c : cases) {
    const orders& o = c.from;
    const orders& n = c.to;
    afunc old(o.alpha, o.maxKz, o.maxIz, o.Kx, o.Ix, o.lx, o.lag);
    fill_coefficients(old, 41);
    testsupport::throwing_handlers guard; // a warning would fail the test
    const afunc fresh(old, n.alpha, n.maxKz, n.maxIz, n.Kx, n.Ix, n.lx, n.lag);
    // Maps each multi-index to its 1-based position in the new function, since a larger density
    // puts the old entries elsewhere.
    std::map<intvec, int, intvec_cmp> pos;
    for (int i = 1; i <= fresh.get_la(); ++i)
      pos[fresh.get_alpha()[i - 1]] = i;
    const std::vector<realmat> a = pass(old, 6), b = pass(fresh, 6);
    for (int t = 0; t < 6; ++t) {
      std::vector<bool> shared(fresh.get_la() + 1, false);
      for (int i = 1; i <= old.get_la(); ++i) {
        // Throws, and so fails the test, if an old multi-index is absent from the new density;
        // each case must therefore list a density that contains the old one.
        const int p = pos.at(old.get_alpha()[i - 1]);
        shared[p] = true;
        EXPECT_NEAR(b[t][p], a[t][i], 1e-15) << "t=" << t << " i=" << i;
      }
      for (int p = 1; p <= fresh.get_la(); ++p)
        if (!shared[p]) {
          // Exactly 0, with no tolerance: entries that the old density lacked have only zero
          // coefficients.
          EXPECT_EQ(b[t][p], 0.0);
        }
    }
  }
}

TEST(afunc_nesting, warns_when_coefficients_find_no_place) {
  // Fewer lags: only terms whose basis multi-index uses no dropped lag stay.
  afunc old(alpha1, 2, 2, 2, 1, 1, 2);
  fill_coefficients(old, 51);
  {
    // The log must exist before the constructor runs. Comparing the whole list also demands a
    // single warning, however many terms are dropped.
    testsupport::warning_log log;
    const afunc f(old, alpha1, 2, 2, 2, 1, 1, 1);
    EXPECT_EQ(testsupport::warning_log::messages(),
              std::vector<std::string>{"Warning, afunc, afunc, models not nested"});
    // Old basis (0,0),(0,1),(0,2),(1,0),(2,0); new (0),(1),(2): (1,0) -> (1)
    // and (2,0) -> (2) carry, the terms in the dropped lag do not.
    for (int k = 1; k <= f.get_nrowA(); ++k) {
      EXPECT_EQ(f.get_A()(k, 1), old.get_A()(k, 1));
      EXPECT_EQ(f.get_A()(k, 2), old.get_A()(k, 4));
      EXPECT_EQ(f.get_A()(k, 3), old.get_A()(k, 5));
    }
  }
  {
    // Lower maxKz: (2) moves to odx; its constant lands in a0, its terms
    // in x find no place.
    testsupport::warning_log log;
    const afunc f(old, alpha1, 1, 1, 2, 1, 1, 2);
    EXPECT_EQ(testsupport::warning_log::messages(),
              std::vector<std::string>{"Warning, afunc, afunc, models not nested"});
    EXPECT_EQ(list(f.get_odx()), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(f.get_a0()[1], old.get_A()(3, 1));
    // The old odx {4,5} has become {3,4,5}, so the old constants move one place down behind the
    // new first entry.
    EXPECT_EQ(f.get_a0()[2], old.get_a0()[1]);
    EXPECT_EQ(f.get_a0()[3], old.get_a0()[2]);
  }
}

TEST(afunc_messages, errors) {
  // The lag is tested before a matrix is built from lx*lag.
  EXPECT_LIB_ERROR(afunc(alpha1, 2, 2, 1, 1, 1, -1), "Error, afunc, afunc, lag cannot be negative");
  EXPECT_LIB_ERROR(afunc(alpha1, 2, 2, 1, 1, 0, -2), "Error, afunc, afunc, lag cannot be negative");
  EXPECT_LIB_ERROR(afunc(alpha1, 2, 2, 1, 1, 0, 1),
                   "Error, realmat, realmat, number of rows not positive.");
  // The product of lx and lag is 2^32 here, which a 32-bit int cannot hold; the size has to be
  // refused before such a product is used as a dimension.
  EXPECT_LIB_ERROR(afunc(alpha1, 2, 2, 1, 1, 1 << 20, 1 << 12),
                   "Error, afunc, afunc, model too large");
  const afunc old(alpha2, 1, 2, 1, 1, 2, 1);
  // Only the density's multi-index length differs (1 against 2) while lx agrees, so this reaches
  // the y test; the next line keeps the density and changes lx alone.
  EXPECT_LIB_ERROR(afunc(old, alpha1, 2, 2, 1, 1, 2, 1), "Error, afunc, afunc, y lengths differ");
  EXPECT_LIB_ERROR(afunc(old, alpha2, 1, 2, 1, 1, 3, 1), "Error, afunc, afunc, x lengths differ");
  {
    // With lag 0 another lx is no error; the dropped terms warn.
    testsupport::warning_log log;
    const afunc f(old, alpha2, 1, 2, 1, 1, 1, 0);
    EXPECT_EQ(testsupport::warning_log::messages(),
              std::vector<std::string>{"Warning, afunc, afunc, models not nested"});
  }
  afunc f(alpha2, 1, 2, 1, 1, 2, 1);
  // One element is given where lx = 2 needs two.
  EXPECT_LIB_ERROR(f(realmat(1, 1, 0.0)),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
  EXPECT_LIB_ERROR(f.set_A(realmat(1, 1, 0.0)),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
}

TEST(afunc, derivative_blocks) {
  afunc f(alpha2, 1, 2, 1, 1, 2, 1);
  realmat da0, dA;
  f(series_value(1, 2), da0, dA);
  const int nA = f.get_nrowA(), nc = f.get_ncolA();
  ASSERT_EQ(cols(dA), nA * nc);
  for (int r = 1; r <= f.get_la(); ++r)
    for (int c = 1; c <= nA * nc; ++c) {
      // The columns of dA follow A column by column, so column c belongs to row k of A and can be
      // nonzero only in row idx[k]. With nA = 4 and idx = {1,2,4,5}, c = 7 gives k = 3, that is
      // row 4.
      const int k = (c - 1) % nA + 1;
      if (r != f.get_idx()[k]) {
        EXPECT_EQ(dA(r, c), 0.0) << r << "," << c;
      }
    }
  ASSERT_EQ(cols(da0), f.get_nrowa0());
  // da0 merely selects: with odx = {3,6} its ones are at (3,1) and (6,2), whatever x is.
  for (int r = 1; r <= f.get_la(); ++r)
    for (int k = 1; k <= f.get_nrowa0(); ++k)
      EXPECT_EQ(da0(r, k), r == f.get_odx()[k] ? 1.0 : 0.0);
}

} // namespace
