/*
 * Checks a uniform generator and the normal and chi draws that step the same kind of int seed. The
 * generator is compared with hand-worked values and std::minstd_rand0. The draws are sorted and
 * held against exact distribution functions by a Kolmogorov-Smirnov test, and steps_between
 * recovers how many uniforms a call used from the seeds before and after it. The seed is the
 * stream's whole visible state, passed by pointer or by reference, and both forms must move it
 * alike. Seeds are fixed, so a run repeats exactly.
 */
#include "gchirv.h"
#include "ran.h"
#include "unsk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "support/handlers.h"

namespace {

// ---------------------------------------------------------------- ran

TEST(ran, first_step_from_seed_one) {
  int seed = 1;
  // One step is seed * 16807 mod 2^31 - 1, and the result is the new seed times 4.656612875e-10,
  // here 16807 * 4.656612875e-10. The comparison is exact, so the scaling must stay a single
  // rounding.
  EXPECT_EQ(libcpp::ran(&seed), 7.826369259012501e-06);
  EXPECT_EQ(seed, 16807);
}

TEST(ran, largest_valid_seed) {
  int seed = 2147483646;
  // This seed is -1 modulo 2^31 - 1, so the step gives -16807, that is 2147483647 - 16807 =
  // 2147466840. The call uses the reference form.
  libcpp::ran(seed);
  EXPECT_EQ(seed, 2147466840);
}

// The results run from 1 * 4.656612875e-10 to (2^31 - 2) * 4.656612875e-10;
// the seeds that lead to those two are 16807^-1 and -16807^-1 mod 2^31 - 1.
TEST(ran, smallest_and_largest_results) {
  const std::int64_t p = 2147483647;
  const int inv = 1407677000;
  // Proves the constant before it is used; the product needs 64 bits.
  ASSERT_EQ(16807 * static_cast<std::int64_t>(inv) % p, 1);
  int seed = inv;
  EXPECT_EQ(libcpp::ran(&seed), 4.656612875e-10);
  EXPECT_EQ(seed, 1);
  seed = static_cast<int>(p - inv);
  EXPECT_EQ(libcpp::ran(&seed), 0.9999999994815543);
  EXPECT_EQ(seed, 2147483646);
}

// Park and Miller's check: 10000 steps from seed 1 end at 1043618065.
TEST(ran, published_check_value) {
  int seed = 1;
  for (int i = 0; i < 10000; ++i)
    libcpp::ran(&seed);
  EXPECT_EQ(seed, 1043618065);
}

TEST(ran, recursion_agrees_with_minimal_standard_engine) {
  const std::vector<int> seeds = {1,         2,          16807,      127773,    2836,
                                  123456789, 1043618065, 2147483645, 2147483646};
  for (const int s : seeds) {
    // The standard engine has the same multiplier and modulus and no increment, so its output is
    // the next seed itself. It replaces a seed that is 0 modulo 2^31 - 1 by 1, so such seeds can't
    // be in this list.
    std::minstd_rand0 oracle(static_cast<std::minstd_rand0::result_type>(s));
    int seed = s;
    for (int i = 0; i < 20000; ++i) {
      const double r = libcpp::ran(&seed);
      const auto expected = oracle();
      ASSERT_EQ(static_cast<std::uint32_t>(seed), expected) << "seed " << s << " step " << i;
      ASSERT_EQ(r, static_cast<double>(expected) * 4.656612875e-10);
      ASSERT_GT(r, 0.0);
      ASSERT_LT(r, 1.0);
    }
  }
}

// Zero is a fixed point of the multiplication, and 2^31 - 1 is zero modulo itself, so both seeds
// end at 0 and return 0.0.
TEST(ran, degenerate_seeds) {
  int seed = 0;
  EXPECT_EQ(libcpp::ran(&seed), 0.0);
  EXPECT_EQ(seed, 0);
  seed = 2147483647;
  EXPECT_EQ(libcpp::ran(&seed), 0.0);
  EXPECT_EQ(seed, 0);
}

// A negative seed is taken modulo 2^31 - 1 and the stream goes on from there.
TEST(ran, negative_seeds_are_reduced_without_overflow) {
  const std::int64_t p = 2147483647;
  const std::vector<int> seeds = {
      -1,         -2,          -16807,      -65536,
      -123456789, -2147483646, -2147483647, std::numeric_limits<int>::min()};
  for (const int s : seeds) {
    int seed = s;
    const double r = libcpp::ran(&seed);
    // The % operator keeps the sign of the dividend, hence the added p. For s = -1 that is -16807
    // + p = 2147466840. The second % matters for s = -2147483647, where 0 + p must come back to 0.
    const std::int64_t expected = ((16807 * static_cast<std::int64_t>(s)) % p + p) % p;
    EXPECT_EQ(seed, expected) << "seed " << s;
    EXPECT_EQ(r, static_cast<double>(expected) * 4.656612875e-10);
  }
}

// ---------------------------------------------------------------- helpers

// Number of generator steps that lead from one seed to another.
int steps_between(int from, int to) {
  // Counting starts at 1, so equal seeds don't count as zero steps. Callers assert at least 2,
  // which also turns the -1 for "not found" into a failure.
  std::minstd_rand0 g(static_cast<std::minstd_rand0::result_type>(from));
  for (int n = 1; n <= 100000; ++n) {
    if (g() == static_cast<std::uint32_t>(to))
      return n;
  }
  return -1;
}

// Kolmogorov-Smirnov statistic sqrt(n) * sup |F_n - F|.
double ks_statistic(std::vector<double> x, const std::function<double(double)>& cdf) {
  // The vector is taken by value, so sorting leaves the caller's draws in order.
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double d = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double f = cdf(x[i]);
    // The empirical distribution jumps from i/n to (i + 1)/n at x[i], so the gap is measured on
    // both sides of the jump. With one draw and f = 0.3 the gaps are 0.3 and 0.7, and d is 0.7.
    d = std::max(d, std::max(f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f));
  }
  return std::sqrt(n) * d;
}

