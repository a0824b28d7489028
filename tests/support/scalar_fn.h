// Test support: a scalar function of a column with its gradient row, given
// by std::function members, for the line search and the minimiser, and
// Rosenbrock's function as one. It records the points at which get_F is
// called; fails(x) makes an evaluation fail.
#ifndef TESTS_SUPPORT_SCALAR_FN_H
#define TESTS_SUPPORT_SCALAR_FN_H

#include <functional>
#include <vector>

#include "matrices.h"
#include "nleqns.h"
#include "realmat.h"

namespace testsupport {

class scalar_fn : public libcpp::nleqns_base {
public:
  std::function<double(const realmat&)> value;
  std::function<realmat(const realmat&)> gradient;
  std::function<bool(const realmat&)> fails = [](const realmat&) { return false; };
  std::vector<realmat> points;

  bool get_f(const realmat& x, realmat& f) override {
    if (fails(x))
      return false;
    f.resize(1, 1);
    f[1] = value(x);
    return true;
  }
  bool get_F(const realmat& x, realmat& f, realmat& F) override {
    points.push_back(x);
    if (fails(x))
      return false;
    f.resize(1, 1);
    f[1] = value(x);
    F = gradient(x);
    return true;
  }
};

// Rosenbrock's function 100 (x2 - x1^2)^2 + (1 - x1)^2, minimised at (1, 1).
inline scalar_fn rosenbrock() {
  scalar_fn f;
  f.value = [](const realmat& x) {
    const double a = x[2] - x[1] * x[1];
    const double b = 1.0 - x[1];
    return 100.0 * a * a + b * b;
  };
  f.gradient = [](const realmat& x) {
    const double a = x[2] - x[1] * x[1];
    return row({-400.0 * x[1] * a - 2.0 * (1.0 - x[1]), 200.0 * a});
  };
  return f;
}

} // namespace testsupport

#endif
