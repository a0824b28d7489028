/*
 * Pins down the behaviour of a dense matrix of doubles with 1-based indexes and column-wise
 * storage: shapes, arithmetic, comparison, selection, sorting, use as a map key, and its text file
 * form. Exact error and warning texts are part of what is tested, as is the order in which bad
 * input is diagnosed. The file tests run one body of texts and values through both the stream and
 * the named-file forms, which must agree byte for byte and bit for bit. A failed read returns 0
 * and keeps its target, so warnings are what tell it from a null matrix.
 */
#include "realmat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "support/allocation_counter.h"
#include "support/dev_full.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"
#include "support/scratch_test.h"
#include "support/text_files.h"

namespace {

using testsupport::make;

// A null matrix has zero rows, zero columns, zero length and a null data pointer, all four
// together.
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
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(a[k], 1.5);
  expect_null(realmat());
  EXPECT_LIB_ERROR(realmat(0, 3), "Error, realmat, realmat, number of rows not positive.");
  // An explicit 0 x 0 is refused although the default constructor makes just that shape. Rows are
  // tested before columns, so the message speaks of rows.
  EXPECT_LIB_ERROR(realmat(0, 0), "Error, realmat, realmat, number of rows not positive.");
  EXPECT_LIB_ERROR(realmat(2, -1), "Error, realmat, realmat, number of columns not positive.");
}

TEST(realmat, sizes_beyond_int_are_refused_as_allocation_failures) {
  // 65536 * 65536 wraps to 0 in int arithmetic.
  EXPECT_LIB_ERROR(realmat(65536, 65536), "Error, realmat, realmat, operator new failed.");
  // 65537 * 65537 wraps to 131073 in 32 bits, a plausible positive length, so looking for a
  // product that isn't positive would not catch it.
  EXPECT_LIB_ERROR(realmat(65537, 65537, 0.0), "Error, realmat, realmat, operator new failed.");
  realmat a(2, 2, 1.0);
  EXPECT_LIB_ERROR(a.resize(65536, 65536), "Error, realmat, resize, operator new failed.");
  // A refused resize must leave shape and contents as they were, so the size has to be tested
  // before the old storage is touched.
  EXPECT_EQ(len(a), 4);
  EXPECT_EQ(a[4], 1.0);
}