// Regularized lower incomplete gamma function P(a, t) by its power series
// P(a, t) = t^a e^-t / Gamma(a + 1) * sum_n t^n / ((a + 1) ... (a + n)).
double gamma_p(double a, double t) {
  if (t <= 0.0)
    return 0.0;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n < 2000; ++n) {
    term *= t / (a + n);
    sum += term;
    if (term < 1e-17 * sum)
      break;
  }
  // The factor is built from logarithms because t^a and Gamma(a + 1) could overflow on their own
  // for large a.
  return std::exp(a * std::log(t) - t - std::lgamma(a + 1.0)) * sum;
}

// P(chi_a <= x) = P(chi^2_a <= x^2).
double chi_cdf(double a, double x) { return x <= 0.0 ? 0.0 : gamma_p(0.5 * a, 0.5 * x * x); }

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The 0.9999 quantile of the limiting Kolmogorov distribution is about 2.23.
const double ks_critical = 2.3;
// With this many draws ks_critical allows a largest gap of 2.3 / sqrt(20000), about 0.016, between
// the empirical and the exact distribution.
const int ks_draws = 20000;

// ---------------------------------------------------------------- unsk

TEST(unsk, fits_the_standard_normal) {
  int seed = 730021;
  std::vector<double> x(ks_draws);
  for (double& v : x)
    v = libcpp::unsk(&seed);
  EXPECT_LT(ks_statistic(x, normal_cdf), ks_critical);
  double mean = 0.0;
  for (const double v : x)
    mean += v;
  mean /= ks_draws;
  // The mean of n standard normals has deviation 1 / sqrt(n), so this allows five deviations,
  // about 0.035.
  EXPECT_LT(std::fabs(mean), 5.0 / std::sqrt(static_cast<double>(ks_draws)));
}

TEST(unsk, consumes_an_even_number_of_uniforms) {
  int seed = 4711;
  int rejections = 0;
  for (int i = 0; i < 2000; ++i) {
    const int before = seed;
    libcpp::unsk(&seed);
    // An accepted first try costs two uniforms and a rejected one two more, so an odd count would
    // mean that the pairs got out of step.
    const int n = steps_between(before, seed);
    ASSERT_GE(n, 2);
    ASSERT_EQ(n % 2, 0);
    if (n > 2)
      ++rejections;
  }
  EXPECT_GT(rejections, 0); // the rejection path was exercised
}

TEST(unsk, reference_and_pointer_forms_agree) {
  int a = 99991;
  int b = 99991;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(libcpp::unsk(&a), libcpp::unsk(b));
    ASSERT_EQ(a, b);
  }
}

