#include "heskden.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <map>

#include "drinv.h"
#include "libcpp.h"
#include "storage.h"

namespace libhesk {

namespace {

// -(1/2) log(2 pi), the log normalising constant of phi per dimension.
const double log_root_two_pi = -0.9189385332046727;

trealmat tview(const realmat& x) { return trealmat(rows(x), cols(x), xptr(x)); }

// Layout of heskden::work_ (all column-major):
//   Rinv ly x ly | y - u ly | z ly | Hermite factor values ly x (Kz+1) |
//   their derivatives ly x (Kz+1) | h la | J la x ly | g ly | D ly x lR | m lR
struct work_layout {
  double* rinv;
  double* w;
  double* z;
  double* pv;
  double* dp;
  double* h;
  double* jac;
  double* g;
  double* dz;
  double* m;
};

std::size_t work_size(int ly, int la, int Kz, int lR) {
  const std::size_t y = static_cast<std::size_t>(ly);
  const std::size_t k = static_cast<std::size_t>(Kz) + 1;
  const std::size_t a = static_cast<std::size_t>(la);
  const std::size_t r = static_cast<std::size_t>(lR);
  return y * y + 3 * y + 2 * y * k + a + a * y + y * r + r;
}

work_layout layout(double* base, int ly, int la, int Kz, int lR) {
  const std::ptrdiff_t y = ly, k = static_cast<std::ptrdiff_t>(Kz) + 1, a = la, r = lR;
  work_layout l;
  l.rinv = base;
  l.w = l.rinv + y * y;
  l.z = l.w + y;
  l.pv = l.z + y;
  l.dp = l.pv + y * k;
  l.h = l.dp + y * k;
  l.jac = l.h + a;
  l.g = l.jac + a * y;
  l.dz = l.g + y;
  l.m = l.dz + y * r;
  return l;
}

// x'y accumulated from 0 in increasing index.
double sum_of_products(const double* x, const double* y, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    s += x[i] * y[i];
  return s;
}

// Rinv, the packed inverse of R expanded to the full upper triangle, into
// l.rinv, and z = Rinv (y - u), formed column by column, into l.z.
void standardize(const work_layout& l, const double* yp, const double* up, const double* Rp, int ly,
                 int lR) {
  const std::ptrdiff_t n = ly;
  double* ri = l.rinv;
  for (int k = 0; k < lR; ++k)
    ri[k] = Rp[k];
  drinv(ri, ly);
  upr2gen(ri, ly);

  for (int i = 0; i < ly; ++i)
    l.w[i] = yp[i] - up[i];
  for (int i = 0; i < ly; ++i)
    l.z[i] = 0.0;
  for (std::ptrdiff_t k = 0; k < n; ++k) {
    const double wk = l.w[k];
    const double* col = ri + n * k;
    for (std::ptrdiff_t i = 0; i < n; ++i)
      l.z[i] += col[i] * wk;
  }
}

// ly as a row count, refused before anything is built when ly x ly (the work
// matrix of log_f) would not fit int; the dimension comes from a parameter file.
int checked_ly(int ly) {
  if (ly > 46340)
    liberr::error("Error, heskden, heskden, ly too large");
  return ly;
}

// The one shape check of log_f: z is formed from the difference y - u, which
// refuses a y of another shape than u as that difference does.
void check_y(const realmat& y, const realmat& u) {
  if (rows(y) != rows(u) || cols(y) != cols(u))
    liberr::error("Error, realmat, operator -, matrices not conformable.");
  if (len(u) < 1)
    liberr::error("Error, realmat, operator -, null matrix.");
}

} // namespace

heskden::heskden()
    : Kz(0), Iz(0), ly(0), z(), Hz(), la(0), a(), u(), lR(0), R(), e0(0.0), alpha(), moments() {}

heskden::heskden(int Kz_, int Iz_, int ly_)
    : Kz(Kz_), Iz(Iz_), ly(ly_), z(checked_ly(ly_), 1, 0.0), Hz('h', z, Kz_, Iz_), la(0), a(), u(),
      lR(0), R(), e0(0.0), alpha(), moments() {
  make_private();
}

heskden::heskden(const heskden& old, int Kz_, int Iz_, int ly_)
    : Kz(Kz_), Iz(Iz_), ly(ly_), z(checked_ly(ly_), 1, 0.0), Hz('h', z, Kz_, Iz_), la(0), a(), u(),
      lR(0), R(), e0(0.0), alpha(), moments() {
  if (old.ly != ly)
    liberr::error("Error, heskden, heskden, y lengths differ");
  make_private();

  std::map<intvec, int, intvec_cmp> position;
  for (int i = 1; i <= la; ++i)
    position[alpha[i - 1]] = i;
  bool nested = true;
  for (int j = 1; j <= old.la; ++j) {
    const auto it = position.find(old.alpha[j - 1]);
    if (it == position.end()) {
      nested = false;
      continue;
    }
    a[it->second] = old.a[j];
  }
  if (!nested)
    liberr::warn("Warning, heskden, heskden, models not nested");
}

void heskden::make_private() {
  // Hz lists its terms with their multi-indices; the basis holds its length.
  Hz.get_multi(alpha);
  la = static_cast<int>(alpha.size());
  a.resize(la, 1, 0.0);
  a[1] = 1.0;

  u.resize(ly, 1, 0.0);

  lR = (ly * ly + ly) / 2;
  R.resize(lR, 1, 0.0);
  for (int i = 1; i <= ly; ++i)
    R[i + (i * i - i) / 2] = 1.0;

  e0 = DBL_EPSILON; // 2^-52

  moments.resize(16, 1);
  moments[1] = 1.0;
  moments[2] = 1.0;
  for (int i = 3; i <= 16; ++i)
    moments[i] = (2.0 * i - 3.0) * moments[i - 1];

  if (!(alpha[0] == intvec(ly, 0)))
    liberr::error("Error, heskden, heskden, alpha must be ordered");

  multi_.assign(static_cast<std::size_t>(la) * ly, 0);
  for (int r = 0; r < la; ++r)
    for (int i = 0; i < ly; ++i)
      multi_[static_cast<std::size_t>(r) * ly + i] = alpha[r][i + 1];
  sqrtd_.resize(static_cast<std::size_t>(Kz) + 1);
  for (int d = 0; d <= Kz; ++d)
    sqrtd_[d] = std::sqrt(static_cast<double>(d));
  work_.assign(work_size(ly, la, Kz, lR), 0.0);
}

namespace {

// The first n elements of v into to (n elements), after one range test: a v
// shorter than n gives its elements and then the refusal of the first index
// beyond it.
void copy_leading(const realmat& v, int n, realmat& to) {
  const int m = std::min(n, len(v));
  if (m > 0)
    std::copy(xptr(v), xptr(v) + m, xptr(to));
  if (m < n)
    realmat_index_error();
}

} // namespace

void heskden::set_a(const realmat& v) { copy_leading(v, la, a); }

void heskden::set_u(const realmat& v) { copy_leading(v, ly, u); }

void heskden::set_R(const realmat& v) { copy_leading(v, lR, R); }

void heskden::get_Rgen(realmat& Rg) const {
  if (rows(Rg) != ly || cols(Rg) != ly)
    Rg.resize(ly, ly);
  for (int i = 1; i <= ly; ++i)
    for (int j = 1; j <= i; ++j) {
      Rg(i, j) = 0.0;
      Rg(j, i) = R[j + i * (i - 1) / 2];
    }
}

// The orthonormal Hermite polynomials He_d(x)/sqrt(d!) by their three-term
// recursion, and each basis term as the product of its factors from the first
// coordinate to the last; the Jacobian divides a term by the differentiated
// factor, or multiplies the other factors where that factor is exactly zero.
void heskden::hermite_basis(const double* zp, bool jac) {
  const work_layout l = layout(work_.data(), ly, la, Kz, lR);
  const std::ptrdiff_t k1 = static_cast<std::ptrdiff_t>(Kz) + 1;
  const double* sq = sqrtd_.data();
  for (int i = 0; i < ly; ++i) {
    double* p = l.pv + k1 * i;
    double* dp = l.dp + k1 * i;
    const double x = zp[i];
    p[0] = 1.0;
    dp[0] = 0.0;
    if (Kz >= 1) {
      p[1] = x;
      dp[1] = 1.0;
    }
    for (int d = 2; d <= Kz; ++d) {
      p[d] = (p[d - 1] * x - sq[d - 1] * p[d - 2]) / sq[d];
      dp[d] = sq[d] * p[d - 1];
    }
  }
  const int* mi = multi_.data();
  for (int r = 0; r < la; ++r) {
    const int* m = mi + static_cast<std::ptrdiff_t>(r) * ly;
    double v = l.pv[m[0]];
    for (int i = 1; i < ly; ++i)
      v = v * l.pv[k1 * i + m[i]];
    l.h[r] = v;
  }
  if (!jac)
    return;
  for (int i = 0; i < ly; ++i) {
    double* col = l.jac + static_cast<std::ptrdiff_t>(la) * i;
    for (int r = 0; r < la; ++r) {
      const int* m = mi + static_cast<std::ptrdiff_t>(r) * ly;
      if (m[i] == 0) {
        col[r] = 0.0;
        continue;
      }
      const double p = l.pv[k1 * i + m[i]];
      const double q = l.dp[k1 * i + m[i]];
      if (p != 0.0) {
        col[r] = (l.h[r] / p) * q;
      } else {
        double prod = 1.0;
        for (int j = 0; j < ly; ++j)
          if (j != i)
            prod = prod * l.pv[k1 * j + m[j]];
        col[r] = prod * q;
      }
    }
  }
}

double heskden::log_f(const realmat& y, realmat& d_a, realmat& d_u, realmat& d_R) {
  check_y(y, u);

  const work_layout l = layout(work_.data(), ly, la, Kz, lR);
  const double* yp = xptr(y);
  const double* up = xptr(u);
  const double* Rp = xptr(R);
  const double* ap = xptr(a);
  const std::ptrdiff_t n = ly;

  standardize(l, yp, up, Rp, ly, lR);
  const double* ri = l.rinv;
  const double* zp = l.z;

  // D = dz/d(packed R): D(i, k + j(j-1)/2) = -Rinv(i, k) z_j.
  for (std::ptrdiff_t j = 0; j < n; ++j)
    for (std::ptrdiff_t k = 0; k <= j; ++k) {
      double* col = l.dz + n * (k + j * (j + 1) / 2);
      for (std::ptrdiff_t i = 0; i < n; ++i)
        col[i] = -ri[i + n * k] * zp[j];
    }

  // Normal term and its derivative m with respect to the diagonal of R.
  double normal = ly * log_root_two_pi;
  for (int k = 0; k < lR; ++k)
    l.m[k] = 0.0;
  for (int k = 1; k <= ly; ++k) {
    const double r = Rp[k * (k + 1) / 2 - 1];
    normal -= std::log(std::fabs(r));
    l.m[k * (k + 1) / 2 - 1] = -1.0 / r;
  }

  const double zz = sum_of_products(zp, zp, ly);
  const double quad = -0.5 * zz;

  hermite_basis(zp, true);

  const double P = sum_of_products(ap, l.h, la);
  const double P2e = P * P + e0;
  const double poly_term = std::log(P2e);
  const double c = 2.0 * P / P2e;

  const double aa = sum_of_products(ap, ap, la);
  const double s = aa + e0;
  const double result = ((normal + quad) + poly_term) - std::log(s);

  if (rows(d_a) != 1 || cols(d_a) != la)
    d_a.resize(1, la);
  if (rows(d_u) != 1 || cols(d_u) != ly)
    d_u.resize(1, ly);
  if (rows(d_R) != 1 || cols(d_R) != lR)
    d_R.resize(1, lR);
  double* dap = xptr(d_a);
  double* dup = xptr(d_u);
  double* dRp = xptr(d_R);

  const double two_s = 2.0 / s;
  for (int i = 0; i < la; ++i)
    dap[i] = c * l.h[i] - two_s * ap[i];

  // g = (c a')J: the row c a' times the Jacobian, column by column.
  for (int j = 0; j < ly; ++j) {
    const double* col = l.jac + static_cast<std::ptrdiff_t>(la) * j;
    double sum = 0.0;
    for (int i = 0; i < la; ++i)
      sum += (c * ap[i]) * col[i];
    l.g[j] = sum;
  }

  // d_u = z'Rinv + g (-Rinv).
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const double* col = ri + n * j;
    double zr = 0.0, gr = 0.0;
    for (std::ptrdiff_t k = 0; k < n; ++k)
      zr += zp[k] * col[k];
    for (std::ptrdiff_t k = 0; k < n; ++k)
      gr += l.g[k] * -col[k];
    dup[j] = zr + gr;
  }

