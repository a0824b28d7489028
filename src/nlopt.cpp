/*
 * Minimises a scalar function by quasi-Newton steps, building each search direction from an
 * inverse-Hessian matrix H that is refined as the iterations go. The setters store options that
 * persist between runs, and minimize does the work: it screens the start point, runs one line
 * search before the loop, and then in each pass shifts the new point into place, updates H, forms
 * a direction and searches again. The loop and its local search step share the current point and
 * the trial point. Outcomes travel through termination_code, while report turns messages into
 * banners and warnings.
 */
#include "nlopt.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "fmt.h"
#include "liberr.h"
#include "linesrch.h"
#include "starbox.h"

namespace libcpp {

namespace {

const char* const rule = "\t----------------------------------------------------------------\n";

// An empty matrix counts as finite, since the loop then finds nothing to reject.
bool all_finite(const realmat& a) {
  const double* p = xptr(a);
  const int n = len(a);
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(p[k]))
      return false;
  return true;
}

realmat identity(int n) {
  realmat I(n, n, 0.0);
  for (int i = 1; i <= n; ++i)
    I(i, i) = 1.0;
  return I;
}

// BFGS update of the inverse Hessian H for the step s (column) and the
// change y of the gradient (row): H += c s s' - M - M', M = s (y H) / ys,
// c = (y H y' / ys + 1) / ys, ys = y s. A curvature product that is zero
// or not finite would fill H with NaN; the update is skipped instead.
void bfgs_update(realmat& H, const realmat& s, const realmat& y) {
  // In one dimension with H = 1, s = 2 and y = 4: ys = 8, yH = 4 and c = (16 / 8 + 1) / 8 = 0.375,
  // so H becomes 1 + 0.375 * 4 - 1 - 1 = 0.5. That is s / y: the new H maps the gradient change
  // back to the step.
  const double ys = (y * s)[1];
  if (ys == 0.0 || !std::isfinite(ys))
    return;
  // Computed before H changes, because both c and M need the old H.
  const realmat yH = y * H;
  const double c = ((yH * T(y))[1] / ys + 1.0) / ys;
  const double r = 1.0 / ys;
  // A tiny ys such as 1e-310 passes the first test, yet 1 / ys overflows to infinity; returning
  // here leaves H untouched.
  if (!std::isfinite(c) || !std::isfinite(r))
    return;
  H += (c * s) * T(s);
  const realmat M = (r * s) * yH;
  H -= M;
  H -= realmat(T(M));
}

} // namespace

nlopt::nlopt(nleqns_base& f)
    : func(&f), tol(default_tolerance), iter_limit(default_iter_limit), iter_count(0),
      termination_code(0), output(false), detail(false), os(&std::cout), check_derivatives(false),
      warning_messages(false), lower_bound_set(false), lower_bound(-DBL_MAX), H_set(false), H() {}

void nlopt::set_solution_tolerance(double t) {
  // A NaN fails this comparison too, so it is refused like a negative value.
  if (t >= 0.0) {
    tol = t;
  } else if (warning_messages) {
    liberr::warn("Warning, nlsolve, negative tol not set");
  }
}

void nlopt::set_lower_bound(double b) {
  // No method clears the flag again, so b serves every later minimize on this object.
  lower_bound = b;
  lower_bound_set = true;
}

void nlopt::set_H_matrix(const realmat& h) {
  // The size is checked only in minimize, against the length of x_start. The BFGS updates
  // overwrite this matrix, so a second run starts from the H that the first one left.
  H = h;
  H_set = true;
}

void nlopt::set_output(bool out, std::ostream* stream, bool det) {
  output = out;
  if (stream != nullptr)
    os = stream;
  detail = det;
}

void nlopt::report(const std::string& msg) const {
  std::string m = msg.substr(0, 200);
  // The code below rewrites the first character, so there has to be one.
  if (m.empty())
    return;
  if (output) {
    // "line search failed" becomes the banner text "/Line search failed//", while the warning
    // keeps a lower-case start. The casts to unsigned char matter because toupper and tolower are
    // undefined for negative char values.
    std::string title = m;
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    title = "/" + title + "//";
    *os << starbox(title.c_str(), '/');
  }
  if (warning_messages) {
    m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
    liberr::warn("Warning, nlopt, " + m);
  }
}

void nlopt::table_row(int t, double f, int code) const {
  *os << '\t' << fmt('d', 9, t) << fmt('e', 27, 17, f) << fmt('g', 21, 8, f) << fmt('d', 6, code)
      << '\n';
}

