// Matrix and numerics library: dense matrices, integer vectors, Kronecker
// products, matrix files, inverses and decompositions, random variates,
// distribution functions, report formatting, the polynomial basis and the
// BFGS minimiser, with the error and warning channel.
#pragma once

#include "liberr.h"
#include "intvec.h"
#include "realmat.h"
#include "dgmpnt.h"
