// realmat products against a plain pointer loop of the same accumulation
// order (zero the result column, then add column k of A times B(k, j) for
// k ascending; for A'B, contiguous dot products). Like the library, the
// plain loops take a fresh result buffer from operator new on every call and
// are kept out of line, so the ratio measures what realmat adds: the shape
// checks and the wrapping of the result.
#include <benchmark/benchmark.h>

#include <memory>
#include <new>

#include "realmat.h"

namespace {

realmat filled(int n, double start) {
  realmat a(n, n);
  for (int k = 1; k <= n * n; ++k)
    a[k] = start + 0.001 * k;
  return a;
}

[[gnu::noinline]] void plain_product(const double* a, const double* b, double* c, int m, int p,
                                     int n) {
  for (int j = 0; j < n; ++j) {
    double* cj = c + j * m;
    for (int i = 0; i < m; ++i)
      cj[i] = 0.0;
    for (int k = 0; k < p; ++k) {
      const double bkj = b[j * p + k];
      const double* ak = a + k * m;
      for (int i = 0; i < m; ++i)
        cj[i] += ak[i] * bkj;
    }
  }
}

[[gnu::noinline]] void plain_tprod(const double* a, const double* b, double* c, int m, int p,
                                   int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      double s = 0.0;
      for (int k = 0; k < m; ++k)
        s += a[j * m + k] * b[i * m + k];
      c[i * p + j] = s;
    }
}

void BM_realmat_product(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const realmat a = filled(n, 1.0);
  const realmat b = filled(n, -0.5);
  for (auto _ : state) {
    realmat c = a * b;
    benchmark::DoNotOptimize(xptr(c));
  }
}

void BM_plain_product(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const realmat a = filled(n, 1.0);
  const realmat b = filled(n, -0.5);
  for (auto _ : state) {
    std::unique_ptr<double[]> c(new (std::nothrow) double[static_cast<size_t>(n) * n]);
    plain_product(xptr(a), xptr(b), c.get(), n, n, n);
    benchmark::DoNotOptimize(c.get());
    benchmark::ClobberMemory();
  }
}

void BM_realmat_tprod(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const realmat a = filled(n, 1.0);
  const realmat b = filled(n, -0.5);
  for (auto _ : state) {
    realmat c = T(a) * b;
    benchmark::DoNotOptimize(xptr(c));
  }
}

void BM_plain_tprod(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const realmat a = filled(n, 1.0);
  const realmat b = filled(n, -0.5);
  for (auto _ : state) {
    std::unique_ptr<double[]> c(new (std::nothrow) double[static_cast<size_t>(n) * n]);
    plain_tprod(xptr(a), xptr(b), c.get(), n, n, n);
    benchmark::DoNotOptimize(c.get());
    benchmark::ClobberMemory();
  }
}

void BM_realmat_prodt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const realmat a = filled(n, 1.0);
  const realmat b = filled(n, -0.5);
  for (auto _ : state) {
    realmat c = a * T(b);
    benchmark::DoNotOptimize(xptr(c));
  }
}

} // namespace

BENCHMARK(BM_realmat_product)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50);
BENCHMARK(BM_plain_product)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50);
BENCHMARK(BM_realmat_tprod)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50);
BENCHMARK(BM_plain_tprod)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50);
BENCHMARK(BM_realmat_prodt)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50);
