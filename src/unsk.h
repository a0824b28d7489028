// Standard normal variates by the ratio-of-uniforms method with quick
// acceptance and rejection bounds (Kinderman and Monahan, "Computer
// generation of random variables using the ratio of uniform deviates",
// ACM TOMS 3, 1977), in single precision, from the uniforms of ran.
#ifndef LIBCPP_UNSK_H
#define LIBCPP_UNSK_H

namespace libcpp {

// Draws one N(0,1) variate; each trial takes two uniforms (u, then v).
// The seed must lie in 1..2147483646.
double unsk(int* seed);
double unsk(int& seed);

} // namespace libcpp

#endif // LIBCPP_UNSK_H
