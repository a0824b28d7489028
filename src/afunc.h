// Polynomial coefficient function of the Hermite-series density: the
// coefficients of the low-degree multi-indices (idx) are polynomials in the
// stacked lags of x, a[idx[k]] = sum_j A(k, j) h_j(xlag) with h the
// orthonormal Hermite basis of degree Kx and interaction degree Ix; the
// others (odx) are constants a0. Returns a with da/da0 and da/dvec(A); the
// object keeps the lags of x and copies carry them.
#ifndef LIBHESK_AFUNC_H
#define LIBHESK_AFUNC_H

#include <vector>

#include "intvec.h"
#include "poly.h"
#include "realmat.h"

namespace libhesk {

class afunc {
private:
  std::vector<intvec> alpha; // the density's multi-indices, zero first
  int la;                    // entries of alpha
  int maxKz;                 // highest degree of a one-variable alpha in idx
  int maxIz;                 // highest total degree of an interaction alpha in idx
  int Kx;                    // degree of the polynomial in x
  int Ix;                    // interaction degree in x
  int lx;                    // length of x
  int lag;                   // lags of x; 0 acts as 1
  realmat xlag;              // lag stack, newest first, lx*max(lag, 1) long
  libcpp::poly Hx;           // Hermite basis in xlag
  std::vector<intvec> beta;  // multi-indices of Hx in basis order
  int nrowA;                 // entries of idx
  int ncolA;                 // entries of beta
  int nrowa0;                // entries of odx
  intvec idx;                // 1-based positions in alpha set by A
  intvec odx;                // positions set by a0; empty when none
  realmat A;                 // nrowA x ncolA; column j belongs to beta_j
  realmat a0;                // nrowa0 x 1; empty when nrowa0 is 0
  realmat a;                 // la x 1, coefficients of the last evaluation
  realmat h_;                // scratch: basis values of a step; copies start without it

public:
  afunc();
  afunc(const std::vector<intvec>& alpha, int maxKz, int maxIz, int Kx, int Ix, int lx, int lag);
  // A model of the given orders carrying over the coefficients it shares
  // with old, matched by alpha and by (alpha, beta); warns when some of old
  // find no place.
  afunc(const afunc& old, const std::vector<intvec>& alpha, int maxKz, int maxIz, int Kx, int Ix,
        int lx, int lag);
  afunc(const afunc& f);
  afunc& operator=(const afunc& f);
  ~afunc();

  void initialize_state(); // zeroes the lag stack

  // Pushes x (at least lx elements) into the lag stack and returns a (la x
  // 1), a reference to a member valid until the next call; d_a0 = da/da0
  // (la x nrowa0, null when nrowa0 is 0), d_A = da/dvec(A) (la x nrowA*ncolA).
  const realmat& operator()(const realmat& x, realmat& d_a0, realmat& d_A);
  const realmat& operator()(const realmat& x);

  const std::vector<intvec>& get_alpha() const { return alpha; }
  int get_la() const { return la; }
  int get_maxKz() const { return maxKz; }
  int get_maxIz() const { return maxIz; }
  int get_Kx() const { return Kx; }
  int get_Ix() const { return Ix; }
  int get_lx() const { return lx; }
  int get_lag() const { return lag; }
  const std::vector<intvec>& get_beta() const { return beta; }
  int get_nrowA() const { return nrowA; }
  int get_ncolA() const { return ncolA; }
  int get_nrowa0() const { return nrowa0; }
  const intvec& get_idx() const { return idx; }
  const intvec& get_odx() const { return odx; }
  const realmat& get_A() const { return A; }
  const realmat& get_a0() const { return a0; }
  // Basis values h(xlag) of the last evaluation (ncolA x 1): with idx and
  // odx they are the derivatives, da[idx_k]/dA(k, j) = h_j and
  // da[odx_k]/da0_k = 1, every other element 0.
  const realmat& get_h() const { return h_; }
  // Copy the member's element count from v in column-major order.
  void set_A(const realmat& v);
  void set_a0(const realmat& v);

private:
  void make_private(); // the split into idx and odx and the blocks' shapes
  void push(const realmat& x);
  void fill_a(const realmat& h); // a[idx] = A*h, a[odx] = a0
};

} // namespace libhesk

#endif // LIBHESK_AFUNC_H
