// Tensor polynomial basis in a vector x: the monomials prod_i P_{m_i}(x_i)
// over the multi-indices m with entries in 0..K that have at most one nonzero
// entry or sum to at most I, for the one-variable families of powers ('r'),
// Hermite polynomials He_d / sqrt(d!), orthonormal under the standard normal
// weight ('h'), and Laguerre polynomials ('l'). Lists are in lexicographic
// order of the multi-indices, first element most significant.
#ifndef LIBCPP_POLY_H
#define LIBCPP_POLY_H

#include <map>
#include <vector>

#include "intvec.h"
#include "realmat.h"

namespace libcpp {

class poly {
private:
  char ptype;
  realmat x;
  int dim_x;
  int deg_main;
  int deg_inter;
  int len;
  realmat pval;  // dim_x x (K + 1): pval(i, d + 1) = P_d(x_i)
  realmat dpval; // dim_x x (K + 1): the derivatives P_d'(x_i)
  std::map<intvec, double, intvec_cmp> monomials;

  // Enters every multi-index of the basis with its monomial value at x.
  void make_monomials();

public:
  poly();
  // Builds the basis of type ptype ('r', 'h' or 'l') on the column x with
  // main degree K and interaction degree I (I > K is reset to K).
  poly(char ptype, const realmat& x, int deg_main, int deg_inter);

  // Evaluates the basis at a new column x of the same dimension.
  void set_x(const realmat& x);
  // b (len x 1): the monomial values.
  void get_basis(realmat& b) const;
  // v: the len multi-indices.
  void get_multi(std::vector<intvec>& v) const;
  // J (len x dim_x): J(r, i) = derivative of monomial r with respect to x_i.
  void get_jacobian(realmat& J) const;
};

} // namespace libcpp

#endif // LIBCPP_POLY_H
