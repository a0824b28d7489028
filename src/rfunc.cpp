// Scale function of the auxiliary model: construction, parameter column,
// nesting, and the variance step with and without Jacobians.
//
// Index conventions of the kernels (0-based inside, 1-based in comments):
// vec position r = (l-1) n + k holds element (k, l) of an n x n matrix; the
// packed upper triangle holds (k, j), k <= j, at k + j(j-1)/2. Every product
// accumulates from 0 in ascending inner index, each step a*b + sum.

#include "rfunc.h"

#include <algorithm>
#include <cstring>

#include "dgmcpy.h"
#include "factor.h"
#include "liberr.h"
#include "squash.h"

namespace libhesk {

namespace {

// B := A element by element; B keeps its storage when the shapes agree, as
// the lag records and the step's scratch do once they are settled.
inline void copy_mat(const realmat& A, realmat& B) {
  if (&A == &B)
    return;
  if (rows(B) != rows(A) || cols(B) != cols(A)) {
    libcpp::dgmcpy(A, B);
    return;
  }
  const int n = len(A);
  if (n > 0)
    std::memcpy(xptr(B), xptr(A), sizeof(double) * static_cast<std::size_t>(n));
}

// Shape m as r x c (storage kept when it is large enough), contents unset.
void shape(realmat& m, int r, int c) {
  if (rows(m) != r || cols(m) != c)
    m.resize(r, c);
}

// Shape m as r x c and set every element to 0.
void zeros(realmat& m, int r, int c) {
  shape(m, r, c);
  double* mp = xptr(m);
  std::fill(mp, mp + r * c, 0.0);
}

void make_null(realmat& m) {
  if (len(m) > 0)
    m.resize(0, 0);
}

// The squash function chosen by the model's squash switch: its value and
// slope at x.
struct squasher {
  int kind;
  double c;
  squasher(int squash, double inflec)
      : kind(squash == 1 || squash == 2 ? squash : 0), c(kind != 0 ? inflec : 0.0) {}
  double operator()(double x, double& d1) const {
    if (kind == 1)
      return ave1(x, d1, c);
    if (kind == 2)
      return gst1(x, d1, c);
    return x1(x, d1, c);
  }
};

// C(n2 x nc) += N X for the GARCH coefficient of one lag, N = A (x) A with
// A = a I ('s': a^2 times the identity), diag(a) ('d': a_k a_l on the
// diagonal, which the caller has formed in Nrow once for the lag, see
// garch_weights) or the full A ('f'). The full N is never stored: its rows are
// formed one at a time in Nrow (n2), element (c-1) n + d of row (l-1) n + k
// being A(l, c) A(k, d), the left factor's element first. Each element of the
// product N X accumulates from 0 over the columns p of N in ascending order
// as N(r, p) X(p, j) + sum, as the Kronecker-times-matrix product does, and is
// then added to C. Aligned to a cache line, as chain_factor is: these two
// inner products take half of a step, and their speed should not depend on
// where unrelated code happens to place them.
[[gnu::aligned(64)]] void add_garch_chain(char type, const double* a, int n, double* Nrow,
                                          const double* X, int nc, double* C) {
  const int n2 = n * n;
  if (type == 's') {
    const double s = a[0] * a[0];
    for (int j = 0; j < nc; ++j)
      for (int r = 0; r < n2; ++r)
        C[r + n2 * j] += s * X[r + n2 * j];
  } else if (type == 'd') {
    // One multiply-add per element with the lag's weights.
    if (n == 2) {
      const double w0 = Nrow[0], w1 = Nrow[1], w2 = Nrow[2], w3 = Nrow[3];
      for (int j = 0; j < nc; ++j) {
        const double* Xj = X + 4 * j;
        double* Cj = C + 4 * j;
        const double c0 = Cj[0] + w0 * Xj[0];
        const double c1 = Cj[1] + w1 * Xj[1];
        const double c2 = Cj[2] + w2 * Xj[2];
        const double c3 = Cj[3] + w3 * Xj[3];
        Cj[0] = c0;
        Cj[1] = c1;
        Cj[2] = c2;
        Cj[3] = c3;
      }
      return;
    }
    for (int j = 0; j < nc; ++j) {
      const double* Xj = X + n2 * j;
      double* Cj = C + n2 * j;
      for (int r = 0; r < n2; ++r)
        Cj[r] += Nrow[r] * Xj[r];
    }
  } else {
    for (int l = 0; l < n; ++l)
      for (int k = 0; k < n; ++k) {
        for (int c = 0; c < n; ++c) {
          const double alc = a[l + n * c]; // element of the left factor
          for (int d = 0; d < n; ++d)
            Nrow[d + n * c] = alc * a[k + n * d];
        }
        const int r = k + n * l;
        for (int j = 0; j < nc; ++j) {
          const double* Xj = X + n2 * j;
          double t = 0.0;
          for (int p = 0; p < n2; ++p)
            t = Nrow[p] * Xj[p] + t;
          C[r + n2 * j] += t;
        }
      }
  }
}

// The weights a_k a_l of a diagonal GARCH lag, element (k, l) of Nrow.
void garch_weights(const double* a, int n, double* Nrow) {
  for (int l = 0; l < n; ++l)
    for (int k = 0; k < n; ++k)
      Nrow[k + n * l] = a[k] * a[l];
}

// Columns of a block's Jacobian for one lag of a quadratic term z z' with
// z = a e ('s': 2a vec(e e')), z = a o e ('d', element by element) or
// z = A e ('f': (M (x) I) + (I (x) M) K with M = z e'); dst points at the
// lag's first column (n2 rows each). For the GARCH own-coefficient
// derivative the same 'f' pattern is used with M = A G. N > 0 fixes n = N
// at compile time (the same operations, loops of fixed length).
template <int N>
void add_quad_coef(char type, const double* a, const double* e, const double* z, int n_,
                   double* dst) {
  const int n = N > 0 ? N : n_;
  const int n2 = n * n;
  if (type == 's') {
    const double t = 2.0 * a[0];
    for (int l = 0; l < n; ++l)
      for (int k = 0; k < n; ++k)
        dst[k + n * l] += t * (e[k] * e[l]);
  } else if (type == 'd') {
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k) {
          const double t1 = k == j ? (e[k] * e[l]) * a[l] : 0.0;
          const double t2 = l == j ? (a[k] * e[k]) * e[l] : 0.0;
          dst[k + n * l + n2 * j] += t1 + t2;
        }
  } else {
    // M(a, b) = z_a e_b; column (c-1) n + d is element A(d, c).
    for (int c = 0; c < n; ++c)
      for (int d = 0; d < n; ++d) {
        double* col = dst + n2 * (d + n * c);
        for (int l = 0; l < n; ++l)
          for (int k = 0; k < n; ++k) {
            const double t1 = k == d ? z[l] * e[c] : 0.0;
            const double t2 = l == d ? z[k] * e[c] : 0.0;
            col[k + n * l] += t1 + t2;
          }
      }
  }
}

// The 'f' own-coefficient pattern (M (x) I) + (I (x) M) K for a general M.
void add_mkron(const double* M, int n, double* dst) {
  const int n2 = n * n;
  for (int c = 0; c < n; ++c)
    for (int d = 0; d < n; ++d) {
      double* col = dst + n2 * (d + n * c);
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k) {
          const double t1 = k == d ? M[l + n * c] : 0.0;
          const double t2 = l == d ? M[k + n * c] : 0.0;
          col[k + n * l] += t1 + t2;
        }
    }
}

