#include "realmat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dgmpnt.h"

// Buffer handling that needs the representation of realmat and trealmat.
struct realmat_kernel {
  // A buffer of n doubles, or null when n is not in 1 ... INT_MAX (an
  // element count that int cannot hold is refused like a failed allocation)
  // or the allocation fails.
  static std::unique_ptr<double[]> alloc(long long n) {
    if (n < 1 || n > INT_MAX) return nullptr;
    return std::unique_ptr<double[]>(new (std::nothrow) double[static_cast<size_t>(n)]);
  }
  // Hands the r x c buffer to a, releasing a's old buffer.
  static void adopt(realmat& a, std::unique_ptr<double[]> buf, int r, int c) {
    delete[] a.x_;
    a.x_ = buf.release();
    a.rows_ = r;
    a.cols_ = c;
    a.len_ = r * c;
  }
  static void make_null(realmat& a) {
    delete[] a.x_;
    a.x_ = nullptr;
    a.rows_ = a.cols_ = a.len_ = 0;
  }
  // A new r x c matrix (r*c already known to fit in int) from buf.
  static realmat wrap(std::unique_ptr<double[]> buf, int r, int c) {
    realmat a;
    adopt(a, std::move(buf), r, c);
    return a;
  }
  // Writes the transpose of the viewed matrix into out: viewed element
  // (i, j) lands at (j, i), walking the viewed storage once.
  static void transpose(const trealmat& t, double* out) {
    const int m = t.rows_;
    const int p = t.cols_;
    const double* x = t.x_;
    for (int j = 0; j < p; ++j) {
      double* o = out + j;
      for (int i = 0; i < m; ++i) o[static_cast<size_t>(i) * p] = *x++;
    }
  }
  static int vrows(const trealmat& t) { return t.rows_; }
  static int vcols(const trealmat& t) { return t.cols_; }
  static const double* vptr(const trealmat& t) { return t.x_; }
};

using K = realmat_kernel;

// ---------------------------------------------------------------------------
// Construction, access, size changes, assignment

realmat::realmat() : rows_(0), cols_(0), len_(0), x_(nullptr) {}

realmat::realmat(int r, int c) : rows_(0), cols_(0), len_(0), x_(nullptr) {
  if (r <= 0) liberr::error("Error, realmat, realmat, number of rows not positive.");
  if (c <= 0) liberr::error("Error, realmat, realmat, number of columns not positive.");
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(r) * c);
  if (!buf) liberr::error("Error, realmat, realmat, operator new failed.");
  K::adopt(*this, std::move(buf), r, c);
}

realmat::realmat(int r, int c, double v) : realmat(r, c) {
  for (int k = 0; k < len_; ++k) x_[k] = v;
}

realmat::realmat(const realmat& a) : rows_(0), cols_(0), len_(0), x_(nullptr) {
  if (a.len_ < 1) return;
  std::unique_ptr<double[]> buf = K::alloc(a.len_);
  if (!buf) liberr::error("Error, realmat, realmat, operator new failed.");
  std::memcpy(buf.get(), a.x_, sizeof(double) * static_cast<size_t>(a.len_));
  K::adopt(*this, std::move(buf), a.rows_, a.cols_);
}

realmat::realmat(const trealmat& t) : rows_(0), cols_(0), len_(0), x_(nullptr) {
  if (len(t) == 0) return;
  std::unique_ptr<double[]> buf = K::alloc(len(t));
  if (!buf) liberr::error("Error, realmat, realmat, operator new failed.");
  K::transpose(t, buf.get());
  K::adopt(*this, std::move(buf), rows(t), cols(t));
}

realmat::~realmat() { delete[] x_; }

double& realmat::check(int k) {
  if (k < 1 || k > len_) liberr::error("Error, realmat, check, index out of range.");
  return x_[k - 1];
}

