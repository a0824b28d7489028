// Diagonal scaling, sweeps and Gaussian elimination on raw column-major
// arrays, and the inverses and solvers built on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dcnd.h"
#include "dginv.h"
#include "dpsdsol.h"
#include "dsolve.h"
#include "dsweep.h"
#include "psdsol.h"
#include "realmat.h"
#include "solve.h"
#include "support/handlers.h"
#include "support/matrix_compare.h"

namespace {

using Mat = std::vector<double>; // column-major, n x n unless stated

// Column-major from a row-wise literal.
Mat from_rows(int r, int c, std::initializer_list<double> v) {
  // The literal reads as the matrix looks on paper, while storage runs down the columns:
  // from_rows(2, 2, {1, 2, 3, 4}) is held as 1, 3, 2, 4. The list must hold at least r * c values,
  // since the iterator is advanced without a check.
  Mat m(static_cast<size_t>(r) * c);
  auto it = v.begin();
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j)
      m[i + static_cast<size_t>(r) * j] = *it++;
  return m;
}

// Product of a (m x k) and b (k x n), accumulated into a zeroed m x n result. Neither input is
// changed, so one matrix can serve on both sides, as in S G S.
Mat matmul(const Mat& a, const Mat& b, int m, int k, int n) {
  Mat c(static_cast<size_t>(m) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int l = 0; l < k; ++l)
      for (int i = 0; i < m; ++i)
        c[i + m * j] += a[i + m * l] * b[l + k * j];
  return c;
}

