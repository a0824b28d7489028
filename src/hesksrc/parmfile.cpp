// HESK parameter file reader: line parsers, the record tests and setters,
// the block search and the interpretation of a file, with the construction
// of the density and of the coefficient, location and scale functions.
//
// Every count that comes from the file is taken in 64 bits and tested
// against the int range before it sizes anything; a model whose sizes reach
// INT_MAX is refused like a record that fails its test.
#include "parmfile.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "cutstr.h"
#include "liberr.h"

namespace hesk {

namespace {

using lines_t = std::vector<std::string>;
constexpr std::size_t no_block = static_cast<std::size_t>(-1);
constexpr double size_limit = 2147483647.0; // INT_MAX: a size that reaches it is refused

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool in_int(long long v) { return v >= INT_MIN && v <= INT_MAX; }
int to_int(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// ------------------------------------------------------------ line parsers

// Columns 1..10 of the line (the whole line when shorter).
std::string window(const std::string& line) { return line.substr(0, 10); }

// Integer field: columns 1..10 read like strtol in base 10 (leading
// whitespace, an optional sign, the digits up to the first other
// character; none give 0). Ten columns never overflow 64 bits; the caller
// tests the int range.
long long int_field(const std::string& line) {
  const std::size_t n = line.size() < 10 ? line.size() : 10;
  std::size_t i = 0;
  while (i < n && is_space(line[i]))
    ++i;
  bool neg = false;
  if (i < n && (line[i] == '+' || line[i] == '-')) {
    neg = line[i] == '-';
    ++i;
  }
  long long v = 0;
  for (; i < n && is_digit(line[i]); ++i)
    v = 10 * v + (line[i] - '0');
  return neg ? -v : v;
}

// Leading number of a text like strtod; 0 when nothing converts.
double leading_number(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  return end == s ? 0.0 : v;
}

// Floating field: columns 1..10 like strtod.
double double_field(const std::string& line) { return leading_number(window(line)); }

// Type field: the last non-whitespace character of columns 1..10, blank
// when there is none.
char char_field(const std::string& line) {
  const std::string w = window(line);
  for (std::size_t i = w.size(); i > 0; --i)
    if (!is_space(w[i - 1]))
      return w[i - 1];
  return ' ';
}

// A word is numeric when strtod consumes all of it and the value is finite
// (nan and inf are words, not numbers).
bool numeric(const std::string& word, double& v) {
  if (word.empty())
    return false;
  const char* s = word.c_str();
  char* end = nullptr;
  v = std::strtod(s, &end);
  return end == s + word.size() && std::isfinite(v);
}

// Splits a start-value line into its value and its mask number: the first
// two whitespace-delimited words, anything after them ignored.
void find_ss(const std::string& line, double& value, double& mask) {
  std::string rest = line;
  const std::string vword = libcpp::cutstr(rest);
  if (vword.empty()) {
    liberr::warn("Warning, parmfile, cannot interpret this line: \"" + line + "\"");
    liberr::warn("Warning, parmfile, 0 1 substituted for \"" + line + "\"");
    value = 0.0;
    mask = 1.0;
    return;
  }
  const std::string mword = libcpp::cutstr(rest);
  if (mword.empty()) {
    liberr::warn("Warning, parmfile, cannot interpret this line: \"" + line + "\"");
    liberr::warn("Warning, parmfile, " + vword + " 1 substituted for \"" + line + "\"");
    if (!numeric(vword, value))
      liberr::error("Error, parmfile, cannot read this as numeric: " + line);
    mask = 1.0;
    return;
  }
  if (!numeric(vword, value) || !numeric(mword, mask))
    liberr::error("Error, parmfile, cannot read line as numeric: " + line);
}

// ------------------------------------------------------------ block search

// The first line, from the top, that contains the title. Comment and
// history lines are not excluded: a history line quoting a block title is
// taken for that block's title line, as the format has always done.
std::size_t find_title(const lines_t& lines, const char* title) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(title) != std::string::npos)
      return i;
  return no_block;
}

// The title line of a block of need value lines, no_block when absent; the
// run ends when fewer lines follow the title.
std::size_t find_block(const lines_t& lines, const char* title, long long need) {
  const std::size_t t = find_title(lines, title);
  if (t == no_block)
    return no_block;
  const unsigned long long after = lines.size() - t - 1;
  if (need > 0 && static_cast<unsigned long long>(need) > after)
    liberr::error(std::string("Error, parmfile, ") + title);
  return t;
}

[[noreturn]] void too_few_fields(const std::string& line) {
  liberr::error("Error, parmfile, not enough fields this line:\n" + line);
}

bool refuse(const char* title) {
  liberr::warn(std::string("Warning, bad or too few items in ") + title);
  return false;
}

// -------------------------------------------------------------- model sizes

// Number of multi-indices of an orthonormal Hermite basis in d variables of
// degree K and interaction degree I (I above K acts as K): those with at
// most one nonzero entry, up to K, or with entries summing to at most I,
// C(d + I, I) + d (K - I). Saturates at the size limit.
double basis_terms(double d, long long K, long long I) {
  if (I > K)
    I = K;
  // C(d + I, I) = C(d + I, d), formed over the smaller of the two.
  const double k = std::fmin(d, static_cast<double>(I));
  const double nn = d + static_cast<double>(I);
  double c = 1.0;
  for (double j = 1.0; j <= k && c < size_limit; j += 1.0)
    c = c * (nn - k + j) / j;
  return std::fmin(c + d * static_cast<double>(K - I), size_limit);
}

// Multi-indices in d variables with at least two nonzero entries and entries
// summing to at most t.
double interaction_terms(double d, long long t) {
  if (t < 2)
    return 0.0;
  return std::fmax(basis_terms(d, t, t) - 1.0 - d * static_cast<double>(t), 0.0);
}

// Bytes of a list of n multi-indices of dimension d: per entry the integer
// vector with its buffer, and about 64 bytes of allocation overhead and of
// the basis's search-tree node that holds the same entry.
double index_list_bytes(double n, double d) {
  return n * (static_cast<double>(sizeof(intvec)) + d * sizeof(int) + 64.0);
}

// The polynomial part of dimension M: the density's basis (la terms) and
// its ly x ly work, the coefficient function's lag stack L, basis beta
// (ncolA terms), the blocks a0 and A and the derivative of a with respect
// to vec(A), and the two multi-index lists. Negative degrees are left to
// the constructors, which refuse them.
bool poly_too_large(int M, long long Kz, long long Iz, long long Lp, long long maxKz,
                    long long maxIz, long long Kx, long long Ix) {
  if (Kz < 0 || Iz < 0 || Kx < 0 || Ix < 0)
    return false;
  const double d = M;
  const double la = basis_terms(d, Kz, Iz);
  const long long Izk = Iz < Kz ? Iz : Kz;
  const long long one = maxKz < Kz ? maxKz : Kz;
  const double nrowA = std::fmin(1.0 + d * static_cast<double>(one > 0 ? one : 0) +
                                     interaction_terms(d, maxIz < Izk ? maxIz : Izk),
                                 la);
  const double L = d * static_cast<double>(Lp > 0 ? Lp : 1);
  const double ncolA = L < size_limit ? basis_terms(L, Kx, Ix) : size_limit;
  const double sizes[] = {d * d,
                          la,
                          la * d,
                          L,
                          ncolA,
                          ncolA * L,
                          la - nrowA,
                          nrowA * ncolA,
                          la * nrowA * ncolA,
                          index_list_bytes(la, d),
                          index_list_bytes(ncolA, L)};
  for (double s : sizes)
    if (!(s < size_limit))
      return true;
  return false;
}

// The location part: B is M x M*max(Lu, 1), the lag stack M*max(Lu, 1).
bool mean_too_large(int M, long long Lu) {
  const double d = M;
  return !(d * d * static_cast<double>(Lu > 0 ? Lu : 1) < size_limit);
}

// The scale part: the packed R0 (M(M+1)/2), each coefficient block present
// ('s' 1 x L, 'd' M x L, 'f' M x M*L), their sum lRparms, and the bytes of
// the lag records kept for the ARCH, GARCH, leverage and level lags.
bool var_too_large(int M, long long p, char Ptype, long long q, char Qtype, long long v, char Vtype,
                   long long w, char Wtype) {
  const double d = M;
  const double lR = d * (d + 1.0) / 2.0;
  double total = lR;
  double records = 0.0;
  const long long Ls[4] = {p, q, v, w};
  const char types[4] = {Ptype, Qtype, Vtype, Wtype};
  const double rec[4] = {sizeof(libhesk::rfunc::sE_k), sizeof(libhesk::rfunc::sH_k),
                         sizeof(libhesk::rfunc::sE_k), sizeof(libhesk::rfunc::sX_k)};
  if (!(lR < size_limit))
    return true;
  for (int b = 0; b < 4; ++b) {
    if (Ls[b] <= 0)
      continue;
    const double L = static_cast<double>(Ls[b]);
    double elems = 0.0;
    if (types[b] == 's')
      elems = L;
    else if (types[b] == 'd')
      elems = d * L;
    else if (types[b] == 'f')
      elems = d * d * L;
    if (!(elems < size_limit))
      return true;
    total += elems;
    records += L * rec[b];
  }
  return !(total < size_limit) || !(records < size_limit);
}

// ----------------------------------------------------------- record tests

bool check_optparms(optparms op) {
  if (op.pname.size() != 10)
    return false;
  if (op.heskver != 9.0)
    return false;
  if (!(op.toler > 0.0) || !std::isfinite(op.toler))
    return false;
  if (op.task < 0 || op.task > 6)
    return false;
  if (op.extra < 0)
    return false;
  if (!(op.sfac > 0.0) || !std::isfinite(op.sfac))
    return false;
  if (op.ngrid <= 0)
    return false;
  return true;
}

bool check_datparms(datparms dp) {
  if (dp.M <= 0)
    return false;
  if (dp.n <= 0)
    return false;
  if (dp.drop <= 3)
    return false;
  if (dp.drop >= dp.n)
    return false;
  if (dp.cond > dp.n)
    return false;
  // The data matrix is M x n.
  if (static_cast<long long>(dp.M) * dp.n >= INT_MAX)
    return false;
  return true;
}

bool all_finite(const realmat& m) {
  const double* p = xptr(m);
  for (int i = 0, n = len(m); i < n; ++i)
    if (!std::isfinite(p[i]))
      return false;
  return true;
}

bool check_tranparms(tranparms tp) {
  if (!(tp.inflec > 0.0) || !std::isfinite(tp.inflec))
    return false;
  if (len(tp.mean) == 0)
    return false;
  if (len(tp.variance) == 0)
    return false;
  if (!all_finite(tp.mean) || !all_finite(tp.variance))
    return false;
  return true;
}

// Values and masks (the number read minus 1) of count start-value lines
// after the title line t, into matrices of the caller's shape.
void read_start_values(const lines_t& lines, std::size_t t, realmat& values, realmat& mask) {
  for (int k = 1, n = len(values); k <= n; ++k) {
    double v = 0.0, m = 0.0;
    find_ss(lines[t + k], v, m);
    values[k] = v;
    mask[k] = m - 1.0;
  }
}

} // namespace