// dH(n2 x nb) -= F(n2 x n) X(n x nb).
template <int N> void sub_product(const double* F, int n_, const double* X, int nb, double* dH) {
  const int n = N > 0 ? N : n_;
  const int n2 = n * n;
  for (int j = 0; j < nb; ++j)
    for (int r = 0; r < n2; ++r) {
      double s = 0.0;
      for (int p = 0; p < n; ++p)
        s = F[r + n2 * p] * X[p + n * j] + s;
      dH[r + n2 * j] -= s;
    }
}

// dH(n2 x nb) -= F(n2 x n) K for a Kronecker product K = A (x) B (n x nb,
// not null), applied without expanding it: column j of K is formed from the
// factors into Kc (n), each element once as A(ia, j / cB) B(ib, j % cB), and
// every element of F K accumulates from 0 over p in ascending order as
// K(p, j) F(r, p) + sum, as the matrix-times-Kronecker product does, before
// it is subtracted.
template <int N>
void sub_kron_product(const double* F, int n_, const kronprd& K, double* Kc, double* dH) {
  const int n = N > 0 ? N : n_;
  const int n2 = n * n;
  const realmat& KA = K.left();
  const realmat& KB = K.right();
  const int rA = rows(KA), rB = rows(KB), cB = cols(KB);
  const int nb = cols(KA) * cB;
  for (int j = 0; j < nb; ++j) {
    const double* ka = xptr(KA) + static_cast<long long>(rA) * (j / cB);
    const double* kb = xptr(KB) + static_cast<long long>(rB) * (j % cB);
    for (int ia = 0; ia < rA; ++ia)
      for (int ib = 0; ib < rB; ++ib)
        Kc[ib + rB * ia] = ka[ia] * kb[ib];
    double* dHj = dH + n2 * j;
    for (int r = 0; r < n2; ++r) {
      double s = 0.0;
      for (int p = 0; p < n; ++p)
        s = Kc[p] * F[r + n2 * p] + s;
      dHj[r] -= s;
    }
  }
}

// Carries lags 1..L of an old coefficient block (n rows per lag) into a new
// one by the two types; returns false when the new type cannot hold the old
// values (diagonal or full into scalar, full into diagonal).
bool carry(realmat& nw, char nt, const realmat& old, char ot, int L, int n) {
  bool nested = true;
  for (int j = 1; j <= L; ++j) {
    const int off = (j - 1) * n;
    if (nt == ot) {
      if (nt == 's') {
        nw(1, j) = old(1, j);
      } else if (nt == 'd') {
        for (int k = 1; k <= n; ++k)
          nw(k, j) = old(k, j);
      } else {
        for (int l = 1; l <= n; ++l)
          for (int k = 1; k <= n; ++k)
            nw(k, off + l) = old(k, off + l);
      }
    } else if (nt == 'd' && ot == 's') {
      for (int k = 1; k <= n; ++k)
        nw(k, j) = old(1, j);
    } else if (nt == 'f' && ot == 's') {
      for (int k = 1; k <= n; ++k)
        nw(k, off + k) = old(1, j);
    } else if (nt == 'f' && ot == 'd') {
      for (int k = 1; k <= n; ++k)
        nw(k, off + k) = old(k, j);
    } else if (nt == 'd' && ot == 'f') {
      for (int k = 1; k <= n; ++k)
        nw(k, j) = old(k, off + k);
      nested = false;
    } else if (nt == 's' && ot == 'd') {
      nw(1, j) = old(1, j);
      nested = false;
    } else { // 's' <- 'f'
      nw(1, j) = old(1, off + 1);
      nested = false;
    }
  }
  return nested;
}

} // namespace

// ---------------------------------------------------------------- records

rfunc::sE_k::sE_k() : y(), u(), iuwb0(), iduwB(), initial(true) {}

rfunc::sE_k::sE_k(const realmat& y_, const realmat& u_, const realmat& iuwb0_,
                  const kronprd& iduwB_, bool initial_)
    : y(y_), u(u_), iuwb0(iuwb0_), iduwB(iduwB_), initial(initial_) {}

rfunc::sE_k& rfunc::sE_k::operator=(const sE_k& o) {
  if (this != &o) {
    copy_mat(o.y, y);
    copy_mat(o.u, u);
    copy_mat(o.iuwb0, iuwb0);
    iduwB.copy_values_from(o.iduwB);
    initial = o.initial;
  }
  return *this;
}

rfunc::sH_k::sH_k()
    : H(), dHdb0(), dHdB(), dHdR0(), dHdP(), dHdQ(), dHdV(), dHdW(), initial(true) {}

rfunc::sH_k::sH_k(const realmat& H_, const realmat& dHdb0_, const realmat& dHdB_,
                  const realmat& dHdR0_, const realmat& dHdP_, const realmat& dHdQ_,
                  const realmat& dHdV_, const realmat& dHdW_, bool initial_)
    : H(H_), dHdb0(dHdb0_), dHdB(dHdB_), dHdR0(dHdR0_), dHdP(dHdP_), dHdQ(dHdQ_), dHdV(dHdV_),
      dHdW(dHdW_), initial(initial_) {}

rfunc::sH_k& rfunc::sH_k::operator=(const sH_k& o) {
  if (this != &o) {
    copy_mat(o.H, H);
    copy_mat(o.dHdb0, dHdb0);
    copy_mat(o.dHdB, dHdB);
    copy_mat(o.dHdR0, dHdR0);
    copy_mat(o.dHdP, dHdP);
    copy_mat(o.dHdQ, dHdQ);
    copy_mat(o.dHdV, dHdV);
    copy_mat(o.dHdW, dHdW);
    initial = o.initial;
  }
  return *this;
}

rfunc::sX_k::sX_k() : x(), initial(true) {}

