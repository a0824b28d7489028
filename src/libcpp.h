// Matrix and numerics library: dense matrices, integer vectors, Kronecker
// products, matrix files, inverses and decompositions, random variates,
// distribution functions, report formatting, the polynomial basis and the
// BFGS minimiser, with the error and warning channel.
#ifndef LIBCPP_LIBCPP_H
#define LIBCPP_LIBCPP_H

#include "cutstr.h"
#include "dcnd.h"
#include "dginv.h"
#include "dgmcpy.h"
#include "dgmpnt.h"
#include "dgmprd.h"
#include "dpsdsol.h"
#include "dsolve.h"
#include "dsvd.h"
#include "dsweep.h"
#include "edf.h"
#include "edfobj.h"
#include "fmt.h"
#include "gchirv.h"
#include "intvec.h"
#include "kronprd.h"
#include "liberr.h"
#include "linesrch.h"
#include "nleqns.h"
#include "nlopt.h"
#include "poly.h"
#include "psdsol.h"
#include "ran.h"
#include "realmat.h"
#include "solve.h"
#include "starbox.h"
#include "svd.h"
#include "unsk.h"

#endif // LIBCPP_LIBCPP_H
