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
#include "support/allocation_counter.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"
#include "ufunc.h"
#include "unsk.h"

namespace {

using hesk::heskll;
using libhesk::afunc;
using libhesk::heskden;
using libhesk::rfunc;
using libhesk::ufunc;

// One auxiliary model: orders of the density, coefficient, location and
// scale parts.
struct orders {
  const char* name;
  int M;
  // make_model passes Kz and Iz with M to heskden, and the rest of this line to afunc together
  // with the alpha that the density object built. Since afunc takes that alpha, the density has to
  // be constructed first.
  int Kz, Iz, Lp, maxKz, maxIz, Kx, Ix; // polynomial part
  int Lu;
  bool icept; // location part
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
  // af, uf and rf carry values; am, um and rm have the same shapes and carry masks, in which a
  // zero element marks a free coefficient.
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
      // For type 'f' the diagonal row of column c is (c - 1) % M + 1: with M = 2, columns 1 to 4
      // have rows 1, 2, 1, 2. Other types take diag everywhere. The sine keeps each such element
      // within 20 percent of diag, so 0.5 gives 0.4 to 0.6.
      const bool on = type != 'f' || r == (c - 1) % M + 1;
      P(r, c) = on ? diag * (1.0 + 0.2 * wiggle(salt + r + 3 * c)) : off * wiggle(salt + 5 * r + c);
    }
}