rfunc::sX_k::sX_k(const realmat& x_, bool initial_) : x(x_), initial(initial_) {}

rfunc::sX_k& rfunc::sX_k::operator=(const sX_k& o) {
  if (this != &o) {
    copy_mat(o.x, x);
    initial = o.initial;
  }
  return *this;
}

// ------------------------------------------------------------ construction

namespace {

// lR = ly(ly+1)/2 of a model of these orders, after refusing one whose sizes
// reach INT_MAX: lR, each coefficient block present ('s' 1 x L, 'd' n x L,
// 'f' n x n*L with n = ly, or lx for W), lRparms, or the bytes of the lag
// records. All counted in double, exact far beyond the limit.
int checked_lR(int ly, int lx, int p, char Pt, int q, char Qt, int v, char Vt, int w, char Wt) {
  const double limit = 2147483647.0;
  const double lR = (static_cast<double>(ly) + static_cast<double>(ly) * ly) / 2.0;
  const int Ls[4] = {p, q, v, w};
  const char types[4] = {Pt, Qt, Vt, Wt};
  const double ns[4] = {static_cast<double>(ly), static_cast<double>(ly), static_cast<double>(ly),
                        static_cast<double>(lx)};
  const double rec[4] = {sizeof(rfunc::sE_k), sizeof(rfunc::sH_k), sizeof(rfunc::sE_k),
                         sizeof(rfunc::sX_k)};
  double total = lR, records = 0.0;
  bool large = !(lR < limit);
  for (int b = 0; b < 4; ++b) {
    if (Ls[b] <= 0)
      continue;
    const double L = Ls[b];
    const double e = types[b] == 's'   ? L
                     : types[b] == 'd' ? ns[b] * L
                     : types[b] == 'f' ? ns[b] * ns[b] * L
                                       : 0.0;
    large = large || !(e < limit);
    total += e;
    records += L * rec[b];
  }
  if (large || !(total < limit) || !(records < limit))
    liberr::error("Error, rfunc, rfunc, model too large");
  return static_cast<int>(lR);
}

} // namespace

rfunc::rfunc()
    : ly(0), lx(0), squash(0), inflec(2.0), lR(0), R(), R0(), p(0), Ptype(' '), rowsP(0), colsP(0),
      P(), q(0), Qtype(' '), rowsQ(0), colsQ(0), Q(), v(0), Vtype(' '), rowsV(0), colsV(0), V(),
      w(0), Wtype(' '), rowsW(0), colsW(0), W(), lRparms(0), Rparms(), P_state(), Q_state(),
      V_state(), W_state(), warn_once(true) {}

rfunc::rfunc(int ly_, int lx_, int squash_, double inflec_, int p_, char Ptype_, int q_,
             char Qtype_, int v_, char Vtype_, int w_, char Wtype_)
    : ly(ly_), lx(lx_), squash(squash_), inflec(inflec_),
      lR(checked_lR(ly_, lx_, p_, Ptype_, q_, Qtype_, v_, Vtype_, w_, Wtype_)), R(lR, 1, 0.0),
      R0(lR, 1, 0.0), p(p_), Ptype(Ptype_), rowsP(0), colsP(0), P(), q(q_), Qtype(Qtype_), rowsQ(0),
      colsQ(0), Q(), v(v_), Vtype(Vtype_), rowsV(0), colsV(0), V(), w(w_), Wtype(Wtype_), rowsW(0),
      colsW(0), W(), lRparms(0), Rparms(), P_state(), Q_state(), V_state(), W_state(),
      warn_once(true) {
  make_private();
}

rfunc::rfunc(const rfunc& old, int ly_, int lx_, int squash_, double inflec_, int p_, char Ptype_,
             int q_, char Qtype_, int v_, char Vtype_, int w_, char Wtype_)
    : rfunc() {
  ly = ly_;
  lx = lx_;
  squash = squash_;
  inflec = inflec_;
  lR = checked_lR(ly_, lx_, p_, Ptype_, q_, Qtype_, v_, Vtype_, w_, Wtype_);
  R = realmat(lR, 1, 0.0);
  R0 = realmat(lR, 1, 0.0);
  p = p_;
  Ptype = Ptype_;
  q = q_;
  Qtype = Qtype_;
  v = v_;
  Vtype = Vtype_;
  w = w_;
  Wtype = Wtype_;
  warn_once = true;

  if (old.ly != ly)
    liberr::error("Error, rfunc, rfunc, y lengths differ");
  if (old.lx != lx)
    liberr::error("Error, rfunc, rfunc, x lengths differ");

  make_private();

  bool nested = true;
  for (int i = 1; i <= lR; ++i)
    R0[i] = old.R0[i];

  struct block {
    int Ln, Lo;
    realmat* nw;
    char nt;
    const realmat* old;
    char ot;
    int n;
  };
  const block blocks[4] = {{p, old.p, &P, Ptype, &old.P, old.Ptype, ly},
                           {q, old.q, &Q, Qtype, &old.Q, old.Qtype, ly},
                           {v, old.v, &V, Vtype, &old.V, old.Vtype, ly},
                           {w, old.w, &W, Wtype, &old.W, old.Wtype, lx}};
  for (const block& b : blocks) {
    if (b.Ln < 1 || b.Lo < 1) {
      // Lag counts at or below zero mean the block is absent: only an old
      // block that the new model drops breaks the nesting.
      if (b.Ln < 1 && b.Lo >= 1)
        nested = false;
    } else {
      const int L = std::min(b.Ln, b.Lo);
      if (b.Ln < b.Lo)
        nested = false;
      if (!carry(*b.nw, b.nt, *b.old, b.ot, L, b.n))
        nested = false;
    }
  }

  if (!nested)
    liberr::warn("Warning, rfunc, rfunc, models not nested");
}

