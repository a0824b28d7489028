// Residual report of the fitted auxiliary model: for each observation after
// drop, the standardized residual e = S (y - mu) with S an inverse square
// root of the conditional variance (task 1), the conditional mean in raw
// units (task 2), or the upper triangle of the conditional variance in raw
// units (any other task); one %26.17e value per line.
#ifndef HESKSRC_RESMUSIG_H
#define HESKSRC_RESMUSIG_H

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

class resmusig : public ancillary_base {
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
  resmusig(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
           libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t);
  void set_XY(const realmat* x, const realmat* y) override;
  bool initialize(std::ostream* output) override; // false for a null stream
  bool calculate() override;                      // false without an output stream
  bool finalize() override;
};

} // namespace hesk

#endif // HESKSRC_RESMUSIG_H
