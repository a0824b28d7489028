// The user criterion on one replicate of the example study's size (5000
// periods, Poisson(0.2) jumps each, generalized Pareto on the criterion's
// scale) beside a plain loop that forms the same score sums, mean, covariance
// and quadratic form on raw arrays; and one chain draw of lsim steps on the
// grid likelihood of the user model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "libdorl.h"
#include "movrausr.h"

namespace {

constexpr int periods = 5000;
constexpr int lsim = 1000; // chain steps per chain file of the example study

struct replicate {
  std::vector<double> counts; // jumps of each period
  std::vector<double> jumps;  // in period order
};

double uniform(std::mt19937_64& g) {
  double u;
  do
    u = static_cast<double>(g() >> 11) * 0x1.0p-53;
  while (u == 0.0);
  return u;
}

replicate make_replicate() {
  std::mt19937_64 g(20261227);
  const double xi = 0.25, sigma = 0.6, limit = std::exp(-0.2);
  replicate r;
  for (int t = 0; t < periods; ++t) {
    int n = 0;
    for (double p = uniform(g); p > limit; p *= uniform(g))
      ++n;
    r.counts.push_back(n);
    for (int k = 0; k < n; ++k) {
      const double y = sigma / xi * (std::pow(1.0 - uniform(g), -xi) - 1.0);
      r.jumps.push_back(100.0 * std::log(std::exp(0.005423) + y / 100.0));
    }
  }
  return r;
}

const replicate& the_replicate() {
  static const replicate r = make_replicate();
  return r;
}

// The criterion built on the replicate's files in a scratch directory that
// is removed again.
movra::iv_objfun* build_criterion() {
  const replicate& r = the_replicate();
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("movrausr_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  realmat iv(periods, 2), jumps(static_cast<int>(r.jumps.size()), 1);
  for (int t = 1; t <= periods; ++t) {
    iv(t, 1) = t;
    iv(t, 2) = r.counts[t - 1];
  }
  for (int k = 1; k <= len(jumps); ++k)
    jumps[k] = r.jumps[k - 1];
  vecwrite("iv.dat", iv);
  vecwrite("jumps.dat", jumps);
  std::ostringstream detail;
  movra::iv_objfun* f = new movra::iv_objfun("unused", detail);
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  return f;
}

realmat at_truth() {
  realmat r(2, 1);
  r[1] = 0.25;
  r[2] = 60.0;
  return r;
}

void BM_user_criterion(benchmark::State& state) {
  movra::iv_objfun* f = build_criterion();
  const realmat r = at_truth();
  for (auto _ : state)
    benchmark::DoNotOptimize((*f)(r));
  delete f;
}

// The same computation written directly: one pass over the jumps into the
// per-period score sums, then the mean, the covariance over the periods with
// scores and the 2 x 2 quadratic form.
void BM_plain_loop(benchmark::State& state) {
  const replicate& rep = the_replicate();
  const int N = periods;
  const double* n = rep.counts.data();
  const double* x = rep.jumps.data();
  std::vector<double> G(2 * static_cast<size_t>(N));
  const double a = 0.25, b = 60.0 / 100.0;
  for (auto _ : state) {
    double* g1 = G.data();
    double* g2 = G.data() + N;
    std::int64_t c = static_cast<int>(n[0]);
    for (int j = 1; j < N; ++j) {
      const int nj = static_cast<int>(n[j]);
      double s1 = 0.0, s2 = 0.0;
      for (int i = 0; i < nj; ++i) {
        const double y = (std::exp(x[c + i] / 100.0) - std::exp(0.005423)) * 100.0;
        const double h = a * y / b + 1.0;
        s1 = ((a * y) / std::pow(b, 2.0)) * (1.0 / a + 1.0) / h + (-1.0 / b) + s1;
        s2 = std::log(h) / std::pow(a, 2.0) - ((y / b) * (1.0 / a + 1.0)) / h + s2;
      }
      c += nj;
      g1[j] = s1;
      g2[j] = s2;
    }
    const double cd = static_cast<double>(c);
    double m1 = 0.0, m2 = 0.0;
    for (int l = 1; l < N; ++l)
      m1 += g1[l] / cd;
    for (int l = 1; l < N; ++l)
      m2 += g2[l] / cd;
    double s11 = 0.0, s12 = 0.0, s22 = 0.0;
    for (int l = 1; l < N; ++l) {
      if (g1[l] != 0.0 && g2[l] != 0.0) {
        const double d1 = g1[l] - m1, d2 = g2[l] - m2;
        s11 += d1 * d1;
        s12 += d1 * d2;
        s22 += d2 * d2;
      } else if (g1[l] != 0.0) {
        s11 += (g1[l] - m1) * (g1[l] - m1);
      } else if (g2[l] != 0.0) {
        s22 += (g2[l] - m2) * (g2[l] - m2);
      }
    }
    s11 /= cd;
    s12 /= cd;
    s22 /= cd;
    const double det = s11 * s22 - s12 * s12;
    const double q = (m1 * m1 * s22 - 2.0 * m1 * m2 * s12 + m2 * m2 * s11) / det;
    benchmark::DoNotOptimize((cd * 0.5) * q);
  }
}

// One chain draw of lsim steps from the truth: Gaussian moves of both
// parameters, the grid likelihood on the example's increments with its cache
// filling as the chain runs.
void BM_chain_draw(benchmark::State& state) {
  movra::iv_objfun* f = build_criterion();
  std::ostringstream detail;
  movra::iv_usrmod m({}, detail);
  libdorl::prop_group g;
  g.freq = 1.0;
  g.gvec = intvec("1:2");
  g.mean = at_truth();
  g.Vmat = realmat(2, 2, 0.0);
  g.Vmat(1, 1) = 0.03 * 0.03;
  g.Vmat(2, 2) = 3.0 * 3.0;
  libdorl::group_move prop(std::vector<libdorl::prop_group>{g});
  realmat grid(2, 1);
  grid[1] = 1e-4;
  grid[2] = 1e-2;
  for (auto _ : state) {
    state.PauseTiming();
    libdorl::grid_likehood lik(m, *f, grid);
    libdorl::dorl_mcmc chain(prop, lik, m);
    chain.set_simulation_size(lsim);
    int seed = 740726;
    realmat rho = at_truth(), rs, ss, ps;
    state.ResumeTiming();
    benchmark::DoNotOptimize(chain.draw(seed, rho, rs, ss, ps));
  }
  state.counters["steps"] = lsim;
  delete f;
}

} // namespace

BENCHMARK(BM_user_criterion);
BENCHMARK(BM_plain_loop);
BENCHMARK(BM_chain_draw)->Unit(benchmark::kMillisecond);