void rfunc::make_private() {
  if (q > 0 && p <= 0)
    liberr::error("Error, rfunc, rfunc, q cannot be positive when p is zero");
  if (v > 0 && p <= 0)
    liberr::error("Error, rfunc, rfunc, v cannot be positive when p is zero");

  for (int i = 1; i <= ly; ++i) {
    R[i * (i + 1) / 2] = 1.0;
    R0[i * (i + 1) / 2] = 1.0;
  }

  struct block {
    int L;
    char type;
    int n;
    int* rows_;
    int* cols_;
    realmat* M;
    const char* msg;
  };
  const block blocks[4] = {
      {p, Ptype, ly, &rowsP, &colsP, &P, "Error, rfunc, rfunc, Ptype must be 's', 'd', or 'f'"},
      {q, Qtype, ly, &rowsQ, &colsQ, &Q, "Error, rfunc, rfunc, Qtype must be 's', 'd', or 'f'"},
      {v, Vtype, ly, &rowsV, &colsV, &V, "Error, rfunc, rfunc, Vtype must be 's', 'd', or 'f'"},
      {w, Wtype, lx, &rowsW, &colsW, &W, "Error, rfunc, rfunc, Wtype must be 's', 'd', or 'f'"}};
  for (int b = 0; b < 4; ++b) {
    const block& k = blocks[b];
    if (k.L <= 0)
      continue;
    switch (b) {
    case 0:
      P_state.assign(k.L, sE_k());
      break;
    case 1:
      Q_state.assign(k.L, sH_k());
      break;
    case 2:
      V_state.assign(k.L, sE_k());
      break;
    default:
      W_state.assign(k.L, sX_k());
      break;
    }
    switch (k.type) {
    case 's':
      *k.rows_ = 1;
      *k.cols_ = k.L;
      break;
    case 'd':
      *k.rows_ = k.n;
      *k.cols_ = k.L;
      break;
    case 'f':
      *k.rows_ = k.n;
      *k.cols_ = k.n * k.L;
      break;
    default:
      liberr::error(k.msg);
    }
    k.M->resize(*k.rows_, *k.cols_, 0.0);
  }
  // The level terms are added to the ly x ly variance: x must match y.
  if (w > 0 && lx != ly)
    liberr::error("Error, rfunc, rfunc, lx must equal ly when w is positive");

  lRparms = lR;
  if (p > 0)
    lRparms += rowsP * colsP;
  if (q > 0)
    lRparms += rowsQ * colsQ;
  if (v > 0)
    lRparms += rowsV * colsV;
  if (w > 0)
    lRparms += rowsW * colsW;
  Rparms.resize(lRparms, 1);

  initialize_state();
}

void rfunc::initialize_state() {
  for (sE_k& r : P_state)
    r = sE_k();
  for (sH_k& r : Q_state)
    r = sH_k();
  for (sE_k& r : V_state)
    r = sE_k();
  for (sX_k& r : W_state)
    r = sX_k();
}

// ------------------------------------------------------- parameter column

const realmat& rfunc::get_Rparms() const {
  double* out = xptr(Rparms);
  int pos = 0;
  const double* r0 = xptr(R0);
  for (int i = 0; i < lR; ++i)
    out[pos++] = r0[i];
  const int Ls[4] = {p, q, v, w};
  const realmat* Ms[4] = {&P, &Q, &V, &W};
  for (int b = 0; b < 4; ++b) {
    if (Ls[b] <= 0)
      continue;
    const double* m = xptr(*Ms[b]);
    for (int i = 0, n = len(*Ms[b]); i < n; ++i)
      out[pos++] = m[i];
  }
  return Rparms;
}

void rfunc::set_Rparms(const realmat& x) {
  int pos = 1;
  for (int i = 1; i <= lR; ++i)
    R0[i] = x[pos++];
  const int Ls[4] = {p, q, v, w};
  realmat* Ms[4] = {&P, &Q, &V, &W};
  for (int b = 0; b < 4; ++b) {
    if (Ls[b] <= 0)
      continue;
    for (int i = 1, n = len(*Ms[b]); i <= n; ++i)
      (*Ms[b])[i] = x[pos++];
  }
}

// ------------------------------------------------------------------ step

namespace {

// out = A b for an n x n coefficient matrix A.
template <int N = 0> void matvec(const double* A, const double* b, int n_, double* out) {
  const int n = N > 0 ? N : n_;
  for (int k = 0; k < n; ++k) {
    double t = 0.0;
    for (int c = 0; c < n; ++c)
      t = A[k + n * c] * b[c] + t;
    out[k] = t;
  }
}

// H += z z'.
template <int N = 0> void add_outer(const double* z, int n_, double* H) {
  const int n = N > 0 ? N : n_;
  for (int l = 0; l < n; ++l)
    for (int k = 0; k < n; ++k)
      H[k + n * l] += z[k] * z[l];
}

// H += z z' for the quadratic term of one lag: z = a e ('s', added as
// a^2 e e'), z = a o e ('d') or z = A e ('f'); z is left in z except for 's'.
template <int N = 0>
void add_quadratic(char type, const double* a, const double* e, int n_, double* z, double* H) {
  const int n = N > 0 ? N : n_;
  if (type == 's') {
    const double sa = a[0] * a[0];
    for (int l = 0; l < n; ++l)
      for (int k = 0; k < n; ++k)
        H[k + n * l] += sa * (e[k] * e[l]);
    return;
  }
  if (type == 'd')
    for (int k = 0; k < n; ++k)
      z[k] = a[k] * e[k];
  else
    matvec<N>(a, e, n, z);
  add_outer<N>(z, n, H);
}

// D = dvec(z z')/de (n2 x n) of one ARCH lag: a^2 ((e (x) I) + (I (x) e))
// in its columns ('s'), the same with z = a o e ('d') or with z = A e ('f').
template <int N>
void arch_derivative(char type, const double* a, const double* e, const double* z, int n_,
                     double* D) {
  const int n = N > 0 ? N : n_;
  const int n2 = n * n;
  if (type == 's') {
    for (int c = 0; c < n; ++c)
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k)
          D[k + n * l + n2 * c] = (a[0] * a[0]) * ((k == c ? e[l] : 0.0) + (l == c ? e[k] : 0.0));
  } else if (type == 'd') {
    for (int c = 0; c < n; ++c)
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k) {
          const double t1 = k == c ? (a[k] * e[l]) * a[l] : 0.0;
          const double t2 = l == c ? (a[k] * e[k]) * a[l] : 0.0;
          D[k + n * l + n2 * c] = t1 + t2;
        }
  } else {
    for (int c = 0; c < n; ++c)
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k)
          D[k + n * l + n2 * c] = z[l] * a[k + n * c] + a[l + n * c] * z[k];
  }
}

// The coefficient of lag i (0-based) in a block of type 's' (one scalar per
// lag), 'd' (n diagonal elements) or 'f' (an n x n matrix).
const double* lag_coefficient(const double* A, char type, int n, int i) {
  return type == 's' ? A + i : type == 'd' ? A + n * i : A + n * n * i;
}

// Coefficients per lag of a block of that type.
int lag_width(char type, int n) { return type == 's' ? 1 : type == 'd' ? n : n * n; }

} // namespace

