// The user model and its generalized Pareto moment criterion, in two builds
// of this one source. Everything that differs between the builds is in the
// block that follows the includes; the classes below it are written once.
#include "movrausr.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "dsweep.h"
#include "liberr.h"
#include "movrausr_detail.h"
#include "starbox.h"

// ================================================================ the two builds
//
// The default build reads "iv.dat" (5000 periods, one row each: a period
// number and a jump count) and scores every jump. With MOVRAUSR_SECOND_BUILD
// it reads "iv_data_3.dat" (4750 periods stored transposed, one column each:
// a period number, a count of jumps that are not scored and a count of jumps
// that are) and scores only the jumps of the sign indic_sign, by their
// absolute value. Each build defines:
//
//   n_periods                 rows of the period table X
//   table_file, jumps_file    the two input files
//   read_table(D, X)          X from the table file's matrix D
//   check_jumps(J)            what the build says about the jumps it read
//   period_of(x, N, j)        period j's stretch of the jump vector and its
//                             contribution to the divisor c
//   score_stretch(...)        the score sums of one stretch, by detail::moment
//   enters_S(g_r, g_s)        whether a period's term enters S(r,s), given
//                             its score sums G(l,r) and G(l,s)
//   in_support(r)             the support of rho

namespace {

// A period's stretch: its number of elements in the jump vector, and how
// many of them the divisor c counts.
struct period_counts {
  int stretch;
  int count;
};

// Whether v is +0 or -0, tested on its bits: an integer test, which the walk
// over the periods runs faster than a floating-point compare.
inline bool is_zero(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits << 1) == 0;
}

#ifndef MOVRAUSR_SECOND_BUILD

constexpr int n_periods = 5000;
const char* const table_file = "iv.dat";
const char* const jumps_file = "jumps.dat";

// X(i,1:2) := D(i,1:2): the file holds one row per period.
void read_table(const realmat& D, realmat& X) {
  X.resize(n_periods, 2, 0.0);
  for (int i = 1; i <= n_periods; ++i) {
    X(i, 1) = D(i, 1);
    X(i, 2) = D(i, 2);
  }
}

// The word the matrix files use for a value that is not finite.
const char* non_finite_word(double v) {
  if (std::isnan(v))
    return std::signbit(v) ? "-nan" : "nan";
  return v < 0.0 ? "-inf" : "inf";
}

// Warns once, naming the file, when the jumps hold values that are not
// finite: a period holding one has score sums that are not finite, so every
// evaluation then has no value.
void check_jumps(const realmat& J) {
  const double* x = xptr(J);
  const int n = len(J);
  int count = 0;
  int first = 0;
  for (int k = 0; k < n; ++k) {
    if (!std::isfinite(x[k])) {
      if (count == 0)
        first = k;
      ++count;
    }
  }
  if (count == 0)
    return;
  std::string msg =
      std::string("Warning, movrausr, ") + jumps_file + " holds " + std::to_string(count);
  msg += count == 1 ? " value that is not finite, " : " values that are not finite, the first ";
  msg += std::string(non_finite_word(x[first])) + " at element " + std::to_string(first + 1);
  liberr::warn(msg);
}

// Period j (1-based) of the N-row table x, column-major: (int) X(j,2) jumps,
// each of them counted.
inline period_counts period_of(const double* x, int N, int j) {
  const double v = x[N + j - 1];
  if (is_zero(v)) // most periods hold no jump
    return {0, 0};
  const int n = movra::detail::period_count(v);
  return {n, n};
}

// Every jump of the stretch is scored.
inline void score_stretch(const realmat& J, double a, double b, std::int64_t off, int n,
                          double m[2]) {
  movra::detail::moment(J, a, b, off, n, m);
}

// S(r,s) takes the period where both score sums of the pair are non-zero.
inline bool enters_S(double g_r, double g_s) { return g_r != 0.0 && g_s != 0.0; }

// Both parameters strictly positive; r[2] is examined only when r[1] is.
bool in_support(const realmat& r) {
  if (r[1] <= 0.0)
    return false;
  return r[2] > 0.0;
}

#else

constexpr int n_periods = 4750;
const char* const table_file = "iv_data_3.dat";
const char* const jumps_file = "jm_data_3.dat";

// X(i,k) := D(k,i): the file holds one column per period.
void read_table(const realmat& D, realmat& X) {
  X.resize(n_periods, 3, 0.0);
  for (int i = 1; i <= n_periods; ++i)
    for (int k = 1; k <= 3; ++k)
      X(i, k) = D(k, i);
}

