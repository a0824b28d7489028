// MCMC estimation framework: user-model, criterion, likelihood, proposal,
// chain and posterior-summary interfaces with their implementations.
#ifndef LIBDORL_LIBDORL_H
#define LIBDORL_LIBDORL_H

#include "asymptotics.h"
#include "libcpp.h"
#include "likehood.h"
#include "mcmc.h"
#include "proposal.h"

#endif // LIBDORL_LIBDORL_H
