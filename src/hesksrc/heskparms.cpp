// Default construction of the HESK parameter records: every numeric and
// truth field 0, strings, field list and matrices empty.
#include "heskparms.h"

namespace hesk {

optparms::optparms()
    : pname(), heskver(0.0), itmax0(0), itmax1(0), toler(0.0), print(false), task(0), extra(0),
      sfac(0.0), iseed(0), ngrid(0), kilse(false) {}

datparms::datparms() : M(0), n(0), drop(0), cond(0), reread(false), dsn(), fields() {}

tranparms::tranparms() : useold(false), diag(false), squash(0), inflec(0.0), mean(), variance() {}

} // namespace hesk
