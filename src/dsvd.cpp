#include "dsvd.h"
#include "dsvd_detail.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "liberr.h"

namespace libcpp {

namespace {

inline double sgn(double x) { return x < 0.0 ? -1.0 : 1.0; }

// Plane rotation of the pair (q, r) of length len with strides: q <- q c + r sn,
// r <- r c - q sn.
inline void rotate(double* q, double* r, int len, long stride, double c, double sn) {
  for (int t = 0; t < len; ++t) {
    const double qt = q[t * stride];
    const double rt = r[t * stride];
    q[t * stride] = qt * c + rt * sn;
    r[t * stride] = rt * c - qt * sn;
  }
}

// Householder reflection of x by c over positions lo..hi (1-based):
// x <- x - (c'x / den) c, with c and x read at strides cs and xs.
inline void reflect(const double* c, long cs, double* x, long xs, int lo, int hi, double den) {
  double tau = 0.0;
  for (int l = lo; l <= hi; ++l)
    tau += c[(l - 1) * cs] * x[(l - 1) * xs];
  const double f = tau / den;
  for (int l = lo; l <= hi; ++l)
    x[(l - 1) * xs] = x[(l - 1) * xs] - f * c[(l - 1) * cs];
}

// Fills what the decomposition returns with NaN.
void fill_nan(double* a, long m, long n, long p, long nu, long nv, double* s, double* u,
              double* v) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (long i = 0; i < n; ++i)
    s[i] = nan;
  for (long t = 0; t < m * nu; ++t)
    u[t] = nan;
  for (long t = 0; t < n * nv; ++t)
    v[t] = nan;
  for (long t = m * n; t < m * (n + p); ++t)
    a[t] = nan;
}

// The decomposition of a finite A. Returns false, with a overwritten and s,
// u, v untouched, when squares of elements overflow in the bidiagonal
// reduction (elements beyond about 1e154).
bool decompose(double* a, int m, int n, int p, int nu, int nv, double* s, double* u, double* v,
               int max_sweeps) {
  const long lda = m;
  const long ldv = n;
  // 1-based element access to a, u and v.
  auto A = [a, lda](int i, int j) -> double& { return a[(i - 1) + lda * (j - 1)]; };
  auto U = [u, lda](int i, int j) -> double& { return u[(i - 1) + lda * (j - 1)]; };
  auto V = [v, ldv](int i, int j) -> double& { return v[(i - 1) + ldv * (j - 1)]; };

  std::unique_ptr<double[]> dbuf(new (std::nothrow) double[n + 1]);
  std::unique_ptr<double[]> ebuf(new (std::nothrow) double[n + 1]);
  std::unique_ptr<double[]> wbuf(new (std::nothrow) double[n + 1]);
  if (!dbuf || !ebuf || !wbuf)
    liberr::error("Error, dsvd, operator new failed");
  // 1-based: d[1..n], e[1..n], w[1..n]; S(1..n) is s.
  double* const d = dbuf.get();
  double* const e = ebuf.get();
  double* const w = wbuf.get();
  auto S = [s](int i) -> double& { return s[i - 1]; };

  const double tol = 0x1p-970;
  const int np = n + p;

  // Householder reduction to upper bidiagonal form.
  e[1] = 0.0;
  for (int i = 1; i <= n; ++i) {
    double* const ci = &A(1, i);
    double sig2 = 0.0;
    for (int l = i; l <= m; ++l)
      sig2 += ci[l - 1] * ci[l - 1];
    d[i] = 0.0;
    if (sig2 > tol) {
      const double sigma = std::sqrt(sig2);
      d[i] = sigma;
      const double alpha = std::fabs(ci[i - 1]);
      ci[i - 1] = sgn(ci[i - 1]) * (alpha + sigma);
      if (i < np) {
        const double den = (sigma + alpha) * sigma;
        for (int j = i + 1; j <= np; ++j) {
          reflect(ci, 1, &A(1, j), 1, i, m, den);
        }
        const double sg = -sgn(ci[i - 1]);
        for (int j = i + 1; j <= np; ++j)
          A(i, j) = sg * A(i, j);
      }
    }
    if (i == n)
      break;

    sig2 = 0.0;
    for (int j = i + 1; j <= n; ++j)
      sig2 += A(i, j) * A(i, j);
    e[i + 1] = 0.0;
    if (sig2 > tol) {
      const double sigma = std::sqrt(sig2);
      e[i + 1] = sigma;
      const double alpha = std::fabs(A(i, i + 1));
      A(i, i + 1) = sgn(A(i, i + 1)) * (alpha + sigma);
      const double den = (sigma + alpha) * sigma;
      for (int k = i + 1; k <= m; ++k) {
        reflect(&A(i, 1), lda, &A(k, 1), lda, i + 1, n, den);
      }
      const double sg = -sgn(A(i, i + 1));
      for (int k = i + 1; k <= m; ++k)
        A(k, i + 1) = sg * A(k, i + 1);
    }
  }

  // Squares of elements beyond about 1e154 overflow in the reduction.
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(d[i]) || !std::isfinite(e[i]))
      return false;

