#include "linesrch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "liberr.h"

namespace libcpp {

namespace {

// One evaluated point of the one-dimensional function: step, value, slope.
struct point {
  double a;
  double phi;
  double g;
};

// The cubic through base q (z = 0) and p (z = 1), z measuring the step as
// q + z (p - q).
double cubic(double c1, double c2, double c3, double phi_q, double z) {
  return ((c3 * z + c2) * z + c1) * z + phi_q;
}

bool between(double z, double zu, double zv) {
  return (z >= zu && z <= zv) || (z >= zv && z <= zu);
}

// Minimiser of the Hermite cubic matching values and slopes at q and p,
// restricted to the interval with ends u and v (u may be the larger).
double cubic_step(const point& q, const point& p, double u, double v) {
  const double delta = p.a - q.a;
  const double dphi = p.phi - q.phi;
  const double c1 = delta * q.g;
  const double c2 = (dphi * 3.0 - (q.g + q.g) * delta) - delta * p.g;
  const double c3 = (delta * p.g + c1) - (dphi + dphi);

  const double zu = (u - q.a) / delta;
  const double zv = (v - q.a) / delta;
  const double zm = ((u + v) * 0.5 - q.a) / delta;

  double z1 = zm;
  double z2 = zm;
  const double D = (c2 * 4.0) * c2 - (c3 * 12.0) * c1;
  if (!(c3 == 0.0) && D >= 0.0) {
    const double r = std::sqrt(D);
    z1 = (c2 * (-2.0) - r) / (c3 * 6.0);
    z2 = (r + c2 * (-2.0)) / (c3 * 6.0);
  } else if (c3 == 0.0 && !(c2 == 0.0)) {
    z1 = c1 / (c2 * (-2.0));
  }
  if (!between(z1, zu, zv))
    z1 = zm;
  if (!between(z2, zu, zv))
    z2 = zm;

  double z = zu;
  double cz = cubic(c1, c2, c3, q.phi, zu);
  const double cv = cubic(c1, c2, c3, q.phi, zv);
  if (cz > cv) {
    z = zv;
    cz = cv;
  }
  const double c1z = cubic(c1, c2, c3, q.phi, z1);
  if (cz > c1z) {
    z = z1;
    cz = c1z;
  }
  if (cubic(c1, c2, c3, q.phi, z2) < cz)
    z = z2;

  return (p.a - q.a) * z + q.a;
}

} // namespace

linesrch::linesrch(nleqns_base& f)
    : func(&f), sigma(default_sigma), tau1(9.0), tau2(0.1), tau3(0.5), rho(0.01),
      warning_messages(false), solution_tolerance(default_solution_tolerance),
      initial_guess(default_initial_guess), iter_limit(default_iter_limit), termination_code(0) {}

void linesrch::set_sigma(double s) {
  if (s > rho && s >= tau2) {
    sigma = s;
  } else if (warning_messages) {
    liberr::warn("Warning, linesrch, sigma not set");
  }
}

void linesrch::set_iter_limit(int n) {
  if (n > 0) {
    iter_limit = n;
  } else if (warning_messages) {
    liberr::warn("Warning, linesrch, iter_limit not set");
  }
}

void linesrch::set_solution_tolerance(double tol) {
  if (tol > 0.0) {
    solution_tolerance = tol;
  } else if (warning_messages) {
    liberr::warn("Warning, linesrch, solution_tolerance not set");
  }
}

void linesrch::set_initial_guess(double alpha) {
  if (alpha > 0.0) {
    initial_guess = alpha;
  } else if (warning_messages) {
    liberr::warn("Warning, linesrch, initial_guess not set");
  }
}

double linesrch::search(const realmat& d, double f_bar, const realmat& x0, const realmat& f0,
                        const realmat& F0, realmat& x1, realmat& f1, realmat& F1) {
  // Copies first: the outputs may be the inputs.
  const realmat xs = x0;
  const realmat dir = d;
  const double phi0 = f0[1];
  const double g0 = (F0 * dir)[1];

  if (g0 > 0.0) {
    termination_code = 8;
    return 0.0;
  }

  // Step at which the sufficient-decrease line reaches f_bar. A zero slope
  // (x0 is stationary along d) puts that step at infinity; dividing would
  // give -inf, or NaN, and a trial point that is not a number.
  const double mu =
      (g0 == 0.0) ? std::numeric_limits<double>::infinity() : (f_bar - phi0) / (g0 * rho);

  double alpha = (mu > initial_guess) ? initial_guess : mu;

  // Evaluates phi and its slope at step a into x1, f1, F1: 0 on success,
  // 1 when the evaluation failed, 2 when the value or slope is not finite.
  auto evaluate = [&](double a, double& phi, double& g) -> int {
    x1 = xs + a * dir;
    if (!func->get_F(x1, f1, F1))
      return 1;
    phi = f1[1];
    g = (F1 * dir)[1];
    if (!std::isfinite(phi) || !std::isfinite(g))
      return 2;
    return 0;
  };

  const double slope_bound = -sigma * g0;

  // Sectioning: shrinks [a, b] (a the end with the better value, b may be
  // the smaller); each cubic goes through the last two points evaluated.
  auto section = [&](double a, double b, point q, point p) -> double {
    int pass = 0;
    for (;;) {
      ++pass;
      const double u = (b - a) * tau2 + a;
      const double v = b - (b - a) * tau3;
      const double step = cubic_step(q, p, u, v);
      q = p;
      double phi = 0.0;
      double g = 0.0;
      const int status = evaluate(step, phi, g);
      if (status == 1) {
        termination_code = 5;
        return 0.0;
      }
      if (status == 2) {
        termination_code = 6;
        return 0.0;
      }
      if (pass > 2 && q.g < 0.0 && std::fabs((q.a - step) * q.g) < solution_tolerance) {
        termination_code = 1;
        return step;
      }
      if (phi > (step * rho) * g0 + phi0 || phi > q.phi) {
        b = step;
      } else {
        if (std::fabs(g) <= slope_bound || phi <= f_bar) {
          termination_code = 0;
          return step;
        }
        if ((b - a) * g >= 0.0)
          b = a;
        a = step;
      }
      p = point{step, phi, g};
      if (pass > iter_limit) {
        termination_code = 7;
        return 0.0;
      }
    }
  };

  // Bracketing: extrapolates until an interval holds acceptable points.
  point prev{0.0, phi0, g0};
  int pass = 0;
  for (;;) {
    ++pass;
    double phi = 0.0;
    double g = 0.0;
    const int status = evaluate(alpha, phi, g);
    if (status == 1) {
      termination_code = 2;
      return 0.0;
    }
    if (status == 2) {
      termination_code = 3;
      return 0.0;
    }
    if (phi <= f_bar) {
      termination_code = 0;
      return alpha;
    }
    const point cur{alpha, phi, g};
    if (phi > (alpha * rho) * g0 + phi0 || phi >= prev.phi)
      return section(prev.a, alpha, cur, prev);
    if (std::fabs(g) <= slope_bound) {
      termination_code = 0;
      return alpha;
    }
    if (g >= 0.0)
      return section(alpha, prev.a, prev, cur);

    const double lo = (alpha + alpha) - prev.a;
    const double hi = std::min(mu, alpha + (alpha - prev.a) * tau1);
    const double next = (lo >= mu) ? mu : cubic_step(prev, cur, lo, hi);
    prev = cur;
    if (pass > iter_limit) {
      termination_code = 4;
      return 0.0;
    }
    alpha = next;
  }
}

} // namespace libcpp
