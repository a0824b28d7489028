// Cost of one log density with its three gradients, the innermost step of
// every criterion evaluation, at two typical sizes of the auxiliary model.
#include <benchmark/benchmark.h>

#include "heskden.h"
#include "libcpp.h"

namespace {

void log_f_with_gradients(benchmark::State& state) {
  const int ly = static_cast<int>(state.range(0));
  const int Kz = static_cast<int>(state.range(1));
  libhesk::heskden d(Kz, Kz, ly);
  realmat a(d.get_la(), 1), u(ly, 1), R(d.get_lR(), 1, 0.1), y(ly, 1);
  for (int i = 1; i <= d.get_la(); ++i)
    a[i] = 1.0 / i;
  for (int i = 1; i <= ly; ++i) {
    u[i] = 0.1 * i;
    y[i] = 0.5 - 0.3 * i;
    R[i * (i + 1) / 2] = 1.0 + 0.2 * i;
  }
  d.set_a(a);
  d.set_u(u);
  d.set_R(R);
  realmat d_a, d_u, d_R;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.log_f(y, d_a, d_u, d_R));
    benchmark::ClobberMemory();
  }
  state.counters["la"] = d.get_la();
}

BENCHMARK(log_f_with_gradients)->ArgNames({"ly", "Kz"})->Args({2, 4})->Args({1, 8});

} // namespace