// The loop runs over the length of a, so b must hold at least as many elements.
double maxabs_diff(const Mat& a, const Mat& b) {
  double d = 0.0;
  for (size_t k = 0; k < a.size(); ++k)
    d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

double maxabs(const Mat& a) {
  double d = 0.0;
  for (double x : a)
    d = std::max(d, std::fabs(x));
  return d;
}

// Passed as the right-hand side of a solve, the identity is overwritten with the inverse of the
// coefficient matrix.
Mat identity(int n) {
  Mat m(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    m[i + n * i] = 1.0;
  return m;
}

// Inverse of a symmetric positive semi-definite matrix by scaling and
// sweeping, as the realmat inverse does it; returns the rank.
int sweep_inverse(Mat& a, int n, double eps = 1e-13) {
  // The vector s carries the scale factors from the first dcnd call to the second and must stay
  // untouched between them. With D = diag(s), the sweep inverts D S D, and multiplying by D on
  // both sides again turns that into the inverse of S.
  std::vector<double> s(n);
  libcpp::dcnd(a.data(), n, s.data(), 0);
  // dsweep returns the number of pivots it skipped, so the rank is n - k. eps is compared with
  // residuals of the scaled matrix, whose nonzero diagonal elements are 1.
  const int k = libcpp::dsweep(a.data(), n, eps);
  libcpp::dcnd(a.data(), n, s.data(), 1);
  return n - k;
}

// S = X X' for a random n x r matrix X: symmetric, positive semi-definite,
// rank r. X is a well-conditioned r x r block (dominant diagonal) with
// random further rows, its rows in random order, so the dependent rows of S
// lie anywhere.
Mat random_psd(int n, int r, std::mt19937& gen) {
  // For r = 0 the factor X has no columns, the sums below are empty and S stays the zero matrix of
  // rank 0.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), gen);
  Mat x(static_cast<size_t>(n) * r);
  // Row i of the constructed X lands in row order[i]. The first r constructed rows get 3 added on
  // their diagonal, which makes them the independent block before the shuffle spreads them.
  for (int l = 0; l < r; ++l)
    for (int i = 0; i < n; ++i)
      x[order[i] + n * l] = u(gen) + (i == l ? 3.0 : 0.0);
  // Elements (i, j) and (j, i) add the same products in the same order, so S is symmetric to the
  // last bit and not just up to rounding.
  Mat s(static_cast<size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < r; ++l)
        s[i + n * j] += x[i + n * l] * x[j + n * l];
  return s;
}

// Rounding bound for S G S - S: 64 n eps ||S||^2 ||G|| in the max norm.
double sgs_bound(const Mat& s, const Mat& g, int n) {
  // The floor of 1 on the size of G keeps the bound from shrinking when G is small. For S = 0 the
  // bound itself is 0, which is why callers compare with <= and not with <.
  return 64.0 * n * 2.220446049250313e-16 * maxabs(s) * maxabs(s) * std::max(1.0, maxabs(g));
}

// The factors are reciprocal square roots of the diagonal: 4 gives 0.5 and 9 gives 1/3. Element
// (1, 2), stored at a[2], becomes 2 * 0.5 * 1/3 = 1/3.
TEST(dcnd, scales_to_unit_diagonal_and_back) {
  Mat a = from_rows(2, 2, {4, 2, 2, 9});
  std::vector<double> s(2);
  libcpp::dcnd(a.data(), 2, s.data(), 0);
  EXPECT_EQ(s[0], 0.5);
  EXPECT_DOUBLE_EQ(s[1], 1.0 / 3.0);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_DOUBLE_EQ(a[2], 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(a[3], 1.0);
  // A zero diagonal element keeps factor 1.
  Mat z = from_rows(2, 2, {0, 3, 3, 4});
  libcpp::dcnd(z.data(), 2, s.data(), 0);
  EXPECT_EQ(s[0], 1.0);
  // Row 1 has factor 1 and row 2 has 1 / sqrt(4) = 0.5, so the off-diagonal 3 becomes 3 * 1 * 0.5
  // = 1.5.
  EXPECT_EQ(z[2], 1.5);
}

TEST(dcnd, refuses_negative_or_nan_diagonal_and_bad_switch) {
  Mat a = from_rows(2, 2, {1, 0, 0, -1});
  std::vector<double> s(2);
  EXPECT_LIB_ERROR(libcpp::dcnd(a.data(), 2, s.data(), 0),
                   "Error, dcnd, negative diagonal element");
  // A NaN compares false with everything, so it gets its own case: it has to be refused with the
  // same message as a negative element.
  Mat b = from_rows(1, 1, {std::nan("")});
  EXPECT_LIB_ERROR(libcpp::dcnd(b.data(), 1, s.data(), 0),
                   "Error, dcnd, negative diagonal element");
  // b is the matrix just refused for its diagonal, yet the expected message concerns the switch,
  // so a bad switch is reported ahead of a bad diagonal.
  EXPECT_LIB_ERROR(libcpp::dcnd(b.data(), 1, s.data(), 2), "Error, dcnd, isw must be 0 or 1");
}

// One input with its known inverse, both n x n and column-major. The cases are shared by the
// dsweep and dpsdsol tests.
struct exact_case {
  int n;
  Mat a;
  Mat inverse;
};

// Integer matrices with determinant 1, whose inverses are integer.
std::vector<exact_case> exact_psd_cases() {
  // The 1 x 1 case has determinant 4 instead, but its inverse 0.25 is a power of two and thus
  // exact in binary.
  return {
      {1, {4}, {0.25}},
      {2, from_rows(2, 2, {2, 1, 1, 1}), from_rows(2, 2, {1, -1, -1, 2})},
      {3, from_rows(3, 3, {1, 1, 2, 1, 2, 3, 2, 3, 6}),
       from_rows(3, 3, {3, 0, -1, 0, 2, -1, -1, -1, 1})},
  };
}

TEST(dsweep, inverts_positive_definite_integer_matrices_exactly) {
  for (const exact_case& c : exact_psd_cases()) {
    // sweep_inverse overwrites its argument, so each case is worked on in a copy.
    Mat a = c.a;
    EXPECT_EQ(sweep_inverse(a, c.n), c.n);
    EXPECT_LT(maxabs_diff(a, c.inverse), 1e-14 * 8) << "n = " << c.n;
  }
  // The determinant is 4 * 3 - 2 * 2 = 8, so the inverse is (1/8) [[3, -2], [-2, 4]].
  Mat a = from_rows(2, 2, {4, 2, 2, 3});
  EXPECT_EQ(sweep_inverse(a, 2), 2);
  EXPECT_LT(maxabs_diff(a, from_rows(2, 2, {0.375, -0.25, -0.25, 0.5})), 1e-15);
}

TEST(dsweep, reads_only_the_upper_triangle) {
  // The 99 sits below the diagonal and would spoil the result if it were read. The expected matrix
  // has both triangles filled, so the result must be written in full even though half of the input
  // is ignored.
  Mat a = from_rows(2, 2, {4, 2, 99, 3});
  EXPECT_EQ(sweep_inverse(a, 2), 2);
  EXPECT_LT(maxabs_diff(a, from_rows(2, 2, {0.375, -0.25, -0.25, 0.5})), 1e-15);
}

// A skipped pivot gets a zero row and column in the result and lowers the rank by one. What
// remains is the inverse of the block of kept pivots, here the leading 1 x 1 block in both
// examples.
TEST(dsweep, skips_zero_and_negative_residual_pivots) {
  Mat a = from_rows(2, 2, {1, 0, 0, 0});
  EXPECT_EQ(sweep_inverse(a, 2), 1);
  EXPECT_EQ(a, from_rows(2, 2, {1, 0, 0, 0}));
  // The second residual is 1 - 2 * 2 / 1 = -3. Being negative it is treated like a zero pivot, not
  // reported as an error.
  Mat b = from_rows(2, 2, {1, 2, 2, 1}); // indefinite: second residual is -3
  EXPECT_EQ(sweep_inverse(b, 2), 1);
  EXPECT_EQ(b, from_rows(2, 2, {1, 0, 0, 0}));
  // A zero diagonal gets scale factor 1, so a zero matrix passes through the scaling unchanged and
  // each of its pivots is skipped.
  for (int n = 1; n <= 4; ++n) {
    Mat z(static_cast<size_t>(n) * n, 0.0);
    EXPECT_EQ(sweep_inverse(z, n), 0);
    EXPECT_EQ(maxabs(z), 0.0);
  }
}

// S G S = S and G = G' for singular positive semi-definite S.
TEST(dsweep, gives_a_symmetric_generalized_inverse_of_singular_matrices) {
  std::mt19937 gen(20261227);
  for (int n = 1; n <= 8; ++n) {
    for (int r = 0; r <= n; ++r) {
      const Mat s = random_psd(n, r, gen);
      // g is swept in place, while s is kept for the S G S check.
      Mat g = s;
      EXPECT_EQ(sweep_inverse(g, n), r) << n << " " << r;
      // Symmetry is compared exactly, without a tolerance.
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          EXPECT_EQ(g[i + n * j], g[j + n * i]);
      // Sweeping without pivoting loses accuracy with the condition of the
      // leading kept block, which shows in the size of G.
      const Mat sgs = matmul(matmul(s, g, n, n, n), s, n, n, n);
      EXPECT_LE(maxabs_diff(sgs, s), sgs_bound(s, g, n)) << n << " " << r;
    }
  }
}

// [[1, r], [r, 1]] leaves the residual 1 - r^2 at the second pivot.
TEST(dsweep, rank_at_the_tolerance_boundary) {
  // The diagonal is already 1, so scaling leaves the residual as it is, and it meets the default
  // eps of 1e-13 directly: 5e-14 is skipped and 2e-13 is kept. The cases stay clear of 1e-13
  // itself because rounding in r shifts 1 - r^2 by roughly 1e-16.
  struct {
    double residual;
    int rank;
  } cases[] = {{5e-14, 1}, {2e-13, 2}, {1e-10, 2}, {1e-15, 1}};
  for (const auto& c : cases) {
    const double r = std::sqrt(1.0 - c.residual);
    Mat a = from_rows(2, 2, {1, r, r, 1});
    EXPECT_EQ(sweep_inverse(a, 2), c.rank) << c.residual;
  }
}

// Same layout as exact_case, but the matrices here need not be symmetric or have a positive
// diagonal.
struct solve_case {
  int n;
  Mat a;
  Mat inverse;
};

// dsolve returns the number of deficient pivots, so 0 means full rank. The case [[0, 1], [1, 0]]
// has a zero leading element and can only be solved with an exchange of rows.
TEST(dsolve, inverts_unimodular_integer_matrices_exactly) {
  const std::vector<solve_case> cases = {
      {1, {-2}, {-0.5}},
      {2, from_rows(2, 2, {2, 1, 1, 1}), from_rows(2, 2, {1, -1, -1, 2})},
      {2, from_rows(2, 2, {0, 1, 1, 0}), from_rows(2, 2, {0, 1, 1, 0})},
      {3, from_rows(3, 3, {1, 2, 3, 0, 1, 4, 5, 6, 0}),
       from_rows(3, 3, {-24, 18, 5, 20, -15, -4, -5, 4, 1})},
  };
  for (const solve_case& c : cases) {
    Mat a = c.a;
    Mat x = identity(c.n);
    EXPECT_EQ(libcpp::dsolve(a.data(), x.data(), c.n, c.n, 1e-13), 0);
    EXPECT_LT(maxabs_diff(x, c.inverse), 1e-12) << "n = " << c.n;
  }
}

TEST(dsolve, zeroes_rows_of_deficient_pivots) {
  // Row 2 is twice row 1, so one pivot is deficient and the third unknown is set to zero. Rows 2
  // and 3 then give y = b2 / 2 - b3 and x = 2 b3 - b2 / 2, the expected rows; b1 does not enter,
  // hence the zero first column.
  Mat a = from_rows(3, 3, {1, 2, 3, 2, 4, 6, 1, 1, 1});
  Mat x = identity(3);
  EXPECT_EQ(libcpp::dsolve(a.data(), x.data(), 3, 3, 1e-13), 1);
  EXPECT_LT(maxabs_diff(x, from_rows(3, 3, {0, -0.5, 2, 0, 0.5, -1, 0, 0, 0})), 1e-15);
  // A 1 x 1 system with two right-hand sides: both entries of the deficient row must be cleared.
  Mat z(1, 0.0);
  Mat b = {3.0, 4.0};
  EXPECT_EQ(libcpp::dsolve(z.data(), b.data(), 1, 2, 1e-13), 1);
  EXPECT_EQ(b, (Mat{0.0, 0.0}));
  // With a zero matrix the tolerance, eps times the largest element, is zero too. A zero pivot
  // must still count as deficient and not be divided by.
  for (int n = 2; n <= 4; ++n) {
    Mat zn(static_cast<size_t>(n) * n, 0.0);
    Mat bn = identity(n);
    EXPECT_EQ(libcpp::dsolve(zn.data(), bn.data(), n, n, 1e-13), n);
    EXPECT_EQ(maxabs(bn), 0.0);
  }
}

// A pivot equal to eps times the largest element is kept; one just below
// it is deficient.
TEST(dsolve, rank_at_the_tolerance_boundary) {
  // The largest element is 1, so the threshold is exactly 1e-13 and std::nextafter gives the
  // closest double below it.
  struct {
    double pivot;
    int deficient;
  } cases[] = {{1e-13, 0}, {std::nextafter(1e-13, 0.0), 1}, {0.0, 1}};
  for (const auto& c : cases) {
    Mat a = from_rows(2, 2, {1, 0, 0, c.pivot});
    Mat b = {1.0, 1.0};
    EXPECT_EQ(libcpp::dsolve(a.data(), b.data(), 2, 1, 1e-13), c.deficient) << c.pivot;
  }
}

TEST(dsolve, solves_random_systems_with_small_residual) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 1; n <= 8; ++n) {
    for (int m = 1; m <= 3; ++m) {
      Mat a(static_cast<size_t>(n) * n), b(static_cast<size_t>(n) * m);
      for (double& v : a)
        v = u(gen);
      for (double& v : b)
        v = u(gen);
      // dsolve destroys the coefficient matrix and replaces the right-hand side by the solution,
      // so the originals are kept to form the residual a x - b.
      Mat w = a, x = b;
      ASSERT_EQ(libcpp::dsolve(w.data(), x.data(), n, m, 1e-13), 0);
      EXPECT_LT(maxabs_diff(matmul(a, x, n, n, m), b), 1e-12 * n) << n;
    }
  }
}

// The return value is the rank, the opposite sense to dsolve, which counts deficient pivots: full
// rank is n here and 0 there.
TEST(dpsdsol, solves_psd_systems_and_returns_the_rank) {
  Mat a = {4.0};
  Mat b = {2.0};
  EXPECT_EQ(libcpp::dpsdsol(a.data(), b.data(), 1, 1, 1e-13), 1);
  EXPECT_EQ(b[0], 0.5);
  Mat z = {0.0};
  // b still holds 0.5 from the solve above, so reading 0 shows that the row was cleared.
  EXPECT_EQ(libcpp::dpsdsol(z.data(), b.data(), 1, 1, 1e-13), 0);
  EXPECT_EQ(b[0], 0.0);
  for (const exact_case& c : exact_psd_cases()) {
    Mat w = c.a;
    Mat x = identity(c.n);
    EXPECT_EQ(libcpp::dpsdsol(w.data(), x.data(), c.n, c.n, 1e-13), c.n);
    EXPECT_LT(maxabs_diff(x, c.inverse), 1e-12);
  }
  // Rank-deficient: S = v v' has rank 1, and the solution of S x = S e1 is
  // consistent.
  Mat s = from_rows(3, 3, {1, 2, 3, 2, 4, 6, 3, 6, 9});
  // This is the first column of S. A singular S has many solutions, so the test compares S x with
  // the right-hand side instead of comparing x with e1.
  Mat rhs = {1.0, 2.0, 3.0};
  Mat w = s;
  Mat x = rhs;
  EXPECT_EQ(libcpp::dpsdsol(w.data(), x.data(), 3, 1, 1e-13), 1);
  EXPECT_LT(maxabs_diff(matmul(s, x, 3, 3, 1), rhs), 1e-14);
}

// The tolerance of dpsdsol is relative to the largest diagonal element,
// that of dsolve to the largest element: for [[1, 0], [10, 0.5]] the second
// pivot is -0.05 after the exchange, kept against 0.01 * 1 but deficient
// against 0.01 * 10.
TEST(dpsdsol, tolerance_scale_is_the_largest_diagonal_element) {
  const Mat a = from_rows(2, 2, {1, 0, 10, 0.5});
  Mat w = a, x = {1.0, 1.0};
  EXPECT_EQ(libcpp::dpsdsol(w.data(), x.data(), 2, 1, 0.01), 2);
  // The first solve overwrote both arrays, so they are restored. The expected 2 is a rank and the
  // expected 1 a deficient count: the same pivot is kept by one routine and dropped by the other.
  w = a;
  x = {1.0, 1.0};
  EXPECT_EQ(libcpp::dsolve(w.data(), x.data(), 2, 1, 0.01), 1);
}

// realmat forms.

realmat to_realmat(int r, int c, const Mat& x) {
  // realmat is also column-major, but its linear index starts at 1, hence the shift by one.
  realmat m(r, c);
  for (int k = 0; k < r * c; ++k)
    m[k + 1] = x[k];
  return m;
}

realmat rm(int r, int c, std::initializer_list<double> v) {
  return to_realmat(r, c, from_rows(r, c, v));
}

// Overload for realmat, which also checks that the shapes agree; the vector version above compares
// elements only.
double maxabs_diff(const realmat& a, const realmat& b) {
  EXPECT_EQ(rows(a), rows(b));
  EXPECT_EQ(cols(a), cols(b));
  double d = 0.0;
  for (int k = 1; k <= len(a); ++k)
    d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

TEST(invpsd, inverts_and_reports_the_rank) {
  struct {
    realmat a;
    realmat inverse;
    int rank;
  } cases[] = {
      {rm(2, 2, {4, 2, 2, 3}), rm(2, 2, {0.375, -0.25, -0.25, 0.5}), 2},
      {rm(2, 2, {1, 0, 0, 0}), rm(2, 2, {1, 0, 0, 0}), 1},
      {rm(2, 2, {1, 2, 2, 1}), rm(2, 2, {1, 0, 0, 0}), 1},
      {rm(3, 3, {1, 1, 2, 1, 2, 3, 2, 3, 6}), rm(3, 3, {3, 0, -1, 0, 2, -1, -1, -1, 1}), 3},
      {rm(2, 2, {4, 2, -7, 3}), rm(2, 2, {0.375, -0.25, -0.25, 0.5}), 2}, // lower triangle ignored
      {realmat(3, 3, 0.0), realmat(3, 3, 0.0), 0},
      {rm(1, 1, {0.5}), rm(1, 1, {2}), 1},
  };
  for (const auto& c : cases) {
    const realmat before = c.a;
    // No matrix has rank -1, so a call that failed to set the rank would be noticed.
    int rank = -1;
    const realmat g = invpsd(c.a, rank, 1e-13);
    EXPECT_EQ(rank, c.rank);
    EXPECT_LT(maxabs_diff(g, c.inverse), 1e-14 * 8);
    // Unlike the raw array routines, invpsd leaves its argument unchanged. The short form on the
    // next line must agree with the one that reports the rank.
    EXPECT_MATRIX_EQ(c.a, before);
    EXPECT_LT(maxabs_diff(invpsd(c.a), c.inverse), 1e-14 * 8);
  }
}

TEST(invpsd, messages) {
  EXPECT_LIB_ERROR(invpsd(realmat()), "Error, realmat, invpsd, null matrix.");
  EXPECT_LIB_ERROR(invpsd(realmat(2, 3, 1.0)), "Error, realmat, invpsd, matrix not square.");
  // The negative diagonal is detected inside dcnd, so the message carries that name. The argument
  // must come through the failed call intact.
  const realmat neg = rm(2, 2, {1, 0, 0, -1});
  EXPECT_LIB_ERROR(invpsd(neg), "Error, dcnd, negative diagonal element");
  EXPECT_MATRIX_EQ(neg, rm(2, 2, {1, 0, 0, -1}));
  EXPECT_LIB_WARN(invpsd(rm(1, 1, {2}), 1e-17),
                  "Warning, realmat, invpsd, eps appears to be set too small.\n.");
  // A tiny or zero eps draws a single warning and the inverse is still computed. The log is
  // created anew in each pass so that the count starts from zero.
  for (double eps : {1e-17, 0.0}) {
    testsupport::warning_log log;
    int rank = -1;
    const realmat g = invpsd(rm(2, 2, {4, 2, 2, 3}), rank, eps);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Warning, realmat, invpsd, eps appears to be set too small.\n.");
    EXPECT_EQ(rank, 2);
    EXPECT_LT(maxabs_diff(g, rm(2, 2, {0.375, -0.25, -0.25, 0.5})), 1e-15);
  }
}

TEST(invpsd, singular_symmetric_input_gives_a_generalized_inverse) {
  std::mt19937 gen(11);
  for (int n = 1; n <= 8; ++n) {
    for (int r = 0; r <= n; ++r) {
      const realmat s = to_realmat(n, n, random_psd(n, r, gen));
      int rank = -1;
      const realmat g = invpsd(s, rank);
      EXPECT_EQ(rank, r);
      // Plain copies of the elements, because sgs_bound takes vectors; the comparison itself uses
      // the realmat overload.
      Mat sv(xptr(s), xptr(s) + len(s)), gv(xptr(g), xptr(g) + len(g));
      EXPECT_LE(maxabs_diff(s * g * s, s), sgs_bound(sv, gv, n)) << n << " " << r;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
          EXPECT_EQ(g(i, j), g(j, i));
    }
  }
}

// A singular matrix is not an error for inv: the rank tells how many pivots were kept, and rows of
// deficient pivots are zero, as with dsolve.
TEST(inv, inverts_and_reports_the_rank) {
  struct {
    realmat a;
    realmat inverse;
    int rank;
  } cases[] = {
      {rm(3, 3, {1, 2, 3, 0, 1, 4, 5, 6, 0}), rm(3, 3, {-24, 18, 5, 20, -15, -4, -5, 4, 1}), 3},
      {rm(3, 3, {1, 2, 3, 2, 4, 6, 1, 1, 1}), rm(3, 3, {0, -0.5, 2, 0, 0.5, -1, 0, 0, 0}), 2},
      {rm(1, 1, {-4}), rm(1, 1, {-0.25}), 1},
      {rm(1, 1, {0}), rm(1, 1, {0}), 0},
      {realmat(4, 4, 0.0), realmat(4, 4, 0.0), 0},
      {rm(2, 2, {0, 1, 1, 0}), rm(2, 2, {0, 1, 1, 0}), 2},
  };
  for (const auto& c : cases) {
    const realmat before = c.a;
    int rank = -1;
    const realmat g = inv(c.a, rank, 1e-13);
    EXPECT_EQ(rank, c.rank);
    EXPECT_LT(maxabs_diff(g, c.inverse), 1e-12);
    EXPECT_MATRIX_EQ(c.a, before);
    EXPECT_LT(maxabs_diff(inv(c.a), c.inverse), 1e-12);
  }
}

TEST(inv, messages) {
  EXPECT_LIB_ERROR(inv(realmat()), "Error, realmat, inv, null matrix.");
  EXPECT_LIB_ERROR(inv(realmat(3, 2, 1.0)), "Error, realmat, inv, matrix not square.");
  EXPECT_LIB_WARN(inv(rm(1, 1, {2}), 0.0),
                  "Warning, realmat, inv, eps appears to be set too small.\n");
  testsupport::warning_log log;
  int rank = -1;
  const realmat g = inv(rm(2, 2, {2, 1, 1, 1}), rank, 1e-17);
  // A fatal assertion, since the next line indexes the first message.
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "Warning, realmat, inv, eps appears to be set too small.\n");
  EXPECT_EQ(rank, 2);
  EXPECT_LT(maxabs_diff(g, rm(2, 2, {1, -1, -1, 2})), 1e-15);
}

// At a size where the result buffer is large, each inverse returns a matrix
// of the right shape that inverts a well-conditioned input: X X' + n I for
// invpsd, a diagonally dominant matrix for inv, and for ginv tall and wide
// matrices of full rank, whose generalized inverse is a one-sided inverse.
TEST(inverses, invert_well_conditioned_200_by_200_matrices) {
  const int n = 200;
  const int p = 120;
  std::mt19937 gen(200);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  realmat x(n, n), a(n, n), tall(n, p);
  for (int k = 1; k <= n * n; ++k) {
    x[k] = u(gen);
    a[k] = u(gen);
  }
  for (int k = 1; k <= n * p; ++k)
    tall[k] = u(gen);
  // The product has to be formed before the diagonal of s is raised. X X' has no negative
  // eigenvalues, so adding n puts all of them at 200 or above.
  realmat s = x * T(x);
  // In a, each diagonal element is at least 199 after the shift, while the 199 others in its row
  // are below 1 in size on the whole, so the matrix is invertible. The same shift on the top 120
  // rows of tall gives it full column rank.
  for (int i = 1; i <= n; ++i) {
    s(i, i) += n;
    a(i, i) += n;
  }
  for (int i = 1; i <= p; ++i)
    tall(i, i) += n;
  const realmat wide = T(tall);
  const realmat in = diag(realmat(n, 1, 1.0));
  const realmat ip = diag(realmat(p, 1, 1.0));

  int rank = -1;
  const realmat gs = invpsd(s, rank);
  EXPECT_EQ(rank, n);
  EXPECT_LT(maxabs_diff(s * gs, in), 1e-12);
  const realmat ga = inv(a, rank);
  EXPECT_EQ(rank, n);
  EXPECT_LT(maxabs_diff(a * ga, in), 1e-12);
  // With full column rank the generalized inverse works from the left, G * tall = I. For the
  // transposed, wide matrix it works from the right, and both identities are p x p.
  const realmat gt = ginv(tall, rank);
  EXPECT_EQ(rank, p);
  EXPECT_LT(maxabs_diff(gt * tall, ip), 1e-12);
  const realmat gw = ginv(wide, rank);
  EXPECT_EQ(rank, p);
  EXPECT_LT(maxabs_diff(wide * gw, ip), 1e-12);
}

TEST(solve, solves_in_place_and_counts_deficient_pivots) {
  realmat a = rm(3, 3, {1, 2, 3, 0, 1, 4, 5, 6, 0});
  // The right-hand side is e1, so the solution is the first column of the inverse: -24, 20, -5.
  realmat b = rm(3, 1, {1, 0, 0});
  EXPECT_EQ(libcpp::solve(a, b), 0);
  EXPECT_LT(maxabs_diff(b, rm(3, 1, {-24, 20, -5})), 1e-12);
  realmat s = rm(2, 2, {1, 2, 2, 4});
  realmat c = rm(2, 1, {1, 1});
  EXPECT_GT(libcpp::solve(s, c), 0);
  // Null matrices are accepted as an empty system with no deficient pivots; no error is raised.
  realmat n1, n2;
  EXPECT_EQ(libcpp::solve(n1, n2), 0);
  // Two ways to be refused: a right-hand side with the wrong number of rows, and below it a
  // coefficient matrix that is not square.
  realmat a3(3, 3, 1.0), b2(2, 1, 1.0);
  EXPECT_LIB_ERROR(libcpp::solve(a3, b2), "Error, solve, bad dimensions");
  realmat a23(2, 3, 1.0), b22(2, 1, 1.0);
  EXPECT_LIB_ERROR(libcpp::solve(a23, b22), "Error, solve, bad dimensions");
}

// psdsol reports the rank where solve reports deficient pivots, so the singular [[1, 2], [2, 4]]
// gives 1 and a null system gives 0.
TEST(psdsol, solves_in_place_and_returns_the_rank) {
  realmat a = rm(1, 1, {4});
  realmat b = rm(1, 1, {2});
  EXPECT_EQ(libcpp::psdsol(a, b), 1);
  EXPECT_EQ(b[1], 0.5);
  realmat s = rm(3, 3, {1, 1, 2, 1, 2, 3, 2, 3, 6});
  realmat x = rm(3, 1, {1, 0, 0});
  EXPECT_EQ(libcpp::psdsol(s, x), 3);
  EXPECT_LT(maxabs_diff(x, rm(3, 1, {3, 0, -1})), 1e-13);
  realmat v = rm(2, 2, {1, 2, 2, 4});
  realmat y = rm(2, 1, {1, 2});
  EXPECT_EQ(libcpp::psdsol(v, y), 1);
  realmat n1, n2;
  EXPECT_EQ(libcpp::psdsol(n1, n2), 0);
  realmat a3(3, 3, 1.0), b2(2, 1, 1.0);
  EXPECT_LIB_ERROR(libcpp::psdsol(a3, b2), "Error, psdsol, bad dimensions");
}

} // namespace