  // d_R = (m - z'D) + g D.
  for (int cix = 0; cix < lR; ++cix) {
    const double* col = l.dz + n * cix;
    double zd = 0.0, gd = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i)
      zd += zp[i] * col[i];
    for (std::ptrdiff_t i = 0; i < n; ++i)
      gd += l.g[i] * col[i];
    dRp[cix] = (l.m[cix] - zd) + gd;
  }

  return result;
}

double heskden::log_f(const realmat& y) {
  check_y(y, u);

  const work_layout l = layout(work_.data(), ly, la, Kz, lR);
  const double* yp = xptr(y);
  const double* up = xptr(u);
  const double* Rp = xptr(R);
  const double* ap = xptr(a);

  standardize(l, yp, up, Rp, ly, lR);
  const double* zp = l.z;

  double normal = ly * log_root_two_pi;
  for (int k = 1; k <= ly; ++k)
    normal -= std::log(std::fabs(Rp[k * (k + 1) / 2 - 1]));

  const double zz = sum_of_products(zp, zp, ly);
  const double quad = -0.5 * zz;

  hermite_basis(zp, false);

  const double P = sum_of_products(ap, l.h, la);
  const double poly_term = std::log(P * P + e0);

  const double aa = sum_of_products(ap, ap, la);
  return ((normal + quad) + poly_term) - std::log(aa + e0);
}

