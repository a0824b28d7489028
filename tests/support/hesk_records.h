// Test support: the HESK parameter records the tests of the auxiliary model
// start from. Each builder fills a valid record; a test changes the members
// its case is about.
#ifndef TESTS_SUPPORT_HESK_RECORDS_H
#define TESTS_SUPPORT_HESK_RECORDS_H

#include "heskparms.h"
#include "realmat.h"

namespace testsupport {

// Optimisation settings of a small project: seed 740726, 50 grid points.
inline hesk::optparms opt_record() {
  hesk::optparms op;
  op.pname = "project_10";
  op.heskver = 9.0;
  op.itmax0 = 15;
  op.itmax1 = 385;
  op.toler = 1e-8;
  op.print = false;
  op.task = 0;
  op.extra = 0;
  op.sfac = 1.0;
  op.iseed = 740726;
  op.ngrid = 50;
  op.kilse = true;
  return op;
}

// M series of n observations, the first drop of which only start the lags;
// the other members keep their defaults.
inline hesk::datparms data_record(int M, int n, int drop) {
  hesk::datparms dp;
  dp.M = M;
  dp.n = n;
  dp.drop = drop;
  return dp;
}

// Normalisation by mean 0 and variance I, no squash.
inline hesk::tranparms identity_tran(int M, bool useold, bool diag, double inflec) {
  hesk::tranparms tp;
  tp.useold = useold;
  tp.diag = diag;
  tp.squash = 0;
  tp.inflec = inflec;
  tp.mean = realmat(M, 1, 0.0);
  tp.variance = realmat(M, M, 0.0);
  for (int i = 1; i <= M; ++i)
    tp.variance(i, i) = 1.0;
  return tp;
}

} // namespace testsupport

#endif
