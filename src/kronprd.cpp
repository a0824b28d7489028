/*
 * Represents the Kronecker product of two matrices by its factors and computes elements on demand,
 * without storing the full product. The product's sizes are cached beside the factors, and elem
 * relies on them to map a position to one element of each factor, so a change of factor shape must
 * be followed by set_sizes. Products of two such objects, negation and inverses work on the
 * factors and stay in factored form. Sums, differences, selections and products with a plain
 * matrix give an ordinary realmat, filled column by column.
 */
#include "kronprd.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "dginv.h"
#include "dgmcpy.h"
#include "dsolve.h"
#include "dsweep.h"
#include "liberr.h"
#include "selection_detail.h"

namespace {

using libcpp::detail::selection;

} // namespace

// Recomputes the cached sizes from the factors. The leading :: picks the free functions, which the
// members rows and cols would otherwise hide.
void kronprd::set_sizes() {
  rA = ::rows(A);
  cA = ::cols(A);
  rB = ::rows(B);
  cB = ::cols(B);
  const long long r = static_cast<long long>(rA) * rB;
  const long long c = static_cast<long long>(cA) * cB;
  // The element count must fit in int, as for realmat.
  if (r > INT_MAX || c > INT_MAX || r * c > INT_MAX)
    liberr::error("Error, kronprd, kronprd, product too large.");
  rows = static_cast<int>(r);
  cols = static_cast<int>(c);
  len = static_cast<int>(r * c);
}

// Takes 0-based positions and tests nothing, so callers must ensure that they lie inside a
// non-null product. The quotient picks the block, that is the element of A, and the remainder the
// place within it, the element of B. With rB = cB = 2, position (3, 1) is A's (1, 0) times B's (1,
// 1).
double kronprd::elem(int i, int j) const {
  const long ia = i / rB;
  const long ib = i % rB;
  const long ja = j / cB;
  const long jb = j % cB;
  return xptr(A)[ia + rA * ja] * xptr(B)[ib + rB * jb];
}

kronprd::kronprd() : rA(0), cA(0), rB(0), cB(0), rows(0), cols(0), len(0) {}

kronprd::kronprd(const realmat& a, const realmat& b) : A(a), B(b) { set_sizes(); }

kronprd::kronprd(const kronprd& k)
    : A(k.A), B(k.B), rA(k.rA), cA(k.cA), rB(k.rB), cB(k.cB), rows(k.rows), cols(k.cols),
      len(k.len) {}

kronprd& kronprd::operator=(const kronprd& k) {
  if (this == &k)
    return *this;
  // The cached sizes are copied along with the factors, so they need no recomputation.
  A = k.A;
  B = k.B;
  rA = k.rA;
  cA = k.cA;
  rB = k.rB;
  cB = k.cB;
  rows = k.rows;
  cols = k.cols;
  len = k.len;
  return *this;
}

kronprd::~kronprd() = default;

double kronprd::operator()(int i, int j) const {
  // Every index outside the product is an invalid index into A or B; the
  // null product has none, and its factor sizes of 0 must not be divided by.
  if (len == 0 || i < 1 || i > rows || j < 1 || j > cols)
    realmat_index_error();
  return elem(i - 1, j - 1);
}

// Writes one column, rows values in all, to out, which the caller must provide. The factor columns
// are located once instead of dividing for every element: with cB = 2, j = 3 uses the second
// column of A and the first of B.
void kronprd::column(int j, double* out) const {
  if (len == 0 || j < 1 || j > cols)
    realmat_index_error();
  const double* const a = xptr(A) + static_cast<long>(rA) * ((j - 1) / cB);
  const double* const b = xptr(B) + static_cast<long>(rB) * ((j - 1) % cB);
  // B's row varies fastest, matching the row order i = ia * rB + ib that elem takes apart.
  for (int ia = 0; ia < rA; ++ia)
    for (int ib = 0; ib < rB; ++ib)
      *out++ = a[ia] * b[ib];
}

double kronprd::check(int i, int j) const {
  // If the product is null, at least one size is 0 and no index pair passes, which keeps elem from
  // dividing by 0.
  if (i < 1 || i > rows || j < 1 || j > cols)
    liberr::error("Error, realmat, check, index out of range.");
  return elem(i - 1, j - 1);
}

double kronprd::check(int k) const {
  if (k < 1 || k > len)
    liberr::error("Error, realmat, check, index out of range.");
  // k counts down the columns, starting at 1. With 4 rows, k = 6 is the 0-based position (1, 1),
  // the second element of the second column.
  return elem((k - 1) % rows, (k - 1) / rows);
}

