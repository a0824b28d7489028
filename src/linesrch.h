// Line search for a scalar function object along a direction d from x0: the
// step alpha for phi(alpha) = f(x0 + alpha d) by bracketing and sectioning
// with safeguarded cubic interpolation, accepting a step with
// phi(alpha) <= phi(0) + rho alpha phi'(0) and |phi'(alpha)| <= -sigma phi'(0)
// (strong Wolfe conditions), or any step at or below a floor f_bar.
// Fletcher, Practical Methods of Optimization, 2nd ed., section 2.6.
#ifndef LINESRCH_H
#define LINESRCH_H

#include "nleqns.h"
#include "realmat.h"

namespace libcpp {

class linesrch {
private:
  nleqns_base* func; // not owned
  double sigma;
  double tau1;
  double tau2;
  double tau3;
  double rho;
  bool warning_messages;
  double solution_tolerance;
  double initial_guess;
  int iter_limit;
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

#endif