  double xmax = 0.0;
  for (int i = 1; i <= n; ++i) {
    S(i) = d[i];
    w[i] = e[i];
    if (d[i] + e[i] > xmax)
      xmax = d[i] + e[i];
  }
  const double epsx = 0x1p-52 * xmax;

  if (nu > 0) {
    for (int j = 1; j <= nu; ++j)
      for (int i = 1; i <= m; ++i)
        U(i, j) = (i == j) ? 1.0 : 0.0;
  }
  if (nv > 0) {
    for (int j = 1; j <= nv; ++j)
      for (int i = 1; i <= n; ++i)
        V(i, j) = (i == j) ? 1.0 : 0.0;
  }

  // Rotations of columns (q, r) of u over rows 1..n and of rows (q, r) of the
  // appended columns.
  auto rotate_u = [&](int q, int r, double c, double sn) {
    if (nu > 0)
      rotate(&U(1, q), &U(1, r), n, 1, c, sn);
    if (p > 0)
      rotate(&A(q, n + 1), &A(r, n + 1), p, lda, c, sn);
  };

  // Diagonalization of the bidiagonal form by implicit-shift QR.
  bool warned = false;
  for (int k = n; k >= 1; --k) {
    int sweeps = 0;
    for (;;) {
      // Split test; w_1 = 0 ends the scan at l = 1 at the latest.
      int l = k;
      bool cancel = false;
      for (; l > 1; --l) {
        if (std::fabs(w[l]) <= epsx)
          break;
        if (std::fabs(S(l - 1)) <= epsx) {
          cancel = true;
          break;
        }
      }

      if (cancel) {
        // s_{l-1} is negligible: chase w_l out with rotations from the left.
        double c = 0.0;
        double sn = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = sn * w[i];
          w[i] = c * w[i];
          if (std::fabs(f) <= epsx)
            break;
          const double g = S(i);
          const double h = std::sqrt(f * f + g * g);
          S(i) = h;
          c = g / h;
          sn = -f / h;
          rotate_u(l - 1, i, c, sn);
        }
      }

      double z = S(k);
      const bool converged = (l == k);
      if (!converged && sweeps == max_sweeps && !warned) {
        liberr::warn("Warning, dsvd, QR iteration did not converge");
        warned = true;
      }
      if (converged || sweeps == max_sweeps) {
        if (z < 0.0) {
          S(k) = -z;
          if (nv > 0)
            for (int t = 1; t <= n; ++t)
              V(t, k) = -V(t, k);
        }
        break;
      }
      ++sweeps;

      // Shift from the trailing 2 x 2 block.
      double x = S(l);
      double y = S(k - 1);
      double g = w[k - 1];
      double h = w[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = std::sqrt(f * f + 1.0);
      f = ((x - z) * (x + z) + h * (y / (f + sgn(f) * g) - h)) / x;

      // QR step. Where a rotation's length z is exactly 0 (rank-deficient
      // input) its angle is arbitrary and the previous rotation is kept.
      double c = 1.0;
      double sn = 1.0;
      for (int i = l + 1; i <= k; ++i) {
        g = w[i];
        y = S(i);
        h = sn * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        w[i - 1] = z;
        if (z != 0.0) {
          c = f / z;
          sn = h / z;
        }
        f = x * c + g * sn;
        g = g * c - x * sn;
        h = y * sn;
        y = y * c;
        if (nv > 0)
          rotate(&V(1, i - 1), &V(1, i), n, 1, c, sn);
        z = std::sqrt(f * f + h * h);
        S(i - 1) = z;
        if (z != 0.0) {
          c = f / z;
          sn = h / z;
        }
        f = c * g + sn * y;
        x = c * y - sn * g;
        rotate_u(i - 1, i, c, sn);
      }
      w[l] = 0.0;
      w[k] = f;
      S(k) = x;
    }
  }

  // Sort into descending order.
  for (int i = 1; i <= n; ++i) {
    int j = i;
    for (int t = i + 1; t <= n; ++t)
      if (S(t) > S(j))
        j = t;
    if (j == i)
      continue;
    const double t = S(i);
    S(i) = S(j);
    S(j) = t;
    if (nv > 0)
      for (int r = 1; r <= n; ++r) {
        const double q = V(r, i);
        V(r, i) = V(r, j);
        V(r, j) = q;
      }
    if (nu > 0)
      for (int r = 1; r <= n; ++r) {
        const double q = U(r, i);
        U(r, i) = U(r, j);
        U(r, j) = q;
      }
    for (int c = n + 1; c <= np; ++c) {
      const double q = A(i, c);
      A(i, c) = A(j, c);
      A(j, c) = q;
    }
  }

