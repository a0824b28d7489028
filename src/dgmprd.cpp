#include "dgmprd.h"

#include <vector>

#include "liberr.h"
#include "selection_detail.h"

namespace libcpp {

namespace {

using detail::selection;

// An operand: its buffer and leading dimension, with optional row and
// column lists (null: identity).
struct operand {
  const double* x;
  long ld;
  const int* r;
  const int* c;
  double at(int i, int j) const {
    const long ii = r ? r[i] : i;
    const long jj = c ? c[j] : j;
    return x[ii + ld * jj];
  }
};

// C (nr x nc) = a (nr x n) b (n x nc), accumulated from 0 in increasing
// inner index, one scaled column of a added down a column of C at a time.
void product(const operand& a, const operand& b, int nr, int n, int nc, realmat& C) {
  if (rows(C) != nr || cols(C) != nc)
    C.resize(nr, nc);
  double* const c = xptr(C);
  if (nr == 1 && nc == 1) {
    double sum = 0.0;
    for (int p = 0; p < n; ++p)
      sum = a.at(0, p) * b.at(p, 0) + sum;
    c[0] = sum;
    return;
  }
  const long ldc = nr;
  for (long k = 0; k < ldc * nc; ++k)
    c[k] = 0.0;
  if (!a.r && !a.c) {
    // Contiguous columns of the left operand.
    for (int q = 0; q < nc; ++q) {
      double* const cq = c + ldc * q;
      for (int p = 0; p < n; ++p) {
        const double beta = b.at(p, q);
        const double* const ap = a.x + a.ld * p;
        for (int k = 0; k < nr; ++k)
          cq[k] = ap[k] * beta + cq[k];
      }
    }
    return;
  }
  for (int q = 0; q < nc; ++q) {
    double* const cq = c + ldc * q;
    for (int p = 0; p < n; ++p) {
      const double beta = b.at(p, q);
      const double* const ap = a.x + a.ld * (a.c ? a.c[p] : p);
      if (a.r) {
        for (int k = 0; k < nr; ++k)
          cq[k] = ap[a.r[k]] * beta + cq[k];
      } else {
        for (int k = 0; k < nr; ++k)
          cq[k] = ap[k] * beta + cq[k];
      }
    }
  }
}

// The rows and columns of M that lists r and c select; a null M, or a
// selection with nothing left, is refused as a null matrix.
struct selected {
  std::vector<int> r;
  std::vector<int> c;
};

selected select_from(const realmat& M, const intvec& r, const intvec& c) {
  if (len(M) == 0)
    liberr::error("Error, dgmprd, null matrix.");
  selected s;
  s.c = selection(c, cols(M));
  s.r = selection(r, rows(M));
  if (s.c.empty() || s.r.empty())
    liberr::error("Error, dgmprd, null matrix.");
  return s;
}

// Computes into C, or through a temporary when C is one of the operands.
void product_into(const realmat& A, const realmat& B, const operand& a, const operand& b, int nr,
                  int n, int nc, realmat& C) {
  if (&C == &A || &C == &B) {
    realmat tmp;
    product(a, b, nr, n, nc, tmp);
    C = tmp;
    return;
  }
  product(a, b, nr, n, nc, C);
}

} // namespace

void dgmprd(const realmat& A, const realmat& B, realmat& C) {
  if (cols(A) != rows(B))
    liberr::error("Error, dgmprd, matrices not conformable.");
  if (len(A) == 0)
    liberr::error("Error, dgmprd, null matrix.");
  const operand a{xptr(A), rows(A), nullptr, nullptr};
  const operand b{xptr(B), rows(B), nullptr, nullptr};
  product_into(A, B, a, b, rows(A), cols(A), cols(B), C);
}

void dgmprd(const realmat& A, const intvec& ra, const intvec& ca, const realmat& B,
            const intvec& rb, const intvec& cb, realmat& C) {
  const selected sa = select_from(A, ra, ca);
  const selected sb = select_from(B, rb, cb);
  if (sb.r.size() != sa.c.size())
    liberr::error("Error, dgmprd, matrices not conformable.");
  const operand a{xptr(A), rows(A), sa.r.data(), sa.c.data()};
  const operand b{xptr(B), rows(B), sb.r.data(), sb.c.data()};
  product_into(A, B, a, b, static_cast<int>(sa.r.size()), static_cast<int>(sa.c.size()),
               static_cast<int>(sb.c.size()), C);
}

void dgmprd(const realmat& A, const intvec& ra, const intvec& ca, const realmat& B, realmat& C) {
  const selected sa = select_from(A, ra, ca);
  if (len(B) == 0)
    liberr::error("Error, dgmprd, null matrix.");
  if (rows(B) != static_cast<int>(sa.c.size()))
    liberr::error("Error, dgmprd, matrices not conformable.");
  const operand a{xptr(A), rows(A), sa.r.data(), sa.c.data()};
  const operand b{xptr(B), rows(B), nullptr, nullptr};
  product_into(A, B, a, b, static_cast<int>(sa.r.size()), rows(B), cols(B), C);
}

void dgmprd(const realmat& A, const realmat& B, const intvec& rb, const intvec& cb, realmat& C) {
  if (len(A) == 0)
    liberr::error("Error, dgmprd, null matrix.");
  const selected sb = select_from(B, rb, cb);
  if (static_cast<int>(sb.r.size()) != cols(A))
    liberr::error("Error, dgmprd, matrices not conformable.");
  const operand a{xptr(A), rows(A), nullptr, nullptr};
  const operand b{xptr(B), rows(B), sb.r.data(), sb.c.data()};
  product_into(A, B, a, b, rows(A), cols(A), static_cast<int>(sb.c.size()), C);
}

} // namespace libcpp