// Jumps that are not finite are not examined: a not-a-number jump is never
// scored.
void check_jumps(const realmat&) {}

// Period j (1-based) of the N-row table x, column-major: a stretch of
// (int) (X(j,2) + X(j,3)) elements, of which (int) X(j,3) are counted.
inline period_counts period_of(const double* x, int N, int j) {
  const double x2 = x[N + j - 1];
  const double x3 = x[2 * N + j - 1];
  if (is_zero(x2) && is_zero(x3)) // most periods hold no jump
    return {0, 0};
  return {movra::detail::period_count(x2 + x3), movra::detail::period_count(x3)};
}

// Only the jumps of the sign indic_sign are scored.
inline void score_stretch(const realmat& J, double a, double b, std::int64_t off, int n,
                          double m[2]) {
  movra::detail::moment(J, a, b, off, n, movra::detail::indic_sign, m);
}

// S(r,s) takes the period where its score sum G(l,r) is non-zero, whatever
// G(l,s) holds.
inline bool enters_S(double g_r, double) { return std::fabs(g_r) > 0.0; }

// Both parameters zero or positive; r[2] is examined only when r[1] is.
bool in_support(const realmat& r) {
  if (r[1] < 0.0)
    return false;
  return r[2] >= 0.0;
}

#endif

constexpr int n_parms = 2;

const double* stretch(const realmat& J, std::int64_t off, int n) {
  if (off < 0 || off + n > static_cast<std::int64_t>(len(J)))
    realmat_index_error();
  return xptr(J) + off;
}

// Adds the generalized Pareto scores of one transformed jump y to (g1, g2):
// with xi = a and sigma = b, the derivatives of
// -log b - (1/a + 1) log(1 + a y / b) with respect to b and to a.
inline void add_score(double a, double b, double y, double& g1, double& g2) {
  const double h = a * y / b + 1.0;
  g1 = ((a * y) / std::pow(b, 2.0)) * (1.0 / a + 1.0) / h + (-1.0 / b) + g1;
  g2 = std::log(h) / std::pow(a, 2.0) - ((y / b) * (1.0 / a + 1.0)) / h + g2;
}

// Each jump x enters as y = 100 (exp(x/100) - exp(0.005423)).
inline void score_jumps(const double* x, int n, double a, double b, double m[2]) {
  double g1 = 0.0;
  double g2 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double y = (std::exp(x[i] / 100.0) - std::exp(0.005423)) * 100.0;
    add_score(a, b, y, g1, g2);
  }
  m[0] = g1;
  m[1] = g2;
}

// Only the jumps of sign `sign` (1 or more: positive, below 1: negative)
// enter, as y = 100 (exp(|x|/100) - exp(0.005124)).
inline void score_jumps_of_sign(const double* x, int n, double a, double b, const int& sign,
                                double m[2]) {
  double g1 = 0.0;
  double g2 = 0.0;
  for (int i = 0; i < n; ++i) {
    double e;
    if (sign >= 1) {
      if (!(x[i] > 0.0))
        continue;
      e = std::exp(x[i] / 100.0);
    } else {
      if (!(x[i] < 0.0))
        continue;
      e = std::exp(x[i] / -100.0);
    }
    const double y = (e - std::exp(0.005124)) * 100.0;
    add_score(a, b, y, g1, g2);
  }
  m[0] = g1;
  m[1] = g2;
}

// The mean score and the sums of S over n rows of score sums (g1, g2), in
// row order: mb[r] = sum g_r / cd, and s[r][s] gathers
// (g_r - mb[r]) (g_s - mb[s]) where enters_S(g_r, g_s).
struct score_moments {
  double mb1, mb2;
  double s11, s21, s12, s22;
};

score_moments moments_of(const double* g1, const double* g2, int n, double cd) {
  // The two means are independent sums, each taken in row order.
  double mb1 = 0.0;
  double mb2 = 0.0;
  for (int k = 0; k < n; ++k) {
    mb1 = mb1 + g1[k] / cd;
    mb2 = mb2 + g2[k] / cd;
  }
  double s11 = 0.0, s21 = 0.0, s12 = 0.0, s22 = 0.0;
  for (int k = 0; k < n; ++k) {
    const double a1 = g1[k];
    const double a2 = g2[k];
    const double d1 = a1 - mb1;
    const double d2 = a2 - mb2;
    if (enters_S(a1, a1))
      s11 = s11 + d1 * d1;
    if (enters_S(a2, a1))
      s21 = s21 + d2 * d1;
    if (enters_S(a1, a2))
      s12 = s12 + d1 * d2;
    if (enters_S(a2, a2))
      s22 = s22 + d2 * d2;
  }
  return {mb1, mb2, s11, s21, s12, s22};
}

} // namespace

