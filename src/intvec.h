// Vector of int with 1-based, always range-tested access and deep copies.
// Carries index lists (row and column selections, sort keys, parameter
// groups), polynomial multi-indices and counts. An index string such as
// "1:3,7" names the list 1, 2, 3, 7: comma-separated integers and inclusive
// ranges a:b (descending when a > b); an empty integer stands for 0.
#ifndef LIBCPP_INTVEC_H
#define LIBCPP_INTVEC_H

#include <iosfwd>

#include "liberr.h"

class intvec {
private:
  int len_; // element count
  int* x_;  // owned buffer, at least len_ elements; null for the null vector

  friend struct intvec_kernel;

public:
  intvec();
  intvec(int n);         // n elements, unset; n <= 0 is an error
  intvec(int n, int v);  // n elements, each v
  intvec(const char* s); // parses an index string; blanks only give the null vector
  intvec(const intvec& a);
  ~intvec();

  int& operator[](int k) {
    if (k < 1 || k > len_)
      liberr::error("Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
    return x_[k - 1];
  }
  const int& operator[](int k) const {
    if (k < 1 || k > len_)
      liberr::error("Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
    return x_[k - 1];
  }
  int& check(int k);
  const int& check(int k) const;

  int size() const { return len_; }

  // n = 0 makes the vector null; a shrink keeps the buffer and its leading
  // elements, a growth gives unset elements.
  void resize(int n);
  void resize(int n, int v);

  intvec& operator=(const intvec& b);
  intvec& operator+=(const intvec& b);
  intvec& operator-=(const intvec& b);
  intvec& operator++();
  intvec& operator--();
  intvec operator++(int);
  intvec operator--(int);

  friend int len(const intvec& a) { return a.len_; }
  friend int* ixptr(const intvec& a) { return a.x_; }
};

intvec operator+(const intvec& a, const intvec& b);
intvec operator+(const intvec& a);
intvec operator-(const intvec& a, const intvec& b);
intvec operator-(const intvec& a);
intvec operator*(int s, const intvec& a);
intvec operator*(const intvec& a, int s);

// Element-wise tests that must hold for every pair; vectors of different
// lengths are never equal or ordered.
bool operator==(const intvec& a, const intvec& b);
bool operator!=(const intvec& a, const intvec& b);
bool operator<(const intvec& a, const intvec& b);
bool operator<=(const intvec& a, const intvec& b);
bool operator>(const intvec& a, const intvec& b);
bool operator>=(const intvec& a, const intvec& b);

int len(const intvec& a);
int* ixptr(const intvec& a);
void fill(intvec& a, int v); // a null vector stays unchanged

// a, a+1, ..., b, or a, a-1, ..., b when a > b; never null.
intvec seq(int a, int b);
// The elements of a followed by those of b.
intvec bind(const intvec& a, const intvec& b);

// Lexicographic less-than for maps keyed by intvec, first element most
// significant; keys of different lengths are an error.
struct intvec_cmp {
  bool operator()(const intvec& a, const intvec& b) const;
};

// One line per element: "Row ", the position and the value.
std::ostream& operator<<(std::ostream& os, const intvec& v);

#endif // LIBCPP_INTVEC_H
