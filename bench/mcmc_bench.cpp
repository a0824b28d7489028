// One step of the tempered chain on a cheap criterion through the grid
// likelihood: with every candidate in one remembered cell (cache hit) and
// with every candidate in a new cell (cache miss, simulation and criterion).
#include <benchmark/benchmark.h>

#include "../tests/support/gauss_model.h"
#include "libdorl.h"

namespace {

void chain_step(benchmark::State& state, double width) {
  const int p = 4;
  realmat mu(p, 1, 0.0), sd(p, 1, 1.0), step(p, 1, 0.3), w(p, 1, width);
  testsupport::gauss_usrmod m(p);
  testsupport::gauss_objfun f(mu, sd);
  libdorl::grid_likehood lik(m, f, w);
  testsupport::rw_proposal prop(step);
  libdorl::dorl_mcmc chain(prop, lik, m);
  chain.set_simulation_size(1);
  int seed = 12345;
  realmat rho(p, 1, 0.1), sr, ss, sp;
  for (auto _ : state)
    benchmark::DoNotOptimize(chain.draw(seed, rho, sr, ss, sp));
  state.counters["simulations"] = static_cast<double>(m.sims);
}

void BM_chain_step_cache_hit(benchmark::State& state) { chain_step(state, 1.0e6); }
void BM_chain_step_cache_miss(benchmark::State& state) { chain_step(state, 1.0e-9); }

} // namespace

BENCHMARK(BM_chain_step_cache_hit);
BENCHMARK(BM_chain_step_cache_miss);
