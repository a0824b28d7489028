// MCMC estimation framework: user-model, criterion, likelihood, proposal,
// chain and posterior-summary interfaces with their implementations.
#ifndef LIBDORL_H
#define LIBDORL_H

#include "libcpp.h"
