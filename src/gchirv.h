// Chi variates with a degrees of freedom (a >= 1) by the ratio-of-uniforms
// method applied to the deviation from the mode sqrt(a - 1) (Monahan, "An
// algorithm for generating chi random variables", ACM TOMS 13, 1987), in
// single precision, from the uniforms of ran. The set-up for the degrees of
// freedom of the last call is kept for the whole process.
#ifndef LIBCPP_GCHIRV_H
#define LIBCPP_GCHIRV_H

namespace libcpp {

// Draws one chi(a) variate; each trial takes two uniforms (u, then v).
// The seed must lie in 1..2147483646 and a, in single precision, must be a
// finite number of at least 1.
double gchirv(double a, int* seed);
double gchirv(double a, int& seed);

} // namespace libcpp

#endif // LIBCPP_GCHIRV_H
