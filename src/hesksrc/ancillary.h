// Ancillary reports of the fitting step: after the auxiliary model has been
// fitted, a report reruns its one-step-ahead recursion over the data and
// writes plain numbers (standardized residuals, conditional moments, a
// simulated path, a density plot, a news-impact table) to a caller's stream.
// Calling order: construct, set_XY, initialize, calculate, finalize.
#ifndef HESKSRC_ANCILLARY_H
#define HESKSRC_ANCILLARY_H

#include <ostream>

#include "realmat.h"

namespace hesk {

class ancillary_base {
public:
  // X is the conditioning series, Y the density series (normalized data);
  // both M x n, kept alive by the caller.
  virtual void set_XY(const realmat* X, const realmat* Y) = 0;
  // Stores the output stream; true when it is usable.
  virtual bool initialize(std::ostream* out) = 0;
  // Runs the report from reset lag states; true when the stream is still good.
  virtual bool calculate() = 0;
  // True when the stream is good; writes, flushes and closes nothing.
  virtual bool finalize() = 0;
  virtual ~ancillary_base() {}
};

} // namespace hesk

#endif // HESKSRC_ANCILLARY_H