const double& realmat::check(int k) const {
  if (k < 1 || k > len_) liberr::error("Error, realmat, check, index out of range.");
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
  if (r < 1) liberr::error("Error, realmat, resize, number of rows not positive.");
  if (c < 1) liberr::error("Error, realmat, resize, number of columns not positive.");
  const long long n = static_cast<long long>(r) * c;
  if (n > len_) {
    std::unique_ptr<double[]> buf = K::alloc(n);
    if (!buf) liberr::error("Error, realmat, resize, operator new failed.");
    delete[] x_;
    x_ = buf.release();
  }
  rows_ = r;
  cols_ = c;
  len_ = static_cast<int>(n);
}

void realmat::resize(int r, int c, double v) {
  resize(r, c);
  if (len_ == 0) liberr::error("Error, resize, cannot fill a null realmat");
  for (int k = 0; k < len_; ++k) x_[k] = v;
}

realmat& realmat::operator=(const realmat& b) {
  if (this == &b) return *this;
  if (b.len_ <= 0) {
    K::make_null(*this);
    return *this;
  }
  std::unique_ptr<double[]> buf = K::alloc(b.len_);
  if (!buf) liberr::error("Error, realmat, operator =, operator new failed.");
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
  if (!buf) liberr::error("Error, realmat, realmat, operator new failed.");
  K::transpose(t, buf.get());  // also right when t views this matrix
  K::adopt(*this, std::move(buf), rows(t), cols(t));
  return *this;
}

// ---------------------------------------------------------------------------
// Arithmetic

realmat& realmat::operator+=(const realmat& b) {
  if (rows_ != b.rows_ || cols_ != b.cols_)
    liberr::error("Error, realmat, operator +=, matrices not conformable.");
  if (len_ == 0) liberr::error("Error, realmat, operator +=, null matrix.");
  const double* bx = b.x_;
  for (int k = 0; k < len_; ++k) x_[k] += bx[k];
  return *this;
}

realmat& realmat::operator-=(const realmat& b) {
  if (rows_ != b.rows_ || cols_ != b.cols_)
    liberr::error("Error, realmat, operator -=, matrices not conformable.");
  if (len_ == 0) liberr::error("Error, realmat, operator -=, null matrix.");
  const double* bx = b.x_;
  for (int k = 0; k < len_; ++k) x_[k] -= bx[k];
  return *this;
}

realmat& realmat::operator++() {
  if (len_ == 0) liberr::error("Error, realmat, operator ++, can't increment a null matrix.");
  for (int k = 0; k < len_; ++k) x_[k] += 1.0;
  return *this;
}