// ------------------------------------------------------------------ object

parmfile::parmfile()
    : history(), opt_parms(), dat_parms(), tran_parms(), den(), af(), uf(), rf(), afunc_mask(),
      ufunc_mask(), rfunc_mask(), parms_ok(false) {}

void parmfile::set_optparms(const optparms& op) {
  if (!check_optparms(op))
    liberr::error("Error, parmfile, set_optparms, bad input");
  opt_parms = op;
}

void parmfile::set_datparms(const datparms& dp) {
  if (!check_datparms(dp))
    liberr::error("Error, parmfile, set_datparms, bad input");
  dat_parms = dp;
}

void parmfile::set_tranparms(const tranparms& tp) {
  if (!check_tranparms(tp))
    liberr::error("Error, parmfile, set_tranparms, bad input");
  tran_parms = tp;
}

bool parmfile::read_parms(const char* filename, std::ostream& detail) {
  std::ifstream in(filename, std::ios::in | std::ios::binary);
  if (!in) {
    parms_ok = false;
    return false;
  }
  lines_t lines;
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return set_parms(lines, detail);
}

bool parmfile::set_parms(const std::vector<std::string>& lines, std::ostream& detail) {
  parms_ok = false;

  // PARMFILE HISTORY: 11 header lines skipped, then the lines that begin
  // with '#'.
  const std::size_t h = find_title(lines, "PARMFILE HISTORY");
  if (h != no_block)
    for (std::size_t k = h + 12; k < lines.size() && !lines[k].empty() && lines[k][0] == '#'; ++k)
      history.push_back(lines[k]);

  // OPTIMIZATION DESCRIPTION
  std::size_t t = find_block(lines, "OPTIMIZATION DESCRIPTION", 12);
  if (t == no_block)
    return false;
  {
    const std::string* L = &lines[t + 1];
    const long long ints[] = {int_field(L[2]), int_field(L[3]), int_field(L[5]),  int_field(L[6]),
                              int_field(L[7]), int_field(L[9]), int_field(L[10]), int_field(L[11])};
    bool ints_ok = true;
    for (long long v : ints)
      ints_ok = ints_ok && in_int(v);
    optparms op;
    op.pname = window(L[0]);
    op.heskver = double_field(L[1]);
    op.itmax0 = to_int(ints[0]);
    op.itmax1 = to_int(ints[1]);
    op.toler = double_field(L[4]);
    op.print = ints[2] != 0;
    op.task = to_int(ints[3]);
    op.extra = to_int(ints[4]);
    op.sfac = double_field(L[8]);
    op.iseed = to_int(ints[5]);
    op.ngrid = to_int(ints[6]);
    op.kilse = ints[7] != 0;
    opt_parms = op;
    if (opt_parms.print) {
      echo_input(detail, lines);
      echo_optparms(detail, opt_parms);
    }
    if (!ints_ok || !check_optparms(opt_parms))
      return refuse("OPTIMIZATION DESCRIPTION");
  }
  const bool print = opt_parms.print;

  // DATA DESCRIPTION
  t = find_block(lines, "DATA DESCRIPTION", 7);
  if (t == no_block)
    return false;
  {
    const std::string* L = &lines[t + 1];
    const long long M = int_field(L[0]);
    const long long n = int_field(L[1]);
    const long long drop = int_field(L[2]);
    long long cond = int_field(L[3]);
    const long long reread = int_field(L[4]);
    std::string dsn_line = L[5];
    dat_parms.M = to_int(M);
    dat_parms.n = to_int(n);
    dat_parms.drop = to_int(drop);
    dat_parms.cond = to_int(cond);
    dat_parms.reread = reread != 0;
    dat_parms.dsn = libcpp::cutstr(dsn_line);
    // The sizes are refused before the field list, or anything else, is
    // sized from them (M n in double: both may exceed int here). The other
    // fields outside int fail the record test below, after the scan.
    if (!in_int(M) ||
        (M > 0 && n > 0 && static_cast<double>(M) * static_cast<double>(n) >= size_limit))
      return refuse("DATA DESCRIPTION");
    const bool ints_ok = in_int(n) && in_int(drop) && in_int(cond) && in_int(reread);
    if (M <= 0)
      dat_parms.fields.resize(static_cast<int>(M), 0); // the length errors of intvec

    // The column numbers: digits after whitespace; a word that does not
    // begin with a digit is 0 and stops the scan, so all later ones are 0.
    // Only the numbers on the line are collected, and the list is sized
    // from M once the line is known to hold M of them.
    const std::string& fl = L[6];
    std::vector<long long> cols;
    std::size_t pos = 0;
    while (static_cast<long long>(cols.size()) < M) {
      while (pos < fl.size() && is_space(fl[pos]))
        ++pos;
      if (pos == fl.size() || !is_digit(fl[pos]))
        break;
      long long v = 0;
      for (; pos < fl.size() && is_digit(fl[pos]); ++pos)
        v = v > INT_MAX ? v : 10 * v + (fl[pos] - '0');
      cols.push_back(v);
    }
    if (static_cast<long long>(cols.size()) < M || cols.back() == 0)
      too_few_fields(fl);
    bool cols_ok = true;
    dat_parms.fields = intvec(static_cast<int>(M));
    for (int i = 1; i <= M; ++i) {
      cols_ok = cols_ok && cols[i - 1] <= INT_MAX;
      dat_parms.fields[i] = to_int(cols[i - 1]);
    }
    if (cond < 0)
      cond = 0;
    if (cond > n)
      cond = n;
    dat_parms.cond = static_cast<int>(cond);
    if (print)
      echo_datparms(detail, dat_parms);
    if (!ints_ok || !cols_ok || !check_datparms(dat_parms))
      return refuse("DATA DESCRIPTION");
  }
  const int M = dat_parms.M;

  // TRANSFORM DESCRIPTION
  t = find_block(lines, "TRANSFORM DESCRIPTION", 4);
  if (t == no_block)
    return false;
  bool tran_ints_ok = true;
  {
    const std::string* L = &lines[t + 1];
    const long long useold = int_field(L[0]);
    const long long diag = int_field(L[1]);
    const long long squash = int_field(L[2]);
    tran_ints_ok = in_int(useold) && in_int(diag) && in_int(squash);
    tran_parms.useold = useold != 0;
    tran_parms.diag = diag != 0;
    tran_parms.squash = to_int(squash);
    tran_parms.inflec = double_field(L[3]);
    if (print)
      echo_tranparms(detail, tran_parms);
    // The variance is M x M.
    if (static_cast<long long>(M) * M >= INT_MAX)
      return refuse("TRANSFORM DESCRIPTION");
  }

  // TRANSFORM START VALUES FOR mean, one number per line.
  t = find_block(lines, "TRANSFORM START VALUES FOR mean", M);
  if (t != no_block) {
    tran_parms.mean = realmat(M, 1);
    for (int i = 1; i <= M; ++i)
      tran_parms.mean[i] = leading_number(lines[t + i]);
    if (print)
      echo_tran_start(detail, "TRANSFORM START VALUES FOR mean", tran_parms.mean);
  } else {
    tran_parms.mean = realmat(M, 1, 0.0);
    if (tran_parms.useold)
      liberr::warn("Warning, parmfile, no starts found, mean put to zero");
  }

  // TRANSFORM START VALUES FOR variance, column by column.
  t = find_block(lines, "TRANSFORM START VALUES FOR variance", static_cast<long long>(M) * M);
  if (t != no_block) {
    tran_parms.variance = realmat(M, M);
    for (int k = 1; k <= M * M; ++k)
      tran_parms.variance[k] = leading_number(lines[t + k]);
    if (tran_parms.diag)
      for (int j = 1; j <= M; ++j)
        for (int i = 1; i <= M; ++i)
          if (i != j)
            tran_parms.variance(i, j) = 0.0;
    if (print)
      echo_tran_start(detail, "TRANSFORM START VALUES FOR variance", tran_parms.variance);
  } else {
    tran_parms.variance = realmat(M, M, 0.0);
    for (int i = 1; i <= M; ++i)
      tran_parms.variance(i, i) = 1.0;
    if (tran_parms.useold)
      liberr::warn("Warning, parmfile, no starts found, variance put to identity");
  }

  if (!tran_ints_ok || !check_tranparms(tran_parms))
    return refuse("TRANSFORM DESCRIPTION");

  t = find_block(lines, "POLYNOMIAL START VALUE DESCRIPTION", 8);
  if (t == no_block || !make_poly(lines, t, detail))
    return false;

  t = find_block(lines, "MEAN FUNCTION START VALUE DESCRIPTION", 2);
  if (t == no_block || !make_mean(lines, t, detail))
    return false;

  t = find_block(lines, "VARIANCE FUNCTION START VALUE DESCRIPTION", 8);
  if (t == no_block || !make_var(lines, t, detail))
    return false;

  parms_ok = true;
  return true;
}

