// Estimation program: the MOVRA parameter file with its proposal groups,
// the criteria and the run's output.
#pragma once

#include "edf_objfun.h"
#include "libdorl.h"
#include "movra_objfun.h"
#include "movraparms.h"
#include "prop_groups.h"