TEST(realmat, linear_and_two_index_access_are_range_tested) {
  // Elements are listed column by column: a(i, j) is element (j - 1) * rows + i. So a(2, 2) is
  // element 2 + 2 = 4 and a(1, 3) is element 4 + 1 = 5.
  realmat a = make(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(a[4], 4.0);
  EXPECT_EQ(a(2, 2), 4.0);
  EXPECT_EQ(a(1, 3), 5.0);
  // Addresses are compared, not values: check must hand out the element itself and not a copy.
  EXPECT_EQ(&a.check(2, 2), &a[4]);
  EXPECT_EQ(&a.check(6), &a[6]);
  const realmat& ca = a;
  EXPECT_EQ(ca(2, 3), 6.0);
  const std::string range = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";
  // Row 3 of column 1 would map to linear position 3, which exists, so testing the linear position
  // alone is not enough; each index needs its own test.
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
  c = a; // assigning to a null matrix takes the source's shape
  EXPECT_EQ(rows(c), 2);
  EXPECT_EQ(cols(c), 2);
  EXPECT_MATRIX_EQ(c, a);
  // Equal contents at different addresses show that the assignment copied the elements and didn't
  // share the storage.
  EXPECT_NE(xptr(c), xptr(a));
  // Self-assignment must not release the storage before it has been read.
  c = c;
  EXPECT_MATRIX_EQ(c, a);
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
  // Shrinking keeps the first elements in linear order, not the upper left block. The new a(1, 2)
  // is 3, which stood at a(3, 1) before.
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(a[k], k);
  // Growth from 4 to 16 elements is tested for its length alone; nothing is promised here about
  // the contents. The next resize passes a fill value and does set them.
  a.resize(4, 4);
  EXPECT_EQ(len(a), 16);
  a.resize(1, 3, 2.5);
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(a[k], 2.5);
  // Both counts zero is the one way to a null matrix through resize. A single zero is an error,
  // and so is 0 x 0 with a fill value.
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
  EXPECT_MATRIX_EQ(a, make(2, 1, {11, 22}));
  a -= b;
  EXPECT_MATRIX_EQ(a, make(2, 1, {1, 2}));
  ++a;
  EXPECT_MATRIX_EQ(a, make(2, 1, {2, 3}));
  --a;
  // The postfix forms return the values from before the step, so old must be an independent copy
  // while a moves on.
  realmat old = a++;
  EXPECT_MATRIX_EQ(old, make(2, 1, {1, 2}));
  EXPECT_MATRIX_EQ(a, make(2, 1, {2, 3}));
  old = a--;
  EXPECT_MATRIX_EQ(old, make(2, 1, {2, 3}));
  EXPECT_MATRIX_EQ(a, make(2, 1, {1, 2}));

  realmat n;
  const realmat row = make(1, 2, {1, 2});
  // The row has as many elements as a, two, but another shape; comparing lengths would let it
  // through.
  EXPECT_LIB_ERROR(a += row, "Error, realmat, operator +=, matrices not conformable.");
  // Two null matrices agree in shape, so they pass the conformity test and it is the null test
  // that stops them.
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
  EXPECT_MATRIX_EQ(a + b, make(2, 2, {1.5, 1, 5, 12}));
  EXPECT_MATRIX_EQ(a - b, make(2, 2, {0.5, 3, 1, -4}));
  EXPECT_MATRIX_EQ(+a, a);
  EXPECT_MATRIX_EQ(2.0 * a, make(2, 2, {2, 4, 6, 8}));
  EXPECT_MATRIX_EQ(a * 2.0, make(2, 2, {2, 4, 6, 8}));
  EXPECT_MATRIX_EQ(a / 2.0, make(2, 2, {0.5, 1, 1.5, 2}));
  EXPECT_MATRIX_EQ(a / 4, make(2, 2, {0.25, 0.5, 0.75, 1}));
  EXPECT_TRUE(std::isinf((a / 0.0)[1]));

  const realmat z = make(1, 2, {0.0, -0.0});
  const realmat nz = -z;
  // Negation must flip the sign bit. Computing 0.0 - x would give +0 for x = +0 and fail here.
  EXPECT_TRUE(std::signbit(nz[1]));
  EXPECT_FALSE(std::signbit(nz[2]));

  const realmat n;
  const realmat c = make(2, 1, {1, 2});
  struct bad {
    // The operation is held as a callable so that it runs, and fails, inside EXPECT_LIB_ERROR and
    // not while the table is being built.
    std::function<void()> op;
    std::string msg;
  };
  // A null matrix paired with a full one is reported as not conformable; the null message appears
  // when the shapes agree or there is a single matrix operand.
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
  for (const bad& b2 : cases)
    EXPECT_LIB_ERROR(b2.op(), b2.msg);
}

TEST(realmat, product_matches_hand_computation) {
  // [1 2 3; 4 5 6] * [7 8; 9 10; 11 12] = [58 64; 139 154]
  const realmat a = make(2, 3, {1, 4, 2, 5, 3, 6});
  // Stored by columns, so the columns are (7, 9, 11) and (8, 10, 12). The first element of the
  // product is 1 * 7 + 2 * 9 + 3 * 11 = 58, and the result too is listed by columns.
  const realmat b = make(3, 2, {7, 9, 11, 8, 10, 12});
  const realmat c = a * b;
  EXPECT_MATRIX_EQ(c, make(2, 2, {58, 139, 64, 154}));
  const realmat dot = make(1, 3, {1, 2, 3}) * make(3, 1, {4, 5, 6});
  EXPECT_EQ(rows(dot), 1);
  EXPECT_EQ(cols(dot), 1);
  EXPECT_EQ(dot[1], 32.0);
  const realmat outer = make(3, 1, {1, 2, 3}) * make(1, 2, {1, -1});
  EXPECT_MATRIX_EQ(outer, make(3, 2, {1, 2, 3, -1, -2, -3}));
  EXPECT_LIB_ERROR(a * a, "Error, realmat, operator *, matrices not conformable.");
}

TEST(realmat, product_accumulates_from_zero_in_ascending_inner_index) {
  // 1e16 + 1 - 1e16 is 0 in ascending order, but 1 in other orders.
  const realmat a = make(1, 3, {1e16, 1, -1e16});
  // Doubles near 1e16 lie 2 apart, so 1e16 + 1 rounds back to 1e16 and the 1 is lost before -1e16
  // is added. Reordering the sum, for speed say, would show up as a 1.
  const realmat one(3, 1, 1.0);
  EXPECT_EQ((a * one)[1], 0.0);
  // Both rows are again 1e16, 1, -1e16, so all four elements of the 2 x 2 product must show the
  // same loss.
  const realmat a2 = make(2, 3, {1e16, 1e16, 1, 1, -1e16, -1e16});
  const realmat c = a2 * realmat(3, 2, 1.0);
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(c[k], 0.0);
  // From +0: a sum of negative zeros is +0.
  const realmat nz = make(1, 2, {-0.0, -0.0});
  // -0 + -0 is -0, but +0 + -0 is +0, so the sign tells whether the sum started from zero or from
  // its first term. The next line asks the same of products with a single term.
  EXPECT_FALSE(std::signbit((nz * make(2, 1, {1, 1}))[1]));
  EXPECT_FALSE(std::signbit((make(2, 1, {-0.0, -0.0}) * make(1, 1, {1}))[1]));
}

TEST(realmat, product_sizes_beyond_int_are_refused) {
  // The operands are small, but their product would have 65536 * 65536 elements, which is beyond
  // int; the size of the result must be tested before it is allocated.
  const realmat col(65536, 1, 1.0);
  const realmat row(1, 65536, 1.0);
  EXPECT_LIB_ERROR(col * row, "Error, realmat, operator *, operator new failed.");
}

TEST(realmat, comparisons_are_elementwise) {
  const realmat n;
  EXPECT_MATRIX_EQ(n, n);
  // With no elements to look at, a bare elementwise < would hold vacuously. Null matrices count as
  // equal instead: <= and >= are true, < and > are false.
  EXPECT_TRUE(n <= n);
  EXPECT_TRUE(n >= n);
  EXPECT_FALSE(n < n);
  EXPECT_FALSE(n > n);
  EXPECT_FALSE(n != n);

  const realmat col = make(2, 1, {1, 2});
  const realmat row = make(1, 2, {1, 2});
  // The elements are the same and the shapes differ. Matrices of different shape are unequal and
  // not ordered, so <= and >= fail as well.
  EXPECT_FALSE(col == row);
  EXPECT_TRUE(col != row);
  EXPECT_FALSE(col <= row);
  EXPECT_FALSE(col >= row);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct cmp_case {
    std::vector<double> a, b;
    bool eq, lt, le, gt, ge;
  };
  // The NaN rows fix how the ordering works: a relation fails when some element contradicts it.
  // For a < b that means a[k] >= b[k], which is false for a NaN, so {1, NaN} < {2, 0} holds. Two
  // NaN matrices satisfy all four orderings and yet are not equal.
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
    // != must be the exact negation of ==, also where NaNs make == false.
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
  EXPECT_MATRIX_EQ(a, realmat(2, 2, 3.0));
  realmat n;
  // Filling a null matrix does nothing and raises no error, unlike resize(0, 0, 1.0).
  fill(n, 1.0);
  expect_null(n);

  const realmat c1 = make(2, 1, {1, 2});
  const realmat c2 = make(2, 2, {3, 4, 5, 6});
  EXPECT_MATRIX_EQ(cbind(c1, c2), make(2, 3, {1, 2, 3, 4, 5, 6}));
  const realmat r1 = make(1, 2, {1, 2});
  // Stacking rows has to interleave the column-wise storage: the columns of the result are (1, 3,
  // 4) and (2, 5, 6). cbind can simply append one block of elements to the other.
  EXPECT_MATRIX_EQ(rbind(r1, c2), make(3, 2, {1, 3, 4, 2, 5, 6}));
  EXPECT_LIB_ERROR(cbind(r1, c2), "Error, realmat, cbind, matrices not conformable.");
  EXPECT_LIB_ERROR(cbind(n, n), "Error, realmat, cbind, null matrix.");
  EXPECT_LIB_ERROR(rbind(c1, c2), "Error, realmat, rbind, matrices not conformable.");
  EXPECT_LIB_ERROR(rbind(n, n), "Error, realmat, rbind, null matrix.");

  EXPECT_MATRIX_EQ(diag(make(3, 1, {1, 2, 3})), make(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3}));
  EXPECT_MATRIX_EQ(diag(make(1, 1, {7})), make(1, 1, {7}));
  // Only a column will do; the 1 x 2 row is refused.
  EXPECT_LIB_ERROR(diag(r1), "Error, realmat, diag, input is not a vector.");
  EXPECT_LIB_ERROR(diag(n), "Error, realmat, diag, null matrix.");
}

TEST(realmat, diag_size_beyond_int_is_refused) {
  // A column of 65536 elements is small, but its diagonal matrix has 65536 * 65536 elements,
  // beyond int.
  EXPECT_LIB_ERROR(diag(realmat(65536, 1, 1.0)), "Error, realmat, diag, operator new failed.");
}

// --- selections, sorting and the map key order -----------------------------

// A 3 x 2 matrix with distinct elements: A(i, j) = 10 i + j.
realmat a32() { return make(3, 2, {11, 21, 31, 12, 22, 32}); }

TEST(realmat_select, index_string_table) {
  const realmat a = a32();
  struct sel {
    const char* r;
    const char* c;
    realmat expected;
  };
  // A blank string selects everything. Positions are taken in the order given and may repeat or
  // descend. Those outside the matrix are dropped without an error: "2,9" leaves row 2, and when
  // nothing is left, as with "0,4" on three rows, the result is null.
  const std::vector<sel> cases = {
      {"", "", a},
      {"3:1", "", make(3, 2, {31, 21, 11, 32, 22, 12})},
      {"1,1", "2", make(2, 1, {12, 12})},
      {"0,4", "", realmat()},
      {"5", "1", realmat()},
      {"2,9", "1,2", make(1, 2, {21, 22})},
      {" ", "2,1,2", make(3, 3, {12, 22, 32, 11, 21, 31, 12, 22, 32})},
  };
  for (const sel& c : cases) {
    const realmat got = a(c.r, c.c);
    EXPECT_EQ(rows(got), rows(c.expected)) << c.r << " / " << c.c;
    EXPECT_MATRIX_EQ(got, c.expected) << c.r << " / " << c.c;
  }
}

