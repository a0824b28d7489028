// Diagonal scaling of a symmetric matrix to unit diagonal: with
// s_i = 1/sqrt(a_ii) (1 where a_ii = 0), a <- S a S for S = diag(s).
// Applying the same factors to the inverse of the scaled matrix turns it back
// into the inverse of the unscaled one, (S a S)^-1 = S^-1 a^-1 S^-1.
#ifndef LIBCPP_DCND_H
#define LIBCPP_DCND_H

namespace libcpp {

// a: n x n column-major, scaled in place. isw 0 computes the n factors into
// s from the diagonal of a; isw 1 reuses the factors already in s.
void dcnd(double* a, int n, double* s, int isw);

} // namespace libcpp

#endif // LIBCPP_DCND_H