// H_t = C + ARCH terms + leverage terms + GARCH terms + level terms, each
// block adding to H and its Jacobians in the workspace, then R with R R' = H.
// The ARCH, leverage and GARCH blocks run with ly fixed at compile time for
// one and two series (the same operations, loops of fixed length).
void rfunc::step(const realmat& y, const realmat& u, const realmat& x, const realmat* iuwb0,
                 const kronprd* iduwB, bool jac) {
  if (ly == 2)
    step_n<2>(y, u, x, iuwb0, iduwB, jac);
  else if (ly == 1)
    step_n<1>(y, u, x, iuwb0, iduwB, jac);
  else
    step_n<0>(y, u, x, iuwb0, iduwB, jac);
}

template <int N>
void rfunc::step_n(const realmat& y, const realmat& u, const realmat& x, const realmat* iuwb0,
                   const kronprd* iduwB, bool jac) {
  start_step(jac);
  constant_term(jac);
  if (p > 0)
    arch_terms_n<N>(y, u, iuwb0, iduwB, jac);
  if (v > 0)
    leverage_terms_n<N>(y, u, iuwb0, iduwB, jac);
  if (q > 0)
    garch_terms_n<N>(jac);
  if (w > 0)
    level_terms(x, jac);
  factor_step();
}

// Sizes the scratch vectors of the step, once for each ly.
void rfunc::start_step(bool jac) {
  const int n = ly;
  const int n2 = n * n;
  workspace& s = ws;
  if (s.sized_n != n) {
    s.e.resize(n);
    s.g1.resize(n);
    s.z.resize(n);
    s.wv.resize(n);
    s.om.resize(n);
    s.M.resize(n2);
    s.T1.resize(n2);
    s.sized_n = n;
    s.sized_jac = false;
  }
  if (jac && !s.sized_jac) {
    s.D.resize(n2 * n);
    s.F.resize(n2 * n);
    s.Bw.resize(n2 * n);
    s.Kc.resize(n);
    s.Nrow.resize(n2);
    s.sized_jac = true;
  }
  s.has_b0 = false;
  s.has_B = false;
  s.nb0 = 0;
  s.nB = 0;
}

// Constant term: S0 is the symmetric matrix of the packed R0, C = S0 S0' and
// H = C. With Jacobians dC/dR0 = ((S0 (x) I) + (I (x) S0)) Dup, Dup the
// duplication matrix of the packed triangle, which starts dH/dR0.
// C and dC/dR0 depend on R0 alone: they are formed when R0 differs in any
// bit from the R0 they were formed for, and otherwise reused.
void rfunc::constant_term(bool jac) {
  const int n = ly;
  const int n2 = n * n;
  workspace& s = ws;
  shape(s.H, n, n);
  double* H = xptr(s.H);
  const double* r0 = xptr(R0);
  const std::size_t r0_bytes = sizeof(double) * static_cast<std::size_t>(lR);
  if (!s.c_ready || len(s.R0c) != lR || std::memcmp(xptr(s.R0c), r0, r0_bytes) != 0) {
    shape(s.R0c, lR, 1);
    std::memcpy(xptr(s.R0c), r0, r0_bytes);
    form_constant();
    s.c_ready = true;
    s.dc_ready = false;
  }
  const double* C = xptr(s.C);
  std::copy(C, C + n2, H);
  if (!jac)
    return;
  if (!s.dc_ready) {
    form_constant_jacobian();
    s.dc_ready = true;
  }
  copy_mat(s.dCdR0, s.dHdR0);
}

// S0 and C = S0 S0' of the packed R0.
void rfunc::form_constant() {
  const int n = ly;
  workspace& s = ws;
  shape(s.S0, n, n);
  shape(s.C, n, n);
  double* S0 = xptr(s.S0);
  double* C = xptr(s.C);
  const double* r0 = xptr(R0);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k <= j; ++k) {
      const double val = r0[k + j * (j + 1) / 2];
      S0[k + n * j] = val;
      S0[j + n * k] = val;
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double t = 0.0;
      for (int k = 0; k < n; ++k)
        t = S0[i + n * k] * S0[j + n * k] + t;
      C[i + n * j] = t;
    }
}

// dC/dR0 from S0. Column s = (a, b), a <= b, sums the columns of vec
// positions (b, a) and (a, b), in that order.
void rfunc::form_constant_jacobian() {
  const int n = ly;
  const int n2 = n * n;
  workspace& s = ws;
  const double* S0 = xptr(s.S0);
  shape(s.dCdR0, n2, lR);
  double* dC = xptr(s.dCdR0);
  for (int b = 0; b < n; ++b)
    for (int a = 0; a <= b; ++a) {
      double* col = dC + n2 * (a + b * (b + 1) / 2);
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k) {
          // Ksum((k,l),(d,c)) = S0(l,c) d(k,d) + d(l,c) S0(k,d).
          auto ks = [&](int d, int c) {
            const double t1 = k == d ? S0[l + n * c] : 0.0;
            const double t2 = l == c ? S0[k + n * d] : 0.0;
            return t1 + t2;
          };
          double t = ks(b, a); // vec position (b, a) = a n + b, the smaller one
          if (a != b)
            t = t + ks(a, b);
          col[k + n * l] = t;
        }
    }
}

// Squashed residuals e = g(y - u) of a lag record, with the slopes g' in g1.
void rfunc::residuals(const sE_k& rec) {
  const squasher g(squash, inflec);
  double* e = ws.e.data();
  double* g1 = ws.g1.data();
  const double* yp = xptr(rec.y);
  const double* up = xptr(rec.u);
  for (int k = 0; k < ly; ++k)
    e[k] = g(yp[k] - up[k], g1[k]);
}

// The location chain rule of one ARCH or leverage lag: with D = dvec(H)/de
// of the lag and F = D diag(g'), dH/db0 -= F iuwb0 and dH/dvec(B) -= F iduwB
// of the lag's own record.
template <int N> void rfunc::location_chain_n(const sE_k& rec) {
  const int n = N > 0 ? N : ly;
  const int n2 = n * n;
  workspace& s = ws;
  const double* D = s.D.data();
  const double* g1 = s.g1.data();
  double* F = s.F.data();
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n2; ++r)
      F[r + n2 * c] = D[r + n2 * c] * g1[c];
  if (s.has_b0) {
    if (rows(rec.iuwb0) != n)
      liberr::error("Error, realmat, operator *, matrices not conformable.");
    if (cols(rec.iuwb0) != s.nb0)
      liberr::error("Error, realmat, operator -=, matrices not conformable.");
    sub_product<N>(F, n, xptr(rec.iuwb0), s.nb0, xptr(s.dHdb0));
  }
  if (s.has_B) {
    if (rows(rec.iduwB) != n)
      liberr::error("Error, kronprd, operator *, matrices not conformable.");
    if (cols(rec.iduwB) != s.nB)
      liberr::error("Error, realmat, operator -=, matrices not conformable.");
    sub_kron_product<N>(F, n, rec.iduwB, s.Kc.data(), xptr(s.dHdB));
  }
}