// ----------------------------------------------------------- polynomial part

bool parmfile::make_poly(const std::vector<std::string>& lines, std::size_t t,
                         std::ostream& detail) {
  const bool print = opt_parms.print;
  const int M = dat_parms.M;
  const std::string* L = &lines[t + 1];
  long long Kz = int_field(L[0]);
  long long Iz = int_field(L[1]);
  double eps0 = double_field(L[2]);
  long long Lp = int_field(L[3]);
  long long maxKz = int_field(L[4]);
  long long maxIz = int_field(L[5]);
  long long Kx = int_field(L[6]);
  long long Ix = int_field(L[7]);
  // Orders outside int, or sizing a model beyond it, are refused under the
  // block's title; a lag below 1 becomes 1.
  const auto settle = [&](const char* title) {
    if (!in_int(Kz) || !in_int(Iz) || !in_int(Lp) || !in_int(maxKz) || !in_int(maxIz) ||
        !in_int(Kx) || !in_int(Ix))
      return refuse(title);
    if (Lp < 1) {
      Lp = 1;
      liberr::warn("Warning, parmfile, lagP reset to 1");
    }
    if (poly_too_large(M, Kz, Iz, Lp, maxKz, maxIz, Kx, Ix))
      return refuse(title);
    return true;
  };
  if (!settle("POLYNOMIAL START VALUE DESCRIPTION"))
    return false;

  libhesk::heskden d0(static_cast<int>(Kz), static_cast<int>(Iz), M);
  d0.set_e0(eps0);
  const std::vector<intvec> alpha0 = d0.get_alpha();
  libhesk::afunc a0(alpha0, static_cast<int>(maxKz), static_cast<int>(maxIz), static_cast<int>(Kx),
                    static_cast<int>(Ix), M, static_cast<int>(Lp));
  libhesk::afunc m0(alpha0, static_cast<int>(maxKz), static_cast<int>(maxIz), static_cast<int>(Kx),
                    static_cast<int>(Ix), M, static_cast<int>(Lp));
  if (print)
    echo_poly_start(detail, d0, a0);

  // a0: all free unless the block says otherwise.
  const int nrowa0 = a0.get_nrowa0();
  realmat mask_a0 = nrowa0 > 0 ? realmat(nrowa0, 1, 0.0) : realmat();
  std::size_t s = find_block(lines, "POLYNOMIAL START VALUES FOR a0", nrowa0);
  if (s != no_block && nrowa0 > 0) {
    realmat v(nrowa0, 1, 0.0);
    read_start_values(lines, s, v, mask_a0);
    a0.set_a0(v);
  }
  if (nrowa0 > 0)
    m0.set_a0(mask_a0);
  if (print)
    echo_start_values(detail, "POLYNOMIAL START VALUES FOR a0", a0.get_a0(), m0.get_a0(), false);

  // A: its leading element is 1 and fixed whatever the file says.
  const int nrowA = a0.get_nrowA();
  const int ncolA = a0.get_ncolA();
  realmat mask_A(nrowA, ncolA, 0.0);
  s = find_block(lines, "POLYNOMIAL START VALUES FOR A", static_cast<long long>(nrowA) * ncolA);
  if (s != no_block) {
    realmat v(nrowA, ncolA, 0.0);
    read_start_values(lines, s, v, mask_A);
    if (v[1] != 1.0) {
      v[1] = 1.0;
      liberr::warn("Warning, parmfile, A(1,1) reset to 1.0");
    }
    a0.set_A(v);
  }
  mask_A[1] = -1.0;
  m0.set_A(mask_A);
  if (print)
    echo_start_values(detail, "POLYNOMIAL START VALUES FOR A", a0.get_A(), m0.get_A(), true);

  // POLYNOMIAL DESCRIPTION: increments, summed in 64 bits.
  s = find_block(lines, "POLYNOMIAL DESCRIPTION", 8);
  if (s != no_block) {
    const std::string* D = &lines[s + 1];
    Kz += int_field(D[0]);
    Iz += int_field(D[1]);
    eps0 += double_field(D[2]);
    Lp += int_field(D[3]);
    maxKz += int_field(D[4]);
    maxIz += int_field(D[5]);
    Kx += int_field(D[6]);
    Ix += int_field(D[7]);
    if (!settle("POLYNOMIAL DESCRIPTION"))
      return false;
  }
  // P(z)^2 + e0 and a'a + e0 must stay positive: the density takes logs.
  if (!(eps0 >= 0.0) || !std::isfinite(eps0))
    liberr::error("Error, parmfile, eps0 must be zero or positive");

  libhesk::heskden d1(d0, static_cast<int>(Kz), static_cast<int>(Iz), M);
  d1.set_e0(eps0);
  const std::vector<intvec> alpha1 = d1.get_alpha();
  libhesk::afunc a1(a0, alpha1, static_cast<int>(maxKz), static_cast<int>(maxIz),
                    static_cast<int>(Kx), static_cast<int>(Ix), M, static_cast<int>(Lp));
  libhesk::afunc m1(m0, alpha1, static_cast<int>(maxKz), static_cast<int>(maxIz),
                    static_cast<int>(Kx), static_cast<int>(Ix), M, static_cast<int>(Lp));
  den = d1;
  af = a1;
  afunc_mask = m1;
  if (print)
    echo_poly_rebuilt(detail, den, af, afunc_mask);
  return true;
}

