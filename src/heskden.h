// Hermite-series density of an ly-vector y with location u and upper-triangular
// scale R:  f(y) = |det R|^-1 phi(z) (P(z)^2 + e0) / (a'a + e0),  z = R^-1 (y - u),
// where phi is the standard normal density and P(z) = a'Hz(z) a polynomial in the
// orthonormal Hermite products Hz, so that f integrates to one for every a.
// Also: moments of z and y, the power basis form of P, and draws of y by
// rejection from a mixture of products of signed chi variates.
#ifndef LIBHESK_HESKDEN_H
#define LIBHESK_HESKDEN_H

#include <vector>

#include "intvec.h"
#include "poly.h"
#include "realmat.h"

namespace libhesk {

class heskden {
private:
  int Kz;                    // degree of the Hermite polynomial in z
  int Iz;                    // degree of interactions, as passed (the basis lowers it to Kz)
  int ly;                    // dimension of y and z
  realmat z;                 // ly x 1 zeros: fixes the dimension of the bases
  libcpp::poly Hz;           // Hermite basis of degree Kz, interaction degree Iz, on z
  int la;                    // number of terms of Hz
  realmat a;                 // la x 1 coefficients, in basis order
  realmat u;                 // ly x 1 location
  int lR;                    // ly(ly+1)/2
  realmat R;                 // lR x 1 packed upper-triangular scale
  double e0;                 // added to P(z)^2 and to a'a
  std::vector<intvec> alpha; // multi-indices of the la terms, the zero index first
  realmat moments;           // E[Z^(2k)] = (2k-1)!! of the standard normal at entry k+1

  // Work areas of log_f, sized once by make_private so that an evaluation
  // allocates nothing: the multi-indices as one la x ly array, sqrt(d) for
  // d = 0..Kz, and the scratch of one evaluation (see heskden.cpp).
  std::vector<int> multi_;
  std::vector<double> sqrtd_;
  std::vector<double> work_;

  void make_private();
  // Values of the Hermite factors and of the la basis terms at z (raw, ly x 1);
  // with jac also the factor derivatives and the la x ly Jacobian of the terms.
  void hermite_basis(const double* zp, bool jac);
  // E[Z^mu] of the standard normal in ly dimensions; grows the moment table.
  double normal_moment(const intvec& mu);

public:
  heskden(int Kz, int Iz, int ly);
  // A model of degrees (Kz, Iz) that carries over the coefficients of the terms it
  // shares with old; warns once when old has terms the new basis lacks.
  heskden(const heskden& old, int Kz, int Iz, int ly);
  heskden();
  heskden(const heskden&) = default;
  heskden& operator=(const heskden&) = default;
  ~heskden() = default;

  int get_Kz() const { return Kz; }
  int get_Iz() const { return Iz; }
  int get_ly() const { return ly; }
  int get_la() const { return la; }
  int get_lR() const { return lR; }
  const realmat& get_a() const { return a; }
  const realmat& get_u() const { return u; }
  const realmat& get_R() const { return R; }
  double get_e0() const { return e0; }
  const std::vector<intvec>& get_alpha() const { return alpha; }

  // Element-wise copies of the first la, ly or lR elements of v (range-tested).
  void set_a(const realmat& v);
  void set_u(const realmat& v);
  void set_R(const realmat& v); // v is a packed upper triangle
  void set_e0(double v) { e0 = v; }
  // Rg becomes R as a full ly x ly upper-triangular matrix.
  void get_Rgen(realmat& Rg) const;

  // log f(y) for y ly x 1, with the gradients as rows: d_a 1 x la, d_u 1 x ly,
  // d_R 1 x lR (with respect to the packed R). Non-finite values are returned as
  // they arise (a zero diagonal of R, or e0 = 0 at a zero of P). The basis is
  // evaluated on the work arrays by the same operations as Hz; Hz is not moved.
  double log_f(const realmat& y, realmat& d_a, realmat& d_u, realmat& d_R);
  double log_f(const realmat& y);

  // Coefficients of P in the power basis (la x 1), by interpolation on a grid.
  void reg_poly(realmat& a_reg) const;
  // Hermite coefficients of the polynomial with power coefficients a_reg.
  realmat herm_poly(realmat a_reg) const;
  // E[z^lambda_i] under the density, one row per multi-index.
  realmat ezl(const std::vector<intvec>& lambda);
  // Mean (ly x 1) and variance (ly x ly) of y = u + R z.
  void musig(realmat& mu, realmat& sig);
  // One draw of y; the seed advances.
  realmat sampy(int& seed) const;
};

} // namespace libhesk

#endif // LIBHESK_HESKDEN_H
