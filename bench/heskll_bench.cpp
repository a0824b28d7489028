// Auxiliary log-likelihood per observation, M = 2, Kz = 4, location VAR(1)
// with intercept, diagonal ARCH(1) and GARCH(1) scale, on 10000
// observations: value and score with and without the information sum, the
// value alone, and beside them the component steps of one observation taken
// the same way (scale step with Jacobians, log density with gradients,
// location and coefficient functions with derivatives, and the coefficient
// function's value form with its basis values, which the score reads). The
// "per_obs" counter is seconds per evaluated observation.
#include <benchmark/benchmark.h>

#include <cmath>

#include "afunc.h"
#include "heskden.h"
#include "heskll.h"
#include "heskparms.h"
#include "kronprd.h"
#include "realmat.h"
#include "rfunc.h"
#include "ufunc.h"
#include "unsk.h"

namespace {

using libhesk::afunc;
using libhesk::heskden;
using libhesk::rfunc;
using libhesk::ufunc;

const int M = 2;
const int n = 10000;
const int drop = 14;

struct setup {
  hesk::datparms dp;
  heskden den;
  afunc af, am;
  ufunc uf, um;
  rfunc rf, rm;
  realmat Y;

  setup()
      : den(4, 4, M), af(den.get_alpha(), 1, 1, 0, 0, M, 1), am(af), uf(M, M, 1, true), um(uf),
        rf(M, M, 0, 2.0, 1, 'd', 1, 'd', 0, 's', 0, 's'), rm(rf), Y(M, n) {
    dp.M = M;
    dp.n = n;
    dp.drop = drop;
    realmat a = af.get_A();
    for (int k = 2; k <= len(a); ++k)
      a[k] = 0.1 * std::sin(1.3 * k);
    af.set_A(a);
    realmat a0 = af.get_a0();
    for (int k = 1; k <= len(a0); ++k)
      a0[k] = 0.05 * std::cos(0.7 * k);
    af.set_a0(a0);
    uf.set_b0(realmat(M, 1, 0.05));
    realmat B = uf.get_B();
    B(1, 1) = 0.4;
    B(2, 2) = 0.3;
    B(1, 2) = 0.1;
    B(2, 1) = -0.1;
    uf.set_B(B);
    realmat R = rf.get_Rparms(); // R0 (3), P (2), Q (2)
    R[1] = 0.5;
    R[2] = 0.1;
    R[3] = 0.4;
    R[4] = R[5] = 0.3;
    R[6] = R[7] = 0.8;
    rf.set_Rparms(R);
    am.set_A(realmat(rows(a), cols(a), 0.0));
    rm.set_Rparms(realmat(len(R), 1, 0.0));
    int seed = 20261227;
    for (int t = 1; t <= n; ++t)
      for (int i = 1; i <= M; ++i)
        Y(i, t) = libcpp::unsk(seed);
  }
  hesk::heskll ll() const { return hesk::heskll(dp, den, af, uf, rf, am, um, rm); }
};

const setup& model() {
  static const setup s;
  return s;
}

void per_observation(benchmark::State& state) {
  state.counters["per_obs"] = benchmark::Counter(
      n - drop, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_value_score(benchmark::State& state) {
  const setup& s = model();
  hesk::heskll ll = s.ll();
  ll.set_XY(&s.Y, &s.Y);
  realmat score;
  for (auto _ : state)
    benchmark::DoNotOptimize(ll.log_likehood(score));
  per_observation(state);
}

void BM_value_score_information(benchmark::State& state) {
  const setup& s = model();
  hesk::heskll ll = s.ll();
  ll.set_XY(&s.Y, &s.Y);
  realmat score, info;
  for (auto _ : state)
    benchmark::DoNotOptimize(ll.log_likehood(score, info));
  per_observation(state);
}

void BM_value_only(benchmark::State& state) {
  const setup& s = model();
  hesk::heskll ll = s.ll();
  ll.set_XY(&s.Y, &s.Y);
  for (auto _ : state)
    benchmark::DoNotOptimize(ll.log_likehood());
  per_observation(state);
}

// Column t of the data as an M x 1 matrix, copied into x.
void column(const realmat& Y, int t, realmat& x) {
  for (int i = 1; i <= M; ++i)
    x[i] = Y(i, t);
}

void BM_component_scale(benchmark::State& state) {
  const setup& s = model();
  rfunc rf = s.rf;
  ufunc uf = s.uf;
  realmat y(M, 1), x(M, 1), db0, J0, JB, JR;
  kronprd dB;
  realmat u = uf(x, db0, dB);
  for (auto _ : state) {
    rf.initialize_state();
    for (int t = drop + 1; t <= n; ++t) {
      column(s.Y, t - 1, y);
      benchmark::DoNotOptimize(rf(y, u, y, db0, dB, J0, JB, JR));
    }
  }
  per_observation(state);
}

void BM_component_density(benchmark::State& state) {
  const setup& s = model();
  heskden den = s.den;
  afunc af = s.af;
  realmat x(M, 1, 0.1), y(M, 1), ga, gu, gR;
  den.set_a(af(x));
  den.set_R(s.rf.get_R0());
  for (auto _ : state)
    for (int t = drop + 1; t <= n; ++t) {
      column(s.Y, t, y);
      benchmark::DoNotOptimize(den.log_f(y, ga, gu, gR));
    }
  per_observation(state);
}

void BM_component_location(benchmark::State& state) {
  const setup& s = model();
  ufunc uf = s.uf;
  realmat x(M, 1), db0;
  kronprd dB;
  for (auto _ : state) {
    uf.initialize_state();
    for (int t = drop + 1; t <= n; ++t) {
      column(s.Y, t - 1, x);
      benchmark::DoNotOptimize(uf(x, db0, dB));
    }
  }
  per_observation(state);
}

void BM_component_coefficients(benchmark::State& state) {
  const setup& s = model();
  afunc af = s.af;
  realmat x(M, 1), da0, dA;
  for (auto _ : state) {
    af.initialize_state();
    for (int t = drop + 1; t <= n; ++t) {
      column(s.Y, t - 1, x);
      benchmark::DoNotOptimize(af(x, da0, dA));
    }
  }
  per_observation(state);
}

// The value form with its basis values h, the form the score reads.
void BM_component_coefficients_value(benchmark::State& state) {
  const setup& s = model();
  afunc af = s.af;
  realmat x(M, 1);
  for (auto _ : state) {
    af.initialize_state();
    for (int t = drop + 1; t <= n; ++t) {
      column(s.Y, t - 1, x);
      benchmark::DoNotOptimize(af(x));
      benchmark::DoNotOptimize(af.get_h());
    }
  }
  per_observation(state);
}

} // namespace

BENCHMARK(BM_value_score)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_value_score_information)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_value_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_component_scale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_component_density)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_component_location)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_component_coefficients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_component_coefficients_value)->Unit(benchmark::kMillisecond);
