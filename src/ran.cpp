#include "ran.h"

#include <cstdint>

namespace libcpp {

double ran(int* seed) {
  const int a = 16807;
  const int b15 = 32768;
  const int b16 = 65536;
  const int p = 2147483647;

  const int x = *seed;
  const int xhi = x / b16;
  const int xalo = (x - xhi * b16) * a;
  const int leftlo = xalo / b16;
  const int fhi = xhi * a + leftlo;
  const int k = fhi / b15;

  // The recombination stays within 32 bits for every seed in 0..2^31 - 1;
  // a negative seed would overflow it, so it is done in 64 bits. The result
  // is congruent to 16807 x modulo p, and for non-negative seeds the last
  // reduction changes nothing.
  std::int64_t next = (static_cast<std::int64_t>(xalo - leftlo * b16) - p) +
                      static_cast<std::int64_t>(fhi - k * b15) * b16 + k;
  if (next < 0)
    next += p;
  if (next < 0 || next >= p)
    next = ((next % p) + p) % p;

  *seed = static_cast<int>(next);
  return static_cast<double>(*seed) * 4.656612875e-10;
}

double ran(int& seed) {
  int local = seed;
  const double r = ran(&local);
  seed = local;
  return r;
}

} // namespace libcpp
