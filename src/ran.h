// Uniform variates on the open interval (0, 1) from a caller-owned integer
// seed: the multiplicative congruential generator x <- 16807 x mod (2^31 - 1)
// (Park and Miller, "Random number generators: good ones are hard to find",
// CACM 31, 1988), computed in 32-bit pieces and scaled by 4.656612875e-10.
#ifndef LIBCPP_RAN_H
#define LIBCPP_RAN_H

namespace libcpp {

// Advances *seed once and returns the new seed times 4.656612875e-10.
// Valid seeds are 1..2147483646; 0 stays 0 (and gives 0.0), 2147483647
// becomes 0, and a negative seed is taken modulo 2^31 - 1.
double ran(int* seed);
double ran(int& seed);

} // namespace libcpp

#endif // LIBCPP_RAN_H
