#include "realmat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "dgmpnt.h"
#include "realmat_detail.h"
#include "selection_detail.h"

using K = realmat_kernel;

// ---------------------------------------------------------------------------
// Construction, access, size changes, assignment

void realmat_index_error() {
  liberr::error("Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
}

realmat::realmat() : rows_(0), cols_(0), len_(0), x_(nullptr) {}

realmat::realmat(int r, int c) : rows_(0), cols_(0), len_(0), x_(nullptr) {
  if (r <= 0)
    liberr::error("Error, realmat, realmat, number of rows not positive.");
  if (c <= 0)
    liberr::error("Error, realmat, realmat, number of columns not positive.");
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(r) * c);
  if (!buf)
    liberr::error("Error, realmat, realmat, operator new failed.");
  K::adopt(*this, std::move(buf), r, c);
}

realmat::realmat(int r, int c, double v) : realmat(r, c) {
  for (int k = 0; k < len_; ++k)
    x_[k] = v;
}

realmat::realmat(const realmat& a) : rows_(0), cols_(0), len_(0), x_(nullptr) {
  if (a.len_ < 1)
    return;
  std::unique_ptr<double[]> buf = K::alloc(a.len_);
  if (!buf)
    liberr::error("Error, realmat, realmat, operator new failed.");
  std::memcpy(buf.get(), a.x_, sizeof(double) * static_cast<size_t>(a.len_));
  K::adopt(*this, std::move(buf), a.rows_, a.cols_);
}

realmat::realmat(const trealmat& t) : rows_(0), cols_(0), len_(0), x_(nullptr) {
  if (len(t) == 0)
    return;
  std::unique_ptr<double[]> buf = K::alloc(len(t));
  if (!buf)
    liberr::error("Error, realmat, realmat, operator new failed.");
  K::transpose(t, buf.get());
  K::adopt(*this, std::move(buf), rows(t), cols(t));
}

realmat::~realmat() { delete[] x_; }

double& realmat::check(int k) {
  if (k < 1 || k > len_)
    liberr::error("Error, realmat, check, index out of range.");
  return x_[k - 1];
}

const double& realmat::check(int k) const {
  if (k < 1 || k > len_)
    liberr::error("Error, realmat, check, index out of range.");
  return x_[k - 1];
}

double& realmat::check(int i, int j) {
  if (i < 1 || i > rows_ || j < 1 || j > cols_)
    liberr::error("Error, realmat, check, index out of range.");
  return x_[rows_ * (j - 1) + (i - 1)];
}

const double& realmat::check(int i, int j) const {
  if (i < 1 || i > rows_ || j < 1 || j > cols_)
    liberr::error("Error, realmat, check, index out of range.");
  return x_[rows_ * (j - 1) + (i - 1)];
}

void realmat::resize(int r, int c) {
  if (r == 0 && c == 0) {
    K::make_null(*this);
    return;
  }
  if (r < 1)
    liberr::error("Error, realmat, resize, number of rows not positive.");
  if (c < 1)
    liberr::error("Error, realmat, resize, number of columns not positive.");
  const long long n = static_cast<long long>(r) * c;
  if (n > len_) {
    std::unique_ptr<double[]> buf = K::alloc(n);
    if (!buf)
      liberr::error("Error, realmat, resize, operator new failed.");
    delete[] x_;
    x_ = buf.release();
  }
  rows_ = r;
  cols_ = c;
  len_ = static_cast<int>(n);
}

void realmat::resize(int r, int c, double v) {
  resize(r, c);
  if (len_ == 0)
    liberr::error("Error, resize, cannot fill a null realmat");
  for (int k = 0; k < len_; ++k)
    x_[k] = v;
}

realmat& realmat::operator=(const realmat& b) {
  if (this == &b)
    return *this;
  if (b.len_ <= 0) {
    K::make_null(*this);
    return *this;
  }
  std::unique_ptr<double[]> buf = K::alloc(b.len_);
  if (!buf)
    liberr::error("Error, realmat, operator =, operator new failed.");
  std::memcpy(buf.get(), b.x_, sizeof(double) * static_cast<size_t>(b.len_));
  K::adopt(*this, std::move(buf), b.rows_, b.cols_);
  return *this;
}

realmat& realmat::operator=(const trealmat& t) {
  if (len(t) == 0) {
    K::make_null(*this);
    return *this;
  }
  std::unique_ptr<double[]> buf = K::alloc(len(t));
  if (!buf)
    liberr::error("Error, realmat, realmat, operator new failed.");
  K::transpose(t, buf.get()); // also right when t views this matrix
  K::adopt(*this, std::move(buf), rows(t), cols(t));
  return *this;
}

