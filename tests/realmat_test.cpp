#include "realmat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/handlers.h"

namespace {

// Column-major matrix from a list.
realmat make(int r, int c, std::vector<double> v) {
  realmat a(r, c);
  for (int k = 1; k <= r * c; ++k) a[k] = v[k - 1];
  return a;
}

void expect_null(const realmat& a) {
  EXPECT_EQ(rows(a), 0);
  EXPECT_EQ(cols(a), 0);
  EXPECT_EQ(len(a), 0);
  EXPECT_EQ(xptr(a), nullptr);
}

TEST(realmat, construction_fills_and_reports_bad_shapes) {
  realmat a(2, 3, 1.5);
  EXPECT_EQ(rows(a), 2);
  EXPECT_EQ(cols(a), 3);
  EXPECT_EQ(len(a), 6);
  EXPECT_EQ(a.size(), 6);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(a[k], 1.5);
  expect_null(realmat());
  EXPECT_LIB_ERROR(realmat(0, 3), "Error, realmat, realmat, number of rows not positive.");
  EXPECT_LIB_ERROR(realmat(0, 0), "Error, realmat, realmat, number of rows not positive.");
  EXPECT_LIB_ERROR(realmat(2, -1), "Error, realmat, realmat, number of columns not positive.");
}

TEST(realmat, sizes_beyond_int_are_refused_as_allocation_failures) {
  // 65536 * 65536 wraps to 0 in int arithmetic.
  EXPECT_LIB_ERROR(realmat(65536, 65536), "Error, realmat, realmat, operator new failed.");
  EXPECT_LIB_ERROR(realmat(65537, 65537, 0.0), "Error, realmat, realmat, operator new failed.");
  realmat a(2, 2, 1.0);
  EXPECT_LIB_ERROR(a.resize(65536, 65536), "Error, realmat, resize, operator new failed.");
  EXPECT_EQ(len(a), 4);
  EXPECT_EQ(a[4], 1.0);
}

TEST(realmat, linear_and_two_index_access_are_range_tested) {
  realmat a = make(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(a[4], 4.0);
  EXPECT_EQ(a(2, 2), 4.0);
  EXPECT_EQ(a(1, 3), 5.0);
  EXPECT_EQ(&a.check(2, 2), &a[4]);
  EXPECT_EQ(&a.check(6), &a[6]);
  const realmat& ca = a;
  EXPECT_EQ(ca(2, 3), 6.0);
  const std::string range = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";
  EXPECT_LIB_ERROR(a(3, 1), range);
  EXPECT_LIB_ERROR(a(0, 1), range);
  EXPECT_LIB_ERROR(a(1, 4), range);
  EXPECT_LIB_ERROR(a[7], range);
  EXPECT_LIB_ERROR(a[0], range);
  EXPECT_LIB_ERROR(ca[7], range);
  EXPECT_LIB_ERROR(realmat()[1], range);
  EXPECT_LIB_ERROR(a.check(7), "Error, realmat, check, index out of range.");
  EXPECT_LIB_ERROR(a.check(3, 1), "Error, realmat, check, index out of range.");
}

TEST(realmat, copies_and_assignments_are_deep) {
  realmat a = make(2, 2, {1, 2, 3, 4});
  realmat b(a);
  b[1] = 9;
  EXPECT_EQ(a[1], 1.0);
  realmat c;
  c = a;  // assigning to a null matrix takes the source's shape
  EXPECT_EQ(rows(c), 2);
  EXPECT_EQ(cols(c), 2);
  EXPECT_TRUE(c == a);
  EXPECT_NE(xptr(c), xptr(a));
  c = c;
  EXPECT_TRUE(c == a);
  c = realmat();
  expect_null(c);
  expect_null(realmat(realmat()));
}

TEST(realmat, resize_keeps_storage_when_shrinking) {
  realmat a = make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const double* before = xptr(a);
  a.resize(2, 2);
  EXPECT_EQ(xptr(a), before);
  EXPECT_EQ(rows(a), 2);
  EXPECT_EQ(len(a), 4);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(a[k], k);
  a.resize(4, 4);
  EXPECT_EQ(len(a), 16);
  a.resize(1, 3, 2.5);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(a[k], 2.5);
  a.resize(0, 0);
  expect_null(a);
  EXPECT_LIB_ERROR(a.resize(0, 5), "Error, realmat, resize, number of rows not positive.");
  EXPECT_LIB_ERROR(a.resize(5, 0), "Error, realmat, resize, number of columns not positive.");
  EXPECT_LIB_ERROR(a.resize(0, 0, 1.0), "Error, resize, cannot fill a null realmat");
}

TEST(realmat, in_place_arithmetic) {
  realmat a = make(2, 1, {1, 2});
  const realmat b = make(2, 1, {10, 20});
  a += b;
  EXPECT_TRUE(a == make(2, 1, {11, 22}));
  a -= b;
  EXPECT_TRUE(a == make(2, 1, {1, 2}));
  ++a;
  EXPECT_TRUE(a == make(2, 1, {2, 3}));
  --a;
  realmat old = a++;
  EXPECT_TRUE(old == make(2, 1, {1, 2}));
  EXPECT_TRUE(a == make(2, 1, {2, 3}));
  old = a--;
  EXPECT_TRUE(old == make(2, 1, {2, 3}));
  EXPECT_TRUE(a == make(2, 1, {1, 2}));

  realmat n;
  const realmat row = make(1, 2, {1, 2});
  EXPECT_LIB_ERROR(a += row, "Error, realmat, operator +=, matrices not conformable.");
  EXPECT_LIB_ERROR(n += n, "Error, realmat, operator +=, null matrix.");
  EXPECT_LIB_ERROR(a -= row, "Error, realmat, operator -=, matrices not conformable.");
  EXPECT_LIB_ERROR(n -= n, "Error, realmat, operator -=, null matrix.");
  EXPECT_LIB_ERROR(++n, "Error, realmat, operator ++, can't increment a null matrix.");
  EXPECT_LIB_ERROR(n++, "Error, realmat, operator ++, can't increment a null matrix.");
  EXPECT_LIB_ERROR(--n, "Error, realmat, operator --, can't decrement a null matrix.");
  EXPECT_LIB_ERROR(n--, "Error, realmat, operator --, can't decrement a null matrix.");
}

TEST(realmat, free_arithmetic_tests_shape_before_null) {
  const realmat a = make(2, 2, {1, 2, 3, 4});
  const realmat b = make(2, 2, {0.5, -1, 2, 8});
  EXPECT_TRUE(a + b == make(2, 2, {1.5, 1, 5, 12}));
  EXPECT_TRUE(a - b == make(2, 2, {0.5, 3, 1, -4}));
  EXPECT_TRUE(+a == a);
  EXPECT_TRUE(2.0 * a == make(2, 2, {2, 4, 6, 8}));
  EXPECT_TRUE(a * 2.0 == make(2, 2, {2, 4, 6, 8}));
  EXPECT_TRUE(a / 2.0 == make(2, 2, {0.5, 1, 1.5, 2}));
  EXPECT_TRUE(a / 4 == make(2, 2, {0.25, 0.5, 0.75, 1}));
  EXPECT_TRUE(std::isinf((a / 0.0)[1]));

  const realmat z = make(1, 2, {0.0, -0.0});
  const realmat nz = -z;
  EXPECT_TRUE(std::signbit(nz[1]));
  EXPECT_FALSE(std::signbit(nz[2]));

  const realmat n;
  const realmat c = make(2, 1, {1, 2});
  struct bad {
    std::function<void()> op;
    std::string msg;
  };
  const std::vector<bad> cases = {
      {[&] { (void)(n + n); }, "Error, realmat, operator +, null matrix."},
      {[&] { (void)(n + a); }, "Error, realmat, operator +, matrices not conformable."},
      {[&] { (void)(a + c); }, "Error, realmat, operator +, matrices not conformable."},
      {[&] { (void)(+n); }, "Error, realmat, operator +, null matrix."},
      {[&] { (void)(n - n); }, "Error, realmat, operator -, null matrix."},
      {[&] { (void)(a - n); }, "Error, realmat, operator -, matrices not conformable."},
      {[&] { (void)(-n); }, "Error, realmat, operator -, null matrix."},
      {[&] { (void)(n * n); }, "Error, realmat, operator *, null matrix."},
      {[&] { (void)(n * a); }, "Error, realmat, operator *, matrices not conformable."},
      {[&] { (void)(2.0 * n); }, "Error, realmat, operator *, null matrix."},
      {[&] { (void)(n * 2.0); }, "Error, realmat, operator *, null matrix."},
      {[&] { (void)(n / 2.0); }, "Error, realmat, operator /, null matrix."},
      {[&] { (void)(n / 2); }, "Error, realmat, operator /, null matrix."},
  };
  for (const bad& b2 : cases) EXPECT_LIB_ERROR(b2.op(), b2.msg);
}

TEST(realmat, product_matches_hand_computation) {
  // [1 2 3; 4 5 6] * [7 8; 9 10; 11 12] = [58 64; 139 154]
  const realmat a = make(2, 3, {1, 4, 2, 5, 3, 6});
  const realmat b = make(3, 2, {7, 9, 11, 8, 10, 12});
  const realmat c = a * b;
  EXPECT_TRUE(c == make(2, 2, {58, 139, 64, 154}));
  const realmat dot = make(1, 3, {1, 2, 3}) * make(3, 1, {4, 5, 6});
  EXPECT_EQ(rows(dot), 1);
  EXPECT_EQ(cols(dot), 1);
  EXPECT_EQ(dot[1], 32.0);
  const realmat outer = make(3, 1, {1, 2, 3}) * make(1, 2, {1, -1});
  EXPECT_TRUE(outer == make(3, 2, {1, 2, 3, -1, -2, -3}));
  EXPECT_LIB_ERROR(a * a, "Error, realmat, operator *, matrices not conformable.");
}

TEST(realmat, product_accumulates_from_zero_in_ascending_inner_index) {
  // 1e16 + 1 - 1e16 is 0 in ascending order, but 1 in other orders.
  const realmat a = make(1, 3, {1e16, 1, -1e16});
  const realmat one(3, 1, 1.0);
  EXPECT_EQ((a * one)[1], 0.0);
  const realmat a2 = make(2, 3, {1e16, 1e16, 1, 1, -1e16, -1e16});
  const realmat c = a2 * realmat(3, 2, 1.0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(c[k], 0.0);
  // From +0: a sum of negative zeros is +0.
  const realmat nz = make(1, 2, {-0.0, -0.0});
  EXPECT_FALSE(std::signbit((nz * make(2, 1, {1, 1}))[1]));
  EXPECT_FALSE(std::signbit((make(2, 1, {-0.0, -0.0}) * make(1, 1, {1}))[1]));
}

TEST(realmat, product_sizes_beyond_int_are_refused) {
  const realmat col(65536, 1, 1.0);
  const realmat row(1, 65536, 1.0);
  EXPECT_LIB_ERROR(col * row, "Error, realmat, operator *, operator new failed.");
}

TEST(realmat, comparisons_are_elementwise) {
  const realmat n;
  EXPECT_TRUE(n == n);
  EXPECT_TRUE(n <= n);
  EXPECT_TRUE(n >= n);
  EXPECT_FALSE(n < n);
  EXPECT_FALSE(n > n);
  EXPECT_FALSE(n != n);

  const realmat col = make(2, 1, {1, 2});
  const realmat row = make(1, 2, {1, 2});
  EXPECT_FALSE(col == row);
  EXPECT_TRUE(col != row);
  EXPECT_FALSE(col <= row);
  EXPECT_FALSE(col >= row);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct cmp_case {
    std::vector<double> a, b;
    bool eq, lt, le, gt, ge;
  };
  const std::vector<cmp_case> cases = {
      {{1, 2}, {2, 3}, false, true, true, false, false},
      {{1, 3}, {2, 3}, false, false, true, false, false},
      {{2, 3}, {1, 3}, false, false, false, false, true},
      {{1, 2}, {1, 2}, true, false, true, false, true},
      {{1, nan}, {2, 0}, false, true, true, false, false},
      {{nan, nan}, {nan, nan}, false, true, true, true, true},
  };
  for (const cmp_case& c : cases) {
    const realmat a = make(1, 2, c.a);
    const realmat b = make(1, 2, c.b);
    EXPECT_EQ(a == b, c.eq);
    EXPECT_EQ(a != b, !c.eq);
    EXPECT_EQ(a < b, c.lt);
    EXPECT_EQ(a <= b, c.le);
    EXPECT_EQ(a > b, c.gt);
    EXPECT_EQ(a >= b, c.ge);
  }
}

TEST(realmat, fill_cbind_rbind_diag) {
  realmat a(2, 2);
  fill(a, 3.0);
  EXPECT_TRUE(a == realmat(2, 2, 3.0));
  realmat n;
  fill(n, 1.0);
  expect_null(n);

  const realmat c1 = make(2, 1, {1, 2});
  const realmat c2 = make(2, 2, {3, 4, 5, 6});
  EXPECT_TRUE(cbind(c1, c2) == make(2, 3, {1, 2, 3, 4, 5, 6}));
  const realmat r1 = make(1, 2, {1, 2});
  EXPECT_TRUE(rbind(r1, c2) == make(3, 2, {1, 3, 4, 2, 5, 6}));
  EXPECT_LIB_ERROR(cbind(r1, c2), "Error, realmat, cbind, matrices not conformable.");
  EXPECT_LIB_ERROR(cbind(n, n), "Error, realmat, cbind, null matrix.");
  EXPECT_LIB_ERROR(rbind(c1, c2), "Error, realmat, rbind, matrices not conformable.");
  EXPECT_LIB_ERROR(rbind(n, n), "Error, realmat, rbind, null matrix.");

  EXPECT_TRUE(diag(make(3, 1, {1, 2, 3})) == make(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3}));
  EXPECT_TRUE(diag(make(1, 1, {7})) == make(1, 1, {7}));
  EXPECT_LIB_ERROR(diag(r1), "Error, realmat, diag, input is not a vector.");
  EXPECT_LIB_ERROR(diag(n), "Error, realmat, diag, null matrix.");
}

TEST(realmat, diag_size_beyond_int_is_refused) {
  EXPECT_LIB_ERROR(diag(realmat(65536, 1, 1.0)), "Error, realmat, diag, operator new failed.");
}

} // namespace