bool nlopt::minimize(const realmat& x_start, realmat& x_stop) {
  if (cols(x_start) != 1)
    liberr::error("Error, nlopt, x_start not a column vector");

  // Set before anything can fail: every failure but the iteration limit
  // leaves x_stop at the start.
  x_stop = x_start;
  const int n = rows(x_start);

  if (check_derivatives) {
    // The qualified call to df runs the central differences even if the function object overrides
    // df, so the gradient from get_F is compared with a numerical one.
    realmat f0;
    realmat F0;
    realmat J;
    // A failed difference would leave J partly unset; it counts as a failed
    // evaluation.
    if (!func->get_F(x_start, f0, F0) || !func->nleqns_base::df(x_start, J)) {
      termination_code = 12;
      report("function evaluation failed");
      return false;
    }
    if (detail)
      *os << starbox("/F0 and F1//", '/') << F0 << J;
    double s = 0.0;
    for (int i = 1; i <= n; ++i) {
      // 0.001 + F_i with the sign of F_i; only its magnitude matters here.
      const double den = 0.001 + std::fabs(F0[i]);
      s += std::fabs((J[i] - F0[i]) / den);
    }
    // The limit grows with the dimension: for n = 4 the summed relative differences may reach
    // 0.002. Exceeding it only produces a report; the minimisation still goes ahead.
    if (s > 0.001 * std::sqrt(static_cast<double>(n)))
      report("derivatives seem wrong");
  }

  realmat x = x_start;
  realmat f;
  realmat F;
  if (!func->get_F(x, f, F)) {
    termination_code = 12;
    report("function evaluation failed");
    return false;
  }
  if (!std::isfinite(f[1])) {
    termination_code = 13;
    report("function evaluates to INF or NaN");
    return false;
  }
  if (!all_finite(F)) {
    termination_code = 14;
    report("derivative evaluates to INF or NaN");
    return false;
  }

  if (!H_set) {
    // With the identity the first direction is -F', plain steepest descent.
    H = identity(n);
  } else if (rows(H) != n || cols(H) != n) {
    report("H matrix set to wrong dimensions, reset to identity");
    H = identity(n);
  }

  // For a value of 3 the floor is 3 - 4 * 0.5 = 1, for -3 it is -5; the added 1 keeps it below the
  // value even at 0.
  if (!lower_bound_set)
    lower_bound = f[1] - (std::fabs(f[1]) + 1.0) * 0.5;

  realmat d = -(H * T(F));
  if (!all_finite(d)) {
    termination_code = 15;
    report("direction evaluates to INF or NaN");
    return false;
  }

  linesrch ls(*func);
  ls.set_warning_messages(warning_messages);
  // The line search must be much finer than the outer stopping rule: tol = 1e-8 gives 1e-16, while
  // a loose tol of 1e-3 is capped at 1e-13.
  const double tol2 = tol * tol;
  ls.set_solution_tolerance(tol2 < 1e-13 ? tol2 : 1e-13);

  realmat x1;
  realmat f1;
  realmat F1;

  // One search from (x, f, F) along d with initial guess 1; a failed or
  // non-finite evaluation is retried with halved initial guesses.
  auto search = [&]() {
    // The retries start from 0.5, 0.25, 0.125, 0.0625 and 0.03125. Other failure codes are not
    // retried.
    double alpha = 1.0;
    ls.set_initial_guess(alpha);
    ls.search(d, lower_bound, x, f, F, x1, f1, F1);
    termination_code = ls.get_termination_code();
    for (int attempt = 0;
         attempt < 5 && alpha > 1e-13 && (termination_code == 2 || termination_code == 3);
         ++attempt) {
      report("attempt NaN recovery");
      alpha = alpha / 2.0;
      ls.set_initial_guess(alpha);
      ls.search(d, lower_bound, x, f, F, x1, f1, F1);
      termination_code = ls.get_termination_code();
    }
  };

  search();
  // Codes 0 and 1 both leave a usable point in x1, f1 and F1; from 2 on the search has failed.
  if (termination_code >= 2) {
    report("line search failed at iter = 0");
    return false;
  }

  if (output) {
    *os << starbox("/Primary Iterations//", '/') << '\n';
    *os << rule << "\t     iter         objective function           (repeated)  code \n" << rule;
    *os << '\n';
    table_row(0, f1[1], termination_code);
    os->flush();
  }

  realmat x_old;
  realmat F_old;
  for (int t = 1;; ++t) {
    iter_count = t;
    // The first search ran before the loop, so x1 holds a searched point here even when iter_limit
    // is 0.
    if (t > iter_limit) {
      termination_code = 11;
      report("iteration limit reached/x_stop contains a tentative solution");
      if (detail) {
        *os << starbox("/Iteration limit reached//", '/') << '\n';
        *os << starbox("/Tentative solution/x, f ,F//", '/') << x1 << f1 << F1;
        *os << "\n\t Line search termination code = " << ls.get_termination_code() << '\n';
      }
      x_stop = x1;
      return false;
    }

    // Save the old point before overwriting it: the update needs both differences, and the next
    // search refills x1, f1 and F1.
    x_old = x;
    F_old = F;
    x = x1;
    f = f1;
    F = F1;

    // After code 1 the search stopped on its interval tolerance without an acceptable step, so H
    // is carried over unchanged.
    if (termination_code == 0)
      bfgs_update(H, x - x_old, F - F_old);

    // The update above used the gradient from the line search; the direction, the floor and the
    // stopping test below use the values of this evaluation.
    if (!func->get_F(x, f, F)) {
      termination_code = 16;
      report("function evaluation failed");
      return false;
    }

    if (detail) {
      *os << "\n\t Iteration = " << t << '\n';
      *os << starbox("/x, f, and F//", '/') << x << f << F;
    }

    d = -(H * T(F));
    if (detail) {
      *os << starbox("/Full BFGS step//", '/') << d << H << F;
      os->flush();
    }
    if (!all_finite(d)) {
      termination_code = 17;
      report("direction evaluates to INF or NaN");
      return false;
    }

    if (!lower_bound_set)
      lower_bound = f[1] - (std::fabs(f[1]) + 1.0) * 0.5;
    search();
    if (termination_code >= 2) {
      report("line search failed");
      return false;
    }

    if (output)
      table_row(t, f1[1], termination_code);

    const double f_current = f[1];
    const double f_new = f1[1];
    // At f = 2 and the default tol, a decrease below about 6.3e-7 stops the run. The 1e-13 keeps
    // the threshold positive when f is 0 and tol is not, so a zero decrease still meets the strict
    // comparison.
    if (f_current - f_new < (std::fabs(f_current) + 1e-13) * tol) {
      if (output)
        *os << '\n' << rule;
      if (detail) {
        *os << starbox("/Solution found/x, f ,F//", '/') << x1 << f1 << F1;
        *os << "\n\t Line search termination code = " << termination_code << '\n';
      }
      x_stop = x1;
      return true;
    }
  }
}

} // namespace libcpp
