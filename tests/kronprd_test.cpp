// Kronecker products held as factors: elements, expansion, selections,
// products, sums and inverses against the expanded matrix.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "dsolve.h"
#include "dsweep.h"
#include "intvec.h"
#include "kronprd.h"
#include "realmat.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/matrix_compare.h"

namespace {

using testsupport::pick;
using testsupport::rm;

double maxabs_diff(const realmat& a, const realmat& b) {
  EXPECT_EQ(rows(a), rows(b));
  EXPECT_EQ(cols(a), cols(b));
  // A shape mismatch returns infinity, which fails every upper bound a caller tests against and
  // avoids indexing two matrices of different lengths.
  if (rows(a) != rows(b) || cols(a) != cols(b))
    return INFINITY;
  double d = 0.0;
  for (int k = 1; k <= len(a); ++k)
    d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

// A and B differ, so exchanging the factors changes the product and a mix-up of their order shows.
// Both are shared by the tests below and are const.
const realmat A = rm(2, 2, {1, 2, 3, 4});
const realmat B = rm(2, 2, {0, 5, 6, 7});
// A (x) B written out.
const realmat AB = rm(4, 4, {0, 5, 0, 10, 6, 7, 12, 14, 0, 15, 0, 20, 18, 21, 24, 28});

TEST(kronprd, elements_and_expansion) {
  const kronprd K(A, B);
  // Row 2 lies in block row 1 at inner row 2, and column 3 in block column 2 at inner column 1, so
  // the element is A(1, 2) * B(2, 1) = 2 * 6 = 12.
  EXPECT_EQ(K(2, 3), 12.0);
  EXPECT_MATRIX_EQ(realmat(K), AB);
  EXPECT_EQ(rows(K), 4);
  EXPECT_EQ(cols(K), 4);
  EXPECT_EQ(len(K), 16);
  // The single index counts down the columns of the expanded matrix from 1, as it does for a
  // realmat.
  for (int k = 1; k <= 16; ++k)
    EXPECT_EQ(K.check(k), AB[k]);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      EXPECT_EQ(K.check(i, j), AB(i, j));
  // Non-square factors: (2 x 3) (x) (3 x 1) is 6 x 3.
  const realmat a = rm(2, 3, {1, 2, 3, 4, 5, 6});
  const realmat b = rm(3, 1, {1, 10, 100});
  const kronprd L(a, b);
  EXPECT_EQ(rows(L), 6);
  EXPECT_EQ(cols(L), 3);
  // With three rows in b, row 5 is inner row 2 of block row 2: a(2, 2) * b(2, 1) = 5 * 10. Row 3
  // is still in block row 1, which gives a(1, 3) * b(3, 1) = 3 * 100.
  EXPECT_EQ(L(5, 2), 5.0 * 10.0);
  EXPECT_EQ(L(3, 3), 3.0 * 100.0);
  EXPECT_MATRIX_EQ(L.get_A(), a);
  EXPECT_MATRIX_EQ(L.get_B(), b);
}

TEST(kronprd, index_errors_including_the_null_product) {
  const kronprd K(A, B);
  const char* range = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";
  // The pairs step just outside each end of both indexes and go on to the limits of int, where
  // index arithmetic done before the range test could overflow.
  for (auto ij :
       {std::pair<int, int>{0, 1}, {5, 1}, {1, 0}, {1, 5}, {-2, 1}, {INT_MIN, 1}, {1, INT_MAX}})
    EXPECT_LIB_ERROR(K(ij.first, ij.second), range);
  // The checked accessor refuses the same indexes as the operator but with its own message text.
  EXPECT_LIB_ERROR(K.check(0, 1), "Error, realmat, check, index out of range.");
  EXPECT_LIB_ERROR(K.check(17), "Error, realmat, check, index out of range.");
  EXPECT_LIB_ERROR(K.check(0), "Error, realmat, check, index out of range.");
  // A null factor gives the null product, whose element access is a range
  // error rather than a division by a zero factor size.
  for (const kronprd& null : {kronprd(), kronprd(realmat(), B), kronprd(A, realmat())}) {
    EXPECT_EQ(len(null), 0);
    EXPECT_EQ(rows(null), 0);
    EXPECT_EQ(cols(null), 0);
    EXPECT_MATRIX_EQ(realmat(null), realmat());
    EXPECT_LIB_ERROR(null(1, 1), range);
    EXPECT_LIB_ERROR(null.check(1, 1), "Error, realmat, check, index out of range.");
    EXPECT_LIB_ERROR(null.check(1), "Error, realmat, check, index out of range.");
  }
}

TEST(kronprd, copies_are_deep) {
  kronprd K(A, B);
  kronprd C(K);
  kronprd D;
  D = K;
  // Giving K other factors after the copies were taken would show through in C or D if they shared
  // storage with it.
  K = kronprd(B, A);
  EXPECT_MATRIX_EQ(realmat(C), AB);
  EXPECT_MATRIX_EQ(realmat(D), AB);
  const kronprd& self = D;
  // Assignment of an object to itself has to leave the factors intact, so they must not be
  // released before they are read.
  D = self;
  EXPECT_MATRIX_EQ(realmat(D), AB);
  D = kronprd();
  EXPECT_EQ(len(D), 0);
}

// Each column comes out as the written-out product has it; columns outside
// the product, and any of the null product, are refused.
TEST(kronprd, column_of_the_product) {
  // column writes rows(K) values into a buffer supplied by the caller, which must be large enough.
  // The column number starts at 1 and the buffer at 0.
  const kronprd K(A, B);
  for (int j = 1; j <= 4; ++j) {
    double col[4];
    K.column(j, col);
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(col[i - 1], AB(i, j)) << i << ", " << j;
  }
  // The product is 2 x 4. Column 3 pairs column 2 of the left factor with column 1 of the
  // identity, giving 0.2 * (1, 0); column 4 gives 0.2 * (0, 1).
  const kronprd L(rm(1, 2, {0.3, 0.2}), rm(2, 2, {1, 0, 0, 1}));
  double col[2];
  L.column(3, col);
  EXPECT_EQ(col[0], 0.2);
  EXPECT_EQ(col[1], 0.0);
  L.column(4, col);
  EXPECT_EQ(col[0], 0.0);
  EXPECT_EQ(col[1], 0.2);
  const char* range = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";
  double out[4];
  EXPECT_LIB_ERROR(K.column(0, out), range);
  EXPECT_LIB_ERROR(K.column(5, out), range);
  EXPECT_LIB_ERROR(kronprd().column(1, out), range);
}

// copy_from gives what construction and assignment give, also into an
// object that holds a product of another shape, and from a null factor.
TEST(kronprd, copy_from_matches_construction) {
  // K starts as a 3 x 3 product, so both the factors and the stored dimensions have to change to
  // reach 4 x 4.
  kronprd K(rm(1, 3, {1, 2, 3}), rm(3, 1, {4, 5, 6}));
  K.copy_from(A, B);
  EXPECT_EQ(rows(K), 4);
  EXPECT_EQ(cols(K), 4);
  EXPECT_MATRIX_EQ(realmat(K), AB);
  kronprd L;
  L.copy_from(K);
  EXPECT_MATRIX_EQ(realmat(L), AB);
  // Source and target are the same object here, and the product must survive.
  L.copy_from(L);
  EXPECT_MATRIX_EQ(realmat(L), AB);
  // One null factor is enough to empty the target. The copy after it shows that an emptied object
  // can be filled again.
  L.copy_from(realmat(), B);
  EXPECT_EQ(len(L), 0);
  EXPECT_EQ(rows(L), 0);
  EXPECT_EQ(cols(L), 0);
  L.copy_from(kronprd(B, A));
  EXPECT_MATRIX_EQ(L.get_A(), B);
  EXPECT_MATRIX_EQ(L.get_B(), A);
}

// copy_values_from gives what copy_from gives: into factors of the source's
// shapes (also from itself), into a product of other shapes, and from and
// into the null product; the factors and left()/right() agree.
TEST(kronprd, copy_values_from_matches_copy_from) {
  // The old values 9 and 8 occur in neither A nor B, so an element that was not overwritten would
  // show.
  kronprd K(rm(2, 2, {9, 9, 9, 9}), rm(2, 2, {8, 8, 8, 8})); // the shapes of A and B
  K.copy_values_from(A, B);
  EXPECT_EQ(rows(K), 4);
  EXPECT_EQ(cols(K), 4);
  EXPECT_MATRIX_EQ(realmat(K), AB);
  EXPECT_MATRIX_EQ(K.left(), A);
  EXPECT_MATRIX_EQ(K.right(), B);
  K.copy_values_from(K);
  EXPECT_MATRIX_EQ(realmat(K), AB);
  // Here the shapes differ, 1 x 3 and 3 x 1 against 2 x 2 and 2 x 2, so copying values into the
  // existing factors is not enough and the target has to be reshaped.
  kronprd L(rm(1, 3, {1, 2, 3}), rm(3, 1, {4, 5, 6}));
  L.copy_values_from(K);
  EXPECT_EQ(rows(L), 4);
  EXPECT_EQ(cols(L), 4);
  EXPECT_MATRIX_EQ(realmat(L), AB);
  L.copy_values_from(realmat(), B);
  EXPECT_EQ(len(L), 0);
  EXPECT_EQ(rows(L), 0);
  EXPECT_EQ(cols(L), 0);
  L.copy_values_from(kronprd(B, A));
  EXPECT_MATRIX_EQ(L.get_A(), B);
  EXPECT_MATRIX_EQ(L.get_B(), A);
  EXPECT_MATRIX_EQ(realmat(L), realmat(kronprd(B, A)));
}

TEST(kronprd, factor_sizes_beyond_int_are_refused) {
  // Each factor is small, but the product would have 50000 * 50000 = 2.5e9 rows, more than the
  // 2147483647 an int holds. It is refused on construction, before any element is asked for.
  const realmat tall(50000, 1, 1.0);
  EXPECT_LIB_ERROR(kronprd(tall, tall), "Error, kronprd, kronprd, product too large.");
}

// Selections agree with the same selections of the expanded matrix.
TEST(kronprd, selections_follow_the_realmat_rules) {
  const kronprd K(A, B);
  // Column 9 does not exist and is dropped from the list without an error, which leaves columns 1
  // and 2.
  const realmat sel = K("", "1,9,2");
  EXPECT_EQ(rows(sel), 4);
  EXPECT_EQ(cols(sel), 2);
  EXPECT_MATRIX_EQ(sel, rm(4, 2, {0, 5, 6, 7, 0, 15, 18, 21}));
  EXPECT_MATRIX_EQ(K("0", "1"), realmat());
  // The cases cover descending ranges, repeated indexes, and lists that are partly or wholly out
  // of range. Each is tried with strings, with intvecs and with both mixes, and all four forms
  // must agree.
  const char* cases[][2] = {{"", ""}, {"4:1", "2,2"}, {"3", ""}, {"2,9", "1:3"}, {"5", "1"}};
  for (const auto& c : cases) {
    const realmat expect = pick(AB, intvec(c[0]), intvec(c[1]));
    EXPECT_MATRIX_EQ(K(c[0], c[1]), expect) << c[0] << " | " << c[1];
    EXPECT_MATRIX_EQ(K(intvec(c[0]), intvec(c[1])), expect);
    EXPECT_MATRIX_EQ(K(intvec(c[0]), c[1]), expect);
    EXPECT_MATRIX_EQ(K(c[0], intvec(c[1])), expect);
  }
  // A plain int selects one row or column, and a list keeps the order given: row 2 with "4,1"
  // yields 14 and then 6.
  EXPECT_MATRIX_EQ(K(2, ""), rm(1, 4, {6, 7, 12, 14}));
  EXPECT_MATRIX_EQ(K(2, intvec("4,1")), rm(1, 2, {14, 6}));
  EXPECT_MATRIX_EQ(K(1, "7"), realmat());
  EXPECT_MATRIX_EQ(K("3:2", 4), rm(2, 1, {20, 14}));
  // A default-constructed intvec selects all rows, so this is the whole first column.
  EXPECT_MATRIX_EQ(K(intvec(), 1), rm(4, 1, {0, 6, 0, 18}));
  // A single int is held to a stricter rule than a list: out of range it raises an error, whereas
  // "7" above gave a null matrix.
  EXPECT_LIB_ERROR(K(5, ""), "Error, realmat, operator (), row index out of range");
  EXPECT_LIB_ERROR(K("", 0), "Error, realmat, operator (), column index out of range");
  EXPECT_LIB_ERROR(K("x", "y"), "Error, intvec, intvec, bad input string: y");
}

TEST(kronprd, products_equal_those_of_the_expansion) {
  const kronprd K(A, B);
  const realmat M = rm(3, 4, {1, -2, 0.5, 3, 0, 1, 2, 2, -1, 4, 1, 0});
  // Products are compared within a tolerance, which leaves room for rounding when the operations
  // are done in another order than in the expanded product.
  EXPECT_LT(maxabs_diff(M * K, M * AB), 1e-13);
  const realmat N = rm(4, 3, {1, -2, 0.5, 3, 0, 1, 2, 2, -1, 4, 1, 0});
  EXPECT_LT(maxabs_diff(K * N, AB * N), 1e-13);
  const realmat C = rm(2, 3, {1, 0, 2, -1, 3, 1});
  const realmat D = rm(2, 1, {2, -3});
  const kronprd L(C, D); // 4 x 3
  // The product of two Kronecker products is again one, (A C) (x) (B D), provided the factors
  // conform pairwise: 2 x 2 by 2 x 3 and 2 x 2 by 2 x 1 give 4 x 3.
  const kronprd KL = K * L;
  EXPECT_EQ(rows(KL), 4);
  EXPECT_EQ(cols(KL), 3);
  EXPECT_LT(maxabs_diff(realmat(KL), AB * realmat(L)), 1e-13);
  EXPECT_LIB_ERROR(L * K, "Error, kronprd, operator *, matrices not conformable.");
  EXPECT_LIB_ERROR(K * M, "Error, kronprd, operator *, matrices not conformable.");
  EXPECT_LIB_ERROR(N * K, "Error, kronprd, operator *, matrices not conformable.");
  // Two null operands agree in their inner dimension, 0 and 0, so what is reported is the null
  // matrix and not a lack of conformity.
  EXPECT_LIB_ERROR(kronprd() * kronprd(), "Error, kronprd, operator *, null matrix.");
  EXPECT_LIB_ERROR(realmat() * kronprd(), "Error, kronprd, operator *, null matrix.");
  EXPECT_LIB_ERROR(kronprd() * realmat(), "Error, kronprd, operator *, null matrix.");
}

TEST(kronprd, sums_and_differences_are_expanded) {
  const kronprd K(A, B);
  const kronprd L(B, A);
  const realmat BA = realmat(L);
  const realmat M = rm(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // All entries are small integers, so sums and differences are exact and can be compared for
  // equality.
  EXPECT_MATRIX_EQ(K + L, AB + BA);
  EXPECT_MATRIX_EQ(K - L, AB - BA);
  EXPECT_MATRIX_EQ(M + K, M + AB);
  EXPECT_MATRIX_EQ(K + M, AB + M);
  EXPECT_MATRIX_EQ(M - K, M - AB);
  EXPECT_MATRIX_EQ(K - M, AB - M);
  EXPECT_MATRIX_EQ(realmat(+K), AB);
  EXPECT_MATRIX_EQ(realmat(-K), -AB);

  const kronprd N;
  const realmat small(2, 2, 1.0);
  // The shape test comes before the null test.
  EXPECT_LIB_ERROR(N + small, "Error, kronprd, operator +, matrices not conformable.");
  EXPECT_LIB_ERROR(small + N, "Error, kronprd, operator +, matrices not conformable.");
  EXPECT_LIB_ERROR(K + small, "Error, kronprd, operator +, matrices not conformable.");
  EXPECT_LIB_ERROR(K + N, "Error, kronprd, operator +, matrices not conformable.");
  EXPECT_LIB_ERROR(K - small, "Error, kronprd, operator -, matrices not conformable.");
  EXPECT_LIB_ERROR(small - K, "Error, kronprd, operator -, matrices not conformable.");
  // The right operand is 4 x 4 times 4 x 1, hence 4 x 1, and does not match the 4 x 4 shape of K.
  EXPECT_LIB_ERROR(K - L * kronprd(rm(2, 1, {1, 1}), rm(2, 1, {1, 1})),
                   "Error, kronprd, operator -, matrices not conformable.");
  // Both operands are 0 x 0, so they pass the shape test and only then meet the null test.
  EXPECT_LIB_ERROR(N + N, "Error, kronprd, operator +, null matrix.");
  EXPECT_LIB_ERROR(realmat() + N, "Error, kronprd, operator +, null matrix.");
  EXPECT_LIB_ERROR(N + realmat(), "Error, krnonprd operator +, null matrix.");
  EXPECT_LIB_ERROR(N - N, "Error, kronprd, operator -, null matrix.");
  EXPECT_LIB_ERROR(realmat() - N, "Error, kronprd, operator -, null matrix.");
  EXPECT_LIB_ERROR(N - realmat(), "Error, kronprd, operator -, null matrix.");
  EXPECT_LIB_ERROR(+N, "Error, kronprd, operator +, null matrix.");
  EXPECT_LIB_ERROR(-N, "Error, kronprd, operator -, null matrix.");
}

TEST(kronprd, inverses_work_on_the_factors) {
  // Both factors are positive definite with ranks 2 and 3. The inverse of a Kronecker product is
  // the product of the factor inverses, so the expected rank is 2 * 3 = 6.
  const realmat P = rm(2, 2, {4, 2, 2, 3});
  const realmat Q = rm(3, 3, {1, 1, 2, 1, 2, 3, 2, 3, 6});
  const kronprd K(P, Q);
  const realmat E = realmat(K);
  int rank = -1;
  const kronprd Ki = invpsd(K, rank);
  EXPECT_EQ(rank, 6);
  int erank = -1;
  EXPECT_LT(maxabs_diff(realmat(Ki), invpsd(E, erank)), 1e-12);
  // The comparison above sets two computed inverses against each other; this one checks against
  // the identity, independently of the expanded inverse.
  EXPECT_LT(maxabs_diff(realmat(Ki) * E,
                        rm(6, 6, {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                  0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})),
            1e-12);
  EXPECT_LT(maxabs_diff(realmat(inv(K, rank)), inv(E)), 1e-12);
  EXPECT_EQ(rank, 6);
  EXPECT_LT(maxabs_diff(realmat(ginv(K, rank)), inv(E)), 1e-12);
  EXPECT_EQ(rank, 6);
  EXPECT_LT(maxabs_diff(realmat(invpsd(K)), invpsd(E)), 1e-12);
  EXPECT_LT(maxabs_diff(realmat(inv(K)), inv(E)), 1e-12);
  // A singular factor: the rank is the product of the factor ranks, and a
  // non-square product has a generalized inverse of the transposed shape.
  const kronprd S(rm(2, 2, {1, 0, 0, 0}), Q);
  // Only the rank is of interest: 1 from the first factor times 3 from Q.
  invpsd(S, rank);
  EXPECT_EQ(rank, 3);
  // Written out, W is [[3, 4], [6, 8]], whose second row is twice the first. Its factors are not
  // square, so this case goes through ginv.
  const kronprd W(rm(1, 2, {3, 4}), rm(2, 1, {1, 2}));
  const kronprd G = ginv(W, rank);
  EXPECT_EQ(rank, 1);
  EXPECT_EQ(rows(G), cols(W));
  EXPECT_EQ(cols(G), rows(W));
  const realmat Wx = realmat(W);
  // W G W = W is the defining property of a generalized inverse, and it holds whichever such
  // inverse ginv picks.
  EXPECT_LT(maxabs_diff(Wx * realmat(G) * Wx, Wx), 1e-13);
  EXPECT_LT(maxabs_diff(realmat(ginv(W)), realmat(G)), 0.0 + 1e-15);
  EXPECT_LIB_ERROR(invpsd(kronprd()), "Error, realmat, invpsd, null matrix.");
}

} // namespace
