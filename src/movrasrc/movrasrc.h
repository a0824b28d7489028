// Estimation program: the MOVRA parameter file with its proposal groups,
// the default and distribution-function criteria, the run's output files
// and the study loop. Starts with the layers it builds on, the MCMC
// framework and auxiliary model fitting.
#ifndef MOVRASRC_MOVRASRC_H
#define MOVRASRC_MOVRASRC_H

#include "hesksrc.h"
#include "libdorl.h"

#include "edf_objfun.h"
#include "movra_objfun.h"
#include "movraparms.h"
#include "prop_groups.h"
#include "run_output.h"
#include "run_study.h"

#endif // MOVRASRC_MOVRASRC_H