  // Back-transformation of U by the column reflections.
  if (nu > 0) {
    for (int i = n; i >= 1; --i) {
      if (d[i] == 0.0)
        continue;
      const double* const ci = &A(1, i);
      const double sg = -sgn(ci[i - 1]);
      for (int j = 1; j <= nu; ++j)
        U(i, j) = sg * U(i, j);
      const double den = std::fabs(ci[i - 1] * d[i]);
      for (int j = 1; j <= nu; ++j) {
        reflect(ci, 1, &U(1, j), 1, i, m, den);
      }
    }
  }

  // Back-transformation of V by the row reflections.
  if (nv > 0 && n >= 2) {
    for (int i = n - 1; i >= 1; --i) {
      if (e[i + 1] == 0.0)
        continue;
      const double sg = -sgn(A(i, i + 1));
      for (int j = 1; j <= nv; ++j)
        V(i + 1, j) = sg * V(i + 1, j);
      const double den = std::fabs(A(i, i + 1)) * e[i + 1];
      for (int j = 1; j <= nv; ++j) {
        reflect(&A(i, 1), lda, &V(1, j), 1, i + 1, n, den);
      }
    }
  }
  return true;
}

} // namespace

void dsvd(double* a, int m, int n, int p, int nu, int nv, double* s, double* u, double* v) {
  detail::dsvd_capped(a, m, n, p, nu, nv, s, u, v, 75);
}

namespace detail {

void dsvd_capped(double* a, int m, int n, int p, int nu, int nv, double* s, double* u, double* v,
                 int max_sweeps) {
  // A value that is not finite keeps the iteration from converging; report
  // it and return values that cannot be mistaken for a decomposition.
  const long mn = static_cast<long>(m) * n;
  const long total = static_cast<long>(m) * (n + p);
  double amax = 0.0;
  for (long k = 0; k < mn; ++k) {
    if (!std::isfinite(a[k])) {
      liberr::warn("Warning, dsvd, matrix has an element that is not finite");
      fill_nan(a, m, n, p, nu, nv, s, u, v);
      return;
    }
    if (std::fabs(a[k]) > amax)
      amax = std::fabs(a[k]);
  }

  // Below 2^-500 the sums of squares of the reduction fall under its
  // threshold 2^-970 (or underflow), and every column of fewer than 2^30
  // rows would count as zero. Such a matrix is decomposed scaled up by a
  // power of two, so that its largest element lies in [1/2, 1): exact,
  // since no element leaves the range of doubles, and no square can then
  // overflow. Its singular values are scaled back; U and V do not depend on
  // the scale. The appended columns are left as they are: the reflections
  // and rotations applied to them depend only on the direction of A's
  // columns, so they come back as U' times them at the caller's scale,
  // without the overflow that scaling them up could cause.
  if (amax > 0.0 && amax < 0x1p-500) {
    int e = 0;
    std::frexp(amax, &e);
    for (long k = 0; k < mn; ++k)
      a[k] = std::ldexp(a[k], -e);
    decompose(a, m, n, p, nu, nv, s, u, v, max_sweeps);
    for (int i = 0; i < n; ++i)
      s[i] = std::ldexp(s[i], e);
    return;
  }

  // Below 2^400 every quantity of the reduction stays far from overflow
  // (they are bounded by about twice the squared Frobenius norm), so such a
  // matrix is decomposed as it is. A larger one is kept, and decomposed
  // again scaled by a power of two if the reduction overflows; the scaling
  // is exact for elements that stay normal, and the singular values and
  // U' times the appended columns are scaled back.
  std::unique_ptr<double[]> kept;
  if (amax > 0x1p400) {
    kept.reset(new (std::nothrow) double[total]);
    if (!kept)
      liberr::error("Error, dsvd, operator new failed");
    std::memcpy(kept.get(), a, sizeof(double) * static_cast<size_t>(total));
  }
  if (decompose(a, m, n, p, nu, nv, s, u, v, max_sweeps))
    return;

  if (kept) {
    int e = 0;
    std::frexp(amax, &e);
    for (long k = 0; k < total; ++k)
      a[k] = std::ldexp(kept[k], -e);
    if (decompose(a, m, n, p, nu, nv, s, u, v, max_sweeps)) {
      bool finite = true;
      for (int i = 0; i < n; ++i) {
        s[i] = std::ldexp(s[i], e);
        finite = finite && std::isfinite(s[i]);
      }
      for (long k = mn; k < total; ++k)
        a[k] = std::ldexp(a[k], e);
      if (finite)
        return;
    }
  }
  // Singular values beyond the largest double.
  liberr::warn("Warning, dsvd, overflow in the bidiagonal reduction");
  fill_nan(a, m, n, p, nu, nv, s, u, v);
}

} // namespace detail

} // namespace libcpp
