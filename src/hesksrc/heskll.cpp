// Auxiliary log-likelihood: the bookkeeping between rho, theta and the
// components, and the recursion over the observations with the chain rule
// of the score, s_t = d log f(y_t | a_t, u_t, R_t) / d theta.
#include "heskll.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "kronprd.h"
#include "liberr.h"
#include "ran.h"
#include "recursion.h"

namespace hesk {

namespace {

// Sum from 0 in ascending k of g[k] * d[k]; N > 0 fixes n = N at compile
// time (the same operations, a loop of fixed length).
template <int N = 0> inline double dot(const double* g, const double* d, int n_) {
  const int n = N > 0 ? N : n_;
  double s = 0.0;
  for (int k = 0; k < n; ++k)
    s = s + g[k] * d[k];
  return s;
}

// out = g' D for the nr x nc matrix D, one dot product per column; nr = 2
// and nr = 3 (ly and lR of two series) with fixed-size loops.
inline void row_times(const double* g, const double* D, int nr, int nc, double* out) {
  if (nr == 2) {
    for (int j = 0; j < nc; ++j)
      out[j] = dot<2>(g, D + 2 * static_cast<long long>(j), 2);
  } else if (nr == 3) {
    for (int j = 0; j < nc; ++j)
      out[j] = dot<3>(g, D + 3 * static_cast<long long>(j), 3);
  } else {
    for (int j = 0; j < nc; ++j)
      out[j] = dot(g, D + static_cast<long long>(nr) * j, nr);
  }
}

// out = out + g' D, each column's dot product formed before it is added.
inline void add_row_times(const double* g, const double* D, int nr, int nc, double* out) {
  if (nr == 3) {
    for (int j = 0; j < nc; ++j)
      out[j] = out[j] + dot<3>(g, D + 3 * static_cast<long long>(j), 3);
  } else {
    for (int j = 0; j < nc; ++j)
      out[j] = out[j] + dot(g, D + static_cast<long long>(nr) * j, nr);
  }
}

inline void copy_column(const realmat& from, int col, int m, realmat& to) {
  std::memcpy(xptr(to), xptr(from) + static_cast<long long>(m) * (col - 1),
              sizeof(double) * static_cast<std::size_t>(m));
}

[[noreturn]] void inexplicable() { liberr::error("Error, heskll, this is inexplicable"); }
[[noreturn]] void never() { liberr::error("Error, heskll, this should never happen"); }

// The checks every evaluation makes before it starts; returns the drop it
// uses. Observation t needs y, u and x of t - 1 and u of t - 1 needs x of
// t - 2, so the first observation with all its lags is 3: a drop below 2
// acts as 2.
int evaluation_drop(const realmat& rho, const realmat* X, const realmat* Y, const datparms& dpm,
                    const libhesk::heskden& den) {
  if (len(rho) == 0)
    liberr::error("Error, heskll, can't use if default construced");
  if (Y == nullptr || X == nullptr)
    liberr::error("Error, heskll, log_likehood, data not initialized");
  const int M = dpm.M;
  if (rows(*Y) != M || rows(*X) != M || den.get_ly() != M)
    never();
  const int drop = std::max(dpm.drop, 2);
  const int last = std::max(1, std::max(dpm.n, drop >= 3 ? drop : 1));
  if (cols(*Y) < last || cols(*X) < last)
    realmat_index_error();
  return drop;
}

// Shapes of the parameter blocks and of the components' outputs, fixed for
// one evaluation.
struct score_shapes {
  int la, ly, lR;                   // lengths of a, u and packed R
  int na0, nA, nb0, nB, nR, ltheta; // block lengths, in theta order
  int nrowA, ncolA;                 // A is nrowA x ncolA
  const int* idx;                   // 1-based rows of a set by the rows of A
  const int* odx;                   // 1-based rows of a set by a0
};

score_shapes shapes_of(const libhesk::heskden& den, const libhesk::afunc& af,
                       const libhesk::ufunc& uf, const libhesk::rfunc& rf, const realmat& a0,
                       const realmat& A, const realmat& b0, const realmat& B, const realmat& Rparms,
                       const realmat& theta, int M) {
  score_shapes sh;
  sh.la = den.get_la();
  sh.ly = M;
  sh.lR = den.get_lR();
  sh.na0 = len(a0);
  sh.nA = len(A);
  sh.nb0 = len(b0);
  sh.nB = len(B);
  sh.nR = len(Rparms);
  sh.ltheta = len(theta);
  sh.nrowA = af.get_nrowA();
  sh.ncolA = af.get_ncolA();
  sh.idx = ixptr(af.get_idx());
  sh.odx = sh.na0 > 0 ? ixptr(af.get_odx()) : nullptr;
  if (len(af.get_idx()) != sh.nrowA || (sh.na0 > 0 && len(af.get_odx()) != sh.na0))
    never();
  for (int k = 0; k < sh.nrowA; ++k)
    if (sh.idx[k] < 1 || sh.idx[k] > sh.la)
      never();
  for (int k = 0; k < sh.na0; ++k)
    if (sh.odx[k] < 1 || sh.odx[k] > sh.la)
      never();
  if (af.get_la() != sh.la || rf.get_lR() != sh.lR || uf.get_ly() != sh.ly ||
      rf.get_ly() != sh.ly || sh.na0 + sh.nA + sh.nb0 + sh.nB + sh.nR != sh.ltheta ||
      af.get_nrowa0() != sh.na0 || af.get_nrowA() * af.get_ncolA() != sh.nA ||
      rf.get_lRparms() != sh.nR)
    never();
  return sh;
}

// The one shape check of a step's chain rule: gradients and derivatives as
// the blocks need them.
void check_step(const score_shapes& sh, const recursion& rec, const realmat& ga, const realmat& gu,
                const realmat& gR) {
  const int Jb0 = len(rec.Jb0());
  const int JB = len(rec.JB());
  if (len(ga) != sh.la || len(gu) != sh.ly || len(gR) != sh.lR || len(rec.JR()) != sh.lR * sh.nR ||
      len(rec.h()) != sh.ncolA || (sh.nB > 0 && len(rec.xstack()) * sh.ly != sh.nB) ||
      (sh.nb0 > 0 && len(rec.Db0()) != sh.ly * sh.nb0) ||
      (sh.nB > 0 && (rows(rec.DB()) != sh.ly || cols(rec.DB()) != sh.nB)) ||
      (sh.nb0 > 0 && Jb0 > 0 && Jb0 != sh.lR * sh.nb0) ||
      (sh.nB > 0 && JB > 0 && JB != sh.lR * sh.nB))
    never();
}

bool all_finite(const double* g, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(g[k]))
      return false;
  return true;
}

// g' d for the column d of n elements that holds v at row r and 0 elsewhere,
// summed from 0 in ascending rows as the dense product is: the form for a
// g with non-finite elements, where 0 g_q is not 0.
double dense_selection(const double* g, int n, int r, double v) {
  double s = 0.0;
  for (int q = 0; q < n; ++q)
    s = s + g[q] * (q == r ? v : 0.0);
  return s;
}

// The a0 and A blocks of s_t, s_a0 = g_a D_a0 and s_A = g_a D_A: a_t
// depends on a0 and A alone. Column k of D_a0 is the unit vector of row
// odx_k and column (k, j) of D_A holds h_j at row idx_k, so for finite g_a
// each element is one product, 0 + g_a[r] v, which equals the dense sum bit
// for bit (the zero terms add +0 to +0, and x + 0 = x). Returns the
// position after the blocks.
double* chain_coefficients(const score_shapes& sh, const double* ga, const double* h, double* s) {
  if (!all_finite(ga, sh.la)) {
    for (int k = 0; k < sh.na0; ++k)
      s[k] = dense_selection(ga, sh.la, sh.odx[k] - 1, 1.0);
    s += sh.na0;
    for (int j = 0; j < sh.ncolA; ++j)
      for (int k = 0; k < sh.nrowA; ++k)
        s[k + static_cast<long long>(sh.nrowA) * j] =
            dense_selection(ga, sh.la, sh.idx[k] - 1, h[j]);
    return s + sh.nA;
  }
  for (int k = 0; k < sh.na0; ++k)
    s[k] = 0.0 + ga[sh.odx[k] - 1] * 1.0;
  s += sh.na0;
  for (int j = 0; j < sh.ncolA; ++j) {
    double* const sj = s + static_cast<long long>(sh.nrowA) * j;
    const double hj = h[j];
    for (int k = 0; k < sh.nrowA; ++k)
      sj[k] = 0.0 + ga[sh.idx[k] - 1] * hj;
  }
  return s + sh.nA;
}

// The b0 and B blocks, s_b0 = g_u D_b0 + g_R J_b0 and s_B = g_u D_B + g_R
// J_B: u_t depends on them directly, R_t through the lagged locations that
// the scale function keeps; the J terms are absent while R_t has no such
// lag. Column c ly + i of D_B = xstack' (x) I is x_c times the unit vector
// of row i, taken without expanding the product: for finite g_u and x_c
// it is the one product x_c g_u[i] + 0, else the column's dense sum.
double* chain_location(const score_shapes& sh, const double* gu, const double* gR,
                       const recursion& rec, double* s) {
  if (sh.nb0 > 0) {
    row_times(gu, xptr(rec.Db0()), sh.ly, sh.nb0, s);
    if (len(rec.Jb0()) > 0)
      add_row_times(gR, xptr(rec.Jb0()), sh.lR, sh.nb0, s);
    s += sh.nb0;
  }
  if (sh.nB > 0) {
    const bool finite = all_finite(gu, sh.ly);
    const double* const xs = xptr(rec.xstack());
    const int nx = sh.nB / sh.ly;
    for (int c = 0; c < nx; ++c) {
      const double xc = xs[c];
      double* const sc = s + static_cast<long long>(sh.ly) * c;
      if (finite && std::isfinite(xc)) {
        for (int i = 0; i < sh.ly; ++i)
          sc[i] = xc * gu[i] + 0.0;
      } else {
        for (int i = 0; i < sh.ly; ++i) {
          double r = 0.0;
          for (int q = 0; q < sh.ly; ++q)
            r = xc * (q == i ? 1.0 : 0.0) * gu[q] + r;
          sc[i] = r;
        }
      }
    }
    if (len(rec.JB()) > 0)
      add_row_times(gR, xptr(rec.JB()), sh.lR, sh.nB, s);
    s += sh.nB;
  }
  return s;
}

// The Rparms block, s_R = g_R J_R.
void chain_scale(const score_shapes& sh, const double* gR, const realmat& JR, double* s) {
  row_times(gR, xptr(JR), sh.lR, sh.nR, s);
}

// acc := acc + s_t, element by element.
void accumulate(const double* st, int ltheta, double* acc) {
  for (int k = 0; k < ltheta; ++k)
    acc[k] = acc[k] + st[k];
}

// The information sum I = sum_t s_t' s_t over the free positions f (p of
// them), upper triangle only: I(a, b) += s_t(f_a) s_t(f_b) for a <= b, in
// the order of t. The free elements of up to four observations are gathered
// into a buffer (row k of buffer holds observation k), and each element of
// I then takes their products one after the other, in the order of t, while
// it stays in a register; pairs of elements of a column go together so that
// they map onto vector registers. Each element's operations are those of
// adding one observation at a time.
class information_sum {
public:
  static const int depth = 4;
  information_sum(const int* f, int p, double* I)
      : f_(f), p_(p), I_(I), buf_(static_cast<std::size_t>(depth) * p, 0.0), n_(0) {}
  void add(const double* st) {
    double* const row = buf_.data() + static_cast<std::size_t>(p_) * n_;
    for (int a = 0; a < p_; ++a)
      row[a] = st[f_[a]];
    if (++n_ == depth)
      flush();
  }
  void flush() {
    if (n_ == depth)
      add_four();
    else
      add_each();
    n_ = 0;
  }

private:
  const int* f_;
  int p_;
  double* I_;
  std::vector<double> buf_;
  int n_; // observations in the buffer

