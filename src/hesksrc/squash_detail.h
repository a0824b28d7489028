// The squash that turns a series in normalized units into its conditioning
// copy: code 1 the transformation's spline, 2 its logistic, any other code
// none (the series conditions on itself).
#ifndef HESKSRC_SQUASH_DETAIL_H
#define HESKSRC_SQUASH_DETAIL_H

#include "realmat.h"
#include "trnfrm.h"

namespace hesk {
namespace detail {

// True when the code names a squash, so that the conditioning series
// differs from the series itself.
inline bool squashes(int squash) { return squash == 1 || squash == 2; }

// x := the squash of x named by the code; other codes leave x unchanged.
inline void apply_squash(const trnfrm& tr, int squash, realmat& x) {
  if (squash == 1)
    tr.spline(x);
  else if (squash == 2)
    tr.logistic(x);
}

} // namespace detail
} // namespace hesk

#endif // HESKSRC_SQUASH_DETAIL_H
