// Test support: a scalar function of a column with its gradient row, given
// by std::function members, for the line search and the minimiser. It
// records the points at which get_F is called; fails(x) makes an evaluation
// fail.
#ifndef TESTS_SUPPORT_SCALAR_FN_H
#define TESTS_SUPPORT_SCALAR_FN_H

#include <functional>
#include <vector>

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

} // namespace testsupport

#endif
