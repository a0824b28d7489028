// Test support: small matrices written out in the tests (by rows, by
// columns, as a column or a row), the rows and columns that selection
// lists pick from a matrix, computed element by element as a reference,
// and the Cholesky factor of a small positive definite matrix.
#ifndef TESTS_SUPPORT_MATRICES_H
#define TESTS_SUPPORT_MATRICES_H

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "intvec.h"
#include "realmat.h"

namespace testsupport {

// r x c matrix from its elements listed row by row.
inline realmat rm(int r, int c, std::initializer_list<double> v) {
  realmat m(r, c);
  auto it = v.begin();
  for (int i = 1; i <= r; ++i)
    for (int j = 1; j <= c; ++j)
      m(i, j) = *it++;
  return m;
}

// r x c matrix from its elements listed column by column (storage order).
inline realmat make(int r, int c, std::vector<double> v) {
  realmat a(r, c);
  for (int k = 1; k <= r * c; ++k)
    a[k] = v[k - 1];
  return a;
}

// Column vector of the values.
inline realmat column(const std::vector<double>& v) {
  realmat x(static_cast<int>(v.size()), 1);
  for (std::size_t i = 0; i < v.size(); ++i)
    x[static_cast<int>(i) + 1] = v[i];
  return x;
}

// Row vector of the values.
inline realmat row(const std::vector<double>& v) {
  realmat x(1, static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i)
    x[static_cast<int>(i) + 1] = v[i];
  return x;
}

// Rows r and columns c of M by the selection rule: an empty list means all,
// entries outside the matrix are dropped, nothing left gives a null matrix.
inline realmat pick(const realmat& M, const intvec& r, const intvec& c) {
  std::vector<int> rr, cc;
  for (int i = 1; i <= (len(r) ? len(r) : rows(M)); ++i) {
    const int v = len(r) ? r[i] : i;
    if (v >= 1 && v <= rows(M))
      rr.push_back(v);
  }
  for (int j = 1; j <= (len(c) ? len(c) : cols(M)); ++j) {
    const int v = len(c) ? c[j] : j;
    if (v >= 1 && v <= cols(M))
      cc.push_back(v);
  }
  if (rr.empty() || cc.empty())
    return realmat();
  realmat S(static_cast<int>(rr.size()), static_cast<int>(cc.size()));
  for (size_t j = 0; j < cc.size(); ++j)
    for (size_t i = 0; i < rr.size(); ++i)
      S(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = M(rr[i], cc[j]);
  return S;
}

// Lower Cholesky factor L of a symmetric positive definite V = L L',
// computed column by column.
inline realmat cholesky(const realmat& V) {
  const int k = rows(V);
  realmat L(k, k, 0.0);
  for (int j = 1; j <= k; ++j) {
    double s = V(j, j);
    for (int m = 1; m < j; ++m)
      s -= L(j, m) * L(j, m);
    L(j, j) = std::sqrt(s);
    for (int i = j + 1; i <= k; ++i) {
      double t = V(i, j);
      for (int m = 1; m < j; ++m)
        t -= L(i, m) * L(j, m);
      L(i, j) = t / L(j, j);
    }
  }
  return L;
}

} // namespace testsupport

#endif
