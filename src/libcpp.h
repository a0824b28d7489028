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
