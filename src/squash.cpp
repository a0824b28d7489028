// Squash transforms and the smooth maximum.
#include "squash.h"

#include <cmath>

namespace libhesk {

namespace {

// Logistic weight L = e/(e + 1), e = exp(x/c). Far out on the right e
// overflows and inf/inf would give NaN; L is then 1 to double precision,
// which makes the value 2c and both derivatives 0 (their limits).
inline double logistic_weight(double x, double c) {
  const double e = std::exp(x / c);
  if (std::isinf(e))
    return 1.0;
  return e / (e + 1.0);
}

const double quarter_pi = 0.7853981633974483;

// e(x), e'(x) and e''(x) of the atan-tailed copy of x.
inline void ave_tail(double x, double c, double& e, double& g1, double& h) {
  double t;
  if (x < -c) {
    t = (x + c) * quarter_pi;
    e = std::atan(t) / quarter_pi - c;
  } else if (x > c) {
    t = (x - c) * quarter_pi;
    e = std::atan(t) / quarter_pi + c;
  } else {
    e = x;
    g1 = 1.0;
    h = 0.0;
    return;
  }
  g1 = 1.0 / (t * t + 1.0);
  // Once t*t overflows g1 is 0 and so is the curvature; forming t*(-2)*k
  // there could overflow and turn that 0 into NaN.
  h = g1 == 0.0 ? 0.0 : t * (-2.0) * quarter_pi * g1 * g1;
}

} // namespace

double gst0(double x, double c) {
  const double L = logistic_weight(x, c);
  return (c * 4.0) * L - (c + c);
}

// A saturated weight (0 or 1) has slope and curvature 0; the formulas give
// that too, except for c = 0, where they would divide 0 by 0.
double gst1(double x, double& d1, double c) {
  const double L = logistic_weight(x, c);
  if (L == 0.0 || L == 1.0) {
    d1 = 0.0;
  } else {
    const double t = (L - L * L) / c;
    d1 = (c * 4.0) * t;
  }
  return (c * 4.0) * L - (c + c);
}

double gst2(double x, double& d1, double& d2, double c) {
  const double L = logistic_weight(x, c);
  if (L == 0.0 || L == 1.0) {
    d1 = 0.0;
    d2 = 0.0;
  } else {
    const double t = (L - L * L) / c;
    d1 = (c * 4.0) * t;
    d2 = (c * 4.0) * ((t - 2.0 * L * t) / c);
  }
  return (c * 4.0) * L - (c + c);
}

double ave0(double x, double c) {
  double e, g1, h;
  ave_tail(x, c, e, g1, h);
  return (e + x) * 0.5;
}

double ave1(double x, double& d1, double c) {
  double e, g1, h;
  ave_tail(x, c, e, g1, h);
  d1 = (g1 + 1.0) * 0.5;
  return (e + x) * 0.5;
}

double ave2(double x, double& d1, double& d2, double c) {
  double e, g1, h;
  ave_tail(x, c, e, g1, h);
  d1 = (g1 + 1.0) * 0.5;
  d2 = (h + 0.0) * 0.5;
  return (e + x) * 0.5;
}

double x0(double x, double) { return x; }

double x1(double x, double& d1, double) {
  d1 = 1.0;
  return x;
}

double x2(double x, double& d1, double& d2, double) {
  d1 = 1.0;
  d2 = 0.0;
  return x;
}

} // namespace libhesk

smomax::smomax(double a)
    : thresh(a), knot2((a + a) / 3.0), knot1(a / 3.0), knot0(0.0), c1(3.0 / (a * a)),
      c2(-7.5 / (a * a)), c3(6.0 / (a * a)) {}

double smomax::max0(double x) const {
  // A threshold that is not positive leaves no room for the cubic pieces:
  // the plain max(x, 0).
  if (!(thresh > 0.0))
    return x >= 0.0 ? x : 0.0;
  if (x >= thresh)
    return x;
  const double d1 = x - knot1;
  const double d2 = x - knot2;
  if (x >= knot2)
    return (x * c1 * x) * x + (d1 * c2 * d1) * d1 + (d2 * c3 * d2) * d2;
  if (x >= knot1)
    return (x * c1 * x) * x + (d1 * c2 * d1) * d1;
  if (x >= knot0)
    return (x * c1 * x) * x;
  return 0.0;
}

double smomax::max1(double x) const {
  if (!(thresh > 0.0))
    return x >= 0.0 ? 1.0 : 0.0;
  if (x >= thresh)
    return 1.0;
  const double d1 = x - knot1;
  const double d2 = x - knot2;
  if (x >= knot2)
    return 3.0 * (x * c1 * x + d1 * c2 * d1 + d2 * c3 * d2);
  if (x >= knot1)
    return 3.0 * (x * c1 * x + d1 * c2 * d1);
  if (x >= knot0)
    return 3.0 * (x * c1 * x);
  return 0.0;
}
