// Polynomial coefficient function.
#include "afunc.h"

#include <climits>
#include <map>
#include <utility>

#include "liberr.h"

namespace libhesk {

namespace {

// Length of the lag stack, lx*lag, or lx when lag is 0. The lag is tested
// before any matrix is built from it, and the product must fit in int.
int stack_length(int lx, int lag) {
  if (lag < 0)
    liberr::error("Error, afunc, afunc, lag cannot be negative");
  // The product is formed in long long, so the test below sees its true value; an int product
  // could overflow before it was tested.
  const long long L = static_cast<long long>(lx) * (lag > 0 ? lag : 1);
  if (L > INT_MAX)
    liberr::error("Error, afunc, afunc, model too large");
  return static_cast<int>(L);
}

// -1, 0 or 1 as the n elements at p are below, equal to or above those at
// q, lexicographically with the first element most significant.
int lex_order(const int* p, const int* q, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != q[i])
      return p[i] < q[i] ? -1 : 1;
  return 0;
}

// Orders (alpha, beta) pairs: alpha decides first, then beta.
struct ivec_pair_cmp {
  bool operator()(const std::pair<intvec, intvec>& p, const std::pair<intvec, intvec>& q) const {
    const int n1 = len(p.first), n2 = len(p.second);
    // lex_order reads the same number of elements from both sides, so unequal lengths must be
    // stopped here before it runs past the shorter one.
    if (n1 != len(q.first) || n2 != len(q.second))
      liberr::error("Error, afunc, ivec_pair_cmp, length mismatch");
    const int first = lex_order(ixptr(p.first), ixptr(q.first), n1);
    if (first != 0)
      return first < 0;
    return lex_order(ixptr(p.second), ixptr(q.second), n2) < 0;
  }
};

// a[odx[k]] = a0[k]: the coefficients that do not depend on x.
void place_a0(realmat& a, const realmat& a0, const intvec& odx, int nrowa0) {
  double* ap = xptr(a);
  const double* a0p = xptr(a0);
  const int* op = ixptr(odx);
  for (int k = 0; k < nrowa0; ++k)
    ap[op[k] - 1] = a0p[k];
}

} // namespace

afunc::afunc()
    : alpha(), la(0), maxKz(0), maxIz(0), Kx(0), Ix(0), lx(0), lag(0), xlag(), Hx(), beta(),
      nrowA(0), ncolA(0), nrowa0(0), idx(), odx(), A(), a0(), a() {}

// xlag must be initialized before Hx, which is built from it; this rests on the order of
// declaration in the class.
afunc::afunc(const std::vector<intvec>& alpha_, int maxKz_, int maxIz_, int Kx_, int Ix_, int lx_,
             int lag_)
    : alpha(alpha_), la(static_cast<int>(alpha_.size())), maxKz(maxKz_), maxIz(maxIz_), Kx(Kx_),
      Ix(Ix_), lx(lx_), lag(lag_), xlag(stack_length(lx_, lag_), 1, 0.0), Hx('h', xlag, Kx_, Ix_),
      beta(), nrowA(0), ncolA(0), nrowa0(0), idx(), odx(), A(), a0(), a() {
  make_private();
}

// Sorts the positions of alpha into idx and odx by degree, then shapes the blocks to match. Hx
// must already be built, since its multi-indices fix the columns of A.
void afunc::make_private() {
  if (lag < 0)
    liberr::error("Error, afunc, afunc, lag cannot be negative");
  Hx.get_multi(beta);
  ncolA = static_cast<int>(beta.size());

  const int n = la > 0 ? len(alpha[0]) : 0;
  std::vector<int> in_A, in_a0;
  for (int i = 1; i <= la; ++i) {
    const intvec& ai = alpha[i - 1];
    int nz = 0, deg = 0;
    for (int j = 1; j <= n; ++j) {
      const int e = ai[j];
      if (e > 0)
        ++nz;
      deg += e;
    }
    // With maxKz = 4 and maxIz = 2, (3,0) has one nonzero power and degree 3 <= 4, so it goes to
    // A; (2,1) is an interaction of degree 3 > 2, so it goes to a0. The zero multi-index goes to A
    // whatever the limits.
    const bool dep = nz == 0 || (nz == 1 ? deg <= maxKz : deg <= maxIz);
    (dep ? in_A : in_a0).push_back(i);
  }
  nrowA = static_cast<int>(in_A.size());
  nrowa0 = static_cast<int>(in_a0.size());
  idx = nrowA > 0 ? intvec(nrowA) : intvec();
  for (int k = 1; k <= nrowA; ++k)
    idx[k] = in_A[k - 1];
  odx = nrowa0 > 0 ? intvec(nrowa0) : intvec();
  for (int k = 1; k <= nrowa0; ++k)
    odx[k] = in_a0[k - 1];

  // Column 1 of A has to belong to the zero power of x, because the constructor from an old model
  // reads and writes A(k, 1) as the constant term.
  const int L = len(xlag);
  if (beta.empty() || !(beta[0] == intvec(L, 0)))
    liberr::error("Error, afunc, afunc, beta must be ordered");
  // This product is the element count of d_A, la rows by nrowA*ncolA columns, which must be
  // indexable by int.
  if (static_cast<long long>(la) * nrowA * ncolA > INT_MAX)
    liberr::error("Error, afunc, afunc, model too large");

  a0 = nrowa0 > 0 ? realmat(nrowa0, 1, 0.0) : realmat();
  A = realmat(nrowA, ncolA, 0.0);
  A(1, 1) = 1.0;
  a = realmat(la, 1, 0.0);
}