// The grid -4, -4 + 8/Kz, ..., 4 and the point of term k, whose coordinate j is
// the grid value number alpha[k][j] + 1. With Kz = 0 the one term is constant
// and the single grid value 0 serves.
namespace {

std::vector<double> interpolation_grid(int Kz) {
  std::vector<double> g(static_cast<std::size_t>(Kz) + 1, 0.0);
  if (Kz > 0) {
    const double step = 8.0 / Kz;
    for (int i = 1; i <= Kz + 1; ++i)
      g[i - 1] = i * step + (-4.0 - step);
  }
  return g;
}

void grid_point(const std::vector<double>& g, const intvec& multi, realmat& p) {
  for (int j = 1; j <= rows(p); ++j)
    p[j] = g[multi[j]];
}

// The interpolation system at the grid points of the la terms, with the
// Hermite basis 'h' and the regular basis 'r' of degree Kz (interactions
// Iz), built and evaluated in that order: rhs[j] is the series with
// coefficients coef in one basis (the Hermite one when from_hermite) at
// point j (rhs is la x 1), and row j of the returned A the other basis there.
realmat grid_system(const std::vector<intvec>& alpha, int ly, int Kz, int Iz, int la,
                    const realmat& coef, bool from_hermite, realmat& rhs) {
  const std::vector<double> g = interpolation_grid(Kz);
  realmat p(ly, 1);
  grid_point(g, alpha[0], p);
  libcpp::poly hb('h', p, Kz, Iz);
  libcpp::poly pb('r', p, Kz, Iz);
  realmat A(la, la);
  realmat hv, pv;
  for (int j = 1; j <= la; ++j) {
    grid_point(g, alpha[j - 1], p);
    hb.set_x(p);
    pb.set_x(p);
    hb.get_basis(hv);
    pb.get_basis(pv);
    const realmat& from = from_hermite ? hv : pv;
    const realmat& to = from_hermite ? pv : hv;
    double val = 0.0;
    for (int i = 1; i <= la; ++i)
      val += coef[i] * from[i];
    rhs[j] = val;
    for (int k = 1; k <= la; ++k)
      A(j, k) = to[k];
  }
  return A;
}

} // namespace