  void add_four() {
    const int p = p_;
    const double* const s0 = buf_.data();
    const double* const s1 = s0 + p;
    const double* const s2 = s1 + p;
    const double* const s3 = s2 + p;
    for (int b = 0; b < p; ++b) {
      const double b0 = s0[b], b1 = s1[b], b2 = s2[b], b3 = s3[b];
      double* const col = I_ + static_cast<long long>(p) * b;
      int a = 0;
      for (; a + 1 <= b; a += 2) {
        double x0 = col[a];
        double x1 = col[a + 1];
        x0 = x0 + s0[a] * b0;
        x1 = x1 + s0[a + 1] * b0;
        x0 = x0 + s1[a] * b1;
        x1 = x1 + s1[a + 1] * b1;
        x0 = x0 + s2[a] * b2;
        x1 = x1 + s2[a + 1] * b2;
        x0 = x0 + s3[a] * b3;
        x1 = x1 + s3[a + 1] * b3;
        col[a] = x0;
        col[a + 1] = x1;
      }
      for (; a <= b; ++a) {
        double x = col[a];
        x = x + s0[a] * b0;
        x = x + s1[a] * b1;
        x = x + s2[a] * b2;
        x = x + s3[a] * b3;
        col[a] = x;
      }
    }
  }
  void add_each() {
    const int p = p_;
    for (int k = 0; k < n_; ++k) {
      const double* const sk = buf_.data() + static_cast<std::size_t>(p) * k;
      for (int b = 0; b < p; ++b) {
        const double sb = sk[b];
        double* const col = I_ + static_cast<long long>(p) * b;
        for (int a = 0; a <= b; ++a)
          col[a] = col[a] + sk[a] * sb;
      }
    }
  }
};

// out (p x p) := the symmetric matrix whose upper triangle is that of I.
void symmetric_from_upper(const double* I, int p, realmat& out) {
  out.resize(p, p);
  double* const o = xptr(out);
  for (int b = 0; b < p; ++b)
    for (int a = 0; a <= b; ++a) {
      const double v = I[static_cast<std::size_t>(a) + static_cast<std::size_t>(p) * b];
      o[a + static_cast<long long>(p) * b] = v;
      o[b + static_cast<long long>(p) * a] = v;
    }
}

} // namespace

