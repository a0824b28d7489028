// Kronecker product A (x) B held as its two factors: element (i, j) is
// A(floor((i-1)/rB)+1, floor((j-1)/cB)+1) * B((i-1) mod rB + 1, (j-1) mod cB + 1),
// computed on access; the product is expanded into a realmat only on
// request. (A (x) B)(C (x) D) = AC (x) BD and (A (x) B)^-1 = A^-1 (x) B^-1
// let products and inverses work on the factors (Horn and Johnson, Topics
// in Matrix Analysis, chapter 4).
#ifndef LIBCPP_KRONPRD_H
#define LIBCPP_KRONPRD_H

#include "intvec.h"
#include "realmat.h"

class kronprd {
private:
  realmat A; // left factor, owned copy
  realmat B; // right factor, owned copy
  int rA;    // rows of A
  int cA;    // columns of A
  int rB;    // rows of B
  int cB;    // columns of B
  int rows;  // rA*rB
  int cols;  // cA*cB
  int len;   // rows*cols; 0 marks the null product

  void set_sizes();
  double elem(int i, int j) const; // 0-based, no range test

public:
  kronprd();
  // A null factor gives the null product.
  kronprd(const realmat& a, const realmat& b);
  kronprd(const kronprd& k);
  kronprd& operator=(const kronprd& k);
  ~kronprd();

  double operator()(int i, int j) const;
  // Column j (1-based) of the product into out (rows elements), each element
  // as operator() gives it, after one range test.
  void column(int j, double* out) const;
  double check(int i, int j) const;
  double check(int k) const; // k-th element in column-major order
  operator realmat() const;  // the expanded rows x cols matrix

  // Selections of the expanded product, by the rules of the realmat
  // selections: empty lists mean all, entries outside are dropped.
  realmat operator()(const intvec& r, const intvec& c) const;
  realmat operator()(const char* r, const char* c) const;
  realmat operator()(const intvec& r, const char* c) const;
  realmat operator()(const char* r, const intvec& c) const;
  realmat operator()(int i, const intvec& c) const; // 1 x |c| row
  realmat operator()(int i, const char* c) const;
  realmat operator()(const intvec& r, int j) const; // |r| x 1 column
  realmat operator()(const char* r, int j) const;

  realmat get_A() const;
  realmat get_B() const;
  // The factors in place, valid while the object is unchanged.
  const realmat& left() const { return A; }
  const realmat& right() const { return B; }

  friend int rows(const kronprd& k);
  friend int cols(const kronprd& k);
  friend int len(const kronprd& k);

  friend kronprd operator*(const kronprd& K1, const kronprd& K2);
  friend realmat operator*(const realmat& M, const kronprd& K);
  friend realmat operator*(const kronprd& K, const realmat& M);
  friend kronprd operator-(const kronprd& K);
  friend realmat operator+(const kronprd& K1, const kronprd& K2);
  friend realmat operator+(const realmat& M, const kronprd& K);
  friend realmat operator+(const kronprd& K, const realmat& M);
  friend realmat operator-(const kronprd& K1, const kronprd& K2);
  friend realmat operator-(const realmat& M, const kronprd& K);
  friend realmat operator-(const kronprd& K, const realmat& M);
  friend kronprd invpsd(const kronprd& K, int& rank, double eps);
  friend kronprd inv(const kronprd& K, int& rank, double eps);
  friend kronprd ginv(const kronprd& K, int& rank, double eps);

  // *this = k, keeping the factors' storage where it is large enough
  // (libcpp::dgmcpy), so a copy into a warm object allocates nothing.
  void copy_from(const kronprd& k);
  // *this = kronprd(a, b) in the same way, without a temporary product.
  void copy_from(const realmat& a, const realmat& b);
  // The same, copying the elements alone when the factors already have the
  // shapes of the source's (the sizes then stand as they are).
  void copy_values_from(const kronprd& k);
  void copy_values_from(const realmat& a, const realmat& b);
};

int rows(const kronprd& k); // rA*rB
int cols(const kronprd& k); // cA*cB
int len(const kronprd& k);  // rows*cols

kronprd operator*(const kronprd& K1, const kronprd& K2); // K1.A K2.A (x) K1.B K2.B
realmat operator*(const realmat& M, const kronprd& K);   // M times the product, not expanded
realmat operator*(const kronprd& K, const realmat& M);
kronprd operator+(const kronprd& K);
kronprd operator-(const kronprd& K); // (-A) (x) B

// Sums and differences return the expanded realmat.
realmat operator+(const kronprd& K1, const kronprd& K2);
realmat operator+(const realmat& M, const kronprd& K);
realmat operator+(const kronprd& K, const realmat& M);
realmat operator-(const kronprd& K1, const kronprd& K2);
realmat operator-(const realmat& M, const kronprd& K);
realmat operator-(const kronprd& K, const realmat& M);

// Inverses factor by factor; rank is the product of the factor ranks.
kronprd invpsd(const kronprd& K, int& rank, double eps = 1e-13);
kronprd invpsd(const kronprd& K, double eps = 1e-13);
kronprd inv(const kronprd& K, int& rank, double eps = 1e-13);
kronprd inv(const kronprd& K, double eps = 1e-13);
kronprd ginv(const kronprd& K, int& rank, double eps = 1e-13);
kronprd ginv(const kronprd& K, double eps = 1e-13);

#endif // LIBCPP_KRONPRD_H