TEST(realmat_select, intvec_and_mixed_forms) {
  const realmat a = a32();
  // An empty intvec stands for all positions, just as the empty string does.
  const intvec none;
  EXPECT_MATRIX_EQ(a(none, none), a);
  EXPECT_MATRIX_EQ(a(intvec("3,1"), intvec("2")), make(2, 1, {32, 12}));
  EXPECT_MATRIX_EQ(a(intvec("3,1"), "2"), make(2, 1, {32, 12}));
  EXPECT_MATRIX_EQ(a("3,1", intvec("2")), make(2, 1, {32, 12}));
  EXPECT_MATRIX_EQ(a(2, none), make(1, 2, {21, 22}));
  EXPECT_MATRIX_EQ(a(2, ""), make(1, 2, {21, 22}));
  EXPECT_MATRIX_EQ(a(2, "2,2"), make(1, 2, {22, 22}));
  EXPECT_MATRIX_EQ(a(none, 2), make(3, 1, {12, 22, 32}));
  EXPECT_MATRIX_EQ(a("2:3", 1), make(2, 1, {21, 31}));
  // Out-of-range positions are dropped when they come in a string, but a plain int out of range is
  // an error, as the calls with 4, 0 and 3 below show.
  EXPECT_EQ(len(a(1, "7")), 0);
  EXPECT_EQ(len(a("0", 1)), 0);
  EXPECT_EQ(len(realmat()(none, none)), 0);
  EXPECT_EQ(len(realmat()("1", "1")), 0);

  EXPECT_LIB_ERROR(a(4, ""), "Error, realmat, operator (), row index out of range");
  EXPECT_LIB_ERROR(a(0, none), "Error, realmat, operator (), row index out of range");
  EXPECT_LIB_ERROR(a("", 3), "Error, realmat, operator (), column index out of range");
  EXPECT_LIB_ERROR(a(none, 0), "Error, realmat, operator (), column index out of range");
  EXPECT_LIB_ERROR(a("x", ""), "Error, intvec, intvec, bad input string: x");
  EXPECT_LIB_ERROR(a("", "y"), "Error, intvec, intvec, bad input string: y");
  // With both strings bad the message names the column string. Changing the order in which the two
  // are converted would change which one is reported.
  EXPECT_LIB_ERROR(a("x", "y"), "Error, intvec, intvec, bad input string: y");
  EXPECT_LIB_ERROR(a(1, "q"), "Error, intvec, intvec, bad input string: q");
}

TEST(realmat_select, result_sizes_beyond_int_are_refused) {
  // Repeated positions make a selection larger than its source: 65536 rows
  // times 65536 columns wraps to 0 in int arithmetic.
  const realmat one(1, 1, 2.0);
  // Each position is 1, which exists in the 1 x 1 source, so none is dropped and the full result
  // size is reached.
  const intvec many(65536, 1);
  const std::string msg = "Error, realmat, operator (), operator new failed.";
  EXPECT_LIB_ERROR(one(many, many), msg);
}

// Rows (3, 1), (1, 2), (3, 0), (1, 1).
realmat sort_fixture() { return make(4, 2, {3, 1, 3, 1, 1, 2, 0, 1}); }

TEST(realmat_sort, stable_passes_with_the_last_key_primary) {
  struct sort_case {
    const char* keys;
    std::vector<int> order;
  };
  // There is one stable pass per key, from left to right. For "2,1" the pass on column 2 gives
  // rows 3, 1, 4, 2 and the pass on column 1 then gives 4, 2, 3, 1. A negative key sorts downwards
  // and keeps ties in their order. Keys that name no column, such as 0, 5 or -3, are skipped.
  const std::vector<sort_case> cases = {
      {"1", {2, 4, 1, 3}},   {"-1", {1, 3, 2, 4}},   {"2,1", {4, 2, 3, 1}},
      {"1,2", {3, 4, 1, 2}}, {"0", {1, 2, 3, 4}},    {"5", {1, 2, 3, 4}},
      {"", {1, 2, 3, 4}},    {"-3,7", {1, 2, 3, 4}}, {"-2", {2, 1, 4, 3}},
  };
  for (const sort_case& c : cases) {
    const realmat before = sort_fixture();
    realmat a = before;
    const intvec p = a.sort(c.keys);
    ASSERT_EQ(len(p), 4) << c.keys;
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(p[i], c.order[static_cast<size_t>(i - 1)]) << c.keys << " row " << i;
      // p[i] is the old number of the row now at place i. Both columns are compared because whole
      // rows must move, not just the key.
      EXPECT_EQ(a(i, 1), before(p[i], 1));
      EXPECT_EQ(a(i, 2), before(p[i], 2));
    }
  }
  realmat a = sort_fixture();
  const intvec p1 = a.sort(1);
  EXPECT_EQ(p1[1], 2);
  realmat b = sort_fixture();
  const intvec p2 = b.sort(intvec("-1"));
  EXPECT_EQ(p2[1], 1);
  EXPECT_EQ(p2[2], 3);
  realmat n;
  EXPECT_LIB_ERROR(n.sort(1), "Error, realmat, sort, null matrix.");
  EXPECT_LIB_ERROR(a.sort("1;2"), "Error, intvec, intvec, bad input string: 1;2");
}

TEST(realmat_sort, nan_keys_sort_after_every_number_in_both_directions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  realmat a = make(5, 1, {nan, 2, nan, -1, 3});
  // The numbers are -1, 2, 3 at rows 4, 2 and 5; the NaNs of rows 1 and 3 follow in their old
  // order.
  const intvec up = a.sort(1);
  EXPECT_EQ(up[1], 4);
  EXPECT_EQ(up[2], 2);
  EXPECT_EQ(up[3], 5);
  EXPECT_EQ(up[4], 1); // NaNs keep their order
  EXPECT_EQ(up[5], 3);
  realmat b = make(5, 1, {nan, 2, nan, -1, 3});
  // Descending is not the ascending order reversed: the numbers turn round to rows 5, 2, 4, but
  // the NaNs stay last and still in the order 1, 3.
  const intvec down = b.sort(-1);
  EXPECT_EQ(down[1], 5);
  EXPECT_EQ(down[2], 2);
  EXPECT_EQ(down[3], 4);
  EXPECT_EQ(down[4], 1);
  EXPECT_EQ(down[5], 3);
  EXPECT_TRUE(std::isnan(b[4]));
}

TEST(realmat_cmp, lexicographic_in_storage_order) {
  const realmat_cmp less;
  // The first pair of elements that differ decides, so 1 < 2 settles it and the 5 and 0 behind are
  // not looked at.
  EXPECT_TRUE(less(make(2, 1, {1, 5}), make(2, 1, {2, 0})));
  EXPECT_FALSE(less(make(2, 1, {2, 0}), make(2, 1, {1, 5})));
  EXPECT_TRUE(less(make(2, 1, {1, 2}), make(2, 1, {1, 3})));
  EXPECT_FALSE(less(make(2, 1, {1, 2}), make(2, 1, {1, 2})));
  EXPECT_FALSE(less(make(2, 1, {1, 2}), make(1, 2, {1, 2}))); // shapes are not compared
  EXPECT_FALSE(less(make(1, 2, {1, 2}), make(2, 1, {1, 2})));
  EXPECT_FALSE(less(realmat(), realmat()));
  // Different lengths are an error and not an ordering, so the keys of one map must have equal
  // length.
  EXPECT_LIB_ERROR(less(make(2, 1, {1, 2}), make(3, 1, {1, 2, 3})),
                   "Error, realmat, realmat_cmp, lengths differ");
}