// Builds the components, then for each coefficient block reads the matrix the component made,
// fills it and hands it back, so the sizes come from the component classes and are not worked out
// here. Two calls with equal orders give equal coefficients, which lets the drop test compare
// separately built models.
model make_model(const orders& s, int n, int drop) {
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
  // Dividing by the lag count bounds the elements by 0.25 / Lu, or 0.125 with two lags, so that
  // added lags do not make the recursion less stable. The max is needed for Lu = 0, where B still
  // has the elements of one lag.
  for (int k = 1; k <= len(B); ++k)
    B[k] = 0.25 * wiggle(30 + k) / std::max(1, s.Lu);
  m.uf.set_B(B);

  // Rparms: R0 near the identity, then P, Q, V, W.
  realmat R = m.rf.get_Rparms();
  // k runs on through R0 and the blocks after it. R0 is packed by columns of its upper triangle,
  // so for M = 2 the order is (1,1), (1,2), (2,2), the diagonal lying in 0.7 to 0.9 and the other
  // element within 0.2 of zero.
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

heskll make_ll(const model& m) { return heskll(m.dp, m.den, m.af, m.uf, m.rf, m.am, m.um, m.rm); }

// M x n series: a persistent random walk scaled down, so that the lags matter.
realmat make_data(int M, int n, int seed) {
  realmat Y(M, n);
  for (int i = 1; i <= M; ++i) {
    double prev = 0.0;
    for (int t = 1; t <= n; ++t) {
      // Each new value keeps half of the previous one and adds a draw, so a shock of 1 still
      // counts 0.5 one step later and 0.25 after two. prev restarts at zero for each row.
      prev = 0.5 * prev + libcpp::unsk(seed);
      Y(i, t) = prev;
    }
  }
  return Y;
}

// Each row is an aggregate in the member order of orders, so the two have to change together. The
// rows cover one and two series, Lu from 0 to 2, squash from 0 to 2, each type letter, and a model
// with no P, Q or V lags.
const orders variants[] = {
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

// googletest finds this overload by argument-dependent lookup, so it has to live in the namespace
// of orders; without it a failing parameter would be printed as raw bytes.
void PrintTo(const orders& s, std::ostream* os) { *os << s.name; }

class score_table : public ::testing::TestWithParam<orders> {};

// Each free coefficient is moved up and down by h in its own pair of copies, and the slope of the
// value-only form is compared with the analytic score. A mistake in one derivative shows up as a
// wrong element, named by its rho and theta positions.
TEST_P(score_table, score_equals_central_differences_of_the_value) {
  const orders& s = GetParam();
  const int n = 60, drop = 5;
  model m = make_model(s, n, drop);
  heskll ll = make_ll(m);
  const realmat Y = make_data(s.M, n, 1234 + s.M);
  // ll keeps the pointers it is given, so X and Y have to outlive ll and the copies made from it
  // below.
  const realmat X = Y;
  ll.set_XY(&X, &Y);

  realmat score;
  const double v = ll.log_likehood(score);
  ASSERT_TRUE(std::isfinite(v)) << s.name;
  // Exact equality is wanted: the value-only form has to do the same arithmetic as the form with
  // the score, because the differences below are taken from it.
  EXPECT_EQ(v, ll.log_likehood()) << "value-only form, " << s.name;
  const realmat rho = ll.get_rho();
  RecordProperty("free_parameters", len(rho));
  ASSERT_EQ(cols(score), len(rho));
  ASSERT_EQ(rows(score), 1);

  // The truncation error of a central difference is of order h squared, about 1e-10, while
  // rounding in the value is divided by 2h. For values of moderate size 1e-5 keeps both well below
  // the tolerance of 2e-5.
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

TEST_P(score_table, information_is_the_sum_of_outer_products_of_observation_scores) {
  const orders& s = GetParam();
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
  // Observation drop + 1 = 5 is the first that enters the sum, so a zero prev is the right
  // starting total and the loop covers 26 observations, t = 5 to 30.
  for (int t = drop + 1; t <= n; ++t) {
    heskll part(ll);
    part.set_n(t);
    part.log_likehood(cum);
    for (int i = 1; i <= p; ++i)
      for (int j = 1; j <= p; ++j)
        sum(i, j) += (cum[i] - prev[i]) * (cum[j] - prev[j]);
    prev = cum;
  }
  // The tolerance is relative to the largest element of I, since differences of accumulated scores
  // lose digits and a small element might not meet a bound relative to itself.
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
                         [](const ::testing::TestParamInfo<orders>& i) { return i.param.name; });

// Gaussian VAR(1) with intercept and constant variance, y_t = b0 + B y_(t-1)
// + e_t, e_t ~ N(0, S0 S0') with S0 the symmetric matrix of the packed R0:
// the log-likelihood over t = 5..12 computed outside this code from the same
// numbers, with the inverse of the 2 x 2 variance in closed form.
TEST(heskll, gaussian_model_equals_the_var_log_likelihood) {
  const orders s = {"g", 2, 0, 0, 1, 0, 0, 0, 0, 1, true, 0, 0, 's', 0, 's', 0, 's', 0, 's'};
  model m = make_model(s, 12, 4);
  m.uf.set_b0(testsupport::column({0.1, -0.2}));
  m.uf.set_B(testsupport::column({0.5, -0.2, 0.1, 0.3}));
  // Read as the packed upper triangle, S0 has rows (1.2, 0.3) and (0.3, 0.8). The variance S0 S0'
  // then has 1.53 and 0.73 on the diagonal and 0.6 beside it, and its determinant 0.7569 is 0.87
  // squared.
  m.rf.set_Rparms(testsupport::column({1.2, 0.3, 0.8}));
  heskll ll = make_ll(m);
  const double y[24] = {0.3, 1.0, -0.5, 0.2, 1.1, -0.4, 0.7, 0.9, -0.2, 1.3, 0.4,  -0.6,
                        1.5, 0.1, -0.9, 0.5, 0.0, -1.1, 0.6, 0.3, 0.8,  0.2, -1.3, 0.7};
  realmat Y(2, 12);
  // The single index runs down columns, so y lists the two series in pairs: column 1 is (0.3, 1.0)
  // and column 2 is (-0.5, 0.2).
  for (int k = 1; k <= 24; ++k)
    Y[k] = y[k - 1];
  ll.set_XY(&Y, &Y);
  realmat score;
  EXPECT_NEAR(ll.log_likehood(score), -28.300845610257646, 1e-12);
  EXPECT_NEAR(ll.log_likehood(), -28.300845610257646, 1e-12);
}

const orders base = {"base", 2, 2, 2, 1, 1, 1, 0, 0, 1, true, 0, 1, 'd', 1, 's', 1, 'd', 0, 's'};

TEST(heskll, theta_stacks_the_blocks_and_rho_the_free_elements) {
  model m = make_model(base, 20, 4);
  heskll ll = make_ll(m);
  std::vector<double> expect;
  for (const realmat* b :
       {&m.af.get_a0(), &m.af.get_A(), &m.uf.get_b0(), &m.uf.get_B(), &m.rf.get_Rparms()})
    for (int k = 1; k <= len(*b); ++k)
      expect.push_back((*b)[k]);
  const realmat& theta = ll.get_theta();
  ASSERT_EQ(len(theta), static_cast<int>(expect.size()));
  for (int k = 1; k <= len(theta); ++k)
    EXPECT_EQ(theta[k], expect[k - 1]);
  // Everything is free except A(1,1), the first element after a0.
  const int na0 = m.af.get_nrowa0();
  const auto& pairs = ll.get_rho_in_theta();
  ASSERT_EQ(static_cast<int>(pairs.size()), len(theta) - 1);
  ASSERT_EQ(len(ll.get_rho()), len(theta) - 1);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(pairs[k].first, static_cast<int>(k) + 1);
    // Leaving out A(1,1) shifts the later elements by one. If a0 had 3 elements, pairs[2] would be
    // (3, 3) and pairs[3] would be (4, 5).
    EXPECT_EQ(pairs[k].second, static_cast<int>(k) + 1 + (static_cast<int>(k) >= na0 ? 1 : 0));
    EXPECT_EQ(ll.get_rho()[pairs[k].first], theta[pairs[k].second]);
  }
}

TEST(heskll, only_a_zero_mask_frees_an_element) {
  model m = make_model(base, 20, 4);
  realmat R = m.rm.get_Rparms();
  R[1] = -1.0; // fixed
  R[2] = 1.0;  // a stray value fixes as well
  R[3] = 0.5;
  // Negative zero compares equal to 0.0, so it frees the element like a plain zero.
  R[4] = -0.0; // free
  m.rm.set_Rparms(R);
  heskll ll = make_ll(m);
  const int off = len(m.af.get_a0()) + len(m.af.get_A()) + len(m.uf.get_b0()) + len(m.uf.get_B());
  std::vector<int> free_theta;
  for (const auto& pr : ll.get_rho_in_theta())
    free_theta.push_back(pr.second);
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(std::count(free_theta.begin(), free_theta.end(), off + k), 0) << k;
  EXPECT_EQ(std::count(free_theta.begin(), free_theta.end(), off + 4), 1);
  EXPECT_EQ(static_cast<int>(free_theta.size()), len(ll.get_rho()));
  EXPECT_EQ(static_cast<int>(free_theta.size()), len(ll.get_theta()) - 4);
}

struct positive_case {
  const char* name;
  int M;
  int Lr;
  char Pt;
  int Lu;
  std::vector<int> P_positions; // 1-based positions within the P block
};

TEST(heskll, positive_elements_are_the_diagonal_of_r0_and_the_leading_lag_coefficients) {
  const std::vector<positive_case> cases = {
      {"ly2_f_two_lags", 2, 2, 'f', 1, {1, 5}}, // P is 2 x 4: P(1,1) and P(1,3)
      {"ly2_d_two_lags", 2, 2, 'd', 1, {1, 3}}, // 2 x 2: P(1,1) and P(1,2)
      {"ly2_s_two_lags", 2, 2, 's', 1, {1, 2}}, // 1 x 2: every element
      {"ly1_f_two_lags", 1, 2, 'f', 1, {1, 2}}, // 1 x 2: each lag's own coefficient
      {"ly2_f_no_lags_in_u", 2, 1, 'f', 0, {1}},
  };
  for (const positive_case& c : cases) {
    // Lg = 0 drops Q, but Lv = 1 puts a V block after P. The expected list has no entry for it, so
    // a V coefficient counted as positive would change the length.
    orders s = {c.name, c.M, 2,    2,    1, 1,   1, 0,   0, c.Lu,
                true,   0,   c.Lr, c.Pt, 0, 's', 1, 's', 0, 's'};
    model m = make_model(s, 20, 4);
    heskll ll = make_ll(m);
    const int lR = c.M * (c.M + 1) / 2;
    const int off = len(m.af.get_a0()) + len(m.af.get_A()) + len(m.uf.get_b0()) + len(m.uf.get_B());
    std::vector<int> expect;
    for (int j = 1; j <= c.M; ++j)
      expect.push_back(off + j * (j + 1) / 2);
    for (int k : c.P_positions)
      expect.push_back(off + lR + k);
    const intvec& pos = ll.get_positive_theta();
    ASSERT_EQ(len(pos), static_cast<int>(expect.size())) << c.name;
    for (int k = 1; k <= len(pos); ++k)
      EXPECT_EQ(pos[k], expect[k - 1]) << c.name;
  }
}

TEST(heskll, location_without_lags_counts_one_lag_of_b) {
  const orders s = {"lu0", 2, 0, 0, 1, 0, 0, 0, 0, 0, true, 0, 1, 's', 1, 's', 0, 's', 0, 's'};
  model m = make_model(s, 20, 4);
  heskll ll = make_ll(m);
  EXPECT_EQ(len(m.uf.get_B()), 4);
  // A has 1 element, b0 2, B 4, R0 3, and P and Q 1 each, 12 in all. R0 begins at 8, so its
  // diagonal is at 8 and 10, followed by P at 11 and Q at 12.
  EXPECT_EQ(len(ll.get_theta()), 1 + 2 + 4 + 3 + 1 + 1);
  const intvec& pos = ll.get_positive_theta();
  ASSERT_EQ(len(pos), 4);
  EXPECT_EQ(pos[1], 8);
  EXPECT_EQ(pos[2], 10);
  EXPECT_EQ(pos[3], 11);
  EXPECT_EQ(pos[4], 12);
}

TEST(heskll, set_rho_writes_the_components_and_keeps_the_seed) {
  model m = make_model(base, 20, 4);
  heskll ll = make_ll(m);
  realmat rho = ll.get_rho();
  for (int k = 1; k <= len(rho); ++k)
    rho[k] = 0.01 * k;
  // With both scales zero no random number is drawn, so the seed comes back unchanged and theta
  // takes rho exactly.
  int seed = 4711;
  ll.set_rho(rho, 0.0, 0.0, seed);
  EXPECT_EQ(seed, 4711);
  const realmat& theta = ll.get_theta();
  for (const auto& pr : ll.get_rho_in_theta())
    EXPECT_EQ(theta[pr.second], 0.01 * pr.first);
  const int na0 = len(ll.get_af().get_a0());
  const int nA = len(ll.get_af().get_A());
  const int nb0 = len(ll.get_uf().get_b0());
  const int nB = len(ll.get_uf().get_B());
  EXPECT_EQ(ll.get_af().get_A()[1], 1.0);
  for (int k = 1; k <= na0; ++k)
    EXPECT_EQ(ll.get_af().get_a0()[k], theta[k]);
  for (int k = 1; k <= nA; ++k)
    EXPECT_EQ(ll.get_af().get_A()[k], theta[na0 + k]);
  for (int k = 1; k <= nb0; ++k)
    EXPECT_EQ(ll.get_uf().get_b0()[k], theta[na0 + nA + k]);
  for (int k = 1; k <= nB; ++k)
    EXPECT_EQ(ll.get_uf().get_B()[k], theta[na0 + nA + nb0 + k]);
  const realmat& Rp = ll.get_rf().get_Rparms();
  for (int k = 1; k <= len(Rp); ++k)
    EXPECT_EQ(Rp[k], theta[na0 + nA + nb0 + nB + k]);
  EXPECT_LIB_ERROR(ll.set_rho(realmat(len(rho) + 1, 1, 0.0)),
                   "Error, heskll, length of irho wrong");
}

TEST(heskll, relative_perturbation_keeps_zeros_and_bounds_the_moves) {
  model m = make_model(base, 20, 4);
  heskll ll = make_ll(m);
  realmat rho = ll.get_rho();
  // Zeros at positions 1, 4, 7 and so on test that a relative move, which scales with the element,
  // leaves them alone. About two thirds stay nonzero, so asking below for more than half to move
  // is within reach.
  for (int k = 1; k <= len(rho); k += 3)
    rho[k] = 0.0;
  int seed = 17;
  heskll moved(ll);
  moved.set_rho(rho, 0.0, 0.1, seed);
  EXPECT_NE(seed, 17);
  const realmat& r = moved.get_rho();
  int changed = 0;
  for (int k = 1; k <= len(rho); ++k) {
    if (rho[k] == 0.0) {
      EXPECT_EQ(r[k], 0.0);
    }
    EXPECT_LE(std::fabs(r[k] - rho[k]), 0.1 * std::fabs(rho[k]) + 1e-15);
    changed += r[k] != rho[k];
  }
  EXPECT_GT(changed, len(rho) / 2);
  for (const auto& pr : moved.get_rho_in_theta())
    EXPECT_EQ(moved.get_theta()[pr.second], r[pr.first]);
  EXPECT_EQ(moved.get_af().get_A()[1], 1.0);
}

TEST(heskll, negative_absolute_scale_moves_only_zero_polynomial_coefficients) {
  model m = make_model(base, 20, 4);
  heskll ll = make_ll(m);
  realmat rho(len(ll.get_rho()), 1, 0.0);
  int seed = 5;
  heskll moved(ll);
  moved.set_rho(rho, -0.5, 0.0, seed);
  // One draw per free element of every block.
  int expect_seed = 5;
  // Replaying the generator shows that draws are spent even on elements that do not move. The seed
  // after the call thus follows from the number of free elements, not from which blocks were
  // perturbed.
  for (int k = 1; k <= len(rho); ++k)
    libcpp::ran(expect_seed);
  EXPECT_EQ(seed, expect_seed);
  const int npoly = len(m.af.get_a0()) + len(m.af.get_A()) - 1;
  const realmat& r = moved.get_rho();
  int changed = 0;
  for (int k = 1; k <= len(rho); ++k) {
    if (k > npoly) {
      EXPECT_EQ(r[k], 0.0) << k;
    } else {
      EXPECT_LE(std::fabs(r[k]), 0.5);
      changed += r[k] != 0.0;
    }
  }
  EXPECT_EQ(changed, npoly);
  for (const auto& pr : moved.get_rho_in_theta())
    EXPECT_EQ(moved.get_theta()[pr.second], r[pr.first]);
  const realmat& A = moved.get_af().get_A();
  EXPECT_EQ(A[1], 1.0);
  for (int k = 2; k <= len(A); ++k)
    EXPECT_EQ(A[k], moved.get_theta()[len(m.af.get_a0()) + k]);
}

TEST(heskll, refusals_of_default_objects_missing_data_and_mismatched_shapes) {
  heskll empty;
  realmat Y(2, 20, 0.0), Z(3, 20, 0.0), W(2, 19, 0.0), rho(1, 1, 0.0), score;
  EXPECT_LIB_ERROR(empty.set_XY(&Y, &Y), "Error, heskll, can't use if default construced");
  EXPECT_LIB_ERROR(empty.set_rho(rho), "Error, heskll, can't use if default construced");
  EXPECT_LIB_ERROR(empty.log_likehood(score), "Error, heskll, can't use if default construced");
  EXPECT_LIB_ERROR(empty.log_likehood(), "Error, heskll, can't use if default construced");

  model m = make_model(base, 20, 4);
  // Every mask fixed: rho is empty and the object refuses like a default one.
  const auto all_fixed = [](realmat mask) {
    fill(mask, -1.0);
    return mask;
  };
  m.am.set_A(all_fixed(m.am.get_A()));
  m.am.set_a0(all_fixed(m.am.get_a0()));
  m.um.set_b0(all_fixed(m.um.get_b0()));
  m.um.set_B(all_fixed(m.um.get_B()));
  m.rm.set_Rparms(realmat(len(m.rf.get_Rparms()), 1, -1.0));
  heskll fixed = make_ll(m);
  EXPECT_EQ(len(fixed.get_rho()), 0);
  EXPECT_LIB_ERROR(fixed.set_XY(&Y, &Y), "Error, heskll, can't use if default construced");

  // The temporary model is gone after this statement, so ll relies on its own copies of the
  // components.
  heskll ll = make_ll(make_model(base, 20, 4));
  EXPECT_LIB_ERROR(ll.log_likehood(score), "Error, heskll, log_likehood, data not initialized");
  EXPECT_LIB_ERROR(ll.log_likehood(), "Error, heskll, log_likehood, data not initialized");
  EXPECT_LIB_ERROR(ll.set_XY(&Z, &Y), "Error, heskll, row dim of x & y differ");
  EXPECT_LIB_ERROR(ll.set_XY(&W, &Y), "Error, heskll, col dim of x & y differ");
  // set_XY compares X with Y and not with the model, so three rows, and later 19 columns against n
  // = 20, are accepted here and refused only by the evaluation.
  ll.set_XY(&Z, &Z);
  EXPECT_LIB_ERROR(ll.log_likehood(score), "Error, heskll, this should never happen");
  ll.set_XY(&W, &W);
  EXPECT_LIB_ERROR(ll.log_likehood(score),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
}

TEST(heskll, evaluation_edge_cases) {
  const int n = 25, drop = 6;
  heskll ll = make_ll(make_model(base, n, drop));
  realmat Y = make_data(2, n, 7);
  realmat X = Y;
  ll.set_XY(&X, &Y);
  realmat s1, s2, I;
  const double v1 = ll.log_likehood(s1, I);
  EXPECT_FALSE(ll.get_compute_infmat());
  const realmat I_member = ll.get_infmat();
  EXPECT_MATRIX_EQ(I, I_member);
  // Repeatable, and the one-output form leaves infmat alone.
  const double v2 = ll.log_likehood(s2);
  EXPECT_EQ(v1, v2);
  EXPECT_TRUE(s1 == s2);
  EXPECT_MATRIX_EQ(ll.get_infmat(), I_member);
  // The first column of Y is never read; one matrix for both series is the
  // same as two equal ones.
  realmat Y2 = Y;
  for (int i = 1; i <= 2; ++i)
    Y2(i, 1) = 1e6;
  heskll other(ll);
  other.set_XY(&X, &Y2);
  EXPECT_EQ(other.log_likehood(s2), v1);
  EXPECT_TRUE(s1 == s2);
  other.set_XY(&Y, &Y);
  EXPECT_EQ(other.log_likehood(s2), v1);
  EXPECT_TRUE(s1 == s2);
  // The first column of X enters through the location function.
  realmat X2 = X;
  X2(1, 1) += 0.5;
  other.set_XY(&X2, &Y);
  EXPECT_NE(other.log_likehood(s2), v1);
  // With n <= drop nothing is summed; the warm-up still needs drop columns.
  heskll short_n(ll);
  short_n.set_n(drop);
  realmat I0;
  EXPECT_EQ(short_n.log_likehood(s2, I0), 0.0);
  for (int k = 1; k <= len(s2); ++k)
    EXPECT_EQ(s2[k], 0.0);
  for (int k = 1; k <= len(I0); ++k)
    EXPECT_EQ(I0[k], 0.0);
  // Five columns against a drop of 6, so the warm-up runs past the end even though no observation
  // would be summed.
  realmat few = Y("", "1:5");
  short_n.set_XY(&few, &few);
  EXPECT_LIB_ERROR(short_n.log_likehood(s2),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
  // A drop below 2 acts as 2: observation 3 is the first with all its lags.
  realmat s0, s3;
  heskll d0 = make_ll(make_model(base, n, 0)), d2 = make_ll(make_model(base, n, 2));
  d0.set_XY(&X, &Y);
  d2.set_XY(&X, &Y);
  EXPECT_EQ(d0.log_likehood(s0), d2.log_likehood(s3));
  EXPECT_TRUE(s0 == s3);
  // A copy shares the data.
  heskll copy(ll);
  EXPECT_EQ(copy.get_Y(), &Y);
  EXPECT_EQ(copy.get_X(), &X);
}

// Counts allocations for n = 200 and 400 after a warm-up call of the same length. A fixed cost per
// call is allowed and cancels in the comparison, while a single allocation per observation would
// add 200 to the second count.
TEST(heskll, warm_evaluation_allocates_nothing_per_observation) {
  const orders s = {"bench", 2, 4, 4, 1, 1, 1, 0, 0, 1, true, 0, 1, 'd', 1, 'd', 1, 'd', 1, 'd'};
  const int n = 200;
  model m = make_model(s, 2 * n, 5);
  heskll ll = make_ll(m);
  const realmat Y = make_data(2, 2 * n, 3);
  ll.set_XY(&Y, &Y);
  realmat score, I;
  for (bool info : {false, true}) {
    long count[2];
    for (int r = 0; r < 2; ++r) {
      ll.set_n((r + 1) * n);
      info ? ll.log_likehood(score, I) : ll.log_likehood(score); // warm
      const long before = testsupport::allocation_count();
      info ? ll.log_likehood(score, I) : ll.log_likehood(score);
      count[r] = testsupport::allocation_count() - before;
    }
    EXPECT_EQ(count[0], count[1]) << (info ? "with" : "without") << " the information sum";
    // ll still stands at n = 400 here, left by the last pass of the loop above, so one is the
    // count for the longer run.
    const long before = testsupport::allocation_count();
    ll.log_likehood();
    const long one = testsupport::allocation_count() - before;
    ll.set_n(n);
    const long b2 = testsupport::allocation_count();
    ll.log_likehood();
    EXPECT_EQ(testsupport::allocation_count() - b2, one) << "value only";
  }
}
} // namespace
