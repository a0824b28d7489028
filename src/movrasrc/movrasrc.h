// Estimation program: the MOVRA parameter file with its proposal groups,
// the criteria and the run's output.
#pragma once

#include "libdorl.h"
#include "movraparms.h"
#include "prop_groups.h"
