#include "poly.h"

#include <algorithm>
#include <cmath>

#include "liberr.h"

namespace libcpp {

poly::poly()
    : ptype(0), x(), dim_x(0), deg_main(0), deg_inter(0), len(0), pval(), dpval(), monomials() {}

poly::poly(char pt, const realmat& x0, int K, int I)
    : ptype(pt), x(), dim_x(rows(x0)), deg_main(K), deg_inter(I), len(0), pval(), dpval(),
      monomials() {
  if (K < 0 || I < 0)
    liberr::error("Error, poly, poly, degree cannot be negative");
  if (I > K) {
    deg_inter = K;
    liberr::warn("Warning, poly, poly, deg_inter too large and was reset to deg_main");
  }
  if (pt != 'r' && pt != 'h' && pt != 'l')
    liberr::error("Error, poly, type must be 'r','h' or 'l'");

  // The degrees may come from a parameter file: the basis, C(dim_x + I, I)
  // + dim_x (K - I) terms, and its Jacobian of terms x dim_x elements must
  // stay within int counts (which also bounds the dim_x x (K + 1) tables).
  const double limit = 2147483647.0;
  double terms = 1.0;
  for (int j = 1; j <= deg_inter && terms < limit; ++j)
    terms = terms * (static_cast<double>(dim_x) + j) / j;
  terms += static_cast<double>(dim_x) * (static_cast<double>(deg_main) - deg_inter);
  if (terms * dim_x >= limit)
    liberr::error("Error, poly, poly, basis too large");

  set_x(x0);
  len = static_cast<int>(monomials.size());
}

void poly::make_monomials() {
  // Walks the multi-indices in lexicographic order, first position most
  // significant, like an odometer. Position p ranges over 0..K while the
  // positions before it sum to 0 (it may still be the only nonzero entry),
  // over 0..I - s while their sum s is below I, and stays 0 from sum I on.
  const int n = dim_x;
  const int K = deg_main;
  const int I = deg_inter;
  if (n < 1)
    return;
  std::vector<int> m(n, 0);
  std::vector<int> pre(n + 1, 0); // pre[p]: sum of the entries before p
  auto cap = [&](int p) {
    const int s = pre[p];
    if (s == 0)
      return K;
    if (s < I)
      return I - s;
    return 0;
  };
  intvec key(n, 0);
  for (;;) {
    for (int p = 0; p < n; ++p)
      key[p + 1] = m[p];
    monomials.emplace_hint(monomials.end(), key, 0.0);

    int p = n - 1;
    while (p >= 0 && m[p] >= cap(p))
      --p;
    if (p < 0)
      break;
    ++m[p];
    for (int q = p + 1; q < n; ++q)
      m[q] = 0;
    for (int q = p; q < n; ++q)
      pre[q + 1] = pre[q] + m[q];
  }
}

void poly::set_x(const realmat& x0) {
  if (cols(x0) != 1)
    liberr::error("Error, poly, x is not a column vector");
  if (rows(x0) != dim_x)
    liberr::error("Error, poly, dim_x cannot change");

  const int n = dim_x;
  if (rows(x) == n && cols(x) == 1) {
    std::copy(xptr(x0), xptr(x0) + n, xptr(x)); // no new buffer per point
  } else {
    x = x0;
  }
  const int K = deg_main;
  if (rows(pval) != n || cols(pval) != K + 1)
    pval.resize(n, K + 1);
  if (rows(dpval) != n || cols(dpval) != K + 1)
    dpval.resize(n, K + 1);

  const double* xp = xptr(x);
  double* pv = xptr(pval);
  double* dv = xptr(dpval);
  for (int i = 0; i < n; ++i) {
    const double xi = xp[i];
    double* P = pv + i; // P[d * n] = P_d(x_i)
    double* D = dv + i; // D[d * n] = P_d'(x_i)
    P[0] = 1.0;
    D[0] = 0.0;
    if (K < 1)
      continue;
    switch (ptype) {
    case 'r':
      P[n] = xi;
      D[n] = 1.0 * P[0];
      for (int d = 2; d <= K; ++d) {
        P[d * n] = P[(d - 1) * n] * xi;
        D[d * n] = static_cast<double>(d) * P[(d - 1) * n];
      }
      break;
    case 'h':
      P[n] = xi;
      D[n] = 1.0;
      for (int d = 2; d <= K; ++d) {
        const double sd = std::sqrt(static_cast<double>(d));
        const double sd1 = std::sqrt(static_cast<double>(d - 1));
        P[d * n] = (P[(d - 1) * n] * xi - sd1 * P[(d - 2) * n]) / sd;
        D[d * n] = sd * P[(d - 1) * n];
      }
      break;
    default: // 'l'
      P[n] = 1.0 - xi;
      D[n] = -1.0;
      for (int d = 2; d <= K; ++d) {
        const double dd = static_cast<double>(d);
        const double a = (2.0 * dd - 1.0) - xi;
        const double b = dd - 1.0;
        P[d * n] = (a * P[(d - 1) * n] - b * P[(d - 2) * n]) / dd;
        D[d * n] = (a * D[(d - 1) * n] - b * D[(d - 2) * n]) / dd - P[(d - 1) * n] / dd;
      }
      break;
    }
  }

  if (monomials.empty())
    make_monomials();

  // Each monomial is the product of its factors from position 1 to dim_x;
  // factors of degree 0 are exactly 1 and are left out.
  for (auto& e : monomials) {
    const int* m = ixptr(e.first);
    double v = pv[m[0] * n];
    for (int p = 1; p < n; ++p)
      if (m[p] != 0)
        v = v * pv[p + m[p] * n];
    e.second = v;
  }
}

void poly::get_basis(realmat& b) const {
  if (len == 0) {
    b.resize(0, 0);
    return;
  }
  if (rows(b) != len || cols(b) != 1)
    b.resize(len, 1);
  double* bp = xptr(b);
  for (const auto& e : monomials)
    *bp++ = e.second;
}

void poly::get_multi(std::vector<intvec>& v) const {
  if (v.size() != static_cast<std::size_t>(len))
    v.resize(len);
  std::size_t k = 0;
  for (const auto& e : monomials)
    v[k++] = e.first;
}

void poly::get_jacobian(realmat& J) const {
  if (len == 0) {
    J.resize(0, 0);
    return;
  }
  if (rows(J) != len || cols(J) != dim_x)
    J.resize(len, dim_x);
  const int n = dim_x;
  const double* pv = xptr(pval);
  const double* dv = xptr(dpval);
  double* Jp = xptr(J);
  int r = 0;
  for (const auto& e : monomials) {
    const int* m = ixptr(e.first);
    const double v = e.second;
    for (int i = 0; i < n; ++i) {
      double& out = Jp[i * len + r];
      if (m[i] == 0) {
        out = 0.0;
        continue;
      }
      const double p = pv[i + m[i] * n];
      const double q = dv[i + m[i] * n];
      if (!(p == 0.0)) {
        out = (v / p) * q;
      } else {
        // A zero factor: the product of the other factors, in order.
        double prod = 1.0;
        for (int j = 0; j < n; ++j)
          if (j != i && m[j] != 0)
            prod = prod * pv[j + m[j] * n];
        out = prod * q;
      }
    }
    ++r;
  }
}

} // namespace libcpp
