#include "mcmc.h"
