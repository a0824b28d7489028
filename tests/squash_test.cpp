// Squash families and the smooth maximum: closed forms, check values,
// slopes against central differences, limits far out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "squash.h"

namespace {

struct family {
  std::string name;
  double (*g0)(double, double);
  double (*g1)(double, double&, double);
  double (*g2)(double, double&, double&, double);
};

std::vector<family> families() {
  return {{"gst", libhesk::gst0, libhesk::gst1, libhesk::gst2},
          {"ave", libhesk::ave0, libhesk::ave1, libhesk::ave2},
          {"x", libhesk::x0, libhesk::x1, libhesk::x2}};
}

TEST(squash, check_values) {
  double d1 = -1.0, d2 = -1.0;
  EXPECT_EQ(libhesk::gst1(0.0, d1, 2.0), 0.0);
  EXPECT_EQ(d1, 1.0);
  EXPECT_NEAR(libhesk::gst0(1.0, 2.0), 0.9796746496148367, 2e-16);
  EXPECT_EQ(libhesk::ave1(1.0, d1, 2.0), 1.0);
  EXPECT_EQ(d1, 1.0);
  EXPECT_NEAR(libhesk::ave0(3.0, 2.0), 2.9238447331913617, 4e-16);
  EXPECT_NEAR(libhesk::ave0(-3.0, 2.0), -2.9238447331913617, 4e-16);
  for (double x : {-2.0, -0.5, 0.0, 1.5, 2.0}) {
    libhesk::ave2(x, d1, d2, 2.0);
    EXPECT_EQ(d2, 0.0) << x;
  }
  EXPECT_EQ(libhesk::x2(5.0, d1, d2, 3.0), 5.0);
  EXPECT_EQ(d1, 1.0);
  EXPECT_EQ(d2, 0.0);
  EXPECT_EQ(libhesk::x2(5.0, d1, d2, -7.0), 5.0);
}

TEST(squash, logistic_is_scaled_tanh) {
  for (double c : {0.5, 1.0, 2.0, 7.0})
    for (double x : {-9.0, -1.0, -0.1, 0.3, 2.0, 15.0}) {
      const double want = 2.0 * c * std::tanh(x / (2.0 * c));
      EXPECT_NEAR(libhesk::gst0(x, c), want, 1e-14 * c) << x << " " << c;
    }
}

// The atan-tailed copy: x on [-c, c], then c + atan((x - c)k)/k with k = pi/4.
TEST(squash, average_closed_form) {
  const double k = std::atan(1.0);
  for (double c : {0.5, 2.0})
    for (double x : {-6.0, -2.5, -0.3, 0.4, 2.1, 8.0}) {
      double e = x;
      if (x > c)
        e = c + std::atan((x - c) * k) / k;
      if (x < -c)
        e = -c + std::atan((x + c) * k) / k;
      EXPECT_NEAR(libhesk::ave0(x, c), 0.5 * (x + e), 1e-14) << x << " " << c;
    }
}

// g' and g'' against central differences of g and g', and the three
// members of a family agree on the value.
TEST(squash, slopes_match_central_differences) {
  const double h = 1e-5;
  for (const family& f : families())
    for (double c : {0.7, 2.0})
      for (double x : {-5.3, -1.9, -0.6, 0.0, 0.45, 1.1, 2.6, 9.0}) {
        if (std::fabs(std::fabs(x) - c) < 10 * h)
          continue;
        double d1 = 0, d2 = 0, e1 = 0, e2 = 0;
        const double v = f.g2(x, d1, d2, c);
        EXPECT_EQ(f.g0(x, c), v) << f.name;
        EXPECT_EQ(f.g1(x, e1, c), v) << f.name;
        EXPECT_EQ(e1, d1) << f.name;
        const double fd1 = (f.g0(x + h, c) - f.g0(x - h, c)) / (2 * h);
        f.g1(x + h, e1, c);
        f.g1(x - h, e2, c);
        const double fd2 = (e1 - e2) / (2 * h);
        EXPECT_NEAR(d1, fd1, 1e-8) << f.name << " x=" << x << " c=" << c;
        EXPECT_NEAR(d2, fd2, 1e-8) << f.name << " x=" << x << " c=" << c;
      }
}

// Far out the logistic reaches its bounds +-2c with slope and curvature 0,
// even where exp(x/c) overflows; the average keeps a finite slope 1/2.
TEST(squash, limits_stay_finite) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double c : {0.5, 2.0}) {
    for (double x : {1e3, 1e6, 1e300}) {
      double d1 = -1, d2 = -1;
      EXPECT_EQ(libhesk::gst2(x, d1, d2, c), 2.0 * c);
      EXPECT_EQ(d1, 0.0);
      EXPECT_EQ(d2, 0.0);
      EXPECT_EQ(libhesk::gst2(-x, d1, d2, c), -2.0 * c);
      EXPECT_LE(std::fabs(d1), 1e-200);
      EXPECT_LE(std::fabs(d2), 1e-200);
      EXPECT_EQ(libhesk::gst1(x, d1, c), 2.0 * c);
      EXPECT_EQ(libhesk::gst0(x, c), 2.0 * c);
    }
    double d1 = -1, d2 = -1;
    EXPECT_EQ(libhesk::gst2(inf, d1, d2, c), 2.0 * c);
    EXPECT_EQ(d1, 0.0);
    EXPECT_EQ(libhesk::gst2(-inf, d1, d2, c), -2.0 * c);
    EXPECT_EQ(d1, 0.0);

    for (double x : {1e4, 1e200, 1e308, std::numeric_limits<double>::max()}) {
      for (double s : {1.0, -1.0}) {
        const double v = libhesk::ave2(s * x, d1, d2, c);
        EXPECT_TRUE(std::isfinite(v)) << x;
        EXPECT_NEAR(d1, 0.5, 1e-7) << x;
        EXPECT_TRUE(std::isfinite(d2)) << x;
        EXPECT_NEAR(d2, 0.0, 1e-10) << x;
      }
    }
    // Tails approach c + 2 and -c - 2: ave grows like (x + c + 2)/2.
    const double x = 1e9;
    EXPECT_NEAR(libhesk::ave0(x, c) - 0.5 * (x + c + 2.0), 0.0, 1e-7);
    EXPECT_NEAR(libhesk::ave0(-x, c) - 0.5 * (-x - c - 2.0), 0.0, 1e-7);
  }
}

