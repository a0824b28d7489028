// Quasi-Newton minimiser of a scalar function object: directions
// d = -H F' from an inverse-Hessian approximation H kept by the BFGS update,
// steps from the line search, a relative stopping rule on the decrease of
// the value, and numbered termination codes.
// BFGS update of the inverse Hessian: Nocedal and Wright, Numerical
// Optimization, 2nd ed., section 6.1.
#ifndef NLOPT_H
#define NLOPT_H

#include <iosfwd>
#include <string>

#include "nleqns.h"
#include "realmat.h"

namespace libcpp {

class nlopt {
private:
  nleqns_base* func; // not owned; must outlive the minimiser
  double tol;
  int iter_limit;
  int iter_count;
  int termination_code;
  bool output;
  bool detail;
  std::ostream* os;
  bool check_derivatives;
  bool warning_messages;
  bool lower_bound_set;
  double lower_bound;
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

#endif
