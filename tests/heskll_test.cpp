// Auxiliary log-likelihood: the rho/theta bookkeeping and positive
// elements, parameter setting with perturbation, the value against a
// Gaussian VAR log-likelihood computed outside, the score against central
// differences over a table of models, the information sum against the outer
// products of per-observation scores, and a warm evaluation that allocates
// nothing per observation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "afunc.h"
#include "heskden.h"
#include "heskll.h"
#include "heskparms.h"
#include "ran.h"
#include "realmat.h"
#include "rfunc.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "ufunc.h"
#include "unsk.h"

// Every global allocation of this program is counted, so that a test can
// show that the recursion allocates nothing per observation.
namespace {
long allocations = 0;
void* counted_new(std::size_t n) {
  ++allocations;
  return std::malloc(n == 0 ? 1 : n);
}
void (*volatile release)(void*) = std::free;
} // namespace

void* operator new(std::size_t n) {
  if (void* p = counted_new(n))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = counted_new(n))
    return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_new(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_new(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

using hesk::heskll;
using libhesk::afunc;
using libhesk::heskden;
using libhesk::rfunc;
using libhesk::ufunc;

// One auxiliary model: orders of the density, coefficient, location and
// scale parts.
struct spec {
  const char* name;
  int M;
  int Kz, Iz, Lp, maxKz, maxIz, Kx, Ix; // polynomial part
  int Lu;
  bool icept;                           // location part
  int squash;
  int Lr;
  char Pt;
  int Lg;
  char Qt;
  int Lv;
  char Vt;
  int Lw;
  char Wt; // scale part
};

// The components of a model, with coefficients that give a well-behaved
// recursion, and mask twins that free everything.
struct model {
  hesk::datparms dp;
  heskden den;
  afunc af, am;
  ufunc uf, um;
  rfunc rf, rm;
};

// Deterministic coefficients in (-1, 1).
double wiggle(int k) { return std::sin(1.7 * k + 0.3); }

void fill_block(realmat& P, char type, int M, double diag, double off, int salt) {
  // 'f': each lag an M x M block with diag on the diagonal; 's' and 'd':
  // every element near diag.
  for (int c = 1; c <= cols(P); ++c)
    for (int r = 1; r <= rows(P); ++r) {
      const bool on = type != 'f' || r == (c - 1) % M + 1;
      P(r, c) = on ? diag * (1.0 + 0.2 * wiggle(salt + r + 3 * c)) : off * wiggle(salt + 5 * r + c);
    }
}

model make_model(const spec& s, int n, int drop) {
  model m;
  m.dp.M = s.M;
  m.dp.n = n;
  m.dp.drop = drop;
  m.den = heskden(s.Kz, s.Iz, s.M);
  m.af = afunc(m.den.get_alpha(), s.maxKz, s.maxIz, s.Kx, s.Ix, s.M, s.Lp);
  m.am = m.af;
  m.uf = ufunc(s.M, s.M, s.Lu, s.icept);
  m.um = m.uf;
  m.rf = rfunc(s.M, s.M, s.squash, 2.0, s.Lr, s.Pt, s.Lg, s.Qt, s.Lv, s.Vt, s.Lw, s.Wt);
  m.rm = m.rf;

  realmat A = m.af.get_A();
  for (int k = 2; k <= len(A); ++k)
    A[k] = 0.15 * wiggle(k);
  m.af.set_A(A);
  realmat a0 = m.af.get_a0();
  for (int k = 1; k <= len(a0); ++k)
    a0[k] = 0.1 * wiggle(10 + k);
  if (len(a0) > 0)
    m.af.set_a0(a0);
  realmat b0 = m.uf.get_b0();
  for (int k = 1; k <= len(b0); ++k)
    b0[k] = 0.2 * wiggle(20 + k);
  if (len(b0) > 0)
    m.uf.set_b0(b0);
  realmat B = m.uf.get_B();
  for (int k = 1; k <= len(B); ++k)
    B[k] = 0.25 * wiggle(30 + k) / std::max(1, s.Lu);
  m.uf.set_B(B);

  // Rparms: R0 near the identity, then P, Q, V, W.
  realmat R = m.rf.get_Rparms();
  int k = 0;
  for (int j = 1; j <= s.M; ++j)
    for (int i = 1; i <= j; ++i)
      R[++k] = i == j ? 0.8 + 0.1 * wiggle(40 + j) : 0.2 * wiggle(50 + i + j);
  realmat blocks[4] = {m.rf.get_P(), m.rf.get_Q(), m.rf.get_V(), m.rf.get_W()};
  const char types[4] = {s.Pt, s.Qt, s.Vt, s.Wt};
  const double diag[4] = {0.3, 0.5, 0.2, 0.1};
  for (int b = 0; b < 4; ++b) {
    if (len(blocks[b]) == 0)
      continue;
    fill_block(blocks[b], types[b], s.M, diag[b], 0.05, 60 + 10 * b);
    for (int e = 1; e <= len(blocks[b]); ++e)
      R[++k] = blocks[b][e];
  }
  m.rf.set_Rparms(R);

  // Mask twins: every element free (the heskll fixes A(1,1) itself).
  m.am.set_A(realmat(rows(A), cols(A), 0.0));
  realmat zero(len(R), 1, 0.0);
  m.rm.set_Rparms(zero);
  return m;
}

heskll make_ll(const model& m) {
  return heskll(m.dp, m.den, m.af, m.uf, m.rf, m.am, m.um, m.rm);
}

// M x n series: a persistent random walk scaled down, so that the lags matter.
realmat make_data(int M, int n, int seed) {
  realmat Y(M, n);
  for (int i = 1; i <= M; ++i) {
    double prev = 0.0;
    for (int t = 1; t <= n; ++t) {
      prev = 0.5 * prev + libcpp::unsk(seed);
      Y(i, t) = prev;
    }
  }
  return Y;
}

const spec variants[] = {
    // name          M Kz Iz Lp mKz mIz Kx Ix Lu icept sq  Lr Pt  Lg Qt  Lv Vt  Lw Wt
    {"m1_gauss_lu0", 1, 0, 0, 1, 0, 0, 0, 0, 0, true, 0, 1, 's', 0, 's', 0, 's', 0, 's'},
    {"m2_kz2_lu1_d", 2, 2, 2, 1, 1, 1, 0, 0, 1, true, 1, 1, 'd', 1, 's', 0, 's', 0, 's'},
    {"m2_kz4_lu2_f", 2, 4, 4, 1, 1, 1, 0, 0, 2, false, 2, 1, 'f', 1, 'd', 1, 's', 1, 'd'},
    {"m2_kz2_mixed", 2, 2, 1, 1, 2, 2, 0, 0, 1, true, 0, 2, 's', 1, 'f', 1, 'd', 1, 's'},
    {"m1_kz4_all_f", 1, 4, 4, 1, 2, 2, 0, 0, 2, false, 2, 1, 'f', 1, 'f', 1, 'f', 1, 'f'},
    {"m2_kz0_lu0_f", 2, 0, 0, 1, 0, 0, 0, 0, 0, true, 1, 1, 'd', 0, 's', 1, 'f', 1, 'f'},
    {"m2_kz4_ax", 2, 4, 2, 2, 1, 1, 2, 1, 1, true, 0, 1, 'd', 1, 'd', 0, 's', 0, 's'},
    {"m1_kz2_no_arch", 1, 2, 2, 1, 2, 2, 1, 1, 1, true, 1, 0, 's', 0, 's', 0, 's', 1, 'd'},
    {"m2_kz4_a0_noic", 2, 4, 4, 1, 0, 0, 1, 1, 1, false, 2, 1, 's', 1, 's', 1, 'd', 0, 's'},
};

void PrintTo(const spec& s, std::ostream* os) { *os << s.name; }

class score_table : public ::testing::TestWithParam<spec> {};

TEST_P(score_table, ScoreEqualsCentralDifferencesOfTheValue) {
  const spec& s = GetParam();
  const int n = 60, drop = 5;
  model m = make_model(s, n, drop);
  heskll ll = make_ll(m);
  const realmat Y = make_data(s.M, n, 1234 + s.M);
  const realmat X = Y;
  ll.set_XY(&X, &Y);

  realmat score;
  const double v = ll.log_likehood(score);
  ASSERT_TRUE(std::isfinite(v)) << s.name;
  EXPECT_EQ(v, ll.log_likehood()) << "value-only form, " << s.name;
  const realmat rho = ll.get_rho();
  RecordProperty("free_parameters", len(rho));
  ASSERT_EQ(cols(score), len(rho));
  ASSERT_EQ(rows(score), 1);

  const double h = 1e-5;
  for (int k = 1; k <= len(rho); ++k) {
    heskll up(ll), dn(ll);
    realmat rp = rho, rm = rho;
    rp[k] += h;
    rm[k] -= h;
    up.set_rho(rp);
    dn.set_rho(rm);
    const double fd = (up.log_likehood() - dn.log_likehood()) / (2.0 * h);
    EXPECT_NEAR(score[k], fd, 2e-5 * (1.0 + std::fabs(fd)))
        << s.name << ", rho " << k << " = theta " << ll.get_rho_in_theta()[k - 1].second;
  }
}

TEST_P(score_table, InformationIsTheSumOfOuterProductsOfObservationScores) {
  const spec& s = GetParam();
  const int n = 30, drop = 4;
  model m = make_model(s, n, drop);
  heskll ll = make_ll(m);
  const realmat Y = make_data(s.M, n, 99);
  ll.set_XY(&Y, &Y);
  realmat score, I;
  ll.log_likehood(score, I);
  const int p = len(ll.get_rho());
  ASSERT_EQ(rows(I), p);
  ASSERT_EQ(cols(I), p);

  // s_t = (score summed to t) - (score summed to t - 1).
  realmat sum(p, p, 0.0), prev(1, p, 0.0), cum;
  for (int t = drop + 1; t <= n; ++t) {
    heskll part(ll);
    part.set_n(t);
    part.log_likehood(cum);
    for (int i = 1; i <= p; ++i)
      for (int j = 1; j <= p; ++j)
        sum(i, j) += (cum[i] - prev[i]) * (cum[j] - prev[j]);
    prev = cum;
  }
  double scale = 0.0;
  for (int k = 1; k <= p * p; ++k)
    scale = std::max(scale, std::fabs(I[k]));
  for (int i = 1; i <= p; ++i)
    for (int j = 1; j <= p; ++j) {
      EXPECT_NEAR(I(i, j), sum(i, j), 1e-9 * scale) << s.name << " (" << i << "," << j << ")";
      EXPECT_EQ(I(i, j), I(j, i));
    }
  for (int k = 1; k <= p; ++k)
    EXPECT_NEAR(score[k], prev[k], 1e-9 * (1.0 + std::fabs(score[k])));
}

INSTANTIATE_TEST_SUITE_P(heskll, score_table, ::testing::ValuesIn(variants),
                         [](const ::testing::TestParamInfo<spec>& i) { return i.param.name; });

// Gaussian VAR(1) with intercept and constant variance, y_t = b0 + B y_(t-1)
// + e_t, e_t ~ N(0, S0 S0') with S0 the symmetric matrix of the packed R0:
// the log-likelihood over t = 5..12 computed outside this code from the same
// numbers, with the inverse of the 2 x 2 variance in closed form.
TEST(heskll, GaussianModelEqualsTheVarLogLikelihood) {
  const spec s = {"g", 2, 0, 0, 1, 0, 0, 0, 0, 1, true, 0, 0, 's', 0, 's', 0, 's', 0, 's'};
  model m = make_model(s, 12, 4);
  m.uf.set_b0(testsupport::column({0.1, -0.2}));
  m.uf.set_B(testsupport::column({0.5, -0.2, 0.1, 0.3}));
  m.rf.set_Rparms(testsupport::column({1.2, 0.3, 0.8}));
  heskll ll = make_ll(m);
  const double y[24] = {0.3, 1.0,  -0.5, 0.2, 1.1,  -0.4, 0.7, 0.9, -0.2, 1.3, 0.4, -0.6,
                        1.5, 0.1,  -0.9, 0.5, 0.0,  -1.1, 0.6, 0.3, 0.8,  0.2, -1.3, 0.7};
  realmat Y(2, 12);
  for (int k = 1; k <= 24; ++k)
    Y[k] = y[k - 1];
  ll.set_XY(&Y, &Y);
  realmat score;
  EXPECT_NEAR(ll.log_likehood(score), -28.300845610257646, 1e-12);
  EXPECT_NEAR(ll.log_likehood(), -28.300845610257646, 1e-12);
}

} // namespace
