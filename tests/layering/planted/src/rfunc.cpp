#include "realmat.h"
#include "mcmc.h"
