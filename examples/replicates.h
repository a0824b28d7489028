// Replicate data sets of the example study. Each of 5000 periods holds a
// Poisson number of jumps; a jump x is stored on the scale that the user
// criterion reads: y = 100 (exp(x / 100) - exp(0.005423)) is generalized
// Pareto with shape xi and scale sigma, so x = 100 log(exp(0.005423) + y / 100).
// y is drawn by inversion, y = (sigma / xi) ((1 - u)^(-xi) - 1).
#ifndef EXAMPLES_REPLICATES_H
#define EXAMPLES_REPLICATES_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace example {

// The generating parameters; rho = (xi, 100 sigma) is what the study estimates.
constexpr double true_xi = 0.25;
constexpr double true_scale100 = 60.0;
constexpr double jumps_per_period = 0.2;
constexpr int periods = 5000;

// One replicate: the jump count of each period and the jumps in period order.
struct replicate {
  std::vector<int> counts;
  std::vector<double> jumps;
};

// Uniform on (0, 1) from the top 53 bits of a 64-bit Mersenne Twister word,
// so a replicate is the same on every platform.
inline double uniform(std::mt19937_64& g) {
  double u;
  do
    u = static_cast<double>(g() >> 11) * 0x1.0p-53;
  while (u == 0.0);
  return u;
}

// Poisson count by multiplying uniforms (Knuth, TAOCP vol. 2, 3.4.1).
inline int poisson(std::mt19937_64& g, double mean) {
  const double limit = std::exp(-mean);
  int k = 0;
  double p = uniform(g);
  while (p > limit) {
    ++k;
    p *= uniform(g);
  }
  return k;
}

// Replicate i (1-based) from its own stream, so any replicate can be made alone.
inline replicate make_replicate(int i) {
  std::mt19937_64 g(static_cast<std::uint64_t>(20261227) + static_cast<std::uint64_t>(i));
  const double sigma = true_scale100 / 100.0;
  const double threshold = std::exp(0.005423);
  replicate r;
  r.counts.resize(periods);
  for (int t = 0; t < periods; ++t) {
    r.counts[t] = poisson(g, jumps_per_period);
    for (int k = 0; k < r.counts[t]; ++k) {
      const double u = uniform(g);
      const double y = sigma / true_xi * (std::pow(1.0 - u, -true_xi) - 1.0);
      r.jumps.push_back(100.0 * std::log(threshold + y / 100.0));
    }
  }
  return r;
}

// Writes "jm_3_00_<i>.dat" (jumps, one column) and "iv_3_00_<i>.dat" (period
// number and jump count per row) in the matrix text format: the row count,
// the column count, then the elements column by column. False when a file
// cannot be written.
inline bool write_replicate(int i, const replicate& r) {
  const std::string number = std::to_string(i);
  std::FILE* f = std::fopen(("jm_3_00_" + number + ".dat").c_str(), "w");
  if (f == nullptr)
    return false;
  std::fprintf(f, "%zu\n1\n", r.jumps.size());
  for (double x : r.jumps)
    std::fprintf(f, "%.17g\n", x);
  bool ok = std::fclose(f) == 0;
  f = std::fopen(("iv_3_00_" + number + ".dat").c_str(), "w");
  if (f == nullptr)
    return false;
  std::fprintf(f, "%d\n2\n", periods);
  for (int t = 1; t <= periods; ++t)
    std::fprintf(f, "%d\n", t);
  for (int c : r.counts)
    std::fprintf(f, "%d\n", c);
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

} // namespace example

#endif