heskll::heskll()
    : dpm(), Y(nullptr), X(nullptr), den(), af(), uf(), rf(), afunc_mask(), ufunc_mask(),
      rfunc_mask(), rho(), theta(), positive_theta(), rho_in_theta(), a0(), A(), b0(), B(),
      Rparms(), compute_infmat(false), infmat() {}

heskll::heskll(datparms dpm_, libhesk::heskden den_, libhesk::afunc af_, libhesk::ufunc uf_,
               libhesk::rfunc rf_, libhesk::afunc afunc_mask_, libhesk::ufunc ufunc_mask_,
               libhesk::rfunc rfunc_mask_)
    : dpm(dpm_), Y(nullptr), X(nullptr), den(den_), af(af_), uf(uf_), rf(rf_),
      afunc_mask(afunc_mask_), ufunc_mask(ufunc_mask_), rfunc_mask(rfunc_mask_), rho(), theta(),
      positive_theta(), rho_in_theta(), a0(af.get_a0()), A(af.get_A()), b0(uf.get_b0()),
      B(uf.get_B()), Rparms(rf.get_Rparms()), compute_infmat(false), infmat() {
  const realmat* const value[5] = {&a0, &A, &b0, &B, &Rparms};
  long long total = 0;
  for (const realmat* v : value)
    total += len(*v);
  if (total < 1 || total > INT_MAX)
    inexplicable();
  const int ltheta = static_cast<int>(total);
  theta.resize(ltheta, 1);

  // Mask blocks in the same order; A(1,1) is always fixed.
  realmat mA = afunc_mask.get_A();
  if (len(mA) > 0)
    mA[1] = -1.0;
  const realmat* const mask[5] = {&afunc_mask.get_a0(), &mA, &ufunc_mask.get_b0(),
                                  &ufunc_mask.get_B(), &rfunc_mask.get_Rparms()};

  // A stored mask is free exactly when it is 0; any other value fixes its
  // element. The pairs list the free elements in theta order.
  int i = 0;
  for (int b = 0; b < 5; ++b) {
    const realmat& v = *value[b];
    const realmat& m = *mask[b];
    for (int k = 1; k <= len(v); ++k) {
      ++i;
      theta[i] = v[k];
      if (m[k] == 0.0)
        rho_in_theta.emplace_back(static_cast<int>(rho_in_theta.size()) + 1, i);
    }
  }
  if (i != ltheta)
    inexplicable();
  if (!rho_in_theta.empty()) {
    rho.resize(static_cast<int>(rho_in_theta.size()), 1);
    for (const auto& pr : rho_in_theta)
      rho[pr.first] = theta[pr.second];
  }

  // Positions that an MCMC fit of the auxiliary model keeps positive: the
  // diagonal of R0 and the leading coefficients of the P, Q and W lags.
  std::vector<int> pos;
  long long p = 0;
  p += af.get_nrowa0();
  p += static_cast<long long>(af.get_nrowA()) * af.get_ncolA();
  if (uf.get_icept())
    p += uf.get_ly();
  if (uf.get_has_x()) // the lag count 0 evaluates like one lag
    p += static_cast<long long>(uf.get_ly()) * uf.get_lx() * std::max(uf.get_lag(), 1);
  for (int m = 1; m <= rf.get_ly(); ++m)
    for (int r = 1; r <= m; ++r) {
      ++p;
      if (r == m)
        pos.push_back(static_cast<int>(p));
    }
  auto record_block = [&](const realmat& blk, char type) {
    const int nr = rows(blk);
    const int nc = cols(blk);
    for (int c = 1; c <= nc; ++c)
      for (int r = 1; r <= nr; ++r) {
        ++p;
        if (type == 's' || (type == 'd' && r == 1) || (type == 'f' && r == 1 && (c - 1) % nr == 0))
          pos.push_back(static_cast<int>(p));
      }
  };
  record_block(rf.get_P(), rf.get_Ptype());
  record_block(rf.get_Q(), rf.get_Qtype());
  p += len(rf.get_V());
  record_block(rf.get_W(), rf.get_Wtype());
  if (p != ltheta)
    inexplicable();
  if (!pos.empty()) {
    positive_theta.resize(static_cast<int>(pos.size()));
    for (std::size_t k = 0; k < pos.size(); ++k)
      positive_theta[static_cast<int>(k) + 1] = pos[k];
  }
}