TEST(realmat_cmp, nan_orders_after_numbers_and_keeps_a_strict_weak_order) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const realmat_cmp less;
  const realmat n1 = make(2, 1, {1, nan});
  const realmat n2 = make(2, 1, {1, nan});
  const realmat big = make(2, 1, {1, inf});
  EXPECT_FALSE(less(n1, n2));
  EXPECT_FALSE(less(n2, n1));
  // NaN comes after infinity too. In the check two lines down 1 < 2 decides before the NaN is
  // reached.
  EXPECT_TRUE(less(big, n1));
  EXPECT_FALSE(less(n1, big));
  EXPECT_TRUE(less(n1, make(2, 1, {2, 0})));

  // Irreflexive, asymmetric and transitive over a set of keys with NaNs.
  const std::vector<realmat> keys = {
      make(2, 1, {nan, 1}),  make(2, 1, {1, nan}), make(2, 1, {1, 0}),    make(2, 1, {nan, nan}),
      make(2, 1, {-inf, 2}), make(2, 1, {1, nan}), make(2, 1, {-0.0, 3}), make(2, 1, {0.0, 3})};
  for (const realmat& x : keys) {
    EXPECT_FALSE(less(x, x));
    for (const realmat& y : keys) {
      EXPECT_FALSE(less(x, y) && less(y, x));
      for (const realmat& z : keys) {
        // "If x < y and y < z then x < z", written as a disjunction.
        EXPECT_TRUE(!(less(x, y) && less(y, z)) || less(x, z));
        // Two keys are equivalent when neither is less, and that must be transitive as well. With
        // a bare < a NaN would be equivalent to 1 and to 2, which are not equivalent to each
        // other, and a std::map would lose its order.
        const bool exy = !less(x, y) && !less(y, x);
        const bool eyz = !less(y, z) && !less(z, y);
        const bool exz = !less(x, z) && !less(z, x);
        EXPECT_TRUE(!(exy && eyz) || exz);
      }
    }
  }
  std::map<realmat, int, realmat_cmp> m;
  for (size_t k = 0; k < keys.size(); ++k)
    m[keys[k]] = static_cast<int>(k);
  EXPECT_EQ(m.size(), 6u); // {1, NaN} twice and the two signed zeros are one key each
  // A freshly made key with a NaN is found, because the map looks for equivalence under
  // realmat_cmp and not for ==, which a NaN never satisfies.
  EXPECT_EQ(m.count(make(2, 1, {1, nan})), 1u);
  // The smallest key is {-inf, 2}, stored with its index 4.
  EXPECT_EQ(m.begin()->second, 4);
}

// --- matrix text file --------------------------------------------------------

struct bad {
  std::string text;
  // cnt is the number of elements taken before the read stopped. In the first case it equals the
  // full count: the text ends right after the last digit, where a longer number may have been cut
  // short, so the reader insists on something following it.
  std::string warning;
};

// Matrix texts the reader refuses, each with its warning.
std::vector<bad> refusal_cases() {
  // 50000 * 50000 is 2.5e9, beyond int, and is refused from the header alone. 40000 * 50000 is
  // 2e9, which fits, so that case goes on to the elements and stops after two. A row count of
  // 2147483647 is refused as a number, while 2147483646 passes and fails on the product.
  return {
      {"2\n2\n1\n3\n2\n4", "Warning, realmat, vecread, read failed, cnt = 4"},
      {"2\n2\n1\n3\n2\n", "Warning, realmat, vecread, read failed, cnt = 3"},
      {"2\n2\n1\nx\n2\n4\n", "Warning, realmat, vecread, read failed, cnt = 1"},
      // Only the words the writer produces for non-finite values are read.
      {"1\n2\nnanx\n1\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\ninfinity\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\n+inf\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\n- inf\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\nNaN\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\nin\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n2\n1\ninf", "Warning, realmat, vecread, read failed, cnt = 2"},
      {"1\n1\n--1\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\n1e999\n", "Warning, realmat, vecread, read failed, cnt = 0"},
      {"2", "Warning, realmat, vecread, read error."},
      {"2\n", "Warning, realmat, vecread, read error."},
      {"", "Warning, realmat, vecread, read error."},
      {"2\n2", "Warning, realmat, vecread, read error."},
      {"2.0\n2\n", "Warning, realmat, vecread, invalid number of rows."},
      {"-1\n2\n", "Warning, realmat, vecread, invalid number of rows."},
      {"2147483647\n1\n", "Warning, realmat, vecread, invalid number of rows."},
      {"abc\n2\n", "Warning, realmat, vecread, invalid number of rows."},
      {"2\n2x\n", "Warning, realmat, vecread, invalid number of cols."},
      {"2\n-3\n", "Warning, realmat, vecread, invalid number of cols."},
      {"50000\n50000\n", "Warning, realmat, vecread, matrix too big."},
      {"2147483646\n2\n", "Warning, realmat, vecread, matrix too big."},
      // A corrupt header in a truncated file costs only what is present.
      {"40000\n50000\n1\n2\n", "Warning, realmat, vecread, read failed, cnt = 2"},
  };
}

TEST(realmat_file, writes_the_documented_lines_and_reads_them_back) {
  const realmat a = make(2, 2, {1, 3, 2, 4});
  std::stringstream ss;
  EXPECT_EQ(vecwrite(ss, a), 4);
  // First the rows, then the columns, then one element to a line in storage order. Sixteen digits
  // after the point make seventeen significant ones, enough to give back any finite double
  // exactly.
  EXPECT_EQ(ss.str(), "2\n2\n1.0000000000000000e+00\n3.0000000000000000e+00\n"
                      "2.0000000000000000e+00\n4.0000000000000000e+00\n");
  realmat b;
  EXPECT_EQ(vecread(ss, b), 4);
  EXPECT_MATRIX_EQ(b, a);
  EXPECT_EQ(rows(b), 2);

  std::stringstream empty;
  // The return value 0 belongs to a null matrix here, and elsewhere also to a failure; the header
  // of two zeros is still written.
  EXPECT_EQ(vecwrite(empty, realmat()), 0);
  EXPECT_EQ(empty.str(), "0\n0\n");
}

TEST(realmat_file, round_trip_is_bit_exact) {
  const double values[] = {-0.0,
                           0.0,
                           std::numeric_limits<double>::denorm_min(),
                           -4.9406564584124654e-324 * 3,
                           2.2250738585072009e-308,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           0.1,
                           1.0 / 3.0,
                           std::nextafter(1.0, 2.0),
                           -123456789.123456789};
  const int n = static_cast<int>(sizeof values / sizeof values[0]);
  // Two rows need an even number of values. The twelve above give 2 x 6; with an odd count the
  // loop would run past the last element.
  realmat a(2, n / 2);
  for (int k = 1; k <= n; ++k)
    a[k] = values[k - 1];
  std::stringstream ss;
  ASSERT_EQ(vecwrite(ss, a), n);
  realmat b;
  ASSERT_EQ(vecread(ss, b), n);
  ASSERT_EQ(rows(b), 2);
  for (int k = 1; k <= n; ++k) {
    // Bytes are compared because == takes -0 and +0 for equal.
    EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof(double)), 0) << k;
  }
}

