// The user criterion on replicate 1 of the example study (5000 periods,
// Poisson(0.2) jumps each, generalized Pareto on the criterion's scale)
// beside its floor: the same score sums over the periods that hold jumps,
// each jump transformed anew, the mean, the covariance and the quadratic
// form, written plainly on arrays; and one chain draw of the example's lsim
// steps on the grid likelihood of the user model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "libdorl.h"
#include "movrausr.h"
#include "replicates.h"

namespace {

constexpr int periods = 5000;
constexpr int lsim = 250; // chain steps per chain file of the example study

// Replicate 1: the jumps of each period, and the jumps in period order.
const example::replicate& the_replicate() {
  static const example::replicate r = example::make_replicate(1);
  return r;
}

// The criterion built on the replicate's files in a scratch directory that
// is removed again.
movra::iv_objfun* build_criterion() {
  const example::replicate& r = the_replicate();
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
  double v = 0.0;
  for (auto _ : state)
    benchmark::DoNotOptimize(v = (*f)(r));
  state.counters["value"] = v;
  delete f;
}

// The floor of an evaluation. Period 1's jumps are counted, not scored.
// Each later period that holds jumps gets its score sums (s1, s2), the same
// expression per jump as the model's; then mbar = sum s / c, S over the
// periods whose sums are non-zero (a cross term where both are), and
// (c/2) mbar' S^-1 mbar with the 2 x 2 inverse in closed form.
void BM_floor(benchmark::State& state) {
  const example::replicate& rep = the_replicate();
  const int* n = rep.counts.data();
  const double* x = rep.jumps.data();
  std::vector<double> s1(periods), s2(periods);
  // The point is read at run time, as the criterion's argument is.
  volatile double point[2] = {0.25, 60.0};
  double v = 0.0;
  for (auto _ : state) {
    const double a = point[0], b = point[1] / 100.0;
    int c = n[0];
    const double* next = x + n[0];
    int held = 0;
    for (int t = 1; t < periods; ++t) {
      if (n[t] == 0)
        continue;
      double g1 = 0.0, g2 = 0.0;
      for (int i = 0; i < n[t]; ++i) {
        const double y = (std::exp(next[i] / 100.0) - std::exp(0.005423)) * 100.0;
        const double h = a * y / b + 1.0;
        g1 = ((a * y) / std::pow(b, 2.0)) * (1.0 / a + 1.0) / h + (-1.0 / b) + g1;
        g2 = std::log(h) / std::pow(a, 2.0) - ((y / b) * (1.0 / a + 1.0)) / h + g2;
      }
      next += n[t];
      c += n[t];
      s1[held] = g1;
      s2[held] = g2;
      ++held;
    }
    double m1 = 0.0, m2 = 0.0;
    for (int l = 0; l < held; ++l) {
      m1 += s1[l] / c;
      m2 += s2[l] / c;
    }
    double v11 = 0.0, v12 = 0.0, v22 = 0.0;
    for (int l = 0; l < held; ++l) {
      const double d1 = s1[l] - m1, d2 = s2[l] - m2;
      if (s1[l] != 0.0)
        v11 += d1 * d1;
      if (s2[l] != 0.0)
        v22 += d2 * d2;
      if (s1[l] != 0.0 && s2[l] != 0.0)
        v12 += d1 * d2;
    }
    v11 /= c;
    v12 /= c;
    v22 /= c;
    const double q =
        (m1 * m1 * v22 - 2.0 * m1 * m2 * v12 + m2 * m2 * v11) / (v11 * v22 - v12 * v12);
    benchmark::DoNotOptimize(v = (c * 0.5) * q);
  }
  state.counters["value"] = v;
}

// One chain draw of lsim steps from the truth: the example's Gaussian moves
// of both parameters (scales 0.066 and 5, correlation -0.6) on the grid of
// its increments (1/512, 1/8), the cache filling as the chain runs.
void BM_chain_draw(benchmark::State& state) {
  movra::iv_objfun* f = build_criterion();
  std::ostringstream detail;
  movra::iv_usrmod m({}, detail);
  libdorl::prop_group g;
  g.freq = 1.0;
  g.gvec = intvec("1:2");
  g.mean = at_truth();
  g.Vmat = realmat(2, 2, 0.0);
  g.Vmat(1, 1) = 0.066 * 0.066;
  g.Vmat(2, 1) = -0.6 * 0.066 * 5.0;
  g.Vmat(1, 2) = -0.6 * 0.066 * 5.0;
  g.Vmat(2, 2) = 5.0 * 5.0;
  libdorl::group_move prop(std::vector<libdorl::prop_group>{g});
  realmat grid(2, 1);
  grid[1] = 1.0 / 512.0;
  grid[2] = 1.0 / 8.0;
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
BENCHMARK(BM_floor);
BENCHMARK(BM_chain_draw)->Unit(benchmark::kMillisecond);