TEST(unsk, seed_out_of_range_is_an_error) {
  // ran takes these seeds, but unsk must refuse them in both forms; the valid range is 1 to
  // 2147483646.
  for (const int s : {0, 2147483647, -1, std::numeric_limits<int>::min()}) {
    int seed = s;
    EXPECT_LIB_ERROR(libcpp::unsk(&seed), "Error, unsk, seed out of range");
    EXPECT_LIB_ERROR(libcpp::unsk(seed), "Error, unsk, seed out of range");
  }
}

// ---------------------------------------------------------------- gchirv

class gchirv_fit : public ::testing::TestWithParam<double> {};

TEST_P(gchirv_fit, fits_the_chi_distribution) {
  const double a = GetParam();
  int seed = 271828;
  std::vector<double> x(ks_draws);
  for (double& v : x) {
    v = libcpp::gchirv(a, &seed);
    ASSERT_GT(v, 0.0);
  }
  EXPECT_LT(ks_statistic(x, [a](double t) { return chi_cdf(a, t); }), ks_critical);
}

// 1: the mode is 0 and the draws are |N(0,1)|; 1.2: the small-mode bound
// of the region; the others: the large-mode bound.
INSTANTIATE_TEST_SUITE_P(degrees_of_freedom, gchirv_fit,
                         ::testing::Values(1.0, 1.2, 2.0, 3.5, 10.0, 50.0));

TEST(gchirv, chi_one_is_the_absolute_normal) {
  int seed = 31337;
  std::vector<double> x(ks_draws);
  for (double& v : x)
    v = libcpp::gchirv(1.0, &seed);
  // Uses P(|Z| <= t) = 2 P(Z <= t) - 1, a check of the one-degree case that doesn't go through
  // gamma_p.
  EXPECT_LT(ks_statistic(x, [](double t) { return 2.0 * normal_cdf(t) - 1.0; }), ks_critical);
}

TEST(gchirv, consumes_an_even_number_of_uniforms) {
  for (const double a : {1.0, 1.2, 4.0, 20.0}) {
    int seed = 8191;
    int rejections = 0;
    for (int i = 0; i < 1000; ++i) {
      const int before = seed;
      libcpp::gchirv(a, &seed);
      const int n = steps_between(before, seed);
      ASSERT_GE(n, 2);
      ASSERT_EQ(n % 2, 0);
      if (n > 2)
        ++rejections;
    }
    EXPECT_GT(rejections, 0) << "a = " << a;
  }
}

// The cached set-up changes only the cost: interleaving degrees of freedom
// leaves each stream's draws as they are.
TEST(gchirv, draws_do_not_depend_on_the_cached_set_up) {
  int s1 = 1234567;
  std::vector<double> alone;
  for (int i = 0; i < 500; ++i)
    alone.push_back(libcpp::gchirv(3.0, &s1));
  int s2 = 1234567;
  int other = 7654321;
  for (int i = 0; i < 500; ++i) {
    // The degrees run through 1 to 7, so in six rounds of seven the preceding call had a value
    // other than 3.0, and in the seventh the same one.
    libcpp::gchirv(1.0 + i % 7, &other);
    ASSERT_EQ(libcpp::gchirv(3.0, &s2), alone[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(s1, s2);
}

TEST(gchirv, reference_and_pointer_forms_agree) {
  int a = 55555;
  int b = 55555;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(libcpp::gchirv(2.5, &a), libcpp::gchirv(2.5, b));
    ASSERT_EQ(a, b);
  }
}

TEST(gchirv, seed_out_of_range_is_an_error) {
  for (const int s : {0, 2147483647, -7}) {
    int seed = s;
    EXPECT_LIB_ERROR(libcpp::gchirv(2.0, &seed), "Error, gchirv, seed out of range");
    EXPECT_LIB_ERROR(libcpp::gchirv(2.0, seed), "Error, gchirv, seed out of range");
  }
}

TEST(gchirv, degrees_of_freedom_out_of_range_is_an_error) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double a : {0.5, 0.0, -3.0, std::nan(""), inf, 1e300}) {
    int seed = 17;
    EXPECT_LIB_ERROR(libcpp::gchirv(a, &seed), "Error, gchirv, degrees of freedom out of range");
    // The seed is valid, so the message can come only from the degrees of freedom, and a refused
    // call must not have advanced the stream.
    EXPECT_EQ(seed, 17);
  }
}

} // namespace