TEST(realmat_file, non_finite_values_are_written_as_the_stream_writes_them_and_read_back) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  realmat a(5, 1);
  a[1] = inf;
  a[2] = -inf;
  a[3] = nan;
  a[4] = -nan;
  a[5] = 1.0;
  std::stringstream ss;
  EXPECT_EQ(vecwrite(ss, a), 5);
  EXPECT_EQ(ss.str(), "5\n1\ninf\n-inf\nnan\n-nan\n1.0000000000000000e+00\n");
  realmat b;
  ASSERT_EQ(vecread(ss, b), 5);
  EXPECT_EQ(b[1], inf);
  EXPECT_EQ(b[2], -inf);
  EXPECT_TRUE(std::isnan(b[3]) && !std::signbit(b[3]));
  // A NaN equals nothing, so its kind and its sign are tested separately; the sign has to survive
  // the trip through the text.
  EXPECT_TRUE(std::isnan(b[4]) && std::signbit(b[4]));
  EXPECT_EQ(b[5], 1.0);
  // The same words without a header, and the last one at the end of a line.
  std::istringstream is("nan -inf\n");
  realmat c;
  ASSERT_EQ(vecread(is, c, 1, 2), 2);
  EXPECT_TRUE(std::isnan(c[1]));
  EXPECT_EQ(c[2], -inf);
}

TEST(realmat_file, round_trip_of_extreme_and_non_finite_values) {
  const double values[] = {-0.0,
                           0.0,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  const int n = static_cast<int>(sizeof values / sizeof values[0]);
  realmat a(n + 1, 1);
  for (int k = 1; k <= n; ++k)
    a[k] = values[k - 1];
  // The NaN sits outside the byte comparison and is tested with isnan alone, so its payload is
  // left open.
  a[n + 1] = std::numeric_limits<double>::quiet_NaN();
  std::stringstream ss;
  ASSERT_EQ(vecwrite(ss, a), n + 1);
  realmat b;
  ASSERT_EQ(vecread(ss, b), n + 1);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof(double)), 0) << k;
  }
  EXPECT_TRUE(std::isnan(b[n + 1]));
}

TEST(realmat_file, several_matrices_follow_one_another_in_one_stream) {
  std::stringstream ss;
  vecwrite(ss, make(1, 2, {1, 2}));
  vecwrite(ss, realmat());
  vecwrite(ss, make(2, 1, {3, 4}));
  // b starts out with an element so that reading the null matrix in the middle is seen to empty
  // it. The reader has to stop right after a matrix's last element, or the next header would be
  // damaged.
  realmat a, b(1, 1, 9.0), c;
  EXPECT_EQ(vecread(ss, a), 2);
  EXPECT_EQ(vecread(ss, b), 0);
  EXPECT_EQ(len(b), 0);
  EXPECT_EQ(vecread(ss, c), 2);
  EXPECT_MATRIX_EQ(c, make(2, 1, {3, 4}));
}

TEST(realmat_file, writer_leaves_precision_and_clears_the_floatfield) {
  std::stringstream ss;
  ss.precision(5);
  // The precision of 5 comes back after the call, but the fixed notation does not: the floatfield
  // is left empty, so a caller who wants it must set it again.
  ss.setf(std::ios::fixed, std::ios::floatfield);
  vecwrite(ss, make(1, 1, {0.5}));
  EXPECT_EQ(ss.precision(), 5);
  EXPECT_EQ(ss.flags() & std::ios::floatfield, std::ios::fmtflags(0));
}

TEST(realmat_file, bad_content_is_refused_with_a_warning_and_the_target_kept) {
  for (const bad& c : refusal_cases()) {
    realmat a = make(1, 2, {7, 8});
    std::istringstream is(c.text);
    EXPECT_LIB_WARN(vecread(is, a), c.warning);
    // The old contents must survive any refusal, so the reader may not reshape or overwrite its
    // target until the whole text has been accepted.
    EXPECT_MATRIX_EQ(a, make(1, 2, {7, 8})) << c.text;
  }
  // Under the printing handler the reader goes on and returns 0.
  testsupport::warning_log log;
  realmat a = make(1, 1, {5});
  std::istringstream is("2\n2\n1\n");
  // The same 0 is returned for a null matrix, so the warning is the sole sign of failure.
  EXPECT_EQ(vecread(is, a), 0);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "Warning, realmat, vecread, read failed, cnt = 1");
  EXPECT_MATRIX_EQ(a, make(1, 1, {5}));
}

TEST(realmat_file, zero_counts_give_the_null_matrix) {
  // A single zero count is enough. The reader can't just pass such a shape to the constructor or
  // to resize, which refuse 0 x 3.
  for (const char* text : {"0\n0\n", "0\n3\n", "4\n0\n"}) {
    realmat a(2, 2, 1.0);
    std::istringstream is(text);
    EXPECT_EQ(vecread(is, a), 0) << text;
    EXPECT_EQ(len(a), 0);
    EXPECT_EQ(xptr(a), nullptr);
  }
}

TEST(realmat_file, fixed_shape_reads_without_a_header) {
  realmat a;
  std::istringstream is("1 2 3 4 5 6\n");
  EXPECT_EQ(vecread(is, a, 3, 2), 6);
  // The numbers fill the columns in turn, so 1 2 3 is the first column and not the start of three
  // rows.
  EXPECT_MATRIX_EQ(a, make(3, 2, {1, 2, 3, 4, 5, 6}));
  std::istringstream zero("1\n");
  EXPECT_EQ(vecread(zero, a, 0, 4), 0);
  EXPECT_EQ(len(a), 0);

  realmat b = make(1, 1, {2});
  std::istringstream neg("1 2\n");
  EXPECT_LIB_WARN(vecread(neg, b, -1, 2), "Warning, realmat, vecread, invalid number of rows.");
  EXPECT_LIB_WARN(vecread(neg, b, 2, -1), "Warning, realmat, vecread, invalid number of cols.");
  // 65536 * 65536 wraps to 0 in int, which would pass for an empty matrix and empty b without a
  // word.
  EXPECT_LIB_WARN(vecread(neg, b, 65536, 65536), "Warning, realmat, vecread, matrix too big.");
  EXPECT_MATRIX_EQ(b, make(1, 1, {2}));
}

TEST(realmat_file, named_files_round_trip_and_missing_files_are_fatal) {
  const std::string name = "realmat_file_test.dat";
  const realmat a = make(2, 3, {1.5, -2, 1e-300, 4, 5e300, -0.0});
  EXPECT_EQ(vecwrite(name.c_str(), a), 6);
  realmat b;
  EXPECT_EQ(vecread(name.c_str(), b), 6);
  EXPECT_MATRIX_EQ(b, a);
  realmat c;
  {
    // The block closes the stream, so the text is in the file before vecread opens it.
    std::ofstream os(name);
    os << "1 2 3 4\n";
  }
  EXPECT_EQ(vecread(name.c_str(), c, 2, 2), 4);
  EXPECT_MATRIX_EQ(c, make(2, 2, {1, 2, 3, 4}));
  std::remove(name.c_str());
  // A file that can't be opened is an error, while one that opens and has bad content gives a
  // warning.
  EXPECT_LIB_ERROR(vecread("no/such/dir/m.dat", b),
                   "Error, realmat, vecread, cannot open no/such/dir/m.dat");
  EXPECT_LIB_ERROR(vecread("no/such/dir/m.dat", b, 1, 1),
                   "Error, realmat, vecread, cannot open no/such/dir/m.dat");
  EXPECT_LIB_ERROR(vecwrite("no/such/dir/m.dat", a),
                   "Error, realmat, vecwrite, cannot open no/such/dir/m.dat");
}

