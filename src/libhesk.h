// Auxiliary density library: the Hermite-series density and the location,
// coefficient and scale functions of the auxiliary model.
#ifndef LIBHESK_H
#define LIBHESK_H

#include "libcpp.h"