namespace movra {

// ---------------------------------------------------------------- kernels

namespace detail {

#ifdef MOVRAUSR_SECOND_BUILD
const int indic_sign = -1;
#endif

int count_of(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0))
    realmat_index_error();
  return static_cast<int>(v);
}

// A negative count would move the later periods back onto earlier jumps.
int period_count(double v) {
  const int n = count_of(v);
  if (n < 0)
    realmat_index_error();
  return n;
}

void moment(const realmat& J, double a, double b, std::int64_t off, int n, double m[2]) {
  if (n >= 1) {
    score_jumps(stretch(J, off, n), n, a, b, m);
  } else {
    m[0] = 0.0;
    m[1] = 0.0;
  }
}

void moment(const realmat& J, double a, double b, std::int64_t off, int n, const int& sign,
            double m[2]) {
  if (n >= 1) {
    score_jumps_of_sign(stretch(J, off, n), n, a, b, sign, m);
  } else {
    m[0] = 0.0;
    m[1] = 0.0;
  }
}

// Kept with the model; the criterion does not use it.
double parzen(double x) {
  const double z = std::fabs(x);
  if (z <= 0.5)
    return (1.0 - std::pow(z, 2.0) * 6.0) + std::pow(z, 3.0) * 6.0;
  if (z <= 1.0)
    return 2.0 * std::pow(1.0 - z, 3.0);
  return 0.0;
}

} // namespace detail

// ---------------------------------------------------------------- iv_usrmod

iv_usrmod::iv_usrmod(const std::vector<std::string>&, std::ostream&) : rho(n_parms, 1, 0.0) {}

int iv_usrmod::len_rho() { return len(rho); }

int iv_usrmod::len_stats() { return len(rho); }

bool iv_usrmod::gen_sim(realmat& sim) {
  sim = rho;
  return true;
}

bool iv_usrmod::gen_sim(realmat& sim, realmat& stats) {
  stats = rho;
  sim = stats;
  return true;
}

bool iv_usrmod::gen_bootstrap(realmat& boot) {
  boot = rho;
  return true;
}

void iv_usrmod::get_rho(realmat& r) { r = rho; }

void iv_usrmod::set_rho(const realmat& r) { rho = r; }

bool iv_usrmod::support(const realmat& r) { return in_support(r); }

density_value iv_usrmod::prior(const realmat&, const realmat&) { return density_value(true, 0.0); }

void iv_usrmod::write_usrvar(const char*) {}

iv_usrmod::~iv_usrmod() {}

// ---------------------------------------------------------------- iv_objfun

iv_objfun::iv_objfun() { liberr::error("Error, iv_objfun, default constructor got called"); }

iv_objfun::iv_objfun(const char*, std::ostream& detail) {
  detail << libcpp::starbox("/The model//", '/') << '\n';
  detail.flush();

  realmat D;
  vecread(table_file, D);
  read_table(D, X);

  realmat J;
  vecread(jumps_file, J);
  check_jumps(J);
  jumps = J;

  parms.resize(n_parms, 1, 0.0);
  W0.resize(n_parms, n_parms, 0.0);
  W0(1, 1) = 1.0;
  W0(2, 2) = 1.0;

  detail << libcpp::starbox("/Parameter settings//", '/') << '\n';
  detail << "\t n = " << n_periods << '\n';
  detail << "\t p = " << n_parms << '\n';
  detail.flush();

  detail << libcpp::starbox("/First six observations on data and the weighting matrix//", '/')
         << '\n';
  detail << jumps("1:6", " ") << '\n';
  detail << W0 << '\n';
  detail.flush();
}

iv_objfun::iv_objfun(const iv_objfun& other)
    : libdorl::objfun_base(other), X(other.X), jumps(other.jumps), W0(other.W0),
      parms(other.parms) {}

iv_objfun& iv_objfun::operator=(const iv_objfun& other) {
  if (this == &other)
    return *this;
  X = other.X;
  W0 = other.W0;
  parms = other.parms;
  jumps = other.jumps;
  return *this;
}

