// A program of heskcode3.o, libhesk.a and libcpp.a alone: it evaluates the
// auxiliary log-likelihood with its score and information and writes the
// fit report, and exits 0 when the value is the Gaussian log-likelihood
// computed outside and the report holds -2 times it.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "heskcode3_model.h"

int main() {
  heskcode3_check::model m;
  realmat score, info;
  const double v = m.ll.log_likehood(score, info);
  std::ostringstream report;
  m.ll.write_stats(report);
  const std::string text = report.str();
  const std::string label = "  -2 ln likelihood = ";
  const std::string::size_type at = text.find(label);
  if (at == std::string::npos)
    return 1;
  // The line holds the value in fixed (20 columns) and in exponent form.
  const double reported = std::strtod(text.c_str() + at + label.size() + 20, nullptr);
  const double expect = heskcode3_check::gaussian_log_likelihood;
  const bool value_ok = std::fabs(v - expect) <= 1e-12 * std::fabs(expect);
  const bool report_ok = reported == -2.0 * v;
  return value_ok && report_ok ? 0 : 1;
}