void heskden::reg_poly(realmat& a_reg) const {
  if (rows(a_reg) != la || cols(a_reg) != 1)
    a_reg.resize(la, 1);
  realmat A = grid_system(alpha, ly, Kz, Iz, la, a, true, a_reg);
  if (libcpp::solve(A, a_reg, 1e-13) != 0)
    liberr::warn("Warning, heskden, reg_poly, inversion error");
}

realmat heskden::herm_poly(realmat a_reg) const {
  if (rows(a_reg) != la || cols(a_reg) != 1)
    liberr::error("Error, heskden, herm_poly, wrong dimensions for a_reg");
  if (a_reg[1] == 0.0)
    liberr::error("Error, heskden, herm_poly, a_reg[1] == 0");
  realmat res(la, 1);
  realmat A = grid_system(alpha, ly, Kz, Iz, la, a_reg, false, res);
  if (libcpp::solve(A, res, 1e-13) != 0)
    liberr::warn("Warning, heskden, herm_poly, inversion error");
  return res;
}

double heskden::normal_moment(const intvec& mu) {
  double prod = 1.0;
  for (int d = 1; d <= len(mu); ++d) {
    const int k = mu[d];
    if (rows(moments) < k / 2 + 1) {
      const int nm = 2 * (k / 2 + 1);
      moments.resize(nm, 1);
      moments[1] = 1.0;
      moments[2] = 1.0;
      for (int i = 3; i <= nm; ++i)
        moments[i] = (2.0 * i - 3.0) * moments[i - 1];
    }
    if (k % 2 != 0) {
      prod = 0.0;
      break;
    }
    prod = prod * moments[k / 2 + 1];
  }
  return prod;
}