// Expands the product into a plain matrix. The running pointer depends on columns being the outer
// loop, because realmat stores its elements by column.
kronprd::operator realmat() const {
  if (len == 0)
    return realmat();
  realmat R(rows, cols);
  double* x = xptr(R);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i)
      *x++ = elem(i, j);
  return R;
}

realmat kronprd::operator()(const intvec& r, const intvec& c) const {
  // The selections hold 0-based positions, which go to elem unchanged.
  const std::vector<int> sc = selection(c, cols);
  const std::vector<int> sr = selection(r, rows);
  // An empty selection on either side gives a null matrix rather than an error.
  if (sc.empty() || sr.empty())
    return realmat();
  const int nr = static_cast<int>(sr.size());
  const int nc = static_cast<int>(sc.size());
  realmat R(nr, nc);
  double* x = xptr(R);
  for (int b = 0; b < nc; ++b)
    for (int a = 0; a < nr; ++a)
      *x++ = elem(sr[a], sc[b]);
  return R;
}

realmat kronprd::operator()(const char* r, const char* c) const {
  // The column string is parsed first, so if both strings are bad, the column's error is the one
  // raised first.
  const intvec cv(c);
  const intvec rv(r);
  return (*this)(rv, cv);
}

realmat kronprd::operator()(const intvec& r, const char* c) const { return (*this)(r, intvec(c)); }

realmat kronprd::operator()(const char* r, const intvec& c) const { return (*this)(intvec(r), c); }

realmat kronprd::operator()(int i, const intvec& c) const {
  // The single index is tested by hand because it bypasses selection; it starts at 1 and is
  // lowered by 1 for elem.
  if (i < 1 || i > rows)
    liberr::error("Error, realmat, operator (), row index out of range");
  const std::vector<int> sc = selection(c, cols);
  if (sc.empty())
    return realmat();
  const int nc = static_cast<int>(sc.size());
  realmat R(1, nc);
  double* x = xptr(R);
  for (int b = 0; b < nc; ++b)
    x[b] = elem(i - 1, sc[b]);
  return R;
}

realmat kronprd::operator()(int i, const char* c) const { return (*this)(i, intvec(c)); }

realmat kronprd::operator()(const intvec& r, int j) const {
  // Mirrors the single-row form: the fixed column is tested here, and the result has one column.
  if (j < 1 || j > cols)
    liberr::error("Error, realmat, operator (), column index out of range");
  const std::vector<int> sr = selection(r, rows);
  if (sr.empty())
    return realmat();
  const int nr = static_cast<int>(sr.size());
  realmat R(nr, 1);
  double* x = xptr(R);
  for (int a = 0; a < nr; ++a)
    x[a] = elem(sr[a], j - 1);
  return R;
}

realmat kronprd::operator()(const char* r, int j) const { return (*this)(intvec(r), j); }

realmat kronprd::get_A() const { return A; }

realmat kronprd::get_B() const { return B; }

int rows(const kronprd& k) { return k.rows; }
int cols(const kronprd& k) { return k.cols; }
int len(const kronprd& k) { return k.len; }

kronprd operator*(const kronprd& K1, const kronprd& K2) {
  // Uses (A (x) B)(C (x) D) = AC (x) BD, which needs the factors to conform pairwise. That is
  // stricter than matching overall sizes: a 2 x 2 with a 3 x 3 factor cannot multiply a 3 x 3 with
  // a 2 x 2 one, although both products are 6 x 6.
  if (K1.cA != K2.rA || K1.cB != K2.rB)
    liberr::error("Error, kronprd, operator *, matrices not conformable.");
  if (K1.len == 0)
    liberr::error("Error, kronprd, operator *, null matrix.");
  return kronprd(K1.A * K2.A, K1.B * K2.B);
}

realmat operator*(const realmat& M, const kronprd& K) {
  if (cols(M) != K.rows)
    liberr::error("Error, kronprd, operator *, matrices not conformable.");
  if (K.len == 0)
    liberr::error("Error, kronprd, operator *, null matrix.");
  const int m = rows(M);
  // The zero fill is required, since the loops below accumulate into R.
  realmat R(m, K.cols, 0.0);
  const double* const x = xptr(M);
  double* const r = xptr(R);
  // Column i of the result is the sum over j of K(j, i) times column j of M. Each element of K is
  // computed once, and the inner loop runs along contiguous columns.
  for (int i = 0; i < K.cols; ++i) {
    double* const ri = r + static_cast<long>(m) * i;
    for (int j = 0; j < K.rows; ++j) {
      const double kji = K.elem(j, i);
      const double* const xj = x + static_cast<long>(m) * j;
      for (int k = 0; k < m; ++k)
        ri[k] = kji * xj[k] + ri[k];
    }
  }
  return R;
}

