/*
 * Checks the transpose view T(a) against a transpose copied element by element. The tests go from
 * the view's shape and its conversion to a realmat, through assignment, to products with the view
 * on either side. Test data are listed column by column, and the comparison of products uses small
 * integers so that results agree exactly. The last three tests pin the order of summation, the
 * order of the argument checks and the limit on the size of a result.
 */
#include "realmat.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/handlers.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"

namespace {

using testsupport::make;

// The transpose built element by element through the range-tested access.
realmat transpose_by_hand(const realmat& a) {
  realmat t(cols(a), rows(a));
  for (int i = 1; i <= rows(a); ++i)
    for (int j = 1; j <= cols(a); ++j)
      t(j, i) = a(i, j);
  return t;
}

TEST(trealmat, view_counts_and_materialisation) {
  const realmat a = make(2, 3, {1, 2, 3, 4, 5, 6});
  const trealmat t = T(a);
  EXPECT_EQ(rows(t), 3);
  EXPECT_EQ(cols(t), 2);
  EXPECT_EQ(len(t), 6);
  const realmat at(t);
  EXPECT_MATRIX_EQ(at, make(3, 2, {1, 3, 5, 2, 4, 6}));
  EXPECT_MATRIX_EQ(at, transpose_by_hand(a));

  const trealmat u = t; // copies share the viewed matrix
  EXPECT_MATRIX_EQ(realmat(u), at);
  trealmat v;
  EXPECT_EQ(len(v), 0);
  v = t;
  v = v;
  EXPECT_MATRIX_EQ(realmat(v), at);

  const realmat row = make(1, 4, {1, 2, 3, 4});
  const realmat col = T(row);
  EXPECT_MATRIX_EQ(col, make(4, 1, {1, 2, 3, 4}));
}

TEST(trealmat, assignment_from_a_view_including_itself) {
  realmat a = make(2, 3, {1, 2, 3, 4, 5, 6});
  // Taken before the assignment, which overwrites the very matrix that its view reads.
  const realmat expected = transpose_by_hand(a);
  a = T(a);
  EXPECT_MATRIX_EQ(a, expected);
  // Starts with 25 elements, so the assignment has to change the shape as well as the values.
  realmat b(5, 5, 1.0);
  b = T(a);
  EXPECT_MATRIX_EQ(b, make(2, 3, {1, 2, 3, 4, 5, 6}));

  const realmat n;
  b = T(n);
  EXPECT_EQ(len(b), 0);
  EXPECT_EQ(xptr(b), nullptr);
  const realmat c(T(n));
  EXPECT_EQ(len(c), 0);
}

TEST(trealmat, products_equal_products_with_the_materialised_transpose) {
  // Small integers: every product is exact, so equality is bit for bit.
  const realmat a = make(2, 3, {1, -2, 3, 4, -5, 6});
  const realmat b = make(2, 2, {7, 1, -1, 2});
  const realmat ata = T(a) * a;
  EXPECT_EQ(rows(ata), 3);
  EXPECT_EQ(cols(ata), 3);
  EXPECT_MATRIX_EQ(ata, transpose_by_hand(a) * a);
  EXPECT_MATRIX_EQ(ata, transpose_by_hand(ata));
  const realmat aat = a * T(a);
  EXPECT_EQ(rows(aat), 2);
  EXPECT_EQ(cols(aat), 2);
  EXPECT_MATRIX_EQ(aat, a * transpose_by_hand(a));
  EXPECT_MATRIX_EQ(T(a) * b, transpose_by_hand(a) * b);
  const realmat bb = make(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const realmat abt = a * T(bb);
  EXPECT_EQ(rows(abt), 2);
  EXPECT_EQ(cols(abt), 4);
  EXPECT_MATRIX_EQ(abt, a * transpose_by_hand(bb));
  // [1 2 3] [4 5 6]' = 32
  EXPECT_EQ((make(1, 3, {1, 2, 3}) * T(make(1, 3, {4, 5, 6})))[1], 32.0);
}

// Near 1e16 doubles are 2 apart, so 1e16 + 1 rounds back to 1e16 and adding -1e16 leaves 0. A sum
// that cancelled the large terms first would give 1.
TEST(trealmat, products_accumulate_in_ascending_inner_index) {
  const realmat a = make(3, 1, {1e16, 1, -1e16});
  EXPECT_EQ((T(a) * realmat(3, 1, 1.0))[1], 0.0);
  const realmat r = make(1, 3, {1e16, 1, -1e16});
  EXPECT_EQ((r * T(realmat(1, 3, 1.0)))[1], 0.0);
}

// A null matrix counts as 0 by 0. T(n) * a therefore fails on 0 against 2 rows, while T(n) * n
// conforms and gets as far as the null error.
TEST(trealmat, product_errors_test_shape_before_null) {
  const realmat a = make(2, 3, {1, 2, 3, 4, 5, 6});
  const realmat b = make(3, 2, {1, 2, 3, 4, 5, 6});
  const realmat n;
  EXPECT_LIB_ERROR(T(a) * b, "Error, realmat, operator *, matrices not conformable.");
  EXPECT_LIB_ERROR(T(n) * a, "Error, realmat, operator *, matrices not conformable.");
  EXPECT_LIB_ERROR(T(n) * n, "Error, realmat, operator *, null matrix.");
  EXPECT_LIB_ERROR(a * T(b), "Error, realmat, operator *, matrices not conformable.");
  EXPECT_LIB_ERROR(n * T(a), "Error, realmat, operator *, matrices not conformable.");
  EXPECT_LIB_ERROR(n * T(n), "Error, realmat, operator *, null matrix.");
}

// The result would need 65536 * 65536 = 4294967296 elements, above the int limit of 2147483647. In
// 32 bits that count wraps to 0, so it cannot be judged after an int multiplication.
TEST(trealmat, product_size_beyond_int_is_refused) {
  const realmat row(1, 65536, 1.0);
  EXPECT_LIB_ERROR(T(row) * row, "Error, realmat, operator *, operator new failed.");
  const realmat col(65536, 1, 1.0);
  EXPECT_LIB_ERROR(col * T(col), "Error, realmat, operator *, operator new failed.");
}

} // namespace