// ---------------------------------------------------------------------------
// Arithmetic

realmat& realmat::operator+=(const realmat& b) {
  if (rows_ != b.rows_ || cols_ != b.cols_)
    liberr::error("Error, realmat, operator +=, matrices not conformable.");
  if (len_ == 0)
    liberr::error("Error, realmat, operator +=, null matrix.");
  const double* bx = b.x_;
  for (int k = 0; k < len_; ++k)
    x_[k] += bx[k];
  return *this;
}

realmat& realmat::operator-=(const realmat& b) {
  if (rows_ != b.rows_ || cols_ != b.cols_)
    liberr::error("Error, realmat, operator -=, matrices not conformable.");
  if (len_ == 0)
    liberr::error("Error, realmat, operator -=, null matrix.");
  const double* bx = b.x_;
  for (int k = 0; k < len_; ++k)
    x_[k] -= bx[k];
  return *this;
}

realmat& realmat::operator++() {
  if (len_ == 0)
    liberr::error("Error, realmat, operator ++, can't increment a null matrix.");
  for (int k = 0; k < len_; ++k)
    x_[k] += 1.0;
  return *this;
}

realmat& realmat::operator--() {
  if (len_ == 0)
    liberr::error("Error, realmat, operator --, can't decrement a null matrix.");
  for (int k = 0; k < len_; ++k)
    x_[k] -= 1.0;
  return *this;
}

realmat realmat::operator++(int) {
  realmat copy(*this);
  ++*this;
  return copy;
}

realmat realmat::operator--(int) {
  realmat copy(*this);
  --*this;
  return copy;
}

