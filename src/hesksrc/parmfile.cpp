// HESK parameter file reader: the start-value split, the record tests and
// setters, the block search and the interpretation of a file, with the
// construction of the density and of the coefficient, location and scale
// functions. Its fields are read by the parsers of fields.h.
//
// Every count that comes from the file is taken in 64 bits and tested
// against the int range before it sizes anything; a model whose cost, summed
// over everything that reading it and a criterion built from it hold at
// once, exceeds a fixed budget is refused like a record that fails its
// test, before any part of it is built.
#include "parmfile.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <new>

#include "cutstr.h"
#include "fields.h"
#include "liberr.h"
#include "parmfile_detail.h"

namespace hesk {

namespace {

using lines_t = std::vector<std::string>;
constexpr std::size_t no_block = static_cast<std::size_t>(-1);
constexpr double size_limit = 2147483647.0; // INT_MAX: a size that reaches it is refused

// The value field of a scalar line: columns 1 to 10.
constexpr std::size_t columns = 10;

using fields::char_field;
using fields::clamp_int;
using fields::double_field;
using fields::in_int;
using fields::int_field;
using fields::is_digit;
using fields::is_space;
using fields::leading_number;
using fields::numeric;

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

// The title line of a block of need value lines, no_block when absent; the
// run ends when fewer lines follow the title.
std::size_t find_block(const lines_t& lines, const char* title, long long need) {
  const std::size_t t = fields::find_title(lines, title);
  if (t == lines.size())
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

// ------------------------------------------------------------- model cost

namespace parmfile_detail {

namespace {

// Byte counts saturate at 2^62, far above any budget, so that sums and
// products of counts read from a file never wrap.
using count = std::uint64_t;
constexpr count cap = count{1} << 62;

count sum(count a, count b) { return a + b < cap ? a + b : cap; }
count product(count a, count b) {
  if (a == 0 || b == 0)
    return 0;
  return a > cap / b ? cap : (a * b < cap ? a * b : cap);
}
count sum(std::initializer_list<count> terms) {
  count s = 0;
  for (count t : terms)
    s = sum(s, t);
  return s;
}
count at_least(long long v, long long low) { return static_cast<count>(v > low ? v : low); }

// One heap block of n bytes with the allocator's overhead: a block holds its
// size word and is rounded up to 16 bytes, at least 32, all within n + 32.
count block(count n) { return n == 0 ? 0 : sum(n, 32); }
count doubles(count n) { return block(product(n, sizeof(double))); }
count ints(count n) { return block(product(n, sizeof(int))); }

// A vector of n multi-indices of dimension d: the vector's buffer of
// integer vectors and the buffer of each.
count index_list(count n, count d) {
  return sum(block(product(n, sizeof(intvec))), product(n, ints(d)));
}

// A search tree (std::map) of n multi-indices of dimension d mapped to a
// value of v bytes: per node the colour and three links, the key's integer
// vector, the value, and the key's buffer.
count index_tree(count n, count d, count v) {
  return product(n, sum(block(4 * sizeof(void*) + sizeof(intvec) + v), ints(d)));
}

// C(n, k), exact until it saturates; C(n, j) grows with j up to n/2, so a
// saturated step means a result beyond the cap's range of interest.
count binomial(count n, count k) {
  if (k > n - k)
    k = n - k;
  count c = 1;
  for (count j = 1; j <= k; ++j) {
    const count f = n - k + j;
    if (c > cap / f)
      return cap;
    c = c * f / j;
  }
  return c;
}

// Terms of a Hermite basis in d variables of degree K and interaction
// degree I (I above K acts as K): the multi-indices with at most one
// nonzero entry, up to K, or with entries summing to at most I,
// C(d + I, I) + d (K - I).
count basis_terms(count d, count K, count I) {
  if (I > K)
    I = K;
  return sum(binomial(sum(d, I), I), product(d, K - I));
}

// Sizes of the polynomial part for M series: the density's basis of la
// terms split into the nrowA rows of A and the nrowa0 of a0, the lag stack
// of L = M Lp and the x basis of ncolA terms. Negative degrees are refused
// by the constructors before they allocate; they count as 0 here.
struct poly_sizes {
  count M, Kz1, la, lR, nrowA, nrowa0, L, Kx1, ncolA;
};

poly_sizes sizes_of(int M_, const poly_orders& o) {
  poly_sizes s{};
  const count M = static_cast<count>(M_);
  const count Kz = at_least(o.Kz, 0);
  const count Iz = at_least(o.Iz, 0) < Kz ? at_least(o.Iz, 0) : Kz;
  const count Kx = at_least(o.Kx, 0);
  s.M = M;
  s.Kz1 = sum(Kz, 1);
  s.la = basis_terms(M, Kz, Iz);
  s.lR = product(M, M + 1) / 2;
  s.L = product(M, at_least(o.Lp, 1));
  s.Kx1 = sum(Kx, 1);
  s.ncolA = basis_terms(s.L, Kx, at_least(o.Ix, 0));
  // Rows of A: the zero index, the one-variable terms up to maxKz and the
  // interactions (two or more nonzero entries) of total degree up to maxIz,
  // C(M + t, t) - 1 - M t of them for t = min(maxIz, Iz).
  const count one = at_least(o.maxKz, 0) < Kz ? at_least(o.maxKz, 0) : Kz;
  const count t = at_least(o.maxIz, 0) < Iz ? at_least(o.maxIz, 0) : Iz;
  const count all = binomial(sum(M, t), t);
  const count simple = sum(1, product(M, t));
  const count inter = all > simple ? all - simple : 0;
  const count rows = sum(sum(1, product(M, one)), inter);
  s.nrowA = rows < s.la ? rows : s.la;
  s.nrowa0 = s.la - s.nrowA;
  return s;
}

// The density: its zero point, the basis (point, factor values and
// derivatives, the search tree of its terms and the work of its walk), a,
// u, R, the multi-index list alpha, the moment table, the evaluation's
// multi-index array, square roots and work array.
count density_bytes(const poly_sizes& s) {
  const count M = s.M;
  const count work = sum({product(M, M), product(3, M), product(product(2, M), s.Kz1), s.la,
                          product(s.la, M), product(M, s.lR), s.lR});
  return sum({doubles(M), doubles(M), product(2, doubles(product(M, s.Kz1))),
              index_tree(s.la, M, sizeof(double) + sizeof(intvec)), product(3, ints(sum(M, 1))),
              doubles(s.la), doubles(M), doubles(s.lR), index_list(s.la, M), doubles(16),
              ints(product(s.la, M)), doubles(s.Kz1), doubles(work)});
}

// The coefficient function: its copy of alpha, the lag stack, the x basis
// (point, factor values and derivatives, the search tree of its terms), the
// list beta, idx and odx, A, a0, a and the basis values of a step.
count coefficient_bytes(const poly_sizes& s) {
  return sum({index_list(s.la, s.M), doubles(s.L), doubles(s.L),
              product(2, doubles(product(s.L, s.Kx1))),
              index_tree(s.ncolA, s.L, sizeof(double) + sizeof(intvec)), index_list(s.ncolA, s.L),
              ints(s.nrowA), ints(s.nrowa0), doubles(product(s.nrowA, s.ncolA)), doubles(s.nrowa0),
              doubles(s.la), doubles(s.ncolA)});
}

// While one coefficient function is built: the growing lists of the rows
// of A and a0 (up to twice their length, the old buffer beside the new),
// the zero index of the lag stack and the basis walk's key and counters.
count coefficient_build_bytes(const poly_sizes& s) {
  return sum(product(2, sum(ints(product(2, s.la)), ints(s.la))), product(4, ints(sum(s.L, 1))));
}

// The nesting constructors' tables for a rebuild from o to n: the
// density's and the coefficient function's position trees of alpha, the
// old basis list brought to the new stack length (with a key being built
// and its padding), and the table of the (alpha, beta) pairs of every cell
// of A, each key holding copies of both multi-indices.
count nesting_bytes(const poly_sizes& o, const poly_sizes& n) {
  const count Lmax = o.L > n.L ? o.L : n.L;
  const count cell =
      sum({block(4 * sizeof(void*) + 2 * sizeof(intvec) + 2 * sizeof(int)), ints(n.M), ints(n.L)});
  return sum({product(2, index_tree(n.la, n.M, sizeof(int) + sizeof(intvec))),
              index_list(o.ncolA, Lmax), product(3, ints(n.L)),
              product(product(n.nrowA, n.ncolA), cell)});
}

// The location function: u, the lag stack, b0 and B; a lag below 1 counts
// as one lag (0 evaluates like 1, a negative one is refused unbuilt).
count location_bytes(count M, const mean_orders& o) {
  const count lags = at_least(o.Lu, 1);
  return sum({doubles(M), doubles(product(M, lags)), o.icept ? doubles(M) : 0,
              doubles(product(product(M, M), lags))});
}

// Elements of one coefficient block of the scale function ('s' 1 x L, 'd'
// M x L, 'f' M x M L; another type is refused before its matrix exists).
count scale_block(count M, long long L, char type) {
  if (L <= 0)
    return 0;
  const count l = static_cast<count>(L);
  return type == 's'   ? l
         : type == 'd' ? product(M, l)
         : type == 'f' ? product(product(M, M), l)
                       : 0;
}

struct scale_sizes {
  count lR, lRparms, P, Q, V, W;
};

scale_sizes sizes_of(count M, const var_orders& o) {
  scale_sizes s{};
  s.lR = product(M, M + 1) / 2;
  s.P = scale_block(M, o.Lr, o.Ptype);
  s.Q = scale_block(M, o.Lg, o.Qtype);
  s.V = scale_block(M, o.Lv, o.Vtype);
  s.W = scale_block(M, o.Lw, o.Wtype);
  s.lRparms = sum({s.lR, s.P, s.Q, s.V, s.W});
  return s;
}

// The scale function: R, R0, the coefficient blocks, the parameter column
// and the lag records (empty until the first evaluation).
count scale_bytes(count M, const var_orders& o) {
  const scale_sizes s = sizes_of(M, o);
  const count arch = block(product(at_least(o.Lr, 0), sizeof(libhesk::rfunc::sE_k)));
  const count garch = block(product(at_least(o.Lg, 0), sizeof(libhesk::rfunc::sH_k)));
  const count lev = block(product(at_least(o.Lv, 0), sizeof(libhesk::rfunc::sE_k)));
  const count level = block(product(at_least(o.Lw, 0), sizeof(libhesk::rfunc::sX_k)));
  return sum({doubles(s.lR), doubles(s.lR), doubles(s.P), doubles(s.Q), doubles(s.V), doubles(s.W),
              doubles(s.lRparms), arch, garch, lev, level});
}

// The lag records that an evaluation of the scale function fills: per
// GARCH lag the variance and its Jacobians (M^2 rows, one column per
// location and variance parameter), per ARCH and leverage lag the
// observation, its location and the location's derivatives, per level lag
// the conditioning vector.
count scale_record_bytes(count M, const var_orders& o, count nB) {
  const scale_sizes s = sizes_of(M, o);
  const count M2 = product(M, M);
  const count columns = sum({M, nB, s.lRparms});
  const count garch = sum(7 * 32, doubles(product(M2, sum(columns, 1)))); // seven blocks
  const count arch = sum({product(2, doubles(M)), product(2, doubles(M2)), doubles(nB)});
  return sum({product(at_least(o.Lg, 0), garch),
              product(sum(at_least(o.Lr, 0), at_least(o.Lv, 0)), arch),
              product(at_least(o.Lw, 0), doubles(M))});
}

// The scale function's work of an evaluation step: the Jacobians of vec(H)
// and of the packed R (twice, with the packing form's temporaries), the
// constant term's derivative, the factor's Jacobian and the vectors of the
// chain rule.
count scale_work_bytes(count M, const var_orders& o, count nB) {
  const scale_sizes s = sizes_of(M, o);
  const count M2 = product(M, M);
  const count columns = sum({M, nB, s.lRparms});
  return sum({doubles(product(M2, columns)), product(2, doubles(product(s.lR, columns))),
              doubles(product(M2, s.lR)), doubles(product(s.lR, s.lR)),
              product(20, doubles(product(M2, M)))});
}

} // namespace

model_orders least_model(int M) {
  model_orders m;
  m.M = M;
  m.has_poly = m.has_mean = m.has_var = true;
  m.poly_start = m.poly_rebuilt = {0, 0, 1, 0, 0, 0, 0};
  m.mean_start = m.mean_rebuilt = {0, false};
  m.var_start = m.var_rebuilt = {0, ' ', 0, ' ', 0, ' ', 0, ' '};
  return m;
}

std::int64_t transform_cost(int M) {
  const count m = static_cast<count>(M > 0 ? M : 0);
  // The record's mean and variance, held by the file object, the criterion's
  // transformation and the record it stores back.
  const count bytes = product(3, sum(doubles(m), doubles(product(m, m))));
  return static_cast<std::int64_t>((bytes + 7) / 8);
}

namespace {

// Bytes of the reader's peak and of what a criterion adds to the stored model.
struct cost_parts {
  count reader;
  count criterion;
};

cost_parts parts_of(const model_orders& m) {
  const count M = static_cast<count>(m.M > 0 ? m.M : 0);
  count reader = 0; // the reader's peak over the parts it builds
  count stored = 0; // one copy of the stored model
  count theta = 0;  // parameters of the stored model
  count eval = 0;   // arrays of one evaluation beyond the stored model
  count nB = 0;     // location parameters B, columns of the scale Jacobians
  if (m.has_poly) {
    const poly_sizes s = sizes_of(m.M, m.poly_start);
    const poly_sizes n = sizes_of(m.M, m.poly_rebuilt);
    const count nA_s = product(s.nrowA, s.ncolA);
    const count nA_n = product(n.nrowA, n.ncolA);
    // Start objects (density, its alpha, value and mask) with the start
    // values and masks read into them; rebuilt density twice (local and
    // member) with its alpha, rebuilt value and mask twice (local and
    // member); one function under construction; the nesting tables; the
    // echo's coded copies of a mask.
    reader = sum({density_bytes(s), index_list(s.la, M), product(2, coefficient_bytes(s)),
                  product(2, doubles(s.nrowa0)), product(2, doubles(nA_s)),
                  product(2, density_bytes(n)), index_list(n.la, M),
                  product(4, coefficient_bytes(n)), coefficient_build_bytes(s.L > n.L ? s : n),
                  nesting_bytes(s, n), product(2, doubles(nA_s > nA_n ? nA_s : nA_n))});
    stored = sum(density_bytes(n), product(2, coefficient_bytes(n)));
    theta = sum(n.nrowa0, nA_n);
    // da/dvec(A) and da/da0 of a step.
    eval = sum(doubles(product(n.la, nA_n)), doubles(product(n.la, n.nrowa0)));
  }
  if (m.has_mean) {
    const mean_orders& s = m.mean_start;
    const mean_orders& n = m.mean_rebuilt;
    const count Bs = product(product(M, M), at_least(s.Lu, 1));
    nB = product(product(M, M), at_least(n.Lu, 1));
    // Value and mask from the start orders with the start values and
    // masks read for them, the rebuilt value and mask twice.
    reader = sum({reader, product(2, location_bytes(M, s)), s.icept ? product(2, doubles(M)) : 0,
                  product(2, doubles(Bs)), product(4, location_bytes(M, n))});
    stored = sum(stored, product(2, location_bytes(M, n)));
    theta = sum({theta, n.icept ? M : 0, nB});
    // The step's lag transpose, identity and the Kronecker derivatives of
    // the current and the lagged location.
    const count lags = product(M, at_least(n.Lu, 1));
    eval = sum({eval, product(3, doubles(lags)), product(3, doubles(product(M, M)))});
  }
  if (m.has_var) {
    const scale_sizes s = sizes_of(M, m.var_start);
    const scale_sizes n = sizes_of(M, m.var_rebuilt);
    // Value and mask from the start orders with the column of start values
    // and its mask, the rebuilt value and mask twice.
    reader = sum({reader, product(2, scale_bytes(M, m.var_start)), product(2, doubles(s.lRparms)),
                  product(4, scale_bytes(M, m.var_rebuilt))});
    stored = sum(stored, product(2, scale_bytes(M, m.var_rebuilt)));
    theta = sum(theta, n.lRparms);
    // The evaluated log-likelihood and the work copy made of it both hold
    // the filled lag records; the step's work and the Jacobians of R with
    // respect to the location and the variance parameters.
    eval = sum({eval, product(2, scale_record_bytes(M, m.var_rebuilt, nB)),
                scale_work_bytes(M, m.var_rebuilt, nB),
                product(2, doubles(product(n.lR, sum({M, nB, n.lRparms}))))});
  }
  // The criterion copies the stored model into its log-likelihood (the
  // by-value arguments, the member and the shared work copy, three at most
  // at once beside the file object), each with about ten words per
  // parameter (theta, rho, the five blocks, a mask copy, the (rho, theta)
  // pairs at twice their length); its first evaluation adds the score and
  // accumulator vectors and the information sum with its copies, its
  // inverse and the inverse's work, eight p x p matrices at most for
  // p <= len theta.
  const count copies =
      product(3, sum({stored, product(8, doubles(theta)), block(product(theta, 16)),
                      block(product(theta, 8)), product(3, ints(theta))}));
  eval = sum({eval, product(4, doubles(theta)), product(8, doubles(product(theta, theta)))});
  return {reader, sum(copies, eval)};
}

std::int64_t words(count bytes) { return static_cast<std::int64_t>((bytes + 7) / 8); }

} // namespace

std::int64_t reader_cost(const model_orders& m) { return words(parts_of(m).reader); }

std::int64_t model_cost(const model_orders& m) {
  const cost_parts c = parts_of(m);
  return transform_cost(m.M) + words(sum(c.reader, c.criterion));
}

namespace {

bool over(const model_orders& m) { return model_cost(m) > model_budget; }

// The title line of a block with need value lines, no_block when it is
// absent or cut short (the reader stops there with its own outcome).
std::size_t block_at(const std::vector<std::string>& lines, const char* title, std::size_t need) {
  const std::size_t t = fields::find_title(lines, title);
  return t < lines.size() && lines.size() - t - 1 >= need ? t : no_block;
}

bool present(const std::vector<std::string>& lines, const char* title) {
  return fields::find_title(lines, title) < lines.size();
}

// The count of one part: its start orders, then its increments, into m.
// read(t, base, o) sets o to base plus the orders of the block at title
// line t (base is zero for the start block, the start orders for the
// increments), false when an order leaves int. True while the model may
// still fit; false ends the count, with title the block named over budget,
// or left null where the reader stops at the part with its own outcome.
template <class Orders, class Read>
bool count_part(const std::vector<std::string>& lines, model_orders& m, Orders& start,
                Orders& rebuilt, const char* start_title, const char* incr_title, std::size_t need,
                const char*& title, Read read) {
  std::size_t t = block_at(lines, start_title, need);
  if (t == no_block || !read(t, Orders{}, start))
    return false;
  const bool incr = present(lines, incr_title);
  if (!incr)
    rebuilt = start;
  if (over(m)) {
    title = start_title;
    return false;
  }
  if (!incr)
    return true;
  t = block_at(lines, incr_title, need);
  if (t == no_block || !read(t, start, rebuilt))
    return false;
  if (over(m)) {
    title = incr_title;
    return false;
  }
  return true;
}

// The orders of a part's block at title line t added to base (zero for the
// start block, the start orders for the increments) into o, which may be
// base itself; false, o unchanged, when an order leaves int. The reader and
// the count take a part's orders from here alike.
bool poly_at(const lines_t& lines, std::size_t t, const poly_orders& base, poly_orders& o) {
  const int line[7] = {0, 1, 3, 4, 5, 6, 7}; // Kz Iz Lp maxKz maxIz Kx Ix (eps0 skipped)
  const long long b[7] = {base.Kz, base.Iz, base.Lp, base.maxKz, base.maxIz, base.Kx, base.Ix};
  long long p[7];
  for (int k = 0; k < 7; ++k) {
    p[k] = b[k] + int_field(lines[t + 1 + line[k]], columns);
    if (!in_int(p[k]))
      return false;
  }
  o = {p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
  return true;
}

// The intercept is present when (0 or 1) + its field is nonzero.
bool mean_at(const lines_t& lines, std::size_t t, const mean_orders& base, mean_orders& o) {
  const long long Lu = base.Lu + int_field(lines[t + 1], columns);
  const long long icept = (base.icept ? 1 : 0) + int_field(lines[t + 2], columns);
  if (!in_int(Lu) || !in_int(icept))
    return false;
  o = {Lu, icept != 0};
  return true;
}

// The types are read, not added: the increments replace them.
bool var_at(const lines_t& lines, std::size_t t, const var_orders& base, var_orders& o) {
  const long long b[4] = {base.Lg, base.Lr, base.Lv, base.Lw}; // each followed by its type
  long long lags[4];
  char types[4];
  for (int k = 0; k < 4; ++k) {
    lags[k] = b[k] + int_field(lines[t + 1 + 2 * k], columns);
    types[k] = char_field(lines[t + 2 + 2 * k], columns);
    if (!in_int(lags[k]))
      return false;
  }
  o = {lags[0], types[0], lags[1], types[1], lags[2], types[2], lags[3], types[3]};
  return true;
}

// The polynomial lag is reset to 1 when below, as the reader resets it.
bool count_poly(const std::vector<std::string>& lines, model_orders& m, const char*& title) {
  const auto read = [&lines](std::size_t t, const poly_orders& base, poly_orders& o) {
    if (!poly_at(lines, t, base, o))
      return false;
    if (o.Lp < 1)
      o.Lp = 1;
    return true;
  };
  return count_part(lines, m, m.poly_start, m.poly_rebuilt, "POLYNOMIAL START VALUE DESCRIPTION",
                    "POLYNOMIAL DESCRIPTION", 8, title, read);
}

bool count_mean(const std::vector<std::string>& lines, model_orders& m, const char*& title) {
  return count_part(lines, m, m.mean_start, m.mean_rebuilt, "MEAN FUNCTION START VALUE DESCRIPTION",
                    "MEAN FUNCTION DESCRIPTION", 2, title,
                    [&lines](std::size_t t, const mean_orders& base, mean_orders& o) {
                      return mean_at(lines, t, base, o);
                    });
}

bool count_var(const std::vector<std::string>& lines, model_orders& m, const char*& title) {
  return count_part(lines, m, m.var_start, m.var_rebuilt,
                    "VARIANCE FUNCTION START VALUE DESCRIPTION", "VARIANCE FUNCTION DESCRIPTION", 8,
                    title, [&lines](std::size_t t, const var_orders& base, var_orders& o) {
                      return var_at(lines, t, base, o);
                    });
}

} // namespace

const char* over_budget(const std::vector<std::string>& lines, int M) {
  // Every part starts at its least orders; the blocks replace them in the
  // reader's order. A block is named when the model known up to it, with
  // everything after it at its least, exceeds the budget: no later block
  // can bring such a model back within it. A part's rebuilt orders stay
  // at their least until its increments are read, or equal its start
  // orders when it has no increments.
  model_orders m = least_model(M);
  const char* title = nullptr;
  if (count_poly(lines, m, title) && count_mean(lines, m, title))
    count_var(lines, m, title);
  return title;
}

} // namespace parmfile_detail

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
  read_history(lines);
  if (!read_optparms(lines, detail) || !read_datparms(lines, detail) ||
      !read_tranparms(lines, detail) || !make_model(lines, detail))
    return false;
  parms_ok = true;
  return true;
}

// PARMFILE HISTORY: 11 header lines skipped, then the lines that begin
// with '#'.
void parmfile::read_history(const std::vector<std::string>& lines) {
  const std::size_t h = fields::find_title(lines, "PARMFILE HISTORY");
  if (h < lines.size())
    for (std::size_t k = h + 12; k < lines.size() && !lines[k].empty() && lines[k][0] == '#'; ++k)
      history.push_back(lines[k]);
}

// OPTIMIZATION DESCRIPTION, echoed with the input when print is set.
bool parmfile::read_optparms(const std::vector<std::string>& lines, std::ostream& detail) {
  const std::size_t t = find_block(lines, "OPTIMIZATION DESCRIPTION", 12);
  if (t == no_block)
    return false;
  const std::string* L = &lines[t + 1];
  const long long ints[] = {int_field(L[2], columns),  int_field(L[3], columns),
                            int_field(L[5], columns),  int_field(L[6], columns),
                            int_field(L[7], columns),  int_field(L[9], columns),
                            int_field(L[10], columns), int_field(L[11], columns)};
  bool ints_ok = true;
  for (long long v : ints)
    ints_ok = ints_ok && in_int(v);
  optparms op;
  op.pname = fields::window(L[0], columns);
  op.heskver = double_field(L[1], columns);
  op.itmax0 = clamp_int(ints[0]);
  op.itmax1 = clamp_int(ints[1]);
  op.toler = double_field(L[4], columns);
  op.print = ints[2] != 0;
  op.task = clamp_int(ints[3]);
  op.extra = clamp_int(ints[4]);
  op.sfac = double_field(L[8], columns);
  op.iseed = clamp_int(ints[5]);
  op.ngrid = clamp_int(ints[6]);
  op.kilse = ints[7] != 0;
  opt_parms = op;
  if (opt_parms.print) {
    echo_input(detail, lines);
    echo_optparms(detail, opt_parms);
  }
  if (!ints_ok || !check_optparms(opt_parms))
    return refuse("OPTIMIZATION DESCRIPTION");
  return true;
}

// DATA DESCRIPTION with its fields line.
bool parmfile::read_datparms(const std::vector<std::string>& lines, std::ostream& detail) {
  const bool print = opt_parms.print;
  const std::size_t t = find_block(lines, "DATA DESCRIPTION", 7);
  if (t == no_block)
    return false;
  const std::string* L = &lines[t + 1];
  const long long M = int_field(L[0], columns);
  const long long n = int_field(L[1], columns);
  const long long drop = int_field(L[2], columns);
  long long cond = int_field(L[3], columns);
  const long long reread = int_field(L[4], columns);
  std::string dsn_line = L[5];
  dat_parms.M = clamp_int(M);
  dat_parms.n = clamp_int(n);
  dat_parms.drop = clamp_int(drop);
  dat_parms.cond = clamp_int(cond);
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
    dat_parms.fields[i] = clamp_int(cols[i - 1]);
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
  return true;
}

// TRANSFORM DESCRIPTION and the transform's start values, then the record's
// test.
bool parmfile::read_tranparms(const std::vector<std::string>& lines, std::ostream& detail) {
  const bool print = opt_parms.print;
  const int M = dat_parms.M;
  std::size_t t = find_block(lines, "TRANSFORM DESCRIPTION", 4);
  if (t == no_block)
    return false;
  const std::string* L = &lines[t + 1];
  const long long useold = int_field(L[0], columns);
  const long long diag = int_field(L[1], columns);
  const long long squash = int_field(L[2], columns);
  const bool ints_ok = in_int(useold) && in_int(diag) && in_int(squash);
  tran_parms.useold = useold != 0;
  tran_parms.diag = diag != 0;
  tran_parms.squash = clamp_int(squash);
  tran_parms.inflec = double_field(L[3], columns);
  if (print)
    echo_tranparms(detail, tran_parms);
  // The variance is M x M. Even the least model of M series, with these
  // arrays, must fit the model's budget.
  if (static_cast<long long>(M) * M >= INT_MAX ||
      parmfile_detail::model_cost(parmfile_detail::least_model(M)) > parmfile_detail::model_budget)
    return refuse("TRANSFORM DESCRIPTION");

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

  if (!ints_ok || !check_tranparms(tran_parms))
    return refuse("TRANSFORM DESCRIPTION");
  return true;
}

// The three model parts, in the reader's order.
bool parmfile::make_model(const std::vector<std::string>& lines, std::ostream& detail) {
  const int M = dat_parms.M;
  // The whole model is costed before any part of it is built. Within the
  // budget an allocation can still fail when the machine has less to give:
  // the run then ends with a message rather than an exception.
  if (const char* title = parmfile_detail::over_budget(lines, M))
    return refuse(title);
  try {
    std::size_t t = find_block(lines, "POLYNOMIAL START VALUE DESCRIPTION", 8);
    if (t == no_block || !make_poly(lines, t, detail))
      return false;

    t = find_block(lines, "MEAN FUNCTION START VALUE DESCRIPTION", 2);
    if (t == no_block || !make_mean(lines, t, detail))
      return false;

    t = find_block(lines, "VARIANCE FUNCTION START VALUE DESCRIPTION", 8);
    if (t == no_block || !make_var(lines, t, detail))
      return false;
  } catch (const std::bad_alloc&) {
    liberr::error("Error, parmfile, operator new failed.");
  }
  return true;
}

// ----------------------------------------------------------- polynomial part

bool parmfile::make_poly(const std::vector<std::string>& lines, std::size_t t,
                         std::ostream& detail) {
  const bool print = opt_parms.print;
  const int M = dat_parms.M;
  double eps0 = double_field(lines[t + 3], columns);
  // The orders, from zero, then with the block at line at added. Orders
  // outside int are refused under the block's title (the model's size was
  // costed before); a lag below 1 becomes 1.
  parmfile_detail::poly_orders o{};
  const auto settle = [&](std::size_t at, const char* title) {
    if (!parmfile_detail::poly_at(lines, at, o, o))
      return refuse(title);
    if (o.Lp < 1) {
      o.Lp = 1;
      liberr::warn("Warning, parmfile, lagP reset to 1");
    }
    return true;
  };
  if (!settle(t, "POLYNOMIAL START VALUE DESCRIPTION"))
    return false;

  libhesk::heskden d0(static_cast<int>(o.Kz), static_cast<int>(o.Iz), M);
  d0.set_e0(eps0);
  const std::vector<intvec> alpha0 = d0.get_alpha();
  libhesk::afunc a0(alpha0, static_cast<int>(o.maxKz), static_cast<int>(o.maxIz),
                    static_cast<int>(o.Kx), static_cast<int>(o.Ix), M, static_cast<int>(o.Lp));
  libhesk::afunc m0(alpha0, static_cast<int>(o.maxKz), static_cast<int>(o.maxIz),
                    static_cast<int>(o.Kx), static_cast<int>(o.Ix), M, static_cast<int>(o.Lp));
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
    eps0 += double_field(lines[s + 3], columns);
    if (!settle(s, "POLYNOMIAL DESCRIPTION"))
      return false;
  }
  // P(z)^2 + e0 and a'a + e0 must stay positive: the density takes logs.
  if (!(eps0 >= 0.0) || !std::isfinite(eps0))
    liberr::error("Error, parmfile, eps0 must be zero or positive");

  libhesk::heskden d1(d0, static_cast<int>(o.Kz), static_cast<int>(o.Iz), M);
  d1.set_e0(eps0);
  const std::vector<intvec> alpha1 = d1.get_alpha();
  libhesk::afunc a1(a0, alpha1, static_cast<int>(o.maxKz), static_cast<int>(o.maxIz),
                    static_cast<int>(o.Kx), static_cast<int>(o.Ix), M, static_cast<int>(o.Lp));
  libhesk::afunc m1(m0, alpha1, static_cast<int>(o.maxKz), static_cast<int>(o.maxIz),
                    static_cast<int>(o.Kx), static_cast<int>(o.Ix), M, static_cast<int>(o.Lp));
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
  parmfile_detail::mean_orders o{};
  if (!parmfile_detail::mean_at(lines, t, o, o))
    return refuse("MEAN FUNCTION START VALUE DESCRIPTION");

  libhesk::ufunc u0(M, M, static_cast<int>(o.Lu), o.icept);
  libhesk::ufunc m0(M, M, static_cast<int>(o.Lu), o.icept);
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
  if (s != no_block && !parmfile_detail::mean_at(lines, s, o, o))
    return refuse("MEAN FUNCTION DESCRIPTION");

  libhesk::ufunc u1(u0, M, M, static_cast<int>(o.Lu), o.icept);
  libhesk::ufunc m1(m0, M, M, static_cast<int>(o.Lu), o.icept);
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
  parmfile_detail::var_orders o{};
  if (!parmfile_detail::var_at(lines, t, o, o))
    return refuse("VARIANCE FUNCTION START VALUE DESCRIPTION");

  // The ARCH lags and type come first in the constructor, the GARCH second.
  libhesk::rfunc r0(M, M, squash, inflec, static_cast<int>(o.Lr), o.Ptype, static_cast<int>(o.Lg),
                    o.Qtype, static_cast<int>(o.Lv), o.Vtype, static_cast<int>(o.Lw), o.Wtype);
  libhesk::rfunc m0(M, M, squash, inflec, static_cast<int>(o.Lr), o.Ptype, static_cast<int>(o.Lg),
                    o.Qtype, static_cast<int>(o.Lv), o.Vtype, static_cast<int>(o.Lw), o.Wtype);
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
  if (s != no_block && !parmfile_detail::var_at(lines, s, o, o))
    return refuse("VARIANCE FUNCTION DESCRIPTION");

  libhesk::rfunc r1(r0, M, M, squash, inflec, static_cast<int>(o.Lr), o.Ptype,
                    static_cast<int>(o.Lg), o.Qtype, static_cast<int>(o.Lv), o.Vtype,
                    static_cast<int>(o.Lw), o.Wtype);
  libhesk::rfunc m1(m0, M, M, squash, inflec, static_cast<int>(o.Lr), o.Ptype,
                    static_cast<int>(o.Lg), o.Qtype, static_cast<int>(o.Lv), o.Vtype,
                    static_cast<int>(o.Lw), o.Wtype);
  rf = r1;
  rfunc_mask = m1;
  if (print)
    echo_var_rebuilt(detail, rf, rfunc_mask);
  return true;
}

} // namespace hesk