void heskll::agglomerate() {
  realmat* const blk[5] = {&a0, &A, &b0, &B, &Rparms};
  const int lt = len(theta);
  double* const tp = xptr(theta);
  int i = 0;
  for (realmat* b : blk) {
    const int n = len(*b);
    if (n > lt - i)
      realmat_index_error();
    if (n > 0)
      std::memcpy(tp + i, xptr(*b), sizeof(double) * static_cast<std::size_t>(n));
    i += n;
  }
  if (i != lt)
    inexplicable();
}

void heskll::distribute() {
  realmat* const blk[5] = {&a0, &A, &b0, &B, &Rparms};
  const int lt = len(theta);
  const double* const tp = xptr(theta);
  int i = 0;
  for (realmat* b : blk) {
    const int n = len(*b);
    if (n > lt - i)
      realmat_index_error();
    if (n > 0)
      std::memcpy(xptr(*b), tp + i, sizeof(double) * static_cast<std::size_t>(n));
    i += n;
  }
  if (i != lt)
    inexplicable();
}

void heskll::set_XY(const realmat* iX, const realmat* iY) {
  if (len(rho) == 0)
    liberr::error("Error, heskll, can't use if default construced");
  if (iX != nullptr && iY != nullptr) { // a null pointer detaches; evaluation refuses it
    if (rows(*iX) != rows(*iY))
      liberr::error("Error, heskll, row dim of x & y differ");
    if (cols(*iX) != cols(*iY))
      liberr::error("Error, heskll, col dim of x & y differ");
  }
  X = iX;
  Y = iY;
}