TEST(realmat_file, failing_output_streams_warn) {
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_LIB_WARN(vecwrite(bad, make(1, 1, {1})), "Warning, realmat, vecwrite, write error.");

  // A stream whose buffer accepts a fixed number of characters.
  struct limited : std::streambuf {
    int room;
    explicit limited(int n) : room(n) {}
    int_type overflow(int_type ch) override {
      // No put area is ever set, so each character comes through here and is counted. Returning
      // eof makes the stream go bad.
      if (room-- <= 0)
        return traits_type::eof();
      return ch;
    }
  };
  // The header "3\n1\n" is 4 characters and a line such as 1.0000000000000000e+00 with its newline
  // is 23. The 33 characters of room therefore end inside the second element line, and one
  // complete element is counted.
  limited buf(4 + 24 + 5); // header, one element line, part of the next
  std::ostream os(&buf);
  EXPECT_LIB_WARN(vecwrite(os, make(3, 1, {1, 2, 3})),
                  "Warning, realmat, vecwrite, write failed, cnt = 1");
}

// --- named matrix files that cannot be read or written -----------------------

class realmat_named_file : public testsupport::scratch_test {
protected:
  static void put(const char* name, const std::string& text) {
    // Binary mode keeps the bytes exactly as given, and the stream closes on return, so the file
    // is complete when the test reads it.
    std::ofstream os(name, std::ios::binary);
    os << text;
  }
};

TEST_F(realmat_named_file, a_failed_read_is_followed_by_a_warning_naming_the_file) {
  for (const bad& c : refusal_cases()) {
    put("m.dat", c.text);
    realmat a = make(1, 2, {7, 8});
    testsupport::warning_log log;
    EXPECT_EQ(vecread("m.dat", a), 0) << c.text;
    // The named form adds a line of its own after the reader's: the first says what is wrong with
    // the text, the second in which file.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{c.warning, "Warning, realmat, vecread, cannot read m.dat"}))
        << c.text;
    EXPECT_MATRIX_EQ(a, make(1, 2, {7, 8})) << c.text;
  }
  // Under the throwing handlers the reader's own warning comes first.
  put("short.dat", "2\n2\n1\n3\n2\n");
  realmat a;
  EXPECT_LIB_WARN(vecread("short.dat", a), "Warning, realmat, vecread, read failed, cnt = 3");
}

TEST_F(realmat_named_file, a_null_matrix_is_no_failure) {
  for (const char* text : {"0\n0\n", "0\n3\n", "4\n0\n"}) {
    put("null.dat", text);
    realmat a(2, 2, 1.0);
    testsupport::warning_log log;
    EXPECT_EQ(vecread("null.dat", a), 0) << text;
    // An empty log is what separates this 0 from the 0 of a failed read.
    EXPECT_TRUE(log.messages().empty()) << text;
    expect_null(a);
  }
  put("any.dat", "1 2\n");
  realmat b(1, 1, 3.0);
  testsupport::warning_log log;
  // A fixed shape with no elements gives a null matrix whatever the file holds, and leftover text
  // is no failure.
  EXPECT_EQ(vecread("any.dat", b, 0, 4), 0);
  EXPECT_TRUE(log.messages().empty());
  expect_null(b);
}

TEST_F(realmat_named_file, a_failed_fixed_shape_read_names_the_file) {
  struct fixed {
    std::string text;
    int r, c;
    std::string warning;
  };
  // The second text has all four numbers but nothing after the last one, so it is refused with cnt
  // = 4, the same rule as for files with a header.
  const std::vector<fixed> cases = {
      {"1 2 3\n", 2, 2, "Warning, realmat, vecread, read failed, cnt = 3"},
      {"1 2 3 4", 2, 2, "Warning, realmat, vecread, read failed, cnt = 4"},
      {"1 x 3 4\n", 2, 2, "Warning, realmat, vecread, read failed, cnt = 1"},
      {"1 2\n", -1, 2, "Warning, realmat, vecread, invalid number of rows."},
      {"1 2\n", 2, -1, "Warning, realmat, vecread, invalid number of cols."},
      {"1 2\n", 65536, 65536, "Warning, realmat, vecread, matrix too big."},
  };
  for (const fixed& c : cases) {
    put("f.dat", c.text);
    realmat a = make(1, 1, {5});
    testsupport::warning_log log;
    EXPECT_EQ(vecread("f.dat", a, c.r, c.c), 0) << c.text;
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{c.warning, "Warning, realmat, vecread, cannot read f.dat"}))
        << c.text;
    EXPECT_MATRIX_EQ(a, make(1, 1, {5})) << c.text;
  }
}

// A directory opens as a file but every read of it fails.
TEST_F(realmat_named_file, an_unreadable_file_warns_twice) {
  std::filesystem::create_directory("dir.dat");
  realmat a = make(1, 1, {5});
  testsupport::warning_log log;
  EXPECT_EQ(vecread("dir.dat", a), 0);
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"Warning, realmat, vecread, read error.",
                                      "Warning, realmat, vecread, cannot read dir.dat"}));
  // Clears the log so that the next comparison sees the messages of the second call alone.
  log.messages().clear();
  // With a given shape there is no header to miss, so the same unreadable file is reported as zero
  // elements read and not as a read error.
  EXPECT_EQ(vecread("dir.dat", a, 1, 1), 0);
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"Warning, realmat, vecread, read failed, cnt = 0",
                                      "Warning, realmat, vecread, cannot read dir.dat"}));
  EXPECT_MATRIX_EQ(a, make(1, 1, {5}));
}

// Every write to /dev/full fails for want of space. A matrix that fits in
// the stream's buffer fails only when the close flushes it; a larger one
// fails while its elements are written.
TEST_F(realmat_named_file, a_failed_write_warns_naming_the_file) {
  if (!testsupport::have_dev_full())
    GTEST_SKIP() << "no /dev/full on this system";
  std::filesystem::create_symlink("/dev/full", "full.dat");
  // Even the four bytes of a null matrix count: the writer must look at the outcome of the close,
  // since until then the buffered text has met no error.
  for (const realmat& small : {make(2, 2, {1, 3, 2, 4}), realmat()}) {
    testsupport::warning_log log;
    EXPECT_EQ(vecwrite("full.dat", small), 0);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Warning, realmat, vecwrite, cannot write full.dat"});
  }
  EXPECT_LIB_WARN(vecwrite("full.dat", make(1, 1, {1})),
                  "Warning, realmat, vecwrite, cannot write full.dat");

  const int n = 100000; // 2.4 MB of text
  const realmat big(n, 1, 0.5);
  testsupport::warning_log log;
  EXPECT_EQ(vecwrite("full.dat", big), 0);
  ASSERT_EQ(log.messages().size(), 2u);
  const std::string prefix = "Warning, realmat, vecwrite, write failed, cnt = ";
  // How many elements go through before the error shows depends on the buffering, so the message
  // is matched up to the number and the number is only bounded.
  ASSERT_EQ(log.messages()[0].compare(0, prefix.size(), prefix), 0) << log.messages()[0];
  const int cnt = std::stoi(log.messages()[0].substr(prefix.size()));
  EXPECT_GE(cnt, 0);
  EXPECT_LT(cnt, n);
  EXPECT_EQ(log.messages()[1], "Warning, realmat, vecwrite, cannot write full.dat");

  // The same matrix to an ordinary file is written whole, without a word.
  log.messages().clear();
  EXPECT_EQ(vecwrite("ok.dat", big), n);
  EXPECT_TRUE(log.messages().empty());
}

