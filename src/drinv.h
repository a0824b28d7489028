// In-place inverse T = R^-1 of an m x m upper-triangular matrix R held as a packed
// upper triangle (element (i, j), i <= j, at 1-based position i + j(j-1)/2). Back
// substitution row by row from the last: T(r,r) = 1/R(r,r) and
// T(r,c) = -(sum_{t=r+1..c} R(r,t) T(t,c)) T(r,r). A zero diagonal gives
// non-finite values; nothing is tested and nothing is done for m <= 0.
#ifndef LIBHESK_DRINV_H
#define LIBHESK_DRINV_H

namespace libhesk {

void drinv(double* a, int m);

} // namespace libhesk

#endif // LIBHESK_DRINV_H