// Constants travel through a, used here as scratch indexed by position in alpha, so that a term
// can move between a0 and A. An alpha that moves from idx to odx keeps its constant but still sets
// off the warning, since its (alpha, beta) cells are gone.
afunc::afunc(const afunc& old, const std::vector<intvec>& alpha_, int maxKz_, int maxIz_, int Kx_,
             int Ix_, int lx_, int lag_)
    : afunc(alpha_, maxKz_, maxIz_, Kx_, Ix_, lx_, lag_) {
  const int len_old = old.la > 0 ? len(old.alpha[0]) : 0;
  const int len_new = la > 0 ? len(alpha[0]) : 0;
  if (len_old != len_new)
    liberr::error("Error, afunc, afunc, y lengths differ");

  bool nested = true;

  // Constant terms, matched by multi-index, whichever block held them.
  std::map<intvec, int, intvec_cmp> position;
  for (int i = 1; i <= la; ++i)
    position.emplace(alpha[i - 1], i);
  for (int k = 1; k <= old.nrowa0; ++k) {
    const auto it = position.find(old.alpha[old.odx[k] - 1]);
    if (it == position.end())
      nested = false;
    else
      a[it->second] = old.a0[k];
  }
  for (int k = 1; k <= old.nrowA; ++k) {
    const auto it = position.find(old.alpha[old.idx[k] - 1]);
    if (it == position.end())
      nested = false;
    else
      a[it->second] = old.A(k, 1);
  }

  // Old basis multi-indices brought to the new stack length: older lags
  // enter with power 0; a term in a dropped lag matches nothing.
  const int Lo = old.lag > 0 ? old.lx * old.lag : old.lx;
  const int Ln = len(xlag);
  if (lag != 0 && old.lx != lx)
    liberr::error("Error, afunc, afunc, x lengths differ");
  // Lags are stored newest first, so shared lags line up at the front: going from 1 to 3 lags with
  // lx = 2 gives g = 6 - 2 = 4 zeros appended.
  const int g = Ln - Lo;
  std::vector<intvec> obeta(old.beta);
  if (g > 0) {
    const intvec pad(g, 0);
    for (intvec& b : obeta)
      b = bind(b, pad);
  } else if (g < 0) {
    nested = false;
    for (intvec& b : obeta) {
      bool dropped = false;
      for (int i = Ln + 1; i <= Lo; ++i)
        if (b[i] >= 1)
          dropped = true;
      intvec cut(Ln);
      // Powers in basis multi-indices are not negative, so -1 finds no cell. Cutting 4 elements to
      // 2, (1,0,0,0) becomes (1,0), but (1,0,1,0) becomes (-1,-1); plain truncation would make it
      // (1,0) too and overwrite the wrong coefficient.
      for (int i = 1; i <= Ln; ++i)
        cut[i] = dropped ? -1 : b[i];
      b = cut;
    }
  }

  // Coefficients on x, matched by (alpha, beta).
  std::map<std::pair<intvec, intvec>, std::pair<int, int>, ivec_pair_cmp> cell;
  for (int k = 1; k <= nrowA; ++k)
    for (int j = 1; j <= ncolA; ++j)
      cell.emplace(std::make_pair(alpha[idx[k] - 1], beta[j - 1]), std::make_pair(k, j));
  for (int l = 1; l <= old.ncolA; ++l)
    for (int m = 1; m <= old.nrowA; ++m) {
      const auto it = cell.find(std::make_pair(old.alpha[old.idx[m] - 1], obeta[l - 1]));
      if (it == cell.end())
        nested = false;
      else
        A(it->second.first, it->second.second) = old.A(m, l);
    }

  if (!nested)
    liberr::warn("Warning, afunc, afunc, models not nested");

  for (int k = 1; k <= nrowa0; ++k)
    a0[k] = a[odx[k]];
  // Comes after the cell copy so that column 1 also receives constants that old held in a0. It
  // replaces the starting 1 in A(1, 1) as well.
  for (int k = 1; k <= nrowA; ++k)
    A(k, 1) = a[idx[k]];
}

