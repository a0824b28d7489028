// MCMC estimation framework: user-model, criterion, likelihood, proposal,
// chain and posterior-summary interfaces with their implementations.
#pragma once

#include "libcpp.h"
#include "mcmc.h"
#include "likehood.h"