// ------------------------------------------------------------- location part

bool parmfile::make_mean(const std::vector<std::string>& lines, std::size_t t,
                         std::ostream& detail) {
  const bool print = opt_parms.print;
  const int M = dat_parms.M;
  long long Lu = int_field(lines[t + 1]);
  const long long ic = int_field(lines[t + 2]);
  if (!in_int(Lu) || !in_int(ic) || mean_too_large(M, Lu))
    return refuse("MEAN FUNCTION START VALUE DESCRIPTION");
  bool icept = ic != 0;

  libhesk::ufunc u0(M, M, static_cast<int>(Lu), icept);
  libhesk::ufunc m0(M, M, static_cast<int>(Lu), icept);
  if (print)
    echo_mean_start(detail, u0);

  // b0: present only with the intercept.
  const int lb0 = len(u0.get_b0());
  realmat mask_b0 = lb0 > 0 ? realmat(lb0, 1, 0.0) : realmat();
  std::size_t s = find_block(lines, "MEAN FUNCTION START VALUES FOR b0", lb0);
  if (s != no_block && lb0 > 0) {
    realmat v(lb0, 1, 0.0);
    read_start_values(lines, s, v, mask_b0);
    u0.set_b0(v);
  }
  if (lb0 > 0)
    m0.set_b0(mask_b0);
  if (print)
    echo_start_values(detail, "MEAN FUNCTION START VALUES FOR b0", u0.get_b0(), m0.get_b0(), false);

  // B, column by column; with M series as regressors it always has
  // elements.
  const int rB = rows(u0.get_B());
  const int cB = cols(u0.get_B());
  realmat mask_B(rB, cB, 0.0);
  s = find_block(lines, "MEAN FUNCTION START VALUES FOR B", static_cast<long long>(rB) * cB);
  if (s != no_block) {
    realmat v(rB, cB, 0.0);
    read_start_values(lines, s, v, mask_B);
    u0.set_B(v);
  }
  m0.set_B(mask_B);
  if (print)
    echo_start_values(detail, "MEAN FUNCTION START VALUES FOR B", u0.get_B(), m0.get_B(), false);

  // MEAN FUNCTION DESCRIPTION: the lag increment, and the intercept as
  // (0 or 1) + increment, nonzero meaning present.
  s = find_block(lines, "MEAN FUNCTION DESCRIPTION", 2);
  if (s != no_block) {
    Lu += int_field(lines[s + 1]);
    const long long sum = (icept ? 1 : 0) + int_field(lines[s + 2]);
    if (!in_int(Lu) || !in_int(sum) || mean_too_large(M, Lu))
      return refuse("MEAN FUNCTION DESCRIPTION");
    icept = sum != 0;
  }

  libhesk::ufunc u1(u0, M, M, static_cast<int>(Lu), icept);
  libhesk::ufunc m1(m0, M, M, static_cast<int>(Lu), icept);
  uf = u1;
  ufunc_mask = m1;
  if (print)
    echo_mean_rebuilt(detail, uf, ufunc_mask);
  return true;
}