realmat& realmat::operator--() {
  if (len_ == 0) liberr::error("Error, realmat, operator --, can't decrement a null matrix.");
  for (int k = 0; k < len_; ++k) x_[k] -= 1.0;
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
  if (len(a) == 0) liberr::error("Error, realmat, operator +, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf) liberr::error("Error, realmat, operator +, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k) cx[k] = ax[k] + bx[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator+(const realmat& a) {
  if (len(a) == 0) liberr::error("Error, realmat, operator +, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf) liberr::error("Error, realmat, operator +, operator new failed.");
  std::memcpy(buf.get(), xptr(a), sizeof(double) * static_cast<size_t>(len(a)));
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator-(const realmat& a, const realmat& b) {
  if (rows(a) != rows(b) || cols(a) != cols(b))
    liberr::error("Error, realmat, operator -, matrices not conformable.");
  if (len(a) == 0) liberr::error("Error, realmat, operator -, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf) liberr::error("Error, realmat, operator -, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k) cx[k] = ax[k] - bx[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator-(const realmat& a) {
  if (len(a) == 0) liberr::error("Error, realmat, operator -, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf) liberr::error("Error, realmat, operator -, operator new failed.");
  const double* ax = xptr(a);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k) cx[k] = -ax[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator*(const realmat& a, const realmat& b) {
  if (cols(a) != rows(b)) liberr::error("Error, realmat, operator *, matrices not conformable.");
  if (len(a) == 0) liberr::error("Error, realmat, operator *, null matrix.");
  const int m = rows(a);
  const int p = cols(a);
  const int n = cols(b);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(m) * n);
  if (!buf) liberr::error("Error, realmat, operator *, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  if (m == 1 && n == 1) {
    double s = 0.0;
    for (int k = 0; k < p; ++k) s += ax[k] * bx[k];
    cx[0] = s;
  } else {
    // C(:, j) = sum over k of A(:, k) * B(k, j), k ascending; the inner loop
    // runs down contiguous columns.
    for (int j = 0; j < n; ++j) {
      double* cj = cx + static_cast<size_t>(j) * m;
      for (int i = 0; i < m; ++i) cj[i] = 0.0;
      const double* bj = bx + static_cast<size_t>(j) * p;
      for (int k = 0; k < p; ++k) {
        const double bkj = bj[k];
        const double* ak = ax + static_cast<size_t>(k) * m;
        for (int i = 0; i < m; ++i) cj[i] += ak[i] * bkj;
      }
    }
  }
  return K::wrap(std::move(buf), m, n);
}

realmat operator*(double s, const realmat& a) {
  if (len(a) == 0) liberr::error("Error, realmat, operator *, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf) liberr::error("Error, realmat, operator *, operator new failed.");
  const double* ax = xptr(a);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k) cx[k] = s * ax[k];
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator*(const realmat& a, double s) { return s * a; }

realmat operator/(const realmat& a, double s) {
  if (len(a) == 0) liberr::error("Error, realmat, operator /, null matrix.");
  std::unique_ptr<double[]> buf = K::alloc(len(a));
  if (!buf) liberr::error("Error, realmat, operator /, operator new failed.");
  const double* ax = xptr(a);
  double* cx = buf.get();
  for (int k = 0; k < len(a); ++k) cx[k] = ax[k] / s;
  return K::wrap(std::move(buf), rows(a), cols(a));
}

realmat operator/(const realmat& a, int s) { return a / static_cast<double>(s); }

// ---------------------------------------------------------------------------
// Comparisons

namespace {

bool same_shape(const realmat& a, const realmat& b) {
  return rows(a) == rows(b) && cols(a) == cols(b);
}

} // namespace

bool operator==(const realmat& a, const realmat& b) {
  if (!same_shape(a, b)) return false;
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  for (int k = 0; k < len(a); ++k)
    if (!(ax[k] == bx[k])) return false;
  return true;
}

bool operator!=(const realmat& a, const realmat& b) { return !(a == b); }

bool operator<(const realmat& a, const realmat& b) {
  if (!same_shape(a, b) || len(a) == 0) return false;
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  for (int k = 0; k < len(a); ++k)
    if (ax[k] >= bx[k]) return false;
  return true;
}

bool operator<=(const realmat& a, const realmat& b) {
  if (!same_shape(a, b)) return false;
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  for (int k = 0; k < len(a); ++k)
    if (ax[k] > bx[k]) return false;
  return true;
}

bool operator>(const realmat& a, const realmat& b) {
  if (!same_shape(a, b) || len(a) == 0) return false;
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  for (int k = 0; k < len(a); ++k)
    if (ax[k] <= bx[k]) return false;
  return true;
}

bool operator>=(const realmat& a, const realmat& b) {
  if (!same_shape(a, b)) return false;
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  for (int k = 0; k < len(a); ++k)
    if (ax[k] < bx[k]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Helpers and binding

void fill(realmat& a, double v) {
  double* x = xptr(a);
  for (int k = 0; k < len(a); ++k) x[k] = v;
}

realmat cbind(const realmat& a, const realmat& b) {
  if (rows(a) != rows(b)) liberr::error("Error, realmat, cbind, matrices not conformable.");
  if (len(a) == 0) liberr::error("Error, realmat, cbind, null matrix.");
  const long long c = static_cast<long long>(cols(a)) + cols(b);
  std::unique_ptr<double[]> buf =
      c > INT_MAX ? nullptr : K::alloc(static_cast<long long>(rows(a)) * c);
  if (!buf) liberr::error("Error, realmat, cbind, operator new failed.");
  std::memcpy(buf.get(), xptr(a), sizeof(double) * static_cast<size_t>(len(a)));
  if (len(b) > 0)
    std::memcpy(buf.get() + len(a), xptr(b), sizeof(double) * static_cast<size_t>(len(b)));
  return K::wrap(std::move(buf), rows(a), static_cast<int>(c));
}

realmat rbind(const realmat& a, const realmat& b) {
  if (cols(a) != cols(b)) liberr::error("Error, realmat, rbind, matrices not conformable.");
  if (len(a) == 0) liberr::error("Error, realmat, rbind, null matrix.");
  const long long r = static_cast<long long>(rows(a)) + rows(b);
  std::unique_ptr<double[]> buf =
      r > INT_MAX ? nullptr : K::alloc(r * cols(a));
  if (!buf) liberr::error("Error, realmat, rbind, operator new failed.");
  const int ra = rows(a);
  const int rb = rows(b);
  const double* ax = xptr(a);
  const double* bx = xptr(b);
  double* cx = buf.get();
  for (int j = 0; j < cols(a); ++j) {
    for (int i = 0; i < ra; ++i) *cx++ = *ax++;
    for (int i = 0; i < rb; ++i) *cx++ = *bx++;
  }
  return K::wrap(std::move(buf), static_cast<int>(r), cols(a));
}

realmat diag(const realmat& v) {
  if (rows(v) < 1 || cols(v) < 1) liberr::error("Error, realmat, diag, null matrix.");
  if (cols(v) != 1) liberr::error("Error, realmat, diag, input is not a vector.");
  const int n = rows(v);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(n) * n);
  if (!buf) liberr::error("Error, realmat, diag, operator new failed.");
  double* cx = buf.get();
  const double* vx = xptr(v);
  for (long long k = 0; k < static_cast<long long>(n) * n; ++k) cx[k] = 0.0;
  for (int i = 0; i < n; ++i) cx[static_cast<size_t>(i) * n + i] = vx[i];
  return K::wrap(std::move(buf), n, n);
}

// ---------------------------------------------------------------------------
// Transposed view products

realmat operator*(const trealmat& t, const realmat& b) {
  const int m = K::vrows(t);  // A is m x p
  const int p = K::vcols(t);
  if (m != rows(b)) liberr::error("Error, realmat, operator *, matrices not conformable.");
  if (len(t) == 0) liberr::error("Error, realmat, operator *, null matrix.");
  const int n = cols(b);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(p) * n);
  if (!buf) liberr::error("Error, realmat, operator *, operator new failed.");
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
      for (int k = 0; k < m; ++k) s += aj[k] * bi[k];
      ci[j] = s;
    }
  }
  return K::wrap(std::move(buf), p, n);
}

realmat operator*(const realmat& a, const trealmat& t) {
  const int n = K::vrows(t);  // B is n x p
  const int p = K::vcols(t);
  if (cols(a) != p) liberr::error("Error, realmat, operator *, matrices not conformable.");
  if (len(a) == 0) liberr::error("Error, realmat, operator *, null matrix.");
  const int m = rows(a);
  std::unique_ptr<double[]> buf = K::alloc(static_cast<long long>(m) * n);
  if (!buf) liberr::error("Error, realmat, operator *, operator new failed.");
  const double* ax = xptr(a);
  const double* bx = K::vptr(t);
  double* cx = buf.get();
  // C(:, i) = sum over k of a(:, k) * B(i, k), k ascending.
  for (int i = 0; i < n; ++i) {
    double* ci = cx + static_cast<size_t>(i) * m;
    for (int r = 0; r < m; ++r) ci[r] = 0.0;
    for (int k = 0; k < p; ++k) {
      const double bik = bx[static_cast<size_t>(k) * n + i];
      const double* ak = ax + static_cast<size_t>(k) * m;
      for (int r = 0; r < m; ++r) ci[r] += ak[r] * bik;
    }
  }
  return K::wrap(std::move(buf), m, n);
}
