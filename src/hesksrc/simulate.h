// Simulation report of the fitted auxiliary model: the first drop observations
// of the data, then draws from the fitted conditional density, each fed
// back as the next lag, up to observation n + extra; raw units, one %26.17e
// value per line, observations in time order.
#ifndef HESKSRC_SIMULATE_H
#define HESKSRC_SIMULATE_H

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

class simulate : public ancillary_base {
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
  simulate(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
           libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t);
  void set_XY(const realmat* x, const realmat* y) override;
  bool initialize(std::ostream* output) override; // false for a null stream
  bool calculate() override;                      // false without an output stream
  bool finalize() override;
};

} // namespace hesk

#endif // HESKSRC_SIMULATE_H
