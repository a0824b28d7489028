// Auxiliary density library: the Hermite-series density and the location,
// coefficient and scale functions of the auxiliary model, and the
// squashing functions of its transformation.
#pragma once

#include "libcpp.h"
#include "ufunc.h"
#include "storage.h"
#include "drinv.h"
#include "factor.h"
#include "heskden.h"
#include "afunc.h"
#include "rfunc.h"
#include "squash.h"
