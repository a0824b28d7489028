// The default criterion on the model of the log-likelihood benchmark (M = 2,
// Kz = 4, a location of one lag with intercept, a GARCH(1,1)-type scale with
// 'd' P and Q blocks, drop 14): one evaluation on a simulation of 10000 observations
// beside one score evaluation of the auxiliary log-likelihood on the same
// 10000 normalised observations (10000 per-observation score steps), and
// the ratio of the two measured in one loop; then one re-fit on 10000
// observations with its counts of objective evaluations and iterations.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include "heskll.h"
#include "movra_objfun.h"
#include "parmfile.h"
#include "trnfrm.h"
#include "unsk.h"

namespace {

const int kObs = 10000;

std::string field(const std::string& v) {
  std::string s = v;
  if (s.size() < 10)
    s.append(10 - s.size(), ' ');
  return s + "\n";
}

// A bivariate series with autocorrelation and volatility clustering.
realmat make_series(int n, int seed) {
  realmat y(2, n);
  double z1 = 0.0, z2 = 0.0, h = 1.0;
  for (int t = -50; t <= n; ++t) {
    const double e1 = libcpp::unsk(seed), e2 = libcpp::unsk(seed);
    const double s = std::sqrt(h);
    z1 = 0.5 * z1 + s * e1;
    z2 = 0.5 * z2 + s * (0.3 * e1 + e2);
    h = 0.2 + 0.1 * e1 * e1 + 0.7 * h;
    if (t >= 1) {
      y(1, t) = z1;
      y(2, t) = z2;
    }
  }
  return y;
}

// Writes the data file and the HESK parameter file of the benchmark model in
// a directory of its own and makes it the working directory.
void write_files(const realmat& y) {
  mkdir("movra_objfun_bench_files", 0755);
  if (chdir("movra_objfun_bench_files") != 0)
    return;
  {
    std::ofstream os("bench.dat");
    os << std::setprecision(17);
    for (int t = 1; t <= cols(y); ++t)
      os << y(1, t) << ' ' << y(2, t) << '\n';
  }
  std::ofstream os("bench.hesk");
  os << "OPTIMIZATION DESCRIPTION\n"
     << field("bench_____") << field("9.0") << field("100") << field("10") << field("1.0e-5")
     << field("0") << field("0") << field("0") << field("1.0") << field("740726") << field("100")
     << field("0");
  os << "DATA DESCRIPTION\n"
     << field("2") << field(std::to_string(cols(y))) << field("14") << field("0") << field("0")
     << "bench.dat\n1 2\n";
  os << "TRANSFORM DESCRIPTION\n" << field("0") << field("0") << field("0") << field("2.0");
  // Kz = Iz = 4 with maxKz = maxIz = 1: the zero and the two first-degree
  // terms depend on x (A, 3 x 1), the other 12 are constants (a0).
  os << "POLYNOMIAL START VALUE DESCRIPTION\n"
     << field("4") << field("4") << field("0.0") << field("1") << field("1") << field("1")
     << field("0") << field("0");
  os << std::setprecision(17);
  os << "POLYNOMIAL START VALUES FOR a0\n";
  for (int k = 1; k <= 12; ++k)
    os << 0.05 * std::cos(0.7 * k) << " 1\n";
  os << "POLYNOMIAL START VALUES FOR A\n1.0 0\n";
  for (int k = 2; k <= 3; ++k)
    os << 0.1 * std::sin(1.3 * k) << " 1\n";
  os << "MEAN FUNCTION START VALUE DESCRIPTION\n" << field("1") << field("1");
  os << "MEAN FUNCTION START VALUES FOR b0\n0.05 1\n0.05 1\n";
  os << "MEAN FUNCTION START VALUES FOR B\n0.4 1\n-0.1 1\n0.1 1\n0.3 1\n";
  os << "VARIANCE FUNCTION START VALUE DESCRIPTION\n"
     << field("1") << field("d") << field("1") << field("d") << field("0") << field("s")
     << field("0") << field("s");
  os << "VARIANCE FUNCTION START VALUES FOR Rparms\n"
     << "0.5 1\n0.1 1\n0.4 1\n0.3 1\n0.3 1\n0.8 1\n0.8 1\n";
}

// The criterion, the data and a simulation, built once.
struct setup {
  realmat data;
  realmat sim;
  movra::movra_objfun* crit = nullptr;
  setup() {
    data = make_series(kObs, 1234);
    sim = make_series(kObs, 98765);
    write_files(data);
    std::ostringstream detail;
    crit = new movra::movra_objfun("bench.hesk", detail);
  }
};

setup& shared() {
  static setup s;
  return s;
}

// The score alone: the criterion's auxiliary log-likelihood on the
// simulation normalised with the data's transformation.
struct score_only {
  hesk::heskll ll;
  realmat Y;
  explicit score_only(const setup& s) : ll(s.crit->get_heskll()), Y(s.sim) {
    s.crit->get_trnfrm().normalize(Y);
    ll.set_n(cols(Y));
    ll.set_XY(&Y, &Y);
  }
};

void BM_score_10000(benchmark::State& state) {
  score_only so(shared());
  realmat score;
  for (auto _ : state) {
    benchmark::DoNotOptimize(so.ll.log_likehood(score));
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(BM_score_10000)->Unit(benchmark::kMillisecond);

void BM_criterion_10000(benchmark::State& state) {
  setup& s = shared();
  for (auto _ : state)
    benchmark::DoNotOptimize((*s.crit)(s.sim));
}
BENCHMARK(BM_criterion_10000)->Unit(benchmark::kMillisecond);

// Both in one loop, alternating, so that they meet the same machine state:
// ratio = criterion time / score time.
void BM_criterion_over_score(benchmark::State& state) {
  setup& s = shared();
  score_only so(s);
  realmat score;
  double t_score = 0.0, t_crit = 0.0;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto a = clock::now();
    benchmark::DoNotOptimize(so.ll.log_likehood(score));
    const auto b = clock::now();
    benchmark::DoNotOptimize((*s.crit)(s.sim));
    const auto c = clock::now();
    t_score += std::chrono::duration<double>(b - a).count();
    t_crit += std::chrono::duration<double>(c - b).count();
  }
  state.counters["ratio"] = t_crit / t_score;
}
BENCHMARK(BM_criterion_over_score)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_refit_10000(benchmark::State& state) {
  setup& s = shared();
  int evals = 0, iters = 0;
  for (auto _ : state) {
    movra::movra_objfun copy(*s.crit);
    copy.set_parms(s.data);
    evals = copy.get_fit_evals();
    iters = copy.get_fit_iters();
  }
  state.counters["evaluations"] = evals;
  state.counters["iterations"] = iters;
}
BENCHMARK(BM_refit_10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
