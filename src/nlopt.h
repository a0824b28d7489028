// Quasi-Newton minimiser of a scalar function object: directions
// d = -H F' from an inverse-Hessian approximation H kept by the BFGS update,
// steps from the line search, a relative stopping rule on the decrease of
// the value, and numbered termination codes.
// BFGS update of the inverse Hessian: Nocedal and Wright, Numerical
// Optimization, 2nd ed., section 6.1.
#ifndef LIBCPP_NLOPT_H
#define LIBCPP_NLOPT_H

#include <iosfwd>
#include <string>

#include "nleqns.h"
#include "realmat.h"

namespace libcpp {

// Termination codes left by minimize (0 to 8 are the line search's own):
//    0  converged; the last line search ended on an acceptable step   (true)
//    1  converged; the last line search ended on its interval tolerance (true)
//  2, 3 a line search's evaluation failed or was not finite, also after the
//       recovery with halved initial guesses                          (false)
//  4-8  a line search failed: iteration limits, failed or non-finite
//       evaluations while sectioning, not a descent direction          (false)
//   11  iteration limit reached; x_stop holds the last point           (false)
//   12  the evaluation at x_start failed                              (false)
//   13  the value at x_start is not finite                             (false)
//   14  an element of the gradient at x_start is not finite            (false)
//   15  an element of the first direction is not finite                (false)
//   16  the evaluation at a new point failed                          (false)
//   17  an element of a later direction is not finite                  (false)
class nlopt {
public:
  // The stopping tolerance unless set: the square root of 1e-13.
  static constexpr double default_tolerance = 3.162277660168379e-07;
  static constexpr int default_iter_limit = 100;

private:
  // The function minimised (not owned; must outlive the minimiser).
  nleqns_base* func;
  // Stopping rule, iteration limit and the outcome of the last minimize.
  double tol;
  int iter_limit;
  int iter_count;
  int termination_code;
  // Reports: the iteration table, the matrices at each stage, their stream.
  bool output;
  bool detail;
  std::ostream* os;
  // The gradient check at the start and the warning channel.
  bool check_derivatives;
  bool warning_messages;
  // The floor handed to the line search: -DBL_MAX at first; unless the
  // caller set it, each search puts it below the current value.
  bool lower_bound_set;
  double lower_bound;
  // The inverse-Hessian approximation, start and result.
  bool H_set;
  realmat H;

  // Writes m as a banner (output on) and as a warning (warnings on).
  void report(const std::string& m) const;
  // One row of the iteration table.
  void table_row(int t, double f, int code) const;

public:
  explicit nlopt(nleqns_base& f);

  // A tolerance of 0 or more is taken; a negative one is refused.
  void set_solution_tolerance(double t);
  void set_lower_bound(double b);
  void set_H_matrix(const realmat& h);
  void set_iter_limit(int n) { iter_limit = n; }
  // A null stream pointer keeps the current report stream.
  void set_output(bool out, std::ostream* stream, bool det);
  void set_check_derivatives(bool on) { check_derivatives = on; }
  void set_warning_messages(bool on) { warning_messages = on; }
  int get_termination_code() const { return termination_code; }
  int get_iter_count() const { return iter_count; }
  realmat get_H_matrix() const { return H; }

  // Minimises from the column x_start. True when the stopping rule is met,
  // x_stop then the solution; at the iteration limit false with x_stop the
  // last point; on every other failure false with x_stop = x_start.
  bool minimize(const realmat& x_start, realmat& x_stop);
};

} // namespace libcpp

#endif // LIBCPP_NLOPT_H
