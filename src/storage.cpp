#include "storage.h"

#include <cstddef>

namespace libhesk {

namespace {

// Forward copy: the packed position never exceeds the full one and both grow
// along the loop, so no element is overwritten before it is moved.
void pack_upper(double* a, int m) {
  const std::ptrdiff_t mm = m;
  std::ptrdiff_t p = 0;
  for (std::ptrdiff_t j = 0; j < mm; ++j) {
    const double* col = a + mm * j;
    for (std::ptrdiff_t i = 0; i <= j; ++i)
      a[p++] = col[i];
  }
}

// Backward copy: the full form overwrites the packed one from the end, where
// the packed elements have already been moved.
void expand_upper(double* a, int m) {
  const std::ptrdiff_t mm = m;
  for (std::ptrdiff_t j = mm - 1; j >= 0; --j) {
    const std::ptrdiff_t pj = j * (j + 1) / 2;
    double* col = a + mm * j;
    for (std::ptrdiff_t i = j; i >= 0; --i)
      col[i] = a[pj + i];
  }
}

} // namespace

void gen2sym(double* a, int m) {
  if (m <= 0)
    return;
  pack_upper(a, m);
}

void gen2upr(double* a, int m) {
  if (m <= 0)
    return;
  pack_upper(a, m);
}

void sym2gen(double* a, int m) {
  if (m <= 0)
    return;
  expand_upper(a, m);
  const std::ptrdiff_t mm = m;
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = 0; j <= i; ++j)
      a[i + mm * j] = a[j + mm * i];
}

void upr2gen(double* a, int m) {
  if (m <= 0)
    return;
  expand_upper(a, m);
  const std::ptrdiff_t mm = m;
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = 0; j < i; ++j)
      a[i + mm * j] = 0.0;
}

} // namespace libhesk
