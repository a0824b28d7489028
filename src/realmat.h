// Dense matrix of double in column-major storage with 1-based, always
// range-tested access and deep copies: element (i, j) is linear element
// (j - 1)*rows + i. Products accumulate from 0 in ascending inner index,
// column by column. trealmat is a transposed view, T(A), that forms A'B and
// AB' straight from the untransposed storage.
#ifndef LIBCPP_REALMAT_H
#define LIBCPP_REALMAT_H

#include <iosfwd>

#include "intvec.h"
#include "liberr.h"

class trealmat;

// Ends the run with the error of every out-of-range matrix index: realmat's
// accessors and the kernels that test their own ranges report through it.
[[noreturn]] void realmat_index_error();

class realmat {
private:
  int rows_;  // row count
  int cols_;  // column count
  int len_;   // element count, rows_*cols_
  double* x_; // owned buffer, at least len_ elements; null for the null matrix

  friend struct realmat_kernel; // internal buffer handling (realmat_detail.h)

public:
  realmat();
  realmat(int r, int c);           // elements unset
  realmat(int r, int c, double v); // every element v
  realmat(const realmat& a);
  realmat(const trealmat& t); // materialises the transpose
  ~realmat();

  double& operator[](int k) {
    if (k < 1 || k > len_)
      realmat_index_error();
    return x_[k - 1];
  }
  const double& operator[](int k) const {
    if (k < 1 || k > len_)
      realmat_index_error();
    return x_[k - 1];
  }
  double& operator()(int i, int j) {
    if (i < 1 || i > rows_ || j < 1 || j > cols_)
      realmat_index_error();
    return x_[rows_ * (j - 1) + (i - 1)];
  }
  const double& operator()(int i, int j) const {
    if (i < 1 || i > rows_ || j < 1 || j > cols_)
      realmat_index_error();
    return x_[rows_ * (j - 1) + (i - 1)];
  }
  double& check(int k);
  const double& check(int k) const;
  double& check(int i, int j);
  const double& check(int i, int j) const;

  int size() const { return len_; }

  // (0, 0) makes the matrix null. A shrink keeps the buffer (the leading
  // elements stay in place); a growth past the element count allocates and
  // leaves the elements unset.
  void resize(int r, int c);
  void resize(int r, int c, double v);

  realmat& operator=(const realmat& b);
  realmat& operator=(const trealmat& t);

  realmat& operator+=(const realmat& b);
  realmat& operator-=(const realmat& b);
  realmat& operator++();
  realmat& operator--();
  realmat operator++(int);
  realmat operator--(int);

  // Selections: rows r and columns c in the listed order. A null list (or an
  // empty index string) means all; positions outside the matrix are dropped;
  // nothing left gives the null matrix. With two index strings the column
  // string is parsed first.
  realmat operator()(const intvec& r, const intvec& c) const;
  realmat operator()(const char* r, const char* c) const;
  realmat operator()(const intvec& r, const char* c) const;
  realmat operator()(const char* r, const intvec& c) const;
  realmat operator()(int i, const intvec& c) const; // 1 x nc row; i must be a row
  realmat operator()(int i, const char* c) const;
  realmat operator()(const intvec& r, int j) const; // nr x 1 column; j must be a column
  realmat operator()(const char* r, int j) const;

  // Stable row sorts in place; key k > 0 sorts column k ascending, k < 0
  // column -k descending, other keys are skipped. The last key is primary.
  // Returns the permutation: entry i is the former row now in row i.
  intvec sort(const intvec& keys);
  intvec sort(const char* keys);
  intvec sort(int k);

  friend int rows(const realmat& a) { return a.rows_; }
  friend int cols(const realmat& a) { return a.cols_; }
  friend int len(const realmat& a) { return a.len_; }
  friend double* xptr(const realmat& a) { return a.x_; }
};

int rows(const realmat& a);
int cols(const realmat& a);
int len(const realmat& a);
double* xptr(const realmat& a);  // null for the null matrix
void fill(realmat& a, double v); // a null matrix stays unchanged

realmat operator+(const realmat& a, const realmat& b);
realmat operator+(const realmat& a);
realmat operator-(const realmat& a, const realmat& b);
realmat operator-(const realmat& a);
realmat operator*(const realmat& a, const realmat& b);
realmat operator*(double s, const realmat& a);
realmat operator*(const realmat& a, double s);
realmat operator/(const realmat& a, double s);
realmat operator/(const realmat& a, int s);

// Element-wise tests that must hold for every element pair (not a
// lexicographic order); matrices of different shapes are never equal or
// ordered, two null matrices are equal.
bool operator==(const realmat& a, const realmat& b);
bool operator!=(const realmat& a, const realmat& b);
bool operator<(const realmat& a, const realmat& b);
bool operator<=(const realmat& a, const realmat& b);
bool operator>(const realmat& a, const realmat& b);
bool operator>=(const realmat& a, const realmat& b);

realmat cbind(const realmat& a, const realmat& b); // [a b]
realmat rbind(const realmat& a, const realmat& b); // a stacked over b
realmat diag(const realmat& v);                    // n x n with the column vector v on the diagonal

// Lexicographic less-than in storage order for maps keyed by realmat; shapes
// are not compared, element counts must agree. NaN orders after every number
// and NaNs are equal to each other.
struct realmat_cmp {
  bool operator()(const realmat& a, const realmat& b) const;
};

// Matrix text file: row count, column count, then the elements in
// column-major order, one a line with 17 significant digits; a value that is
// not finite is the word the stream writes ("inf", "-inf", "nan", "-nan")
// and reads back as the same value. The readers return r*c, or 0 with A
// unchanged after a warning; the writers return len(A), or 0 after a warning.
int vecread(const char* file, realmat& A);
int vecread(std::istream& is, realmat& A);
int vecread(const char* file, realmat& A, int r, int c); // no header, shape r x c
int vecread(std::istream& is, realmat& A, int r, int c);
int vecwrite(const char* file, const realmat& A);
int vecwrite(std::ostream& os, const realmat& A);

// Printed in panels of at most six 12-character columns (libcpp::dgmpnt).
std::ostream& operator<<(std::ostream& os, const realmat& A);

// Transposed view of an r x c column-major array (usually a realmat's
// buffer); owns nothing and is valid while the viewed matrix keeps its buffer.
class trealmat {
private:
  int rows_;  // viewed row count
  int cols_;  // viewed column count
  int len_;   // element count
  double* x_; // viewed elements, not owned

  friend struct realmat_kernel; // internal buffer handling (realmat_detail.h)

public:
  trealmat() : rows_(0), cols_(0), len_(0), x_(nullptr) {}
  trealmat(int r, int c, double* x) : rows_(r), cols_(c), len_(r * c), x_(x) {}

  friend int rows(const trealmat& t) { return t.cols_; } // rows of the transpose
  friend int cols(const trealmat& t) { return t.rows_; } // columns of the transpose
  friend int len(const trealmat& t) { return t.len_; }
};

int rows(const trealmat& t);
int cols(const trealmat& t);
int len(const trealmat& t);

realmat operator*(const trealmat& t, const realmat& b); // A'b, A viewed
realmat operator*(const realmat& a, const trealmat& t); // aB', B viewed

// The transposed view of A.
inline trealmat T(const realmat& A) { return trealmat(rows(A), cols(A), xptr(A)); }

#endif // LIBCPP_REALMAT_H
