// Line search for a scalar function object along a direction d from x0: the
// step alpha for phi(alpha) = f(x0 + alpha d) by bracketing and sectioning
// with safeguarded cubic interpolation, accepting a step with
// phi(alpha) <= phi(0) + rho alpha phi'(0) and |phi'(alpha)| <= -sigma phi'(0)
// (strong Wolfe conditions), or any step at or below a floor f_bar.
// Fletcher, Practical Methods of Optimization, 2nd ed., section 2.6.
#ifndef LIBCPP_LINESRCH_H
#define LIBCPP_LINESRCH_H

#include "nleqns.h"
#include "realmat.h"

namespace libcpp {

// Termination codes of search:
//   0  an acceptable step was found                          (the step)
//   1  sectioning stopped: the predicted change over the last
//      step fell below the solution tolerance               (the last step)
//   2  an evaluation failed while bracketing                 (0)
//   3  a value or slope was not finite while bracketing      (0)
//   4  bracketing exceeded the iteration limit               (0)
//   5  an evaluation failed while sectioning                 (0)
//   6  a value or slope was not finite while sectioning      (0)
//   7  sectioning exceeded the iteration limit               (0)
//   8  d is not a descent direction: phi'(0) > 0             (0)
class linesrch {
public:
  // Defaults of the fields that have setters.
  static constexpr double default_sigma = 0.1;
  static constexpr double default_solution_tolerance = 1e-13;
  static constexpr double default_initial_guess = 1.0;
  static constexpr int default_iter_limit = 100;

private:
  // The function searched (not owned).
  nleqns_base* func;
  // Slope condition |phi'(alpha)| <= -sigma phi'(0); the extrapolation
  // factor of the bracketing; the shares of the interval kept clear at its
  // good and its other end while sectioning; sufficient decrease
  // phi(alpha) <= phi(0) + rho alpha phi'(0).
  double sigma;
  double tau1;
  double tau2;
  double tau3;
  double rho;
  // Warnings of the setters.
  bool warning_messages;
  // Smallest predicted change worth another sectioning step, the first
  // trial step and the pass limit of each phase.
  double solution_tolerance;
  double initial_guess;
  int iter_limit;
  // The outcome of the last search.
  int termination_code;

public:
  explicit linesrch(nleqns_base& f);

  // Searches along the column d from x0 with value f0 (1 x 1) and gradient
  // F0 (1 x n). Returns the step, 0 on failure (termination codes 2 to 8);
  // x1, f1, F1 receive the last point evaluated. x1, f1, F1 may be the same
  // objects as x0, f0, F0.
  double search(const realmat& d, double f_bar, const realmat& x0, const realmat& f0,
                const realmat& F0, realmat& x1, realmat& f1, realmat& F1);

  // Setters leave the field unchanged on a refused value and warn only when
  // warning messages are on.
  void set_sigma(double s);
  void set_iter_limit(int n);
  void set_solution_tolerance(double tol);
  void set_initial_guess(double alpha);
  void set_warning_messages(bool on) { warning_messages = on; }
  int get_termination_code() const { return termination_code; }
};

} // namespace libcpp

#endif // LIBCPP_LINESRCH_H