// Entry 0 of an ARCH or leverage state takes the arguments of this call; the
// older entries move one lag back.
void rfunc::push_lag(std::vector<sE_k>& st, const realmat& y, const realmat& u,
                     const realmat* iuwb0, const kronprd* iduwB, bool jac) {
  for (int k = static_cast<int>(st.size()) - 1; k >= 1; --k)
    st[k] = st[k - 1];
  sE_k& rec = st[0];
  copy_mat(y, rec.y);
  copy_mat(u, rec.u);
  if (jac) {
    copy_mat(*iuwb0, rec.iuwb0);
    rec.iduwB.copy_values_from(*iduwB);
  } else {
    make_null(rec.iuwb0);
    if (rows(rec.iduwB) != 0)
      rec.iduwB = kronprd();
  }
  rec.initial = false;
}

// ARCH terms, lags i = 1..p with a real record: with e = g(y - u) of the lag,
// H += a_i^2 e e' ('s'), H += z z' with z = a_i o e ('d') or z = A_i e ('f').
// With Jacobians the coefficient columns of dH/dP and, through
// D = dvec(z z')/de, the location chain of the lag; the location derivatives
// of this call fix the shapes of dH/db0 and dH/dvec(B).
template <int N>
void rfunc::arch_terms_n(const realmat& y, const realmat& u, const realmat* iuwb0,
                         const kronprd* iduwB, bool jac) {
  const int n = N > 0 ? N : ly;
  const int n2 = n * n;
  workspace& s = ws;
  if (rows(y) != ly || rows(u) != ly)
    liberr::error("Error, rfunc, operator (), y or u has wrong number of rows.");
  if (jac) {
    if (len(*iuwb0) > 0) {
      if (rows(*iuwb0) != ly)
        liberr::error("Error, rfunc, operator (), iuwb0 has wrong row dimension");
      s.has_b0 = true;
      s.nb0 = cols(*iuwb0);
      zeros(s.dHdb0, n2, s.nb0);
    }
    if (rows(*iduwB) > 0 && cols(*iduwB) > 0) {
      if (rows(*iduwB) != ly)
        liberr::error("Error, rfunc, operator (), iduwB has wrong row dimension");
      s.has_B = true;
      s.nB = cols(*iduwB);
      zeros(s.dHdB, n2, s.nB);
    }
  }
  push_lag(P_state, y, u, iuwb0, iduwB, jac);
  if (jac)
    zeros(s.dHdP, n2, rowsP * colsP);
  double* H = xptr(s.H);
  const double* e = s.e.data();
  double* z = s.z.data();
  const double* Pp = xptr(P);
  for (int i = 0; i < p; ++i) {
    const sE_k& rec = P_state[i];
    if (rec.initial)
      break;
    residuals(rec);
    const double* a = lag_coefficient(Pp, Ptype, n, i);
    add_quadratic<N>(Ptype, a, e, n, z, H);
    if (!jac)
      continue;
    double* dP = xptr(s.dHdP) + n2 * lag_width(Ptype, n) * i;
    arch_derivative<N>(Ptype, a, e, z, n, s.D.data());
    add_quad_coef<N>(Ptype, a, e, z, n, dP);
    location_chain_n<N>(rec);
  }
}

// Leverage terms, lags i = 1..v with a real record: z = a_i e ('s'),
// a_i o e ('d') or A_i e ('f'), w = max0(z) by the smooth maximum, and
// H += w w'. With Jacobians B_w = dvec(w w')/dz = (w (x) Omega) +
// (Omega (x) w), Omega = diag(max0'(z)), gives the coefficient columns of
// dH/dV and D = B_w dz/de for the location chain.
template <int N>
void rfunc::leverage_terms_n(const realmat& y, const realmat& u, const realmat* iuwb0,
                             const kronprd* iduwB, bool jac) {
  const int n = N > 0 ? N : ly;
  const int n2 = n * n;
  workspace& s = ws;
  push_lag(V_state, y, u, iuwb0, iduwB, jac);
  if (jac)
    zeros(s.dHdV, n2, rowsV * colsV);
  const smomax sm(0.1);
  double* H = xptr(s.H);
  const double* e = s.e.data();
  double* z = s.z.data();
  double* wv = s.wv.data();
  double* om = s.om.data();
  const double* Vp = xptr(V);
  for (int i = 0; i < v; ++i) {
    const sE_k& rec = V_state[i];
    if (rec.initial)
      break;
    residuals(rec);
    const double* a = lag_coefficient(Vp, Vtype, n, i);
    if (Vtype == 's') {
      for (int k = 0; k < n; ++k)
        z[k] = a[0] * e[k];
    } else if (Vtype == 'd') {
      for (int k = 0; k < n; ++k)
        z[k] = a[k] * e[k];
    } else {
      matvec<N>(a, e, n, z);
    }
    for (int k = 0; k < n; ++k)
      wv[k] = sm.max0(z[k]);
    add_outer<N>(wv, n, H);
    if (!jac)
      continue;
    for (int k = 0; k < n; ++k)
      om[k] = sm.max1(z[k]);
    double* Bw = s.Bw.data();
    for (int c = 0; c < n; ++c)
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k) {
          const double t1 = k == c ? wv[l] * om[k] : 0.0;
          const double t2 = l == c ? om[l] * wv[k] : 0.0;
          Bw[k + n * l + n2 * c] = t1 + t2;
        }
    double* D = s.D.data();
    double* dV = xptr(s.dHdV);
    if (Vtype == 's') {
      double* col = dV + n2 * i;
      for (int r = 0; r < n2; ++r) {
        double t = 0.0;
        for (int c = 0; c < n; ++c)
          t = Bw[r + n2 * c] * e[c] + t;
        col[r] += t;
      }
      for (int c = 0; c < n; ++c)
        for (int r = 0; r < n2; ++r)
          D[r + n2 * c] = a[0] * Bw[r + n2 * c];
    } else if (Vtype == 'd') {
      double* cols0 = dV + n2 * n * i;
      for (int c = 0; c < n; ++c)
        for (int r = 0; r < n2; ++r) {
          cols0[r + n2 * c] += Bw[r + n2 * c] * e[c];
          D[r + n2 * c] = Bw[r + n2 * c] * a[c];
        }
    } else {
      // dvec(T)/dvec(A) = e' (x) B_w: column (j-1) n + c is e_j B_w(:, c).
      double* cols0 = dV + n2 * n2 * i;
      for (int j = 0; j < n; ++j)
        for (int c = 0; c < n; ++c)
          for (int r = 0; r < n2; ++r)
            cols0[r + n2 * (c + n * j)] += e[j] * Bw[r + n2 * c];
      for (int c = 0; c < n; ++c)
        for (int r = 0; r < n2; ++r) {
          double t = 0.0;
          for (int m = 0; m < n; ++m)
            t = Bw[r + n2 * m] * a[m + n * c] + t;
          D[r + n2 * c] = t;
        }
    }
    location_chain_n<N>(rec);
  }
}

