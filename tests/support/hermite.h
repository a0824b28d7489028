// Test support: the orthonormal Hermite polynomials He_d(x) / sqrt(d!) and
// their derivatives written out in closed form, to degree 6 (any d above 5
// gives degree 6).
#ifndef TESTS_SUPPORT_HERMITE_H
#define TESTS_SUPPORT_HERMITE_H

#include <cmath>

namespace testsupport {

inline double hermite(int d, double x) {
  const double x2 = x * x;
  switch (d) {
  case 0:
    return 1.0;
  case 1:
    return x;
  case 2:
    return (x2 - 1.0) / std::sqrt(2.0);
  case 3:
    return (x2 * x - 3.0 * x) / std::sqrt(6.0);
  case 4:
    return (x2 * x2 - 6.0 * x2 + 3.0) / std::sqrt(24.0);
  case 5:
    return (x2 * x2 * x - 10.0 * x2 * x + 15.0 * x) / std::sqrt(120.0);
  default:
    return (x2 * x2 * x2 - 15.0 * x2 * x2 + 45.0 * x2 - 15.0) / std::sqrt(720.0);
  }
}
inline double hermite_d(int d, double x) {
  const double x2 = x * x;
  switch (d) {
  case 0:
    return 0.0;
  case 1:
    return 1.0;
  case 2:
    return 2.0 * x / std::sqrt(2.0);
  case 3:
    return (3.0 * x2 - 3.0) / std::sqrt(6.0);
  case 4:
    return (4.0 * x2 * x - 12.0 * x) / std::sqrt(24.0);
  case 5:
    return (5.0 * x2 * x2 - 30.0 * x2 + 15.0) / std::sqrt(120.0);
  default:
    return (6.0 * x2 * x2 * x - 60.0 * x2 * x + 90.0 * x) / std::sqrt(720.0);
  }
}
} // namespace testsupport

#endif