// ---------------------------------------------------------------- scale part

bool parmfile::make_var(const std::vector<std::string>& lines, std::size_t t,
                        std::ostream& detail) {
  const bool print = opt_parms.print;
  const int M = dat_parms.M;
  const int squash = tran_parms.squash;
  const double inflec = tran_parms.inflec;
  const std::string* L = &lines[t + 1];
  long long Lg = int_field(L[0]);
  char Qtype = char_field(L[1]);
  long long Lr = int_field(L[2]);
  char Ptype = char_field(L[3]);
  long long Lv = int_field(L[4]);
  char Vtype = char_field(L[5]);
  long long Lw = int_field(L[6]);
  char Wtype = char_field(L[7]);
  if (!in_int(Lg) || !in_int(Lr) || !in_int(Lv) || !in_int(Lw) ||
      var_too_large(M, Lr, Ptype, Lg, Qtype, Lv, Vtype, Lw, Wtype))
    return refuse("VARIANCE FUNCTION START VALUE DESCRIPTION");

  // The ARCH lags and type come first in the constructor, the GARCH second.
  libhesk::rfunc r0(M, M, squash, inflec, static_cast<int>(Lr), Ptype, static_cast<int>(Lg), Qtype,
                    static_cast<int>(Lv), Vtype, static_cast<int>(Lw), Wtype);
  libhesk::rfunc m0(M, M, squash, inflec, static_cast<int>(Lr), Ptype, static_cast<int>(Lg), Qtype,
                    static_cast<int>(Lv), Vtype, static_cast<int>(Lw), Wtype);
  if (print)
    echo_var_start(detail, r0);

  const int n = r0.get_lRparms();
  realmat mask(n, 1, 0.0);
  std::size_t s = find_block(lines, "VARIANCE FUNCTION START VALUES FOR Rparms", n);
  if (s != no_block) {
    realmat v = r0.get_Rparms();
    read_start_values(lines, s, v, mask);
    r0.set_Rparms(v);
  }
  m0.set_Rparms(mask);
  if (print)
    echo_rparms(detail, r0, m0);

  // VARIANCE FUNCTION DESCRIPTION: lag increments and replacement types.
  s = find_block(lines, "VARIANCE FUNCTION DESCRIPTION", 8);
  if (s != no_block) {
    const std::string* D = &lines[s + 1];
    Lg += int_field(D[0]);
    Qtype = char_field(D[1]);
    Lr += int_field(D[2]);
    Ptype = char_field(D[3]);
    Lv += int_field(D[4]);
    Vtype = char_field(D[5]);
    Lw += int_field(D[6]);
    Wtype = char_field(D[7]);
    if (!in_int(Lg) || !in_int(Lr) || !in_int(Lv) || !in_int(Lw) ||
        var_too_large(M, Lr, Ptype, Lg, Qtype, Lv, Vtype, Lw, Wtype))
      return refuse("VARIANCE FUNCTION DESCRIPTION");
  }

  libhesk::rfunc r1(r0, M, M, squash, inflec, static_cast<int>(Lr), Ptype, static_cast<int>(Lg),
                    Qtype, static_cast<int>(Lv), Vtype, static_cast<int>(Lw), Wtype);
  libhesk::rfunc m1(m0, M, M, squash, inflec, static_cast<int>(Lr), Ptype, static_cast<int>(Lg),
                    Qtype, static_cast<int>(Lv), Vtype, static_cast<int>(Lw), Wtype);
  rf = r1;
  rfunc_mask = m1;
  if (print)
    echo_var_rebuilt(detail, rf, rfunc_mask);
  return true;
}

} // namespace hesk