// GARCH terms, every lag i = 1..q, with G the variance stored for the lag (C
// standing in for an initial record): H += a_i^2 G ('s'), a_i a_i' o G ('d')
// or A_i G A_i' ('f'). With Jacobians each stored Jacobian of vec(G) is
// carried by N = A_i (x) A_i and the own-coefficient columns of dH/dQ are
// added. Entry 0 of the state then takes H and its Jacobians as they stand
// before the level terms.
template <int N> void rfunc::garch_terms_n(bool jac) {
  const int n = N > 0 ? N : ly;
  const int n2 = n * n;
  workspace& s = ws;
  if (jac)
    zeros(s.dHdQ, n2, rowsQ * colsQ);
  double* H = xptr(s.H);
  const double* C = xptr(s.C);
  double* M = s.M.data();
  double* T1 = s.T1.data();
  const double* Qp = xptr(Q);
  for (int i = 0; i < q; ++i) {
    const sH_k& rec = Q_state[i];
    const double* G = rec.initial ? C : xptr(rec.H);
    const double* a = lag_coefficient(Qp, Qtype, n, i);
    if (Qtype == 's') {
      const double sa = a[0] * a[0];
      for (int r = 0; r < n2; ++r)
        H[r] += sa * G[r];
    } else if (Qtype == 'd') {
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k)
          H[k + n * l] += (a[k] * G[k + n * l]) * a[l];
    } else {
      // T1 = A G, then H += T1 A'.
      for (int m = 0; m < n; ++m)
        for (int k = 0; k < n; ++k) {
          double t = 0.0;
          for (int c = 0; c < n; ++c)
            t = a[k + n * c] * G[c + n * m] + t;
          T1[k + n * m] = t;
        }
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k) {
          double t = 0.0;
          for (int m = 0; m < n; ++m)
            t = T1[k + n * m] * a[l + n * m] + t;
          M[k + n * l] = t;
        }
      for (int r = 0; r < n2; ++r)
        H[r] += M[r];
    }
    if (!jac)
      continue;
    double* Nrow = s.Nrow.data(); // the weights ('d') or one row of the full type's N
    if (Qtype == 'd')
      garch_weights(a, n, Nrow);
    if (!rec.initial) {
      const char* prod_msg = Qtype == 'f' ? "Error, kronprd, operator *, matrices not conformable."
                                          : "Error, realmat, operator *, matrices not conformable.";
      auto chain = [&](const realmat& stored, realmat& run) {
        if (rows(stored) != n2)
          liberr::error(prod_msg);
        if (cols(stored) != cols(run))
          liberr::error("Error, realmat, operator +=, matrices not conformable.");
        add_garch_chain(Qtype, a, n, Nrow, xptr(stored), cols(run), xptr(run));
      };
      if (s.has_b0)
        chain(rec.dHdb0, s.dHdb0);
      if (s.has_B)
        chain(rec.dHdB, s.dHdB);
      chain(rec.dHdR0, s.dHdR0);
      chain(rec.dHdP, s.dHdP);
      chain(rec.dHdQ, s.dHdQ);
      if (v > 0)
        chain(rec.dHdV, s.dHdV);
    } else {
      add_garch_chain(Qtype, a, n, Nrow, xptr(s.dCdR0), lR, xptr(s.dHdR0));
    }
    double* dQ = xptr(s.dHdQ);
    if (Qtype == 's') {
      const double t = 2.0 * a[0];
      for (int r = 0; r < n2; ++r)
        dQ[r + n2 * i] += t * G[r];
    } else if (Qtype == 'd') {
      double* cols0 = dQ + n2 * n * i;
      for (int j = 0; j < n; ++j)
        for (int l = 0; l < n; ++l)
          for (int k = 0; k < n; ++k) {
            const double t1 = k == j ? G[k + n * l] * a[l] : 0.0;
            const double t2 = l == j ? a[k] * G[k + n * l] : 0.0;
            cols0[k + n * l + n2 * j] += t1 + t2;
          }
    } else {
      add_mkron(T1, n, dQ + n2 * n2 * i); // M = A G
    }
  }
  for (int k = q - 1; k >= 1; --k)
    Q_state[k] = Q_state[k - 1];
  sH_k& rec = Q_state[0];
  copy_mat(s.H, rec.H);
  if (jac && s.has_b0)
    copy_mat(s.dHdb0, rec.dHdb0);
  else
    make_null(rec.dHdb0);
  if (jac && s.has_B)
    copy_mat(s.dHdB, rec.dHdB);
  else
    make_null(rec.dHdB);
  if (jac) {
    copy_mat(s.dHdR0, rec.dHdR0);
    copy_mat(s.dHdP, rec.dHdP);
    copy_mat(s.dHdQ, rec.dHdQ);
  } else {
    make_null(rec.dHdR0);
    make_null(rec.dHdP);
    make_null(rec.dHdQ);
  }
  if (jac && v > 0)
    copy_mat(s.dHdV, rec.dHdV);
  else
    make_null(rec.dHdV);
  make_null(rec.dHdW);
  rec.initial = false;
}

// Level terms, lags i = 1..w with a real record of the conditioning vector
// x, which enters unsquashed: H += a_i^2 x x' ('s'), z z' with z = a_i o x
// ('d') or z = A_i x ('f'); with Jacobians the coefficient columns of dH/dW.
// lx = ly is held by construction; an x of another length does not fit the
// block, and the product A x ('f') or the sum H + z z' ('s', 'd') refuses it.
void rfunc::level_terms(const realmat& x, bool jac) {
  const int n = ly;
  const int n2 = n * n;
  workspace& s = ws;
  if (rows(x) != lx) {
    if (Wtype == 'f')
      liberr::error("Error, realmat, operator *, matrices not conformable.");
    liberr::error("Error, realmat, operator +=, matrices not conformable.");
  }
  for (int k = w - 1; k >= 1; --k)
    W_state[k] = W_state[k - 1];
  copy_mat(x, W_state[0].x);
  W_state[0].initial = false;
  if (jac)
    zeros(s.dHdW, n2, rowsW * colsW);
  double* H = xptr(s.H);
  double* z = s.z.data();
  const double* Wp = xptr(W);
  for (int i = 0; i < w; ++i) {
    const sX_k& rec = W_state[i];
    if (rec.initial)
      break;
    const double* xi = xptr(rec.x);
    const double* a = lag_coefficient(Wp, Wtype, n, i);
    add_quadratic(Wtype, a, xi, n, z, H);
    if (!jac)
      continue;
    add_quad_coef<0>(Wtype, a, xi, z, n, xptr(s.dHdW) + n2 * lag_width(Wtype, n) * i);
  }
}

