// Matrix products C = A(ra, ca) B(rb, cb) into a result matrix the caller
// holds, optionally restricted to selected rows and columns of either
// operand, so that a repeated product reuses C's buffer. A selection list
// that is empty means all rows (columns); entries outside the matrix are
// dropped; order and repetitions are kept.
#ifndef LIBCPP_DGMPRD_H
#define LIBCPP_DGMPRD_H

#include "intvec.h"
#include "realmat.h"

namespace libcpp {

// C = A B; C is resized only when its shape differs from the product's.
// C may be A or B (the product then goes through a temporary).
void dgmprd(const realmat& A, const realmat& B, realmat& C);
// C = A(ra, ca) B(rb, cb).
void dgmprd(const realmat& A, const intvec& ra, const intvec& ca, const realmat& B,
            const intvec& rb, const intvec& cb, realmat& C);
// C = A(ra, ca) B.
void dgmprd(const realmat& A, const intvec& ra, const intvec& ca, const realmat& B, realmat& C);
// C = A B(rb, cb).
void dgmprd(const realmat& A, const realmat& B, const intvec& rb, const intvec& cb, realmat& C);

} // namespace libcpp

#endif // LIBCPP_DGMPRD_H