// --- the named forms read and write exactly as the stream forms ---------------

// The matrix file as a stream writes it with precision 16 in scientific
// notation, one insertion per element: the writer's bytes by definition.
std::string stream_text(const std::vector<double>& v, int r, int c,
                        std::ios::fmtflags flags = std::ios::fmtflags(0),
                        const std::locale& loc = std::locale::classic()) {
  std::ostringstream os;
  os.imbue(loc);
  // The caller's flags are in force for the two counts as well: with hex and showbase a row count
  // of 5 is written 0x5. Precision and notation are set after the header.
  os.flags(flags);
  os << r << "\n" << c << "\n";
  os.precision(16);
  // The mask replaces the notation and leaves the caller's other flags, such as showpos, in place.
  os.setf(std::ios::scientific, std::ios::floatfield);
  for (const double x : v)
    os << x << "\n";
  return os.str();
}

bool same_value(double a, double b) {
  // The text keeps a NaN's sign but not its payload, so only the sign is compared. Other values go
  // by bytes, which tells -0 from +0.
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Doubles over the whole range: random bit patterns (every exponent,
// subnormals, infinities and NaNs among them), random fractions and small
// integers, the neighbours of the powers of ten, the extremes, and exact
// ties at the seventeenth significant digit (an odd K / 2^f with 18 - f
// integer digits has 18 significant digits, the last a 5), which both
// conversions round to even.
std::vector<double> test_doubles() {
  std::vector<double> v;
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 g(20240611);
  for (int k = 0; k < 20000; ++k) {
    const std::uint64_t u = g();
    double d;
    std::memcpy(&d, &u, sizeof d);
    v.push_back(d);
  }
  for (int k = 0; k < 4000; ++k) {
    // The mask keeps the sign and the 52 fraction bits and clears the exponent, which leaves
    // subnormals. Uniform bit patterns hit that one exponent out of 2048 rarely.
    const std::uint64_t u = g() & 0x800fffffffffffffULL;
    double d;
    std::memcpy(&d, &u, sizeof d);
    v.push_back(d);
  }
  std::uniform_real_distribution<double> unif(0.0, 1.0);
  for (int k = 0; k < 4000; ++k) {
    v.push_back(unif(g));
    v.push_back(static_cast<double>(static_cast<int>(g() % 10000)) - 5000.0);
  }
  for (int e = -324; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    // The doubles on both sides of a power of ten are where a conversion may pick the wrong
    // exponent or carry into a new digit.
    for (const double q : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), -p})
      v.push_back(q);
  }
  const double dmax = std::numeric_limits<double>::max();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double dmin = std::numeric_limits<double>::min();
  for (const double q : {0.0, -0.0, dmax, -dmax, tiny, -tiny, dmin, -dmin, 2251799813685247.75,
                         2251799813685246.25, 0.5, 1e23, 1.0 / 3.0})
    v.push_back(q);
  for (int digits = 1; digits <= 16; ++digits) {
    const int f = 18 - digits;
    const double lo = std::ldexp(std::pow(10.0, digits - 1), f);
    // K / 2^f has the wanted number of integer digits when K lies from 10^(digits - 1) * 2^f up to
    // 10^digits * 2^f. For 16 digits f is 2, and the upper end is cut from 4e16 to 2^53, above
    // which not every integer is a double.
    const double hi = std::min(std::ldexp(std::pow(10.0, digits), f), 9007199254740992.0);
    if (lo >= hi)
      continue;
    for (int k = 0; k < 200; ++k) {
      std::uint64_t K = static_cast<std::uint64_t>(lo) + g() % static_cast<std::uint64_t>(hi - lo);
      // An odd K can't be reduced, so all f binary places are used and the decimal expansion ends
      // in a 5: for f = 2 the fractions are .25 and .75.
      K |= 1;
      if (static_cast<double>(K) >= hi)
        K -= 2;
      const double t = std::ldexp(static_cast<double>(K), -f);
      v.push_back(t);
      v.push_back(-t);
    }
  }
  return v;
}

TEST_F(realmat_named_file, doubles_round_trip_bit_for_bit_in_the_streams_bytes) {
  const std::vector<double> v = test_doubles();
  const int n = static_cast<int>(v.size());
  realmat a(n, 1);
  for (int k = 0; k < n; ++k)
    a[k + 1] = v[static_cast<size_t>(k)];
  const std::string expected = stream_text(v, n, 1);

  ASSERT_EQ(vecwrite("d.dat", a), n);
  // The texts are compared inside EXPECT_TRUE so that a mismatch doesn't print both of them, about
  // a megabyte each.
  EXPECT_TRUE(testsupport::read_file("d.dat") == expected);
  std::ostringstream os;
  ASSERT_EQ(vecwrite(os, a), n);
  EXPECT_TRUE(os.str() == expected);

  realmat b;
  ASSERT_EQ(vecread("d.dat", b), n);
  ASSERT_EQ(rows(b), n);
  int differ = 0;
  for (int k = 1; k <= n; ++k)
    differ += !same_value(a[k], b[k]);
  EXPECT_EQ(differ, 0);

  // The elements alone, read with a fixed shape.
  put("body.dat", expected.substr(expected.find('\n', expected.find('\n') + 1) + 1));
  realmat c;
  // The list has an odd length, 40945, so a shape of two rows takes 40944 elements and leaves the
  // last one in the file unread; that is not a failure.
  ASSERT_EQ(vecread("body.dat", c, 2, n / 2), 2 * (n / 2));
  differ = 0;
  for (int k = 1; k <= 2 * (n / 2); ++k)
    differ += !same_value(a[k], c[k]);
  EXPECT_EQ(differ, 0);
}