// Factor step: H = R R' with R upper triangular, packed; J receives
// dvech(R)/dvech(H), through which the Jacobians of vec(H) reach R. A
// failure of the factorization is warned once per object.
void rfunc::factor_step() {
  const int n = ly;
  const double* H = xptr(ws.H);
  double* Rp = xptr(R);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k <= j; ++k)
      Rp[k + j * (j + 1) / 2] = H[k + n * j];
  shape(ws.J, lR, lR);
  const int rc = factor(Rp, xptr(ws.J), n, 1e-13);
  if (warn_once && rc == -1) {
    liberr::warn("Warning, rfunc, operator (), factorization failure");
    warn_once = false;
  }
}

namespace {

// out (lR x nc) = J times the vech rows of a Jacobian dH of vec(H); aligned
// to a cache line like add_garch_chain. Each output element accumulates
// from 0 over the packed positions (a, b), a <= b, in ascending order as
// J(r, pos) dH(a + n b, c) + sum; ly = 1 and ly = 2 have fixed-size loops
// with the same order of operations, J held in registers.
[[gnu::aligned(64)]] void chain_factor_raw(const double* Jp, int lR, const double* dp, int n,
                                           int nc, double* op) {
  const int n2 = n * n;
  if (n == 1 && lR == 1) {
    const double j0 = Jp[0];
    for (int c = 0; c < nc; ++c)
      op[c] = j0 * dp[c] + 0.0;
    return;
  }
  if (n == 2 && lR == 3) {
    // Column p of J is the packed position (0, 0), (0, 1), (1, 1).
    const double j00 = Jp[0], j10 = Jp[1], j20 = Jp[2];
    const double j01 = Jp[3], j11 = Jp[4], j21 = Jp[5];
    const double j02 = Jp[6], j12 = Jp[7], j22 = Jp[8];
    for (int c = 0; c < nc; ++c) {
      const double* dc = dp + 4 * c;
      const double b00 = dc[0], b01 = dc[2], b11 = dc[3];
      double* oc = op + 3 * c;
      double o0 = j00 * b00 + 0.0;
      double o1 = j10 * b00 + 0.0;
      double o2 = j20 * b00 + 0.0;
      o0 = j01 * b01 + o0;
      o1 = j11 * b01 + o1;
      o2 = j21 * b01 + o2;
      oc[0] = j02 * b11 + o0;
      oc[1] = j12 * b11 + o1;
      oc[2] = j22 * b11 + o2;
    }
    return;
  }
  std::fill(op, op + lR * nc, 0.0);
  for (int c = 0; c < nc; ++c) {
    double* oc = op + lR * c;
    const double* dc = dp + n2 * c;
    for (int b = 0; b < n; ++b)
      for (int a = 0; a <= b; ++a) {
        const int pcol = a + b * (b + 1) / 2;
        const double beta = dc[a + n * b];
        const double* Jc = Jp + lR * pcol;
        for (int r = 0; r < lR; ++r)
          oc[r] = Jc[r] * beta + oc[r];
      }
  }
}

// The same into out, shaped lR x cols(dH).
void chain_factor(const realmat& J, const realmat& dH, int n, realmat& out) {
  const int lR = rows(J);
  const int nc = cols(dH);
  if (rows(out) != lR || cols(out) != nc)
    out.resize(lR, nc);
  chain_factor_raw(xptr(J), lR, xptr(dH), n, nc, xptr(out));
}

} // namespace

const realmat& rfunc::operator()(const realmat& y, const realmat& u, const realmat& x) {
  step(y, u, x, nullptr, nullptr, false);
  return R;
}

const realmat& rfunc::operator()(const realmat& y, const realmat& u, const realmat& x,
                                 const realmat& iuwb0, const kronprd& iduwB, realmat& dRdb0,
                                 realmat& dRdB, realmat& dRdR0, realmat& dRdP, realmat& dRdQ,
                                 realmat& dRdV, realmat& dRdW) {
  step(y, u, x, &iuwb0, &iduwB, true);
  const int n = ly;
  chain_factor(ws.J, ws.dHdR0, n, dRdR0);
  if (p > 0)
    chain_factor(ws.J, ws.dHdP, n, dRdP);
  if (q > 0)
    chain_factor(ws.J, ws.dHdQ, n, dRdQ);
  if (ws.has_b0)
    chain_factor(ws.J, ws.dHdb0, n, dRdb0);
  if (ws.has_B)
    chain_factor(ws.J, ws.dHdB, n, dRdB);
  if (v > 0)
    chain_factor(ws.J, ws.dHdV, n, dRdV);
  if (w > 0)
    chain_factor(ws.J, ws.dHdW, n, dRdW);
  return R;
}

const realmat& rfunc::operator()(const realmat& y, const realmat& u, const realmat& x,
                                 const realmat& iuwb0, const kronprd& iduwB, realmat& dRdb0,
                                 realmat& dRdB, realmat& dRdRparms) {
  step(y, u, x, &iuwb0, &iduwB, true);
  const int n = ly;
  if (ws.has_b0)
    chain_factor(ws.J, ws.dHdb0, n, dRdb0);
  if (ws.has_B)
    chain_factor(ws.J, ws.dHdB, n, dRdB);
  // The blocks' columns in get_Rparms order, each written in place.
  if (rows(dRdRparms) != lR || cols(dRdRparms) != lRparms)
    dRdRparms.resize(lR, lRparms);
  double* out = xptr(dRdRparms);
  const double* Jp = xptr(ws.J);
  const realmat* parts[5] = {&ws.dHdR0, &ws.dHdP, &ws.dHdQ, &ws.dHdV, &ws.dHdW};
  const int Ls[5] = {1, p, q, v, w};
  int pos = 0;
  for (int b = 0; b < 5; ++b) {
    if (Ls[b] <= 0)
      continue;
    const int nc = cols(*parts[b]); // n^2 x (the block's length) by construction
    chain_factor_raw(Jp, lR, xptr(*parts[b]), n, nc, out + static_cast<long long>(lR) * pos);
    pos += nc;
  }
  return R;
}

} // namespace libhesk