void iv_objfun::set_parms(const realmat& p) {
  if (rows(p) != rows(parms) || cols(p) != cols(parms))
    liberr::error("Error, iv_objfun, set_parms, wrong diminsions");
  parms = p;
}

// With G(l,.) the score sums of period l (row 1, period 1, is zero: its
// jumps are stepped over but counted), mbar = sum_l G(l,.) / c and
// S(r,s) = sum_l (G(l,r) - mbar[r]) (G(l,s) - mbar[s]) / c over the periods
// that enters_S admits; the value is (c/2) mbar' S^-1 mbar, S inverted by
// invpsd.
//
// The row of a period whose stretch is empty is exactly +0: for c > 0 it
// adds +0 to each mean (which starts at +0 and is never -0, so stays as it
// is) and never enters S. Only the rows of the periods that hold jumps are
// formed, in period order, and for c > 0 the sums run over them alone,
// giving the same value bit for bit. For c <= 0 the terms of the empty rows
// are 0/0: G is laid out in full and every row is summed.
double iv_objfun::operator()(const realmat& sim) const {
  const int N = n_periods;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Row k of H holds the score sums of the k-th period from 2 on whose
  // stretch holds jumps, period held[k] (1-based).
  realmat H(N, 2);
  double* h1 = xptr(H);
  double* h2 = xptr(H) + N;
  int held[n_periods];
  int n_held = 0;

  // The counts are truncated once per period, for the stretch and for the
  // divisor alike.
  const double* x = xptr(X);
  const period_counts first = period_of(x, N, 1);
  std::int64_t off = first.stretch; // offset into jumps
  std::int64_t c = first.count;     // jump count, the divisor
  const double a = sim[1];          // xi
  const double b = sim[2] / 100.0;  // sigma
  double m[2];
  bool finite = true;
  for (int j = 2; j <= N; ++j) {
    const period_counts p = period_of(x, N, j);
    c = c + p.count;
    if (p.stretch == 0)
      continue;
    score_stretch(jumps, a, b, off, p.stretch, m);
    off = off + p.stretch;
    h1[n_held] = 0.0 + m[0];
    h2[n_held] = 0.0 + m[1];
    finite = finite && std::isfinite(m[0]) && std::isfinite(m[1]);
    held[n_held++] = j;
  }
  // A score sum that is not finite would spoil the mean and S: the candidate
  // has zero likelihood, not a broken data set.
  if (!finite)
    return nan;

  const double cd = static_cast<double>(c);
  score_moments sm;
  if (c > 0) {
    sm = moments_of(h1, h2, n_held, cd);
  } else {
    realmat G(N, 2, 0.0);
    double* g1 = xptr(G);
    double* g2 = xptr(G) + N;
    for (int k = 0; k < n_held; ++k) {
      g1[held[k] - 1] = h1[k];
      g2[held[k] - 1] = h2[k];
    }
    sm = moments_of(g1 + 1, g2 + 1, N - 1, cd); // periods 2..N
  }
  const double mb1 = sm.mb1, mb2 = sm.mb2;
  const double s11 = sm.s11, s21 = sm.s21, s12 = sm.s12, s22 = sm.s22;
  realmat S(2, 2);
  S(1, 1) = s11 / cd;
  S(2, 1) = s21 / cd;
  S(1, 2) = s12 / cd;
  S(2, 2) = s22 / cd;
  // No period entered S although jumps were counted: S^-1 does not exist.
  // (With no jump at all S is 0/0 and invpsd reports the data fault.)
  if (S[1] == 0.0 && S[2] == 0.0 && S[3] == 0.0 && S[4] == 0.0)
    return nan;

  realmat mbar(2, 1);
  mbar[1] = mb1;
  mbar[2] = mb2;
  const realmat W = invpsd(S, 1e-13);
  const realmat q = T(mbar) * W * mbar;
  return (cd * 0.5) * q[1];
}

libdorl::objfun_base* iv_objfun::new_objfun() {
  iv_objfun* p = new (std::nothrow) iv_objfun(*this);
  if (p == nullptr)
    liberr::error("Error, iv_objfun, operator new failed");
  return p;
}

void iv_objfun::delete_objfun(libdorl::objfun_base* p) { delete p; }

iv_objfun::~iv_objfun() {}

} // namespace movra