// A zero scale is the limit of a shrinking bound: 0 with no slope away
// from x = 0.
TEST(squash, logistic_zero_scale) {
  for (double x : {-3.0, -1e-3, 2.0, 1e300}) {
    double d1 = -1, d2 = -1;
    EXPECT_EQ(libhesk::gst2(x, d1, d2, 0.0), 0.0) << x;
    EXPECT_EQ(d1, 0.0) << x;
    EXPECT_EQ(d2, 0.0) << x;
  }
}

TEST(smomax, constants) {
  const smomax m(0.1);
  EXPECT_EQ(m.thresh, 0.1);
  EXPECT_EQ(m.knot2, 0.06666666666666667);
  EXPECT_EQ(m.knot1, 0.03333333333333333);
  EXPECT_EQ(m.knot0, 0.0);
  EXPECT_EQ(m.c1, 299.99999999999994);
  EXPECT_EQ(m.c2, -749.9999999999999);
  EXPECT_EQ(m.c3, 599.9999999999999);
}

TEST(smomax, check_values) {
  const smomax m(0.1);
  struct point {
    double x, v, d;
  };
  const std::vector<point> pts = {{-1.0, 0.0, 0.0},     {0.0, 0.0, 0.0},
                                  {0.01, 0.0003, 0.09}, {0.05, 0.03402777777777778, 1.625},
                                  {0.08, 0.0788, 1.18}, {0.1, 0.1, 1.0},
                                  {0.2, 0.2, 1.0}};
  for (const point& p : pts) {
    EXPECT_NEAR(m.max0(p.x), p.v, 4 * std::numeric_limits<double>::epsilon() * p.v) << p.x;
    EXPECT_NEAR(m.max1(p.x), p.d, 4 * std::numeric_limits<double>::epsilon() * p.d) << p.x;
  }
  EXPECT_EQ(m.max0(std::nan("")), 0.0);
  EXPECT_EQ(m.max1(std::nan("")), 0.0);
  for (double a : {0.1, 1.0, 3.0})
    EXPECT_NEAR(smomax(a).max1(a / 2), 1.625, 1e-14);
}

// The slope matches differences of the value inside each piece, and value,
// slope and curvature join at the knots.
TEST(smomax, slope_and_joins) {
  for (double a : {0.1, 2.0}) {
    const smomax m(a);
    const double h = 1e-6 * a;
    for (double r : {-0.4, 0.1, 0.2, 0.4, 0.5, 0.6, 0.8, 0.9, 1.3}) {
      const double x = r * a;
      EXPECT_NEAR(m.max1(x), (m.max0(x + h) - m.max0(x - h)) / (2 * h), 1e-7) << x;
    }
    // One-sided extrapolations to each knot from just left and just right.
    for (double knot : {0.0, a / 3, 2 * a / 3, a}) {
      const double e = 1e-6 * a;
      const double vl = m.max0(knot - e) + e * m.max1(knot - e);
      const double vr = m.max0(knot + e) - e * m.max1(knot + e);
      EXPECT_NEAR(vl, vr, 1e-10 * a) << knot;
      const double cl = (m.max1(knot - e) - m.max1(knot - 2 * e)) / e;
      const double cr = (m.max1(knot + 2 * e) - m.max1(knot + e)) / e;
      EXPECT_NEAR(m.max1(knot - e) + e * cl, m.max1(knot + e) - e * cr, 1e-8) << knot;
      EXPECT_NEAR(cl, cr, 1e-3 / a) << knot;
    }
  }
}

TEST(smomax, non_positive_threshold_is_plain_max) {
  for (double a : {0.0, -0.5}) {
    const smomax m(a);
    EXPECT_EQ(m.max0(-0.25), 0.0);
    EXPECT_EQ(m.max0(0.3), 0.3);
    EXPECT_EQ(m.max1(-0.25), 0.0);
    EXPECT_EQ(m.max1(0.3), 1.0);
  }
}

} // namespace