realmat operator+(const realmat& a, const realmat& b) {
  if (rows(a) != rows(b) || cols(a) != cols(b))
    liberr::error("Error, realmat, operator +, matrices not conformable.");
  if (len(a) == 0)
    liberr::error("Error, realmat, operator +, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf)
    liberr::error("Error, realmat, operator +, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k)
    cx[k] = ax[k] + bx[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator+(const realmat& a) {
  if (len(a) == 0)
    liberr::error("Error, realmat, operator +, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf)
    liberr::error("Error, realmat, operator +, operator new failed.");
  std::memcpy(buf.get(), xptr(a), sizeof(double) * static_cast<size_t>(len(a)));
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator-(const realmat& a, const realmat& b) {
  if (rows(a) != rows(b) || cols(a) != cols(b))
    liberr::error("Error, realmat, operator -, matrices not conformable.");
  if (len(a) == 0)
    liberr::error("Error, realmat, operator -, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf)
    liberr::error("Error, realmat, operator -, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k)
    cx[k] = ax[k] - bx[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator-(const realmat& a) {
  if (len(a) == 0)
    liberr::error("Error, realmat, operator -, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf)
    liberr::error("Error, realmat, operator -, operator new failed.");
  const double* ax = xptr(a);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k)
    cx[k] = -ax[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator*(const realmat& a, const realmat& b) {
  if (cols(a) != rows(b))
    liberr::error("Error, realmat, operator *, matrices not conformable.");
  if (len(a) == 0)
    liberr::error("Error, realmat, operator *, null matrix.");
  const int m = rows(a);
  const int p = cols(a);
  const int n = cols(b);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(m) * n);
  if (!buf)
    liberr::error("Error, realmat, operator *, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  if (m == 1 && n == 1) {
    double s = 0.0;
    for (int k = 0; k < p; ++k)
      s += ax[k] * bx[k];
    cx[0] = s;
  } else {
    // C(:, j) = sum over k of A(:, k) * B(k, j), k ascending; the inner loop
    // runs down contiguous columns.
    for (int j = 0; j < n; ++j) {
      double* cj = cx + static_cast<size_t>(j) * m;
      for (int i = 0; i < m; ++i)
        cj[i] = 0.0;
      const double* bj = bx + static_cast<size_t>(j) * p;
      for (int k = 0; k < p; ++k) {
        const double bkj = bj[k];
        const double* ak = ax + static_cast<size_t>(k) * m;
        for (int i = 0; i < m; ++i)
          cj[i] += ak[i] * bkj;
      }
    }
  }
  return K::wrap(std::move(buf), m, n);
}

realmat operator*(double s, const realmat& a) {
  if (len(a) == 0)
    liberr::error("Error, realmat, operator *, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf)
    liberr::error("Error, realmat, operator *, operator new failed.");
  const double* ax = xptr(a);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k)
    cx[k] = s * ax[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator*(const realmat& a, double s) { return s * a; }

realmat operator/(const realmat& a, double s) {
  if (len(a) == 0)
    liberr::error("Error, realmat, operator /, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf)
    liberr::error("Error, realmat, operator /, operator new failed.");
  const double* ax = xptr(a);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k)
    cx[k] = ax[k] / s;
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator/(const realmat& a, int s) { return a / static_cast<double>(s); }

// ---------------------------------------------------------------------------
// Comparisons

namespace {

bool same_shape(const realmat& a, const realmat& b) {
  return rows(a) == rows(b) && cols(a) == cols(b);
}

// True unless breaks(a[k], b[k]) holds at some element, scanned in storage
// order; the callers test the shapes first.
template <class Breaks> bool no_element_breaks(const realmat& a, const realmat& b, Breaks breaks) {
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  for (int k = 0; k < len(a); ++k)
    if (breaks(ax[k], bx[k]))
      return false;
  return true;
}

} // namespace

bool operator==(const realmat& a, const realmat& b) {
  if (!same_shape(a, b))
    return false;
  return no_element_breaks(a, b, [](double x, double y) { return !(x == y); });
}

bool operator!=(const realmat& a, const realmat& b) { return !(a == b); }

bool operator<(const realmat& a, const realmat& b) {
  if (!same_shape(a, b) || len(a) == 0)
    return false;
  return no_element_breaks(a, b, [](double x, double y) { return x >= y; });
}

bool operator<=(const realmat& a, const realmat& b) {
  if (!same_shape(a, b))
    return false;
  return no_element_breaks(a, b, [](double x, double y) { return x > y; });
}

bool operator>(const realmat& a, const realmat& b) {
  if (!same_shape(a, b) || len(a) == 0)
    return false;
  return no_element_breaks(a, b, [](double x, double y) { return x <= y; });
}

bool operator>=(const realmat& a, const realmat& b) {
  if (!same_shape(a, b))
    return false;
  return no_element_breaks(a, b, [](double x, double y) { return x < y; });
}

// ---------------------------------------------------------------------------
// Helpers and binding

void fill(realmat& a, double v) {
  double* x = xptr(a);
  for (int k = 0; k < len(a); ++k)
    x[k] = v;
}

realmat cbind(const realmat& a, const realmat& b) {
  if (rows(a) != rows(b))
    liberr::error("Error, realmat, cbind, matrices not conformable.");
  if (len(a) == 0)
    liberr::error("Error, realmat, cbind, null matrix.");
  const long long c = static_cast<long long>(cols(a)) + cols(b);
  std::unique_ptr<double[]> buf =
      c > INT_MAX ? nullptr : K::alloc(static_cast<long long>(rows(a)) * c);
  if (!buf)
    liberr::error("Error, realmat, cbind, operator new failed.");
  std::memcpy(buf.get(), xptr(a), sizeof(double) * static_cast<size_t>(len(a)));
  if (len(b) > 0)
    std::memcpy(buf.get() + len(a), xptr(b), sizeof(double) * static_cast<size_t>(len(b)));
  return K::wrap(std::move(buf), rows(a), static_cast<int>(c));
}

realmat rbind(const realmat& a, const realmat& b) {
  if (cols(a) != cols(b))
    liberr::error("Error, realmat, rbind, matrices not conformable.");
  if (len(a) == 0)
    liberr::error("Error, realmat, rbind, null matrix.");
  const long long r = static_cast<long long>(rows(a)) + rows(b);
  std::unique_ptr<double[]> buf = r > INT_MAX ? nullptr : K::alloc(r * cols(a));
  if (!buf)
    liberr::error("Error, realmat, rbind, operator new failed.");
  const int ra = rows(a);
  const int rb = rows(b);
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  for (int j = 0; j < cols(a); ++j) {
    for (int i = 0; i < ra; ++i)
      *cx++ = *ax++;
    for (int i = 0; i < rb; ++i)
      *cx++ = *bx++;
  }
  return K::wrap(std::move(buf), static_cast<int>(r), cols(a));
}

realmat diag(const realmat& v) {
  if (rows(v) < 1 || cols(v) < 1)
    liberr::error("Error, realmat, diag, null matrix.");
  if (cols(v) != 1)
    liberr::error("Error, realmat, diag, input is not a vector.");
  const int n = rows(v);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(n) * n);
  if (!buf)
    liberr::error("Error, realmat, diag, operator new failed.");
  double* cx = buf.get();
  const double* vx = xptr(v);
  for (long long k = 0; k < static_cast<long long>(n) * n; ++k)
    cx[k] = 0.0;
  for (int i = 0; i < n; ++i)
    cx[static_cast<size_t>(i) * n + i] = vx[i];
  return K::wrap(std::move(buf), n, n);
}

// ---------------------------------------------------------------------------
// Transposed view products

realmat operator*(const trealmat& t, const realmat& b) {
  const int m = K::vrows(t); // A is m x p
  const int p = K::vcols(t);
  if (m != rows(b))
    liberr::error("Error, realmat, operator *, matrices not conformable.");
  if (len(t) == 0)
    liberr::error("Error, realmat, operator *, null matrix.");
  const int n = cols(b);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(p) * n);
  if (!buf)
    liberr::error("Error, realmat, operator *, operator new failed.");
  const double* ax = K::vptr(t);
  const double* bx = xptr(b);
  double* cx = buf.get();
  // C(j, i) = A(:, j) . b(:, i), both columns contiguous.
  for (int i = 0; i < n; ++i) {
    const double* bi = bx + static_cast<size_t>(i) * m;
    double* ci = cx + static_cast<size_t>(i) * p;
    for (int j = 0; j < p; ++j) {
      const double* aj = ax + static_cast<size_t>(j) * m;
      double s = 0.0;
      for (int k = 0; k < m; ++k)
        s += aj[k] * bi[k];
      ci[j] = s;
    }
  }
  return K::wrap(std::move(buf), p, n);
}

realmat operator*(const realmat& a, const trealmat& t) {
  const int n = K::vrows(t); // B is n x p
  const int p = K::vcols(t);
  if (cols(a) != p)
    liberr::error("Error, realmat, operator *, matrices not conformable.");
  if (len(a) == 0)
    liberr::error("Error, realmat, operator *, null matrix.");
  const int m = rows(a);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(m) * n);
  if (!buf)
    liberr::error("Error, realmat, operator *, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = K::vptr(t);
  double* cx = buf.get();
  // C(:, i) = sum over k of a(:, k) * B(i, k), k ascending.
  for (int i = 0; i < n; ++i) {
    double* ci = cx + static_cast<size_t>(i) * m;
    for (int r = 0; r < m; ++r)
      ci[r] = 0.0;
    for (int k = 0; k < p; ++k) {
      const double bik = bx[static_cast<size_t>(k) * n + i];
      const double* ak = ax + static_cast<size_t>(k) * m;
      for (int r = 0; r < m; ++r)
        ci[r] += ak[r] * bik;
    }
  }
  return K::wrap(std::move(buf), m, n);
}

// ---------------------------------------------------------------------------
// Selections

namespace {

// Result (i, j) = A(r_i, c_j) for 0-based positions already known to be in range.
realmat gather(const realmat& a, const std::vector<int>& r, const std::vector<int>& c) {
  if (r.empty() || c.empty())
    return realmat();
  const long long nr = static_cast<long long>(r.size());
  const long long nc = static_cast<long long>(c.size());
  std::unique_ptr<double[]> buf = nr > INT_MAX || nc > INT_MAX ? nullptr : K::alloc(nr * nc);
  if (!buf)
    liberr::error("Error, realmat, operator (), operator new failed.");
  const double* ax = xptr(a);
  const size_t ra = static_cast<size_t>(rows(a));
  double* out = buf.get();
  for (const int j : c) {
    const double* col = ax + ra * static_cast<size_t>(j);
    for (const int i : r)
      *out++ = col[i];
  }
  return K::wrap(std::move(buf), static_cast<int>(nr), static_cast<int>(nc));
}

} // namespace

realmat realmat::operator()(const intvec& r, const intvec& c) const {
  const std::vector<int> cc = libcpp::detail::selection(c, cols_);
  const std::vector<int> rr = libcpp::detail::selection(r, rows_);
  return gather(*this, rr, cc);
}

realmat realmat::operator()(const char* r, const char* c) const {
  const intvec cv(c); // the column string is parsed first
  const intvec rv(r);
  return (*this)(rv, cv);
}

realmat realmat::operator()(const intvec& r, const char* c) const {
  const intvec cv(c);
  return (*this)(r, cv);
}

realmat realmat::operator()(const char* r, const intvec& c) const {
  const intvec rv(r);
  return (*this)(rv, c);
}

realmat realmat::operator()(int i, const intvec& c) const {
  const std::vector<int> cc = libcpp::detail::selection(c, cols_);
  if (i < 1 || i > rows_)
    liberr::error("Error, realmat, operator (), row index out of range");
  return gather(*this, std::vector<int>(1, i - 1), cc);
}

realmat realmat::operator()(int i, const char* c) const {
  const intvec cv(c);
  return (*this)(i, cv);
}

realmat realmat::operator()(const intvec& r, int j) const {
  if (j < 1 || j > cols_)
    liberr::error("Error, realmat, operator (), column index out of range");
  const std::vector<int> rr = libcpp::detail::selection(r, rows_);
  return gather(*this, rr, std::vector<int>(1, j - 1));
}

realmat realmat::operator()(const char* r, int j) const {
  const intvec rv(r);
  return (*this)(rv, j);
}

// ---------------------------------------------------------------------------
// Row sorting and the map key order

namespace {

// Less-than on doubles that is a strict weak ordering: numbers in their
// usual order, NaN after every number, NaNs equal to each other.
bool nan_last_less(double x, double y) {
  if (std::isnan(y))
    return !std::isnan(x);
  if (std::isnan(x))
    return false;
  return x < y;
}

} // namespace

intvec realmat::sort(const intvec& keys) {
  if (len_ == 0)
    liberr::error("Error, realmat, sort, null matrix.");
  const intvec p0 = seq(1, rows_);
  std::vector<std::pair<int, double>> pairs(static_cast<size_t>(rows_));
  std::vector<int> p(ixptr(p0), ixptr(p0) + rows_);
  const int* kx = ixptr(keys);
  for (int q = 0; q < len(keys); ++q) {
    const int k = kx[q];
    double sign = 1.0;
    int col = 0;
    if (k >= 1 && k <= cols_) {
      col = k;
    } else if (k < 0 && k != INT_MIN && -k <= cols_) {
      col = -k;
      sign = -1.0;
    } else {
      continue;
    }
    const double* cx = x_ + static_cast<size_t>(rows_) * static_cast<size_t>(col - 1);
    for (int i = 0; i < rows_; ++i) {
      const double v = cx[p[static_cast<size_t>(i)] - 1];
      pairs[static_cast<size_t>(i)] = std::make_pair(p[static_cast<size_t>(i)], sign < 0 ? -v : v);
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
                       return nan_last_less(a.second, b.second);
                     });
    for (int i = 0; i < rows_; ++i)
      p[static_cast<size_t>(i)] = pairs[static_cast<size_t>(i)].first;
  }
  intvec perm(rows_);
  for (int i = 0; i < rows_; ++i)
    ixptr(perm)[i] = p[static_cast<size_t>(i)];
  const realmat sorted = (*this)(perm, intvec());
  *this = sorted;
  return perm;
}

intvec realmat::sort(const char* keys) { return sort(intvec(keys)); }

intvec realmat::sort(int k) { return sort(intvec(1, k)); }

bool realmat_cmp::operator()(const realmat& a, const realmat& b) const {
  if (len(a) != len(b))
    liberr::error("Error, realmat, realmat_cmp, lengths differ");
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  for (int k = 0; k < len(a); ++k) {
    const double x = ax[k];
    const double y = bx[k];
    if (x == y || (std::isnan(x) && std::isnan(y)))
      continue;
    return nan_last_less(x, y);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Matrix text file

namespace {

// A header count: the whole token is a base-10 integer in 0 ... 2147483646.
bool header_count(const std::string& token, int& value) {
  if (token.empty())
    return false;
  char* end = nullptr;
  const long v = std::strtol(token.c_str(), &end, 10);
  if (end != token.c_str() + token.size() || v < 0 || v > 2147483646L)
    return false;
  value = static_cast<int>(v);
  return true;
}

// The rest of a non-finite word whose first letter is next in the stream:
// "inf" or "nan", ended by white space or the end of the stream.
bool non_finite_word(std::istream& is, double& v) {
  char word[3];
  for (char& ch : word) {
    const int c = is.get();
    if (c == std::char_traits<char>::eof())
      return false;
    ch = static_cast<char>(c);
  }
  const int next = is.peek();
  if (next != std::char_traits<char>::eof() && !std::isspace(next))
    return false;
  if (std::memcmp(word, "inf", 3) == 0) {
    v = std::numeric_limits<double>::infinity();
    return true;
  }
  if (std::memcmp(word, "nan", 3) == 0) {
    v = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

// One element: a number as the stream extracts it, or one of the words the
// stream writes for a value that is not finite ("inf", "-inf", "nan",
// "-nan"). A sign is taken off before the extraction, which is exact (the
// conversion rounds symmetrically), so that a word after it is still
// there to be read. Returns false with failbit set on anything else.
bool read_element(std::istream& is, double& v) {
  is >> std::ws;
  int c = is.peek();
  bool negative = false;
  if (c == '-') {
    is.get();
    c = is.peek();
    if (c != 'i' && c != 'n' && c != '.' && !std::isdigit(c)) {
      is.setstate(std::ios::failbit);
      return false;
    }
    negative = true;
  }
  if (c == 'i' || c == 'n') {
    if (!non_finite_word(is, v)) {
      is.setstate(std::ios::failbit);
      return false;
    }
  } else if (!(is >> v)) {
    return false;
  }
  if (negative)
    v = -v;
  return true;
}

// The readers and the writer proper. Each returns the element count, or -1
// when it has warned, so that the file forms can tell a failure from a null
// matrix (both 0 to the caller of the stream forms).

int read_shape(std::istream& is, realmat& A, int r, int c) {
  if (r < 0) {
    liberr::warn("Warning, realmat, vecread, invalid number of rows.");
    return -1;
  }
  if (c < 0) {
    liberr::warn("Warning, realmat, vecread, invalid number of cols.");
    return -1;
  }
  const long long n = static_cast<long long>(r) * c;
  if (n == 0) {
    K::make_null(A);
    return 0;
  }
  if (n >= 2147483647LL) {
    liberr::warn("Warning, realmat, vecread, matrix too big.");
    return -1;
  }
  // The buffer grows as values arrive, so a header that promises more than
  // the stream holds costs no more memory than the values actually present.
  long long cap = std::min<long long>(n, 4096);
  std::unique_ptr<double[]> buf = K::alloc(cap);
  if (!buf)
    liberr::error("Error, realmat, vecread, operator new failed.");
  long long cnt = 0;
  while (cnt < n) {
    double v;
    if (!read_element(is, v))
      break;
    if (cnt == cap) {
      const long long grown = std::min<long long>(2 * cap, n);
      std::unique_ptr<double[]> bigger = K::alloc(grown);
      if (!bigger)
        liberr::error("Error, realmat, vecread, operator new failed.");
      std::memcpy(bigger.get(), buf.get(), sizeof(double) * static_cast<size_t>(cnt));
      buf = std::move(bigger);
      cap = grown;
    }
    buf[static_cast<size_t>(cnt++)] = v;
  }
  if (cnt == n && is.good()) {
    K::adopt(A, std::move(buf), r, c);
    return static_cast<int>(n);
  }
  char msg[80];
  std::snprintf(msg, sizeof msg, "Warning, realmat, vecread, read failed, cnt = %d",
                static_cast<int>(cnt));
  liberr::warn(msg);
  return -1;
}

// One count of the header into value; false after the warning of a read
// error, or of invalid when the token is no count.
bool read_count(std::istream& is, int& value, const char* invalid) {
  std::string token;
  is >> token;
  if (!is.good()) {
    liberr::warn("Warning, realmat, vecread, read error.");
    return false;
  }
  if (!header_count(token, value)) {
    liberr::warn(invalid);
    return false;
  }
  return true;
}

int read_matrix(std::istream& is, realmat& A) {
  int r = 0;
  int c = 0;
  if (!read_count(is, r, "Warning, realmat, vecread, invalid number of rows.") ||
      !read_count(is, c, "Warning, realmat, vecread, invalid number of cols."))
    return -1;
  if (static_cast<double>(r) * static_cast<double>(c) >= 2147483647.0) {
    liberr::warn("Warning, realmat, vecread, matrix too big.");
    return -1;
  }
  return read_shape(is, A, r, c);
}

// --- Fast paths of the file forms ------------------------------------------
//
// The reader takes the file's bytes in one read and converts them with
// std::from_chars, which rounds correctly like the stream's extraction, so
// every value it accepts is the one the stream would give, bit for bit. It
// accepts a token only in the plain form that both conversions read alike;
// on anything else the whole text goes through the stream reader above, so
// that odd input is accepted or refused as before, with the same messages
// and counts.

// White space as the classic locale's ctype classifies it.
inline bool blank(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

inline bool digit(char ch) { return ch >= '0' && ch <= '9'; }

// A header count at p: plain digits, at most 2147483646, followed by white
// space. On success p is moved past the count.
bool plain_count(const char*& p, const char* end, int& value) {
  while (p < end && blank(*p))
    ++p;
  const char* q = p;
  long long v = 0;
  while (q < end && digit(*q) && q - p < 10)
    v = 10 * v + (*q++ - '0');
  if (q == p || q == end || !blank(*q) || v > 2147483646LL)
    return false;
  value = static_cast<int>(v);
  p = q;
  return true;
}

// An element at p: a token that starts with a digit or '.', or '-' and one
// of those, that from_chars converts whole without a range error, and that
// white space follows. This leaves to the stream reader the words for
// values that are not finite, a '+' sign, the prefixes from_chars would
// take of "1e" or "1.0e+00x", values beyond the range (which the stream
// reads as 0 or refuses), and a last value that meets the end of the file.
bool plain_element(const char*& p, const char* end, double& v) {
  while (p < end && blank(*p))
    ++p;
  const char* q = p;
  if (q < end && *q == '-')
    ++q;
  if (q == end || !(digit(*q) || *q == '.'))
    return false;
  const std::from_chars_result r = std::from_chars(p, end, v);
  if (r.ec != std::errc() || r.ptr == end || !blank(*r.ptr))
    return false;
  p = r.ptr;
  return true;
}

// Reads the r x c elements of [p, end) into A when every one is plain;
// false, with A as it was, otherwise. n = r * c is in 1 ... 2147483646.
bool plain_elements(const char* p, const char* end, realmat& A, int r, int c) {
  const long long n = static_cast<long long>(r) * c;
  // Each element takes at least two bytes (a character and the white space
  // after it), so a header that promises more than the text holds costs no
  // allocation.
  if (end - p < 2 * n)
    return false;
  std::unique_ptr<double[]> buf = K::alloc(n);
  if (!buf)
    liberr::error("Error, realmat, vecread, operator new failed.");
  double* x = buf.get();
  for (long long k = 0; k < n; ++k)
    if (!plain_element(p, end, x[k]))
      return false;
  K::adopt(A, std::move(buf), r, c);
  return true;
}

// Reads the matrix from [p, end), with its header or with the shape r x c,
// when every item is plain; false, with A as it was, otherwise.
bool plain_read(const char* p, const char* end, realmat& A, bool header, int r, int c, int& n) {
  if (header) {
    if (!plain_count(p, end, r) || !plain_count(p, end, c) ||
        static_cast<double>(r) * static_cast<double>(c) >= 2147483647.0)
      return false;
    if (r == 0 || c == 0) {
      K::make_null(A);
      n = 0;
      return true;
    }
  }
  if (!plain_elements(p, end, A, r, c))
    return false;
  n = r * c;
  return true;
}

// A read buffer that serves the bytes already taken from a file and then
// whatever the file still holds, so that the stream reader sees the file's
// text whole. A failure of the file's own buffer reaches the reading stream
// as it would from the file.
class replay_buf : public std::streambuf {
public:
  replay_buf(char* b, char* e, std::streambuf* rest) : rest_(rest) { setg(b, b, e); }

protected:
  int_type underflow() override {
    if (gptr() < egptr())
      return traits_type::to_int_type(*gptr());
    if (!rest_)
      return traits_type::eof();
    const std::streamsize got = rest_->sgetn(more_, sizeof more_);
    if (got <= 0) {
      rest_ = nullptr;
      return traits_type::eof();
    }
    setg(more_, more_, more_ + got);
    return traits_type::to_int_type(*gptr());
  }

private:
  std::streambuf* rest_;
  char more_[4096];
};

// The largest text the fast reader holds in memory; a larger file is read by
// the stream reader alone.
constexpr std::size_t max_text = std::size_t(1) << 28;

// The text of a file in one buffer, sized from the file's length (grown by
// doubling when the length is unknown or the file has grown). complete is
// false when the read failed, memory was short or the file is longer than
// max_text; buf then holds the first size bytes and the stream is where the
// reading stopped.
struct file_text {
  std::unique_ptr<char[]> buf;
  std::size_t size = 0;
  bool complete = false;
};

file_text read_text(std::ifstream& is, const char* file) {
  file_text t;
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(file, ec);
  // One byte more than the length, so that the read meeting the end of the
  // file fits in the first buffer.
  std::size_t cap = 65536;
  if (!ec && length < max_text)
    cap = std::max(static_cast<std::size_t>(length) + 1, std::size_t(4096));
  t.buf.reset(new (std::nothrow) char[cap]);
  if (!t.buf)
    return t;
  for (;;) {
    is.read(t.buf.get() + t.size, static_cast<std::streamsize>(cap - t.size));
    t.size += static_cast<std::size_t>(is.gcount());
    if (is.bad())
      return t;
    if (is.eof()) {
      t.complete = true;
      return t;
    }
    if (cap >= max_text)
      return t;
    const std::size_t grown = std::min(2 * cap, max_text);
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
    if (!bigger)
      return t;
    std::memcpy(bigger.get(), t.buf.get(), t.size);
    t.buf = std::move(bigger);
    cap = grown;
  }
}

// The file forms' reader: with a header (header true) or the fixed shape
// r x c. The fast path needs the classic locale, whose white space and
// number format the conversions above assume.
int read_file(std::ifstream& is, const char* file, realmat& A, bool header, int r, int c) {
  if (!header && (r <= 0 || c <= 0 || static_cast<long long>(r) * c >= 2147483647LL))
    return read_shape(is, A, r, c);
  if (is.getloc() != std::locale::classic())
    return header ? read_matrix(is, A) : read_shape(is, A, r, c);
  file_text t = read_text(is, file);
  int n = 0;
  if (t.complete && plain_read(t.buf.get(), t.buf.get() + t.size, A, header, r, c, n))
    return n;
  char* b = t.buf.get();
  replay_buf replay(b, b + t.size, t.complete ? nullptr : is.rdbuf());
  std::istream text(&replay);
  return header ? read_matrix(text, A) : read_shape(text, A, r, c);
}

// Whether the stream writes a double in scientific notation, precision 16,
// exactly as std::to_chars does: no forced sign, upper case or point, and
// the classic locale's decimal point. The field width is spent by the
// header, so it plays no part.
bool plain_format(const std::ostream& os) {
  const std::ios::fmtflags f = std::ios::showpos | std::ios::uppercase | std::ios::showpoint;
  return (os.flags() & f) == 0 && os.getloc() == std::locale::classic();
}

// One element's line as the stream writes it in scientific notation with
// precision 16 (the characters of "%.16e", or the words of the values that
// are not finite), and the newline; returns the end of the line. line holds
// at least 32 characters.
char* format_element(char* line, double v) {
  char* p = line;
  if (std::isfinite(v)) {
    p = std::to_chars(line, line + 31, v, std::chars_format::scientific, 16).ptr;
  } else {
    const char* word =
        std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (std::signbit(v) ? "-inf" : "inf");
    while (*word)
      *p++ = *word++;
  }
  *p++ = '\n';
  return p;
}

int write_matrix(std::ostream& os, const realmat& A) {
  os << rows(A) << "\n" << cols(A) << "\n";
  if (!os.good()) {
    liberr::warn("Warning, realmat, vecwrite, write error.");
    return -1;
  }
  const std::streamsize precision = os.precision();
  os.precision(16);
  os.setf(std::ios::scientific, std::ios::floatfield);
  const double* x = xptr(A);
  const int n = len(A);
  int cnt = 0;
  if (plain_format(os)) {
    // The characters the stream writes, formatted here: each line is one
    // write, and the stream's buffer does the blocking.
    char line[32];
    for (; cnt < n; ++cnt) {
      char* end = format_element(line, x[cnt]);
      os.write(line, end - line);
      if (os.fail())
        break;
    }
  } else {
    for (; cnt < n; ++cnt) {
      os << x[cnt] << "\n";
      if (os.fail())
        break;
    }
  }
  os.precision(precision);
  os.unsetf(std::ios::floatfield);
  if (cnt == len(A) && os.good())
    return len(A);
  char msg[80];
  std::snprintf(msg, sizeof msg, "Warning, realmat, vecwrite, write failed, cnt = %d", cnt);
  liberr::warn(msg);
  return -1;
}

// A failed read of a named file is followed by a warning naming it.
int named_read_result(int n, const char* file) {
  if (n >= 0)
    return n;
  liberr::warn(std::string("Warning, realmat, vecread, cannot read ") + file);
  return 0;
}

} // namespace

int vecread(const char* file, realmat& A) {
  std::ifstream is(file);
  if (!is)
    liberr::error(std::string("Error, realmat, vecread, cannot open ") + file);
  return named_read_result(read_file(is, file, A, true, 0, 0), file);
}

int vecread(std::istream& is, realmat& A) { return std::max(read_matrix(is, A), 0); }

int vecread(const char* file, realmat& A, int r, int c) {
  std::ifstream is(file);
  if (!is)
    liberr::error(std::string("Error, realmat, vecread, cannot open ") + file);
  return named_read_result(read_file(is, file, A, false, r, c), file);
}

int vecread(std::istream& is, realmat& A, int r, int c) {
  return std::max(read_shape(is, A, r, c), 0);
}

int vecwrite(const char* file, const realmat& A) {
  std::ofstream os(file, std::ios::out | std::ios::trunc);
  if (!os)
    liberr::error(std::string("Error, realmat, vecwrite, cannot open ") + file);
  const int n = write_matrix(os, A);
  // Most of a small matrix reaches the file only on the flush of the close,
  // so the stream is judged after it.
  os.close();
  if (n >= 0 && !os.fail())
    return n;
  liberr::warn(std::string("Warning, realmat, vecwrite, cannot write ") + file);
  return 0;
}

int vecwrite(std::ostream& os, const realmat& A) { return std::max(write_matrix(os, A), 0); }

std::ostream& operator<<(std::ostream& os, const realmat& A) {
  return libcpp::dgmpnt(os, xptr(A), rows(A), cols(A));
}
