// Products into a caller-held result, with row and column selections of
// either operand, and copies into an existing matrix.
#include <gtest/gtest.h>

#include <vector>

#include "dgmcpy.h"
#include "dgmprd.h"
#include "intvec.h"
#include "realmat.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"

namespace {

using testsupport::pick;
using testsupport::rm;

// Integer-valued operands: every product is exact, so the results can be
// compared with the realmat product of the selected matrices for equality.
const realmat A = rm(3, 4, {1, 2, 3, 4, -1, 0, 2, 5, 7, -3, 1, 1});
// rm takes its elements row by row, so B(2, 3) is 3. The shapes are chosen so that A * B (3 x 3)
// conforms while A * A, 4 columns against 3 rows, does not.
const realmat B = rm(4, 3, {2, 0, 1, 1, -1, 3, 0, 4, 2, 6, 1, -2});

TEST(dgmprd, plain_product) {
  realmat C;
  libcpp::dgmprd(A, B, C);
  EXPECT_MATRIX_EQ(C, A * B);
  const realmat row = rm(1, 3, {1, 2, 3});
  const realmat col = rm(3, 1, {4, 5, 6});
  libcpp::dgmprd(row, col, C);
  EXPECT_MATRIX_EQ(C, rm(1, 1, {32}));
  libcpp::dgmprd(col, row, C);
  EXPECT_MATRIX_EQ(C, rm(3, 3, {4, 8, 12, 5, 10, 15, 6, 12, 18}));
}

TEST(dgmprd, selected_operands_equal_products_of_the_selections) {
  // An index outside the matrix, such as row 9 of A or column 0, is dropped, and a repeated one
  // repeats its row. The last case relies on this: "0,2,3" leaves 2 columns to meet the 2 rows of
  // "4,4".
  struct {
    const char *ra, *ca, *rb, *cb;
  } cases[] = {
      {"", "", "", ""},          {"3,1", "2:4", "1,2,4", "3"}, {"2", "4,1", "2,3", "1:3"},
      {"1,1,9", "1:4", "", "2"}, {"", "0,2,3", "4,4", ""},
  };
  for (const auto& c : cases) {
    const intvec ra(c.ra), ca(c.ca), rb(c.rb), cb(c.cb);
    const realmat As = pick(A, ra, ca);
    const realmat Bs = pick(B, rb, cb);
    realmat C;
    libcpp::dgmprd(A, ra, ca, B, rb, cb, C);
    EXPECT_MATRIX_EQ(C, As * Bs) << c.ra << "|" << c.ca << "|" << c.rb << "|" << c.cb;
    // The one-sided forms conform only where the selection keeps the inner dimension at 4, which
    // holds for the first and fourth cases.
    if (cols(As) == rows(B)) {
      libcpp::dgmprd(A, ra, ca, B, C);
      EXPECT_MATRIX_EQ(C, As * B);
    }
    if (cols(A) == rows(Bs)) {
      libcpp::dgmprd(A, B, rb, cb, C);
      EXPECT_MATRIX_EQ(C, A * Bs);
    }
  }
  // Empty lists mean everything.
  realmat C;
  libcpp::dgmprd(A, B, intvec(), intvec(), C);
  EXPECT_MATRIX_EQ(C, A * B);
  // A 2-column A times the column (B(2, 3), B(1, 3))'.
  const realmat A2 = rm(2, 2, {1, 2, 3, 4});
  // The order of the list counts: rows 2,1 of column 3 give (3, 1)', so the product is (5, 13)'.
  // Taken in matrix order, (1, 3)', it would be (7, 15)'.
  libcpp::dgmprd(A2, B, intvec("2,1"), intvec("3"), C);
  EXPECT_MATRIX_EQ(C, A2 * rm(2, 1, {B(2, 3), B(1, 3)}));
}

TEST(dgmprd, result_keeps_its_buffer_when_the_shape_fits) {
  // The fill of 99 would show up in the product if old contents were added to instead of replaced.
  realmat C(3, 3, 99.0);
  const double* before = xptr(C);
  libcpp::dgmprd(A, B, C);
  EXPECT_EQ(xptr(C), before);
  EXPECT_MATRIX_EQ(C, A * B);
  // Four elements cannot hold the 3 x 3 product, so here the result has to be resized.
  realmat D(2, 2, 99.0);
  libcpp::dgmprd(A, B, D);
  EXPECT_EQ(rows(D), 3);
  EXPECT_EQ(cols(D), 3);
  EXPECT_MATRIX_EQ(D, A * B);
}

// The result may be one of the operands.
TEST(dgmprd, result_may_alias_an_operand) {
  const realmat S = rm(2, 2, {1, 2, 3, 4});
  // Computed from the const S before the aliased calls. X is reset from S ahead of each later call
  // because the one before may have overwritten it.
  const realmat expect = S * S;
  realmat X = S;
  libcpp::dgmprd(X, X, X);
  EXPECT_MATRIX_EQ(X, expect);
  X = S;
  realmat Y = S;
  libcpp::dgmprd(X, Y, Y);
  EXPECT_MATRIX_EQ(Y, expect);
  X = S;
  libcpp::dgmprd(X, intvec(), intvec(), S, intvec(), intvec(), X);
  EXPECT_MATRIX_EQ(X, expect);
  X = S;
  libcpp::dgmprd(X, intvec("1,2"), intvec(), S, X);
  EXPECT_MATRIX_EQ(X, expect);
  X = S;
  libcpp::dgmprd(S, X, intvec(), intvec("1:2"), X);
  EXPECT_MATRIX_EQ(X, expect);
}

TEST(dgmprd, messages_in_order) {
  const char* nc = "Error, dgmprd, matrices not conformable.";
  const char* nm = "Error, dgmprd, null matrix.";
  const realmat N;
  realmat C;
  // An empty list selects everything, but a list with no index in range selects nothing: 7 exceeds
  // both dimensions of A and B, and 0 lies below the first index. Such a selection counts as a
  // null matrix.
  const intvec all, out("7,0"), two("1,2");
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, A, C), nc);
  EXPECT_LIB_ERROR(libcpp::dgmprd(N, N, C), nm);
  // The plain form checks conformability before null operands, so a null matrix against A is
  // reported as not conformable. Two null matrices pass that check and reach the null message.
  EXPECT_LIB_ERROR(libcpp::dgmprd(N, A, C), nc);

  EXPECT_LIB_ERROR(libcpp::dgmprd(N, all, all, N, all, all, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, out, all, B, all, all, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, all, out, B, all, all, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, all, all, N, all, all, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, all, all, B, out, all, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, all, all, B, all, out, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, all, two, B, all, all, C), nc);

  // The selecting forms check in the opposite order: a null operand is reported as null even
  // though it does not conform with B either.
  EXPECT_LIB_ERROR(libcpp::dgmprd(N, all, all, B, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, out, all, B, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, all, all, N, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, all, two, B, C), nc);

  EXPECT_LIB_ERROR(libcpp::dgmprd(N, B, all, all, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, N, all, all, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, B, all, out, C), nm);
  EXPECT_LIB_ERROR(libcpp::dgmprd(A, B, two, all, C), nc);
}

TEST(dgmcpy, copies_into_an_existing_matrix) {
  realmat C(4, 4, 0.0);
  const double* before = xptr(C);
  libcpp::dgmcpy(A, C);
  EXPECT_MATRIX_EQ(C, A);
  EXPECT_EQ(xptr(C), before); // 12 elements fit in the 16 already held
  realmat D = A;
  const double* own = xptr(D);
  libcpp::dgmcpy(D, D);
  EXPECT_MATRIX_EQ(D, A);
  EXPECT_EQ(xptr(D), own);
  // Copying a null matrix leaves the destination null, not with its old elements.
  libcpp::dgmcpy(realmat(), D);
  EXPECT_MATRIX_EQ(D, realmat());
  realmat E;
  libcpp::dgmcpy(B, E);
  EXPECT_MATRIX_EQ(E, B);
}

} // namespace
