#include "nleqns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// f(x) = (x1^2, x1 x2, sin x2); records every point asked for and fails
// at the call numbered fail_at (1-based; 0 never).
class recorder : public libcpp::nleqns_base {
public:
  int fail_at = 0;
  std::vector<realmat> points;
  bool get_f(const realmat& x, realmat& f) override {
    points.push_back(x);
    if (static_cast<int>(points.size()) == fail_at)
      return false;
    f.resize(3, 1);
    f[1] = x[1] * x[1];
    f[2] = x[1] * x[2];
    f[3] = std::sin(x[2]);
    return true;
  }
  bool get_F(const realmat&, realmat&, realmat&) override { return false; }
};

TEST(nleqns, central_differences_match_the_analytic_jacobian) {
  recorder r;
  realmat x(2, 1);
  x[1] = 1.3;
  x[2] = -0.7;
  realmat J(1, 1); // reshaped to 3 x 2
  ASSERT_TRUE(r.df(x, J));
  ASSERT_EQ(rows(J), 3);
  ASSERT_EQ(cols(J), 2);
  const double want[3][2] = {{2.0 * 1.3, 0.0}, {-0.7, 1.3}, {0.0, std::cos(-0.7)}};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i)
      EXPECT_NEAR(J(j, i), want[j - 1][i - 1], 1e-9);
  EXPECT_EQ(r.points.size(), 5u); // the centre, then two points per element
}

TEST(nleqns, step_at_zero_is_the_cube_root_constant) {
  recorder r;
  realmat x(2, 1, 0.0);
  realmat J;
  ASSERT_TRUE(r.df(x, J));
  EXPECT_EQ(J(1, 1), 0.0); // x1^2 is even about 0: both evaluations agree
  ASSERT_EQ(r.points.size(), 5u);
  EXPECT_EQ(r.points[1][1], 6.055455179929058e-06);
  EXPECT_EQ(r.points[2][1], -6.055455179929058e-06);
  EXPECT_EQ(r.points[1][2], 0.0); // the other element is restored
  EXPECT_EQ(r.points[3][1], 0.0);
}

TEST(nleqns, a_failed_evaluation_at_any_point_fails_the_jacobian) {
  for (int k = 1; k <= 5; ++k) {
    recorder r;
    r.fail_at = k;
    realmat x(2, 1, 0.5);
    realmat J;
    EXPECT_FALSE(r.df(x, J)) << k;
    EXPECT_EQ(static_cast<int>(r.points.size()), k);
  }
}

} // namespace
