// Auxiliary density library: the Hermite-series density and the location,
// coefficient and scale functions of the auxiliary model, and the
// squashing functions of its transformation.
#ifndef LIBHESK_LIBHESK_H
#define LIBHESK_LIBHESK_H

#include "afunc.h"
#include "drinv.h"
#include "factor.h"
#include "heskden.h"
#include "libcpp.h"
#include "rfunc.h"
#include "squash.h"
#include "storage.h"
#include "ufunc.h"

#endif // LIBHESK_LIBHESK_H
