// Matrix and numerics library: dense matrices, integer vectors, Kronecker
// products, matrix files, inverses and decompositions, random variates,
// distribution functions, report formatting, the polynomial basis and the
// BFGS minimiser, with the error and warning channel.
#pragma once

#include "liberr.h"
#include "ran.h"
#include "unsk.h"
#include "gchirv.h"
#include "fmt.h"
#include "starbox.h"
#include "cutstr.h"
#include "intvec.h"
#include "realmat.h"
#include "dgmpnt.h"
#include "edf.h"
#include "edfobj.h"
#include "poly.h"
#include "nleqns.h"
#include "linesrch.h"
#include "dcnd.h"
#include "dsweep.h"
#include "dsolve.h"
#include "dpsdsol.h"
#include "dsvd.h"
#include "dginv.h"
#include "svd.h"
#include "solve.h"
#include "psdsol.h"
#include "kronprd.h"
#include "dgmprd.h"
#include "dgmcpy.h"
#include "nlopt.h"