afunc::afunc(const afunc& f)
    : alpha(f.alpha), la(f.la), maxKz(f.maxKz), maxIz(f.maxIz), Kx(f.Kx), Ix(f.Ix), lx(f.lx),
      lag(f.lag), xlag(f.xlag), Hx(f.Hx), beta(f.beta), nrowA(f.nrowA), ncolA(f.ncolA),
      nrowa0(f.nrowa0), idx(f.idx), odx(f.odx), A(f.A), a0(f.a0), a(f.a) {}

// h_ is not assigned, so get_h reflects the source's state only after the next evaluation.
afunc& afunc::operator=(const afunc& f) {
  if (this == &f)
    return *this;
  alpha = f.alpha;
  la = f.la;
  maxKz = f.maxKz;
  maxIz = f.maxIz;
  Kx = f.Kx;
  Ix = f.Ix;
  lx = f.lx;
  lag = f.lag;
  xlag = f.xlag;
  Hx = f.Hx;
  beta = f.beta;
  nrowA = f.nrowA;
  ncolA = f.ncolA;
  nrowa0 = f.nrowa0;
  idx = f.idx;
  odx = f.odx;
  A = f.A;
  a0 = f.a0;
  a = f.a;
  return *this;
}

afunc::~afunc() = default;

void afunc::initialize_state() {
  // With lag 0 the stack holds just the current x, which push replaces whole, so there is nothing
  // to clear.
  if (lag <= 0 || lx <= 0)
    return;
  double* xl = xptr(xlag);
  for (int i = 0; i < lx * lag; ++i)
    xl[i] = 0.0;
}

void afunc::push(const realmat& x) {
  if (lx <= 0)
    return;
  if (len(x) < lx)
    realmat_index_error();
  double* xl = xptr(xlag);
  const double* xp = xptr(x);
  if (lag != 0)
    for (int i = lx * lag - 1; i >= lx; --i)
      xl[i] = xl[i - lx];
  for (int j = 0; j < lx; ++j)
    xl[j] = xp[j];
}

// Writes the idx positions alone; those in odx are left to place_a0.
void afunc::fill_a(const realmat& h) {
  // a[idx[k]] = (A*h)[k], the sum from 0 in ascending basis order.
  const double* Ap = xptr(A);
  const double* hp = xptr(h);
  const int* ip = ixptr(idx);
  double* ap = xptr(a);
  for (int k = 0; k < nrowA; ++k) {
    double s = 0.0;
    for (int j = 0; j < ncolA; ++j)
      s += Ap[k + j * nrowA] * hp[j];
    ap[ip[k] - 1] = s;
  }
}

// Each call advances the lag stack, so evaluating twice at one x enters it twice. The push must
// precede set_x and get_basis for the basis to include the current x.
const realmat& afunc::operator()(const realmat& x, realmat& d_a0, realmat& d_A) {
  const int nd = nrowA * ncolA;
  if (rows(d_A) != la || cols(d_A) != nd)
    d_A.resize(la, nd);
  fill(a, 0.0);
  // The loop below writes just the nonzero elements, and a matrix already of the right shape still
  // holds the previous step's values.
  fill(d_A, 0.0);
  push(x);
  Hx.set_x(xlag);
  Hx.get_basis(h_);
  fill_a(h_);
  double* dA = xptr(d_A);
  const double* hp = xptr(h_);
  const int* ip = ixptr(idx);
  for (int k = 0; k < nrowA; ++k)
    for (int j = 0; j < ncolA; ++j)
      dA[(ip[k] - 1) + (k + j * nrowA) * la] = hp[j];
  if (nrowa0 == 0) {
    d_a0.resize(0, 0);
  } else {
    if (rows(d_a0) != la || cols(d_a0) != nrowa0)
      d_a0.resize(la, nrowa0);
    fill(d_a0, 0.0);
    place_a0(a, a0, odx, nrowa0);
    double* da = xptr(d_a0);
    const int* op = ixptr(odx);
    for (int k = 0; k < nrowa0; ++k)
      da[(op[k] - 1) + k * la] = 1.0;
  }
  return a;
}

// Pushes x just as the overload with derivatives does, so a time step should call one or the
// other, not both.
const realmat& afunc::operator()(const realmat& x) {
  fill(a, 0.0);
  push(x);
  Hx.set_x(xlag);
  Hx.get_basis(h_);
  fill_a(h_);
  place_a0(a, a0, odx, nrowa0);
  return a;
}

// v needs at least len(A) elements, and further ones are ignored. The stored a keeps its old
// values until the next evaluation.
void afunc::set_A(const realmat& v) {
  for (int k = 1; k <= len(A); ++k)
    A[k] = v[k];
}

void afunc::set_a0(const realmat& v) {
  for (int k = 1; k <= len(a0); ++k)
    a0[k] = v[k];
}

} // namespace libhesk
