// One step of the scale function with Jacobians (packing form): at ly = 2
// with one full ARCH and one full GARCH lag and location derivatives as the
// location function gives them (intercept and one lag of x); at ly = 3 with
// two full ARCH lags, one full leverage lag and one full GARCH lag and a
// location of two lags of x, so that dvec(H)/dvec(B) has 18 columns.
#include <benchmark/benchmark.h>

#include "kronprd.h"
#include "realmat.h"
#include "rfunc.h"

namespace {

void BM_rfunc_step_jacobians_ly2_full(benchmark::State& state) {
  const int n = 2;
  libhesk::rfunc f(n, n, 2, 2.0, 1, 'f', 1, 'f', 0, 's', 0, 's');
  realmat th(f.get_lRparms(), 1);
  const double vals[] = {1.0, 0.1, 0.9, 0.4, 0.05, -0.03, 0.35, 0.6, 0.02, 0.01, 0.55};
  for (int i = 1; i <= len(th); ++i)
    th[i] = vals[i - 1];
  f.set_Rparms(th);

  realmat y(n, 1), u(n, 1), x(n, 1);
  realmat iuwb0(n, n, 0.0);
  for (int i = 1; i <= n; ++i)
    iuwb0(i, i) = 1.0;
  realmat xlag(1, n);
  xlag[1] = 0.3;
  xlag[2] = 0.2;
  const kronprd iduwB(xlag, iuwb0); // d u / d vec(B) = xlag' (x) I
  realmat dRdb0, dRdB, dRdRparms;
  int t = 0;
  for (auto _ : state) {
    // Vary the data a little so that the recursion does not settle.
    const double s = 0.5 + 0.25 * static_cast<double>(t % 7);
    y[1] = s;
    y[2] = -0.5 * s;
    u[1] = 0.1;
    u[2] = -0.2;
    x[1] = 0.3 * s;
    x[2] = 0.2;
    const realmat& R = f(y, u, x, iuwb0, iduwB, dRdb0, dRdB, dRdRparms);
    benchmark::DoNotOptimize(R);
    benchmark::DoNotOptimize(dRdRparms);
    if (++t == 1000) {
      f.initialize_state();
      t = 0;
    }
  }
}
BENCHMARK(BM_rfunc_step_jacobians_ly2_full);

void BM_rfunc_step_jacobians_ly3_full_leverage(benchmark::State& state) {
  const int n = 3;
  libhesk::rfunc f(n, n, 1, 2.0, 2, 'f', 1, 'f', 1, 'f', 0, 's');
  realmat th(f.get_lRparms(), 1);
  // R0 packed (diagonal 1), then P (two lags), Q, V: diagonals dominant.
  const double r0[] = {1.0, 0.1, 0.9, -0.05, 0.08, 1.1};
  int pos = 1;
  for (double r : r0)
    th[pos++] = r;
  const double scale[] = {0.4, 0.3, 0.5, 0.3};
  for (double sc : scale)
    for (int l = 1; l <= n; ++l)
      for (int k = 1; k <= n; ++k)
        th[pos++] = k == l ? sc : 0.05 * sc * static_cast<double>(k - l);
  f.set_Rparms(th);

  realmat y(n, 1), u(n, 1), x(n, 1);
  realmat iuwb0(n, n, 0.0);
  for (int i = 1; i <= n; ++i)
    iuwb0(i, i) = 1.0;
  realmat xlag(1, 2 * n);
  for (int i = 1; i <= 2 * n; ++i)
    xlag[i] = 0.1 * static_cast<double>(i) - 0.25;
  const kronprd iduwB(xlag, iuwb0); // d u / d vec(B) = xlag' (x) I, 18 columns
  realmat dRdb0, dRdB, dRdRparms;
  int t = 0;
  for (auto _ : state) {
    const double s = 0.5 + 0.25 * static_cast<double>(t % 7);
    y[1] = s;
    y[2] = -0.5 * s;
    y[3] = 0.3 - 0.2 * s;
    u[1] = 0.1;
    u[2] = -0.2;
    u[3] = 0.05;
    const realmat& R = f(y, u, x, iuwb0, iduwB, dRdb0, dRdB, dRdRparms);
    benchmark::DoNotOptimize(R);
    benchmark::DoNotOptimize(dRdRparms);
    if (++t == 1000) {
      f.initialize_state();
      t = 0;
    }
  }
}
BENCHMARK(BM_rfunc_step_jacobians_ly3_full_leverage);

} // namespace