realmat operator*(const kronprd& K, const realmat& M) {
  if (rows(M) != K.cols)
    liberr::error("Error, kronprd, operator *, matrices not conformable.");
  if (K.len == 0)
    liberr::error("Error, kronprd, operator *, null matrix.");
  const int n = cols(M);
  realmat R(K.rows, n, 0.0);
  const double* const x = xptr(M);
  double* const r = xptr(R);
  for (int i = 0; i < n; ++i) {
    double* const ri = r + static_cast<long>(K.rows) * i;
    const double* const xi = x + static_cast<long>(K.cols) * i;
    // Column i of the result is the sum over j of M(j, i) times column j of K. Elements of K are
    // recomputed for every column of M, so the cost of elem grows with n.
    for (int j = 0; j < K.cols; ++j) {
      const double mji = xi[j];
      for (int k = 0; k < K.rows; ++k)
        ri[k] = K.elem(k, j) * mji + ri[k];
    }
  }
  return R;
}

kronprd operator+(const kronprd& K) {
  if (len(K) == 0)
    liberr::error("Error, kronprd, operator +, null matrix.");
  return K;
}

kronprd operator-(const kronprd& K) {
  if (K.len == 0)
    liberr::error("Error, kronprd, operator -, null matrix.");
  // Negating one factor negates the whole product; negating both would cancel out.
  return kronprd(-K.A, K.B);
}

namespace {

// Element-wise sum (add) or difference of two operands given by their
// 0-based element functions, in storage order.
template <class L, class R> realmat combine(int r, int c, const L& left, const R& right, bool add) {
  realmat S(r, c);
  double* x = xptr(S);
  for (int j = 0; j < c; ++j)
    for (int i = 0; i < r; ++i)
      *x++ = add ? left(i, j) + right(i, j) : left(i, j) - right(i, j);
  return S;
}

} // namespace

realmat operator+(const kronprd& K1, const kronprd& K2) {
  if (rows(K1) != rows(K2) || cols(K1) != cols(K2))
    liberr::error("Error, kronprd, operator +, matrices not conformable.");
  if (len(K1) == 0)
    liberr::error("Error, kronprd, operator +, null matrix.");
  return combine(
      rows(K1), cols(K1), [&K1](int i, int j) { return K1.elem(i, j); },
      [&K2](int i, int j) { return K2.elem(i, j); }, true);
}

realmat operator+(const realmat& M, const kronprd& K) {
  if (rows(M) != rows(K) || cols(M) != cols(K))
    liberr::error("Error, kronprd, operator +, matrices not conformable.");
  if (len(K) == 0)
    liberr::error("Error, kronprd, operator +, null matrix.");
  const double* const x = xptr(M);
  // The long row count makes the index arithmetic in the lambda run in long.
  const long m = rows(M);
  return combine(
      rows(K), cols(K), [x, m](int i, int j) { return x[i + m * j]; },
      [&K](int i, int j) { return K.elem(i, j); }, true);
}

realmat operator+(const kronprd& K, const realmat& M) {
  if (rows(M) != rows(K) || cols(M) != cols(K))
    liberr::error("Error, kronprd, operator +, matrices not conformable.");
  if (len(K) == 0)
    liberr::error("Error, krnonprd operator +, null matrix.");
  const double* const x = xptr(M);
  const long m = rows(M);
  return combine(
      rows(K), cols(K), [&K](int i, int j) { return K.elem(i, j); },
      [x, m](int i, int j) { return x[i + m * j]; }, true);
}

realmat operator-(const kronprd& K1, const kronprd& K2) {
  if (rows(K1) != rows(K2) || cols(K1) != cols(K2))
    liberr::error("Error, kronprd, operator -, matrices not conformable.");
  if (len(K1) == 0)
    liberr::error("Error, kronprd, operator -, null matrix.");
  return combine(
      rows(K1), cols(K1), [&K1](int i, int j) { return K1.elem(i, j); },
      [&K2](int i, int j) { return K2.elem(i, j); }, false);
}