// E[z^lambda] = (sum_p sum_q c_p c_q E_phi[z^(lambda + alpha_p + alpha_q)]
//                + e0 E_phi[z^lambda]) / (a'a + e0),
// with c the power-basis coefficients of P, so that these are the moments of
// the density f that log_f evaluates (the zeroth moment is one).
realmat heskden::ezl(const std::vector<intvec>& lambda) {
  const int n = static_cast<int>(lambda.size());
  if (n <= 0 || len(lambda[0]) != ly)
    liberr::error("Error, heskden, ezl, bad input");

  double aa = 0.0;
  for (int i = 1; i <= la; ++i)
    aa += a[i] * a[i];
  const double s = aa + e0;

  realmat c;
  reg_poly(c);

  realmat result(n, 1);
  for (int i = 1; i <= n; ++i) {
    const intvec& lam = lambda[i - 1];
    double sum = 0.0;
    for (int p = 1; p <= la; ++p) {
      const intvec lp = lam + alpha[p - 1];
      for (int q = 1; q <= la; ++q) {
        const double prod = normal_moment(lp + alpha[q - 1]);
        sum = sum + c[p] * c[q] * prod;
      }
    }
    sum = sum + e0 * normal_moment(lam);
    result[i] = sum / s;
  }
  return result;
}