// Texts where std::from_chars and the stream's extraction part ways, or
// that only the stream path reads: each reads as the stream reads it.
TEST_F(realmat_named_file, every_trap_reads_as_the_stream_reads_it) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct trap {
    std::string text;
    std::vector<double> values; // read, or
    std::string warning;        // refused with this warning
  };
  // A dangling exponent such as 1e is refused, though a parser that backs up would read 1. Text
  // stuck to the last number is left alone, so 1.0e+00x is 1, but it stops the read if another
  // element is due. Overflow is refused, while underflow gives a zero that keeps its sign.
  // 2.4703282292062327e-324 lies just below half the smallest subnormal and becomes 0; the next
  // case lies just above and becomes that subnormal.
  const std::vector<trap> cases = {
      {"1\n1\n1e\n", {}, "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\n1e+\n", {}, "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\n1.5e-\n", {}, "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n2\n1e 5\n", {}, "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\n1.0e+00x\n", {1.0}, ""},
      {"1\n2\n1.0e+00x 2\n", {}, "Warning, realmat, vecread, read failed, cnt = 1"},
      {"1 1 1e5e5\n", {1e5}, ""},
      {"1 1 0x10\n", {0.0}, ""},
      {"1 1 1,5\n", {1.0}, ""},
      {std::string("1 1 1\0\n", 7), {1.0}, ""},
      {"1\n1\n1e-400\n", {0.0}, ""},
      {"1\n1\n-1e-400\n", {-0.0}, ""},
      {"1\n1\n2.4703282292062327e-324\n", {0.0}, ""},
      {"1\n1\n2.4703282292062328e-324\n", {tiny}, ""},
      {"1\n1\n1e-99999999999\n", {0.0}, ""},
      {"1 1 1.7976931348623159e308\n", {}, "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1 1 -1.7976931348623159e308\n", {}, "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1\n1\ninfinity\n", {}, "Warning, realmat, vecread, read failed, cnt = 0"},
      {"1 2 -inf -nan\n", {-inf, -nan}, ""},
      {"1 2 nan 5e-1\n", {nan, 0.5}, ""},
      {"1\n1\n+5\n", {5.0}, ""},
      {"1 1 +.5\n", {0.5}, ""},
      {"+2\n1\n5\n6\n", {5.0, 6.0}, ""},
      {"2\t1\r\n5\v6\f", {5.0, 6.0}, ""},
      {"1 1 5\t", {5.0}, ""},
      {"1\n1\n5", {}, "Warning, realmat, vecread, read failed, cnt = 1"},
      {"1 3 1 2 3", {}, "Warning, realmat, vecread, read failed, cnt = 3"},
      {"2 2 1 2 3 4 5\n", {1.0, 2.0, 3.0, 4.0}, ""},
      {"0\n0", {}, "Warning, realmat, vecread, read error."},
  };
  for (const trap& c : cases) {
    put("t.dat", c.text);
    realmat a = make(1, 1, {7});
    realmat b = make(1, 1, {7});
    std::istringstream is(c.text);
    testsupport::warning_log log;
    const int got = vecread("t.dat", a);
    // This has to be a copy: the log is cleared before the stream form runs, so that each form's
    // messages can be looked at separately.
    const std::vector<std::string> said = log.messages();
    log.messages().clear();
    // The stream form is the yardstick: the named form must return the same count for the same
    // bytes.
    EXPECT_EQ(vecread(is, b), got) << c.text;
    if (c.warning.empty()) {
      EXPECT_EQ(got, static_cast<int>(c.values.size())) << c.text;
      EXPECT_TRUE(said.empty()) << c.text;
      ASSERT_EQ(len(a), static_cast<int>(c.values.size())) << c.text;
      for (int k = 1; k <= len(a); ++k) {
        EXPECT_TRUE(same_value(a[k], c.values[static_cast<size_t>(k - 1)])) << c.text << " " << k;
        EXPECT_TRUE(same_value(b[k], a[k])) << c.text << " " << k;
      }
    } else {
      EXPECT_EQ(got, 0) << c.text;
      // The named form gives two messages and the stream form one, since a stream has no file name
      // to report.
      EXPECT_EQ(said, (std::vector<std::string>{c.warning,
                                                "Warning, realmat, vecread, cannot read t.dat"}))
          << c.text;
      EXPECT_EQ(log.messages(), std::vector<std::string>{c.warning}) << c.text;
      EXPECT_MATRIX_EQ(a, make(1, 1, {7})) << c.text;
    }
  }
  // With a count of zero the reader stops at the header, so what follows is neither read nor
  // complained about.
  put("null.dat", "0 0 junk");
  realmat z = make(1, 1, {7});
  EXPECT_EQ(vecread("null.dat", z), 0);
  expect_null(z);
}

// A numeric punctuation whose decimal point is a comma.
struct comma_point : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(realmat_file, stream_form_writes_in_the_streams_own_format) {
  const std::vector<double> v = {1.5, -0.0, 1e-310, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
  realmat a(5, 1);
  for (int k = 1; k <= 5; ++k)
    a[k] = v[static_cast<size_t>(k - 1)];
  // The locale takes ownership of the facet and deletes it with its last copy, so there is no
  // matching delete.
  const std::locale comma(std::locale::classic(), new comma_point);
  struct format {
    std::ios::fmtflags flags;
    std::locale loc;
  };
  const std::vector<format> formats = {
      {std::ios::fmtflags(0), std::locale::classic()},
      {std::ios::showpos, std::locale::classic()},
      {std::ios::uppercase, std::locale::classic()},
      {std::ios::showpoint, std::locale::classic()},
      {std::ios::left | std::ios::showbase | std::ios::hex, std::locale::classic()},
      {std::ios::fmtflags(0), comma},
  };
  for (const format& f : formats) {
    std::ostringstream os;
    os.imbue(f.loc);
    os.flags(f.flags);
    EXPECT_EQ(vecwrite(os, a), 5);
    EXPECT_EQ(os.str(), stream_text(v, 5, 1, f.flags, f.loc));
  }
  // A width set before the call is spent on the row count, as a stream
  // spends it on its next insertion.
  std::ostringstream os;
  os.width(6);
  os.fill('*');
  EXPECT_EQ(vecwrite(os, a), 5);
  // The row count 5 is padded with five stars to the width of 6. The width then falls back to 0,
  // so the rest is as without it.
  EXPECT_EQ(os.str(), "*****" + stream_text(v, 5, 1));
}

// A pipe tells no length: its text is taken in growing pieces.
TEST_F(realmat_named_file, a_file_of_unknown_length_reads_whole) {
  std::vector<double> v(20000); // 480 kB of text
  for (size_t k = 0; k < v.size(); ++k)
    v[k] = 1.0 / static_cast<double>(k + 1);
  const std::string text = stream_text(v, 4, 5000);
  ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
  for (const std::string& t : {text, text + "junk", std::string("2 2 1 2 3 inf\n")}) {
    // Opening a pipe waits for the other end, so writer and reader must run at the same time; in
    // one thread the first open would never return.
    std::thread writer([&t] {
      std::ofstream os("pipe.dat", std::ios::binary);
      os << t;
    });
    realmat a;
    const int n = vecread("pipe.dat", a);
    // Joined before any ASSERT can leave the loop body: destroying a thread that is still joinable
    // ends the program, and the thread holds a reference to t.
    writer.join();
    // Only the short 2 x 2 text is under 100 characters; it ends in inf, which tests the last
    // element of a piped file. The other two hold the same 20000 numbers, one with junk behind
    // them.
    if (t.size() < 100) {
      EXPECT_EQ(n, 4);
      EXPECT_EQ(a[4], std::numeric_limits<double>::infinity());
      continue;
    }
    ASSERT_EQ(n, 20000);
    ASSERT_EQ(rows(a), 4);
    int differ = 0;
    for (int k = 1; k <= n; ++k)
      differ += !same_value(a[k], v[static_cast<size_t>(k - 1)]);
    EXPECT_EQ(differ, 0);
  }
}

// The named forms allocate per call, never per element.
TEST_F(realmat_named_file, allocations_do_not_grow_with_the_element_count) {
  long reads[2], writes[2];
  const int sizes[2] = {100, 20000};
  for (int s = 0; s < 2; ++s) {
    const realmat a(sizes[s], 1, 0.25);
    // Only the difference of the counter around the call is used, so allocations made for a are
    // left out.
    long before = testsupport::allocation_count();
    ASSERT_EQ(vecwrite("m.dat", a), sizes[s]);
    writes[s] = testsupport::allocation_count() - before;
    realmat b;
    before = testsupport::allocation_count();
    ASSERT_EQ(vecread("m.dat", b), sizes[s]);
    reads[s] = testsupport::allocation_count() - before;
  }
  // 100 and 20000 elements must cost the same number of allocations. A temporary string or a
  // vector grown by doubling would make the larger count higher.
  EXPECT_EQ(writes[1], writes[0]);
  EXPECT_EQ(reads[1], reads[0]);
  // An absolute bound as well, since two equal counts could both be large.
  EXPECT_LE(reads[0], 8);
  EXPECT_LE(writes[0], 8);
}

} // namespace