// M is passed as the left operand here and as the right one in the next overload, which gives the
// two differences their opposite signs.
realmat operator-(const realmat& M, const kronprd& K) {
  if (rows(M) != rows(K) || cols(M) != cols(K))
    liberr::error("Error, kronprd, operator -, matrices not conformable.");
  if (len(K) == 0)
    liberr::error("Error, kronprd, operator -, null matrix.");
  const double* const x = xptr(M);
  const long m = rows(M);
  return combine(
      rows(K), cols(K), [x, m](int i, int j) { return x[i + m * j]; },
      [&K](int i, int j) { return K.elem(i, j); }, false);
}

realmat operator-(const kronprd& K, const realmat& M) {
  if (rows(M) != rows(K) || cols(M) != cols(K))
    liberr::error("Error, kronprd, operator -, matrices not conformable.");
  if (len(K) == 0)
    liberr::error("Error, kronprd, operator -, null matrix.");
  const double* const x = xptr(M);
  const long m = rows(M);
  return combine(
      rows(K), cols(K), [&K](int i, int j) { return K.elem(i, j); },
      [x, m](int i, int j) { return x[i + m * j]; }, false);
}

namespace {

// An inverse of A (x) B as the Kronecker product of the factors' inverses,
// (A (x) B)^-1 = A^-1 (x) B^-1 (likewise for the generalized inverses); the
// rank of a Kronecker product is the product of the factors' ranks.
template <class Inverse>
kronprd factorwise(const realmat& A, const realmat& B, int& rank, double eps, Inverse invert) {
  int ra = 0;
  int rb = 0;
  // eps is applied to each factor separately, not to the product as a whole.
  const realmat a = invert(A, ra, eps);
  const realmat b = invert(B, rb, eps);
  // Factor ranks of 2 and 3 give 6. A rank of 0 in either factor makes the product's rank 0.
  rank = ra * rb;
  return kronprd(a, b);
}

} // namespace

// Whatever invpsd requires of its argument must hold for each factor, not just for the product:
// two 1 x 1 factors of -1 have the product 1, yet invpsd is given -1 twice.
kronprd invpsd(const kronprd& K, int& rank, double eps) {
  return factorwise(K.A, K.B, rank, eps,
                    [](const realmat& M, int& r, double e) { return invpsd(M, r, e); });
}

kronprd invpsd(const kronprd& K, double eps) {
  // The rank is dropped here, so a caller who must detect a singular matrix needs the overload
  // that returns it.
  int rank;
  return invpsd(K, rank, eps);
}

kronprd inv(const kronprd& K, int& rank, double eps) {
  return factorwise(K.A, K.B, rank, eps,
                    [](const realmat& M, int& r, double e) { return inv(M, r, e); });
}

kronprd inv(const kronprd& K, double eps) {
  int rank;
  return inv(K, rank, eps);
}

kronprd ginv(const kronprd& K, int& rank, double eps) {
  return factorwise(K.A, K.B, rank, eps,
                    [](const realmat& M, int& r, double e) { return ginv(M, r, e); });
}

kronprd ginv(const kronprd& K, double eps) {
  int rank;
  return ginv(K, rank, eps);
}

void kronprd::copy_from(const kronprd& k) {
  // Skips self-copying, where the source and destination factors would be the same objects.
  if (this != &k)
    copy_from(k.A, k.B);
}

void kronprd::copy_from(const realmat& a, const realmat& b) {
  libcpp::dgmcpy(a, A);
  libcpp::dgmcpy(b, B);
  // Has to follow both copies, as the new factors may have other shapes and elem divides by the
  // cached sizes.
  set_sizes();
}

namespace {

// Compares both dimensions because equal element counts do not suffice: a 2 x 3 and a 3 x 2 matrix
// both hold 6.
bool same_shape(const realmat& x, const realmat& y) {
  return rows(x) == rows(y) && cols(x) == cols(y);
}

} // namespace

void kronprd::copy_values_from(const kronprd& k) {
  if (this != &k)
    copy_values_from(k.A, k.B);
}

void kronprd::copy_values_from(const realmat& a, const realmat& b) {
  // A mismatch in either factor sends both through copy_from, which also renews the cached sizes.
  if (!same_shape(a, A) || !same_shape(b, B)) {
    copy_from(a, b);
    return;
  }
  // With the shapes unchanged, the values are overwritten in the existing storage and the cached
  // sizes remain valid without set_sizes.
  std::copy(xptr(a), xptr(a) + ::len(a), xptr(A));
  std::copy(xptr(b), xptr(b) + ::len(b), xptr(B));
}
