// Internal to the library's own sources: buffer handling that needs the
// representation of realmat and trealmat, so that an operation can build its
// result in a buffer of its own and hand that buffer to the returned matrix.
#ifndef LIBCPP_REALMAT_DETAIL_H
#define LIBCPP_REALMAT_DETAIL_H

#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "realmat.h"

struct realmat_kernel {
  // A buffer of n doubles, or null when n is not in 1 ... INT_MAX (an
  // element count that int cannot hold is refused like a failed allocation)
  // or the allocation fails.
  static std::unique_ptr<double[]> alloc(long long n) {
    if (n < 1 || n > INT_MAX)
      return nullptr;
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
      for (int i = 0; i < m; ++i)
        o[static_cast<size_t>(i) * p] = *x++;
    }
  }
  static int vrows(const trealmat& t) { return t.rows_; }
  static int vcols(const trealmat& t) { return t.cols_; }
  static const double* vptr(const trealmat& t) { return t.x_; }
};

#endif // LIBCPP_REALMAT_DETAIL_H
