// The Hermite basis with its Jacobian at a moving point (the innermost step
// of the auxiliary density), and the work BFGS needs on Rosenbrock's
// function from (-1.2, 1).
#include <benchmark/benchmark.h>

#include "nlopt.h"
#include "poly.h"

namespace {

void poly_basis_and_jacobian_2var_degree4(benchmark::State& state) {
  realmat x(2, 1);
  x[1] = 0.3;
  x[2] = -0.8;
  libcpp::poly p('h', x, 4, 4);
  realmat b;
  realmat J;
  double shift = 0.0;
  for (auto _ : state) {
    shift = shift < 1.0 ? shift + 1e-3 : 0.0;
    x[1] = 0.3 + shift;
    x[2] = -0.8 + shift;
    p.set_x(x);
    p.get_basis(b);
    p.get_jacobian(J);
    benchmark::DoNotOptimize(xptr(b));
    benchmark::DoNotOptimize(xptr(J));
  }
  state.counters["terms"] = rows(b);
}
BENCHMARK(poly_basis_and_jacobian_2var_degree4);

class rosenbrock : public libcpp::nleqns_base {
public:
  long evaluations = 0;
  bool get_f(const realmat& x, realmat& f) override {
    const double a = x[2] - x[1] * x[1];
    const double c = 1.0 - x[1];
    f.resize(1, 1);
    f[1] = 100.0 * a * a + c * c;
    return true;
  }
  bool get_F(const realmat& x, realmat& f, realmat& F) override {
    ++evaluations;
    get_f(x, f);
    const double a = x[2] - x[1] * x[1];
    F.resize(1, 2);
    F[1] = -400.0 * x[1] * a - 2.0 * (1.0 - x[1]);
    F[2] = 200.0 * a;
    return true;
  }
};

void bfgs_rosenbrock(benchmark::State& state) {
  realmat x0(2, 1);
  x0[1] = -1.2;
  x0[2] = 1.0;
  realmat x_stop;
  long evaluations = 0;
  int iterations = 0;
  for (auto _ : state) {
    rosenbrock f;
    libcpp::nlopt opt(f);
    benchmark::DoNotOptimize(opt.minimize(x0, x_stop));
    evaluations = f.evaluations;
    iterations = opt.get_iter_count();
  }
  // Each get_F call returns the value and the gradient together.
  state.counters["function_evals"] = static_cast<double>(evaluations);
  state.counters["gradient_evals"] = static_cast<double>(evaluations);
  state.counters["iterations"] = iterations;
}
BENCHMARK(bfgs_rosenbrock);

} // namespace