void heskll::set_rho(const realmat& irho) {
  int seed = 740726;
  set_rho(irho, 0.0, 0.0, seed);
}

void heskll::set_rho(const realmat& irho, double abs_scale, double rel_scale, int& seed) {
  if (len(rho) == 0)
    liberr::error("Error, heskll, can't use if default construced");
  if (len(irho) != len(rho))
    liberr::error("Error, heskll, length of irho wrong");
  rho = irho;
  for (const auto& pr : rho_in_theta)
    theta[pr.second] = rho[pr.first];
  distribute();

  const bool perturb = abs_scale != 0.0 || rel_scale != 0.0;
  if (perturb) {
    // One draw per free element, taken before its value is looked at.
    auto move = [&](realmat& blk, const realmat& mask, int first) {
      for (int k = first; k <= len(blk); ++k) {
        if (mask[k] != 0.0)
          continue;
        const double u = 2.0 * libcpp::ran(seed) - 1.0;
        double& e = blk[k];
        if (e != 0.0)
          e = e + u * rel_scale * e;
        else
          e = e + u * abs_scale;
      }
    };
    move(a0, afunc_mask.get_a0(), 1);
    move(A, afunc_mask.get_A(), 2); // A(1,1) is never moved and takes no draw
    abs_scale = std::max(abs_scale, 0.0);
    rel_scale = std::max(rel_scale, 0.0);
    move(b0, ufunc_mask.get_b0(), 1);
    move(B, ufunc_mask.get_B(), 1);
    move(Rparms, rfunc_mask.get_Rparms(), 1);
  }

  if (len(a0) > 0)
    af.set_a0(a0);
  af.set_A(A);
  if (len(b0) > 0)
    uf.set_b0(b0);
  if (len(B) > 0)
    uf.set_B(B);
  rf.set_Rparms(Rparms);

  if (perturb) {
    agglomerate();
    for (const auto& pr : rho_in_theta)
      rho[pr.first] = theta[pr.second];
  }
}

