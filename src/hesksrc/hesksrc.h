// Auxiliary model fitting: the HESK parameter file with its records, the
// data reader and transformation, the auxiliary log-likelihood with its
// score and information, and the fitting step's reports. Starts with the
// auxiliary density library it builds on.
#ifndef HESKSRC_HESKSRC_H
#define HESKSRC_HESKSRC_H

#include "libhesk.h"

#include "ancillary.h"
#include "control.h"
#include "datread.h"
#include "fields.h"
#include "heskll.h"
#include "heskparms.h"
#include "leverage.h"
#include "parmfile.h"
#include "plot.h"
#include "recursion.h"
#include "resmusig.h"
#include "simulate.h"
#include "sumry.h"
#include "trnfrm.h"

#endif // HESKSRC_HESKSRC_H
