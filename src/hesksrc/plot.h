// Density plot report of the fitted auxiliary model: the conditional density
// of the observation after a conditioning set (the data up to cond, or the
// unconditional mean over every lag when cond is 0) on the grid
// (idx_1 inc_1, ..., idx_M inc_M), idx_j in -ngrid..ngrid, inc_j =
// sqrt(sig_jj) sfac / ngrid, centred at zero in raw units; the raw density is
// the normalized one times |det Rinv|, and its mass sums f vol over the grid.
#ifndef HESKSRC_PLOT_H
#define HESKSRC_PLOT_H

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

class plot : public ancillary_base {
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
  plot(optparms op, datparms dp, tranparms tp, libhesk::heskden hd, libhesk::afunc a,
       libhesk::ufunc u, libhesk::rfunc r, std::ostream& detail_stream, const trnfrm* t);
  void set_XY(const realmat* x, const realmat* y) override;
  bool initialize(std::ostream* output) override; // false for a null stream
  bool calculate() override;                      // false without an output stream
  bool finalize() override;
};

} // namespace hesk

#endif // HESKSRC_PLOT_H
