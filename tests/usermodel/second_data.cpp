// Data of a stand-in run of the user model's second build, and the check of
// its results.
//
//   second_data write   writes "iv_data_3.dat" (3 x 4750: period, number of
//                       positive and zero jumps, number of negative jumps),
//                       "jm_data_3.dat" (each period's stretch of jumps) and
//                       the 1000 replicate pairs "jm_3_00_<i>.dat" and
//                       "iv_3_00_<i>.dat" that the entry point copies
//   second_data check   reads "mode.dat" and "J.dat" and exits 0 when every
//                       replicate holds the same mode inside the support
//                       near the generating shape and scale, and a finite
//                       highest log posterior
//
// Negative jumps x have y = 100 (exp(|x| / 100) - exp(0.005124)) generalized
// Pareto with shape 0.25 and scale 0.6; positive ones another law that the
// second build never scores.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int periods = 4750;

double uniform(std::mt19937_64& g) {
  double u;
  do
    u = static_cast<double>(g() >> 11) * 0x1.0p-53;
  while (u == 0.0);
  return u;
}

int poisson(std::mt19937_64& g, double mean) {
  const double limit = std::exp(-mean);
  int k = 0;
  for (double p = uniform(g); p > limit; p *= uniform(g))
    ++k;
  return k;
}

double abs_jump(std::mt19937_64& g, double xi, double sigma) {
  const double y = sigma / xi * (std::pow(1.0 - uniform(g), -xi) - 1.0);
  return 100.0 * std::log(std::exp(0.005124) + y / 100.0);
}

bool write_matrix(const std::string& name, int r, int c, const std::vector<double>& v) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (f == nullptr)
    return false;
  std::fprintf(f, "%d\n%d\n", r, c);
  for (double x : v)
    std::fprintf(f, "%.17g\n", x);
  return std::fclose(f) == 0;
}

int write_data() {
  std::mt19937_64 g(4750);
  std::vector<double> table(3 * static_cast<size_t>(periods));
  std::vector<double> jumps;
  for (int t = 0; t < periods; ++t) {
    const int neg = poisson(g, 0.25);
    const int pos = poisson(g, 0.25);
    const int zero = uniform(g) < 0.02 ? 1 : 0;
    for (int i = 0; i < neg || i < pos; ++i) {
      if (i < pos)
        jumps.push_back(abs_jump(g, 0.1, 1.5));
      if (i < neg)
        jumps.push_back(-abs_jump(g, 0.25, 0.6));
    }
    if (zero)
      jumps.push_back(0.0);
    table[3 * static_cast<size_t>(t)] = t + 1;
    table[3 * static_cast<size_t>(t) + 1] = pos + zero;
    table[3 * static_cast<size_t>(t) + 2] = neg;
  }
  bool ok = write_matrix("iv_data_3.dat", 3, periods, table);
  ok = ok && write_matrix("jm_data_3.dat", static_cast<int>(jumps.size()), 1, jumps);
  for (int i = 1; ok && i <= 1000; ++i) {
    const std::string n = std::to_string(i);
    ok = write_matrix("jm_3_00_" + n + ".dat", 1, 1, {1.0});
    ok = ok && write_matrix("iv_3_00_" + n + ".dat", 1, 2, {1.0, 1.0});
  }
  if (!ok)
    std::fprintf(stderr, "second_data: cannot write the data files\n");
  return ok ? 0 : 1;
}

bool read_matrix(const char* name, int r, std::vector<double>& v) {
  std::ifstream is(name);
  int rows = 0, cols = 0;
  if (!(is >> rows >> cols) || rows != r || cols != 1)
    return false;
  v.resize(static_cast<size_t>(r));
  for (double& x : v)
    if (!(is >> x))
      return false;
  return true;
}

int check_results() {
  std::vector<double> mode, J;
  if (!read_matrix("mode.dat", 2000, mode) || !read_matrix("J.dat", 1000, J)) {
    std::fprintf(stderr, "second_data: mode.dat or J.dat missing or malformed\n");
    return 1;
  }
  const double xi = mode[0], s100 = mode[1];
  if (!(xi >= 0.05 && xi <= 0.6 && s100 >= 30.0 && s100 <= 90.0)) {
    std::fprintf(stderr, "second_data: mode (%g, %g) far from (0.25, 60)\n", xi, s100);
    return 1;
  }
  for (int i = 0; i < 1000; ++i) {
    if (mode[2 * i] != xi || mode[2 * i + 1] != s100 || J[i] != J[0] || !std::isfinite(J[i]) ||
        J[i] == 0.0) {
      std::fprintf(stderr, "second_data: replicate %d differs from replicate 1\n", i + 1);
      return 1;
    }
  }
  return 0;
}

} // namespace

int main(int argc, char* argv[]) {
  const std::string what = argc == 2 ? argv[1] : "";
  if (what == "write")
    return write_data();
  if (what == "check")
    return check_results();
  std::fprintf(stderr, "usage: second_data write | check\n");
  return 1;
}