void heskden::musig(realmat& mu, realmat& sig) {
  std::vector<intvec> list;
  list.reserve(static_cast<std::size_t>(ly) + static_cast<std::size_t>(lR));
  for (int k = 1; k <= ly; ++k) {
    intvec e(ly, 0);
    e[k] = 1;
    list.push_back(e);
  }
  for (int j = 1; j <= ly; ++j)
    for (int k = 1; k <= j; ++k) {
      intvec e(ly, 0);
      e[k] += 1;
      e[j] += 1;
      list.push_back(e);
    }
  const realmat m = ezl(list);

  realmat mz(ly, 1);
  for (int k = 1; k <= ly; ++k)
    mz[k] = m[k];
  realmat Ezz(ly, ly);
  for (int l = 1; l <= ly; ++l)
    for (int k = 1; k <= ly; ++k) {
      const int lo = k < l ? k : l;
      const int hi = k < l ? l : k;
      Ezz(k, l) = m[ly + lo + hi * (hi - 1) / 2];
    }

  realmat Rg;
  get_Rgen(Rg);
  mu = u + Rg * mz;
  sig = (Rg * (Ezz - mz * tview(mz))) * tview(Rg);
}

// Rejection from a mixture that dominates (P(z)^2 + e0) phi(z): with P written
// in powers, P(z)^2 <= (sum_i |c_i| |z^alpha_i|)^2 = sum_ij |c_i||c_j| |z|^(alpha_i + alpha_j),
// and each term times phi is, up to its weight, a product of chi densities
// with alpha_i[k] + alpha_j[k] + 1 degrees of freedom and random signs; the
// e0 part is the standard normal, which is cell (1, 1).
realmat heskden::sampy(int& seed) const {
  int sd = seed;
  libcpp::poly pb('r', z, Kz, Iz);
  realmat c;
  reg_poly(c);
  realmat absc(la, 1);
  for (int i = 1; i <= la; ++i)
    absc[i] = std::fabs(c[i]);

  const double log2 = std::log(2.0);
  realmat w(la, la);
  double wmax = -DBL_MAX;
  for (int j = 1; j <= la; ++j)
    for (int i = 1; i <= la; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= ly; ++k) {
        const double h = (alpha[i - 1][k] + alpha[j - 1][k] + 1) / 2.0;
        sum += std::lgamma(h) - (1.0 - h) * log2;
      }
      w(i, j) = sum;
      if (sum > wmax)
        wmax = sum;
    }
  const double w11 = w(1, 1);
  for (int j = 1; j <= la; ++j)
    for (int i = 1; i <= la; ++i)
      w(i, j) = std::exp(w(i, j) - wmax) * absc[i] * absc[j];
  w(1, 1) += e0 * std::exp(w11 - wmax);
  double total = 0.0;
  for (int k = 1; k <= la * la; ++k)
    total += w[k];
  for (int k = 1; k <= la * la; ++k)
    w[k] = w[k] / total;

  realmat zd(ly, 1), x(ly, 1), b;
  for (;;) {
    const double v = libcpp::ran(sd);
    int ci = la, cj = la;
    double run = 0.0;
    bool found = false;
    for (int j = 1; j <= la && !found; ++j)
      for (int i = 1; i <= la; ++i) {
        run += w(i, j);
        if (run > v) {
          ci = i;
          cj = j;
          found = true;
          break;
        }
      }
    const intvec mu = alpha[ci - 1] + alpha[cj - 1];
    for (int k = 1; k <= ly; ++k) {
      zd[k] = libcpp::gchirv(static_cast<double>(mu[k] + 1), sd);
      if (libcpp::ran(sd) > 0.5)
        zd[k] = -zd[k];
      x[k] = std::fabs(zd[k]);
    }
    const double test = libcpp::ran(sd);

    pb.set_x(x);
    pb.get_basis(b);
    double e = 0.0;
    for (int i = 1; i <= la; ++i)
      e += absc[i] * b[i];
    pb.set_x(zd);
    pb.get_basis(b);
    double t = 0.0;
    for (int i = 1; i <= la; ++i)
      t += c[i] * b[i];
    const double env = e * e + e0;
    const double tgt = t * t + e0;
    if (!(test * env > tgt))
      break;
  }
  seed = sd;
  realmat Rg;
  get_Rgen(Rg);
  return u + Rg * zd;
}

} // namespace libhesk
