// Auxiliary model fitting: the HESK parameter file with its records, the
// data reader and transformation, the auxiliary log-likelihood with its
// score and information, and the fitting step's reports.
#pragma once

#include "heskparms.h"
#include "libhesk.h"
#include "parmfile.h"
#include "recursion.h"
#include "ancillary.h"
#include "resmusig.h"
#include "simulate.h"
#include "plot.h"
#include "leverage.h"
