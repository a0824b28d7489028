// Internal: the kernels of the user criterion that both builds share and
// that its tests reach directly: the checked conversion of the period
// table's counts, the generalized Pareto score sums of one period's jumps
// (all of them, or those of one sign by their absolute value), and the
// Parzen kernel weight.
#ifndef MOVRAUSR_MOVRAUSR_DETAIL_H
#define MOVRAUSR_MOVRAUSR_DETAIL_H

#include <cstdint>

#include "realmat.h"

namespace movra {
namespace detail {

// (int) v, truncated toward zero. A value that is not a number or whose
// truncation lies outside int ends the run with the index-range error.
int count_of(double v);

// count_of(v) of a period's count, which must not be negative either (the
// same index-range error).
int period_count(double v);

// Score sums m[0], m[1] (d/d sigma, d/d xi) of the n jumps that follow the
// first off elements of J, at xi = a and sigma = b; a jump x enters as
// y = 100 (exp(x/100) - exp(0.005423)). The stretch must lie in J.
void moment(const realmat& J, double a, double b, std::int64_t off, int n, double m[2]);

// The same over the jumps of sign `sign` (1 or more: positive, below 1:
// negative) among the n elements, a jump entering by its absolute value as
// y = 100 (exp(|x|/100) - exp(0.005124)); zero and not-a-number elements
// are never scored. The whole stretch must lie in J.
void moment(const realmat& J, double a, double b, std::int64_t off, int n, const int& sign,
            double m[2]);

// The sign of the jumps that the second build scores: -1. Defined by the
// second build only.
extern const int indic_sign;

// Parzen kernel weight of x; 0 for |x| > 1 and for not a number.
double parzen(double x);

} // namespace detail
} // namespace movra

#endif // MOVRAUSR_MOVRAUSR_DETAIL_H
