// Conversions between the packed upper triangle and the full column-major form of an
// m x m matrix, in place. Packed element (i, j), i <= j, sits at 1-based position
// i + j(j-1)/2, column by column; full element (i, j) at i + m(j-1). The array must
// hold at least m*m doubles; nothing is done for m <= 0.
#ifndef LIBHESK_STORAGE_H
#define LIBHESK_STORAGE_H

namespace libhesk {

// Packs the upper triangle of the full matrix into the first m(m+1)/2 positions;
// the positions after them keep what they held.
void gen2sym(double* a, int m);
// The same operation as gen2sym.
void gen2upr(double* a, int m);
// Expands a packed symmetric matrix to the full symmetric matrix.
void sym2gen(double* a, int m);
// Expands a packed upper-triangular matrix to the full matrix, zeros below the diagonal.
void upr2gen(double* a, int m);

} // namespace libhesk

#endif // LIBHESK_STORAGE_H