double heskll::log_likehood(realmat& score, realmat& infmat_out) {
  compute_infmat = true;
  const double v = log_likehood(score);
  infmat_out = infmat;
  compute_infmat = false;
  return v;
}

double heskll::log_likehood(realmat& score) {
  const int drop = evaluation_drop(rho, X, Y, dpm, den);
  const int M = dpm.M;
  const int n = dpm.n;
  const score_shapes sh = shapes_of(den, af, uf, rf, a0, A, b0, B, Rparms, theta, M);

  const int p = len(rho);
  std::vector<int> free_idx(static_cast<std::size_t>(p)); // 0-based theta positions
  for (const auto& pr : rho_in_theta)
    free_idx[pr.first - 1] = pr.second - 1;

  // Work storage of the call; the recursion itself allocates nothing.
  realmat y(M, 1, 0.0);
  realmat ga, gu, gR;
  std::vector<double> s(static_cast<std::size_t>(sh.ltheta), 0.0);
  std::vector<double> acc(static_cast<std::size_t>(sh.ltheta), 0.0);
  std::vector<double> info;
  if (compute_infmat)
    info.assign(static_cast<std::size_t>(p) * static_cast<std::size_t>(p), 0.0);
  information_sum isum(free_idx.data(), compute_infmat ? p : 0, info.data());

  recursion rec(den, af, uf, rf, M, true);
  rec.start(*X);
  double value = 0.0;
  for (int t = 3; t <= std::max(drop, n); ++t) {
    rec.step(*X, *Y, t);
    if (t <= drop)
      continue;
    copy_column(*Y, t, M, y);
    value += den.log_f(y, ga, gu, gR);
    check_step(sh, rec, ga, gu, gR);
    double* sp = s.data();
    sp = chain_coefficients(sh, xptr(ga), xptr(rec.h()), sp);
    sp = chain_location(sh, xptr(gu), xptr(gR), rec, sp);
    chain_scale(sh, xptr(gR), rec.JR(), sp);
    accumulate(s.data(), sh.ltheta, acc.data());
    if (compute_infmat)
      isum.add(s.data());
  }
  if (compute_infmat)
    isum.flush();

  score.resize(1, p);
  for (const auto& pr : rho_in_theta)
    score[pr.first] = acc[static_cast<std::size_t>(pr.second - 1)];
  if (compute_infmat)
    symmetric_from_upper(info.data(), p, infmat);
  return value;
}

double heskll::log_likehood() {
  const int drop = evaluation_drop(rho, X, Y, dpm, den);
  const int M = dpm.M;
  const int n = dpm.n;
  if (uf.get_ly() != M || rf.get_ly() != M || af.get_la() != den.get_la())
    never();

  realmat y(M, 1, 0.0);
  recursion rec(den, af, uf, rf, M, false);
  rec.start(*X);
  double value = 0.0;
  for (int t = 3; t <= std::max(drop, n); ++t) {
    rec.step(*X, *Y, t);
    if (t <= drop)
      continue;
    copy_column(*Y, t, M, y);
    value += den.log_f(y);
  }
  if (compute_infmat)
    liberr::error("Error, heskll, method likehood() cannot compute infmat");
  return value;
}

} // namespace hesk
