// Leverage (news-impact) report of the fitted auxiliary model: for shocks
// s = -5.0, -4.9, ..., 5.0 to the first element of the lagged observation,
// the conditional variance of y_t in raw units averaged over t = drop+1..n,
// (1/(n-drop)) sum_t Var(y_t | y_{t-1} + s e_1, past), packed upper triangle.
#ifndef HESKSRC_LEVERAGE_H
#define HESKSRC_LEVERAGE_H

#include <ostream>

#include "afunc.h"
#include "ancillary.h"
#include "heskden.h"
#include "heskparms.h"
#include "realmat.h"
#include "rfunc.h"
#include "trnfrm.h"
#include "ufunc.h"

namespace hesk {

class leverage : public ancillary_base {
private:
  optparms opm;
  datparms dpm;
  tranparms tpm;
  libhesk::heskden den;
  libhesk::afunc af;
  libhesk::ufunc uf;
  libhesk::rfunc rf;
  std::ostream* detail;
  const trnfrm* tr;
  const realmat* X;
  const realmat* Y;
  std::ostream* out;

public:
  leverage(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
           libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t);
  void set_XY(const realmat* x, const realmat* y) override;
  bool initialize(std::ostream* output) override; // false for a null stream
  bool calculate() override;                      // false without an output stream
  bool finalize() override;
};

} // namespace hesk

#endif // HESKSRC_LEVERAGE_H
