// The user model of the Monte-Carlo study and its moment criterion. iv_usrmod
// is a two-parameter model whose simulation, statistics and bootstrap sample
// are rho itself, with a flat prior on positive parameters. iv_objfun treats
// its argument as (xi, 100 sigma) of a generalized Pareto law of transformed
// jumps, sums the scores of each period's jumps and returns (c/2) mbar' S^-1 mbar
// for the mean score mbar over c jumps and the scores' covariance S (Hansen 1982).
#ifndef MOVRAUSR_MOVRAUSR_H
#define MOVRAUSR_MOVRAUSR_H

#include <ostream>
#include <string>
#include <vector>

#include "mcmc.h"
#include "realmat.h"

namespace movra {

class iv_usrmod : public libdorl::usrmod_base {
private:
  realmat rho; // current parameter vector

public:
  // Neither argument is used; rho starts as 2 x 1 zeros.
  iv_usrmod(const std::vector<std::string>& pfvec, std::ostream& detail);
  int len_rho() override;
  int len_stats() override;
  bool gen_sim(realmat& sim) override;                 // sim := rho
  bool gen_sim(realmat& sim, realmat& stats) override; // stats := rho, sim := stats
  bool gen_bootstrap(realmat& boot) override;          // boot := rho, one column
  void get_rho(realmat& r) override;
  void set_rho(const realmat& r) override; // any shape, no check
  bool support(const realmat& r) override;
  density_value prior(const realmat& r, const realmat& stats) override; // flat: (true, 0)
  void write_usrvar(const char* filename) override;                     // writes nothing
  ~iv_usrmod() override;
};

class iv_objfun : public libdorl::objfun_base {
private:
  realmat X;     // period table, one row per period; the jump counts in its columns
  realmat jumps; // the jumps of all periods in period order
  realmat W0;    // 2 x 2 identity, reported only
  realmat parms; // 2 x 1, set by set_parms, never read

public:
  iv_objfun(); // ends the run
  // Reads the period table and the jump file of the working directory and
  // writes the model's report to detail; the parameter file name is not used.
  iv_objfun(const char* pfname, std::ostream& detail);
  iv_objfun(const iv_objfun& other);
  iv_objfun& operator=(const iv_objfun& other);
  void set_parms(const realmat& p) override; // p must be 2 x 1
  // The criterion at sim = (xi, 100 sigma); not a number when the score sums
  // are not finite or no period enters S.
  double operator()(const realmat& sim) const override;
  libdorl::objfun_base* new_objfun() override;          // heap copy owned by the caller
  void delete_objfun(libdorl::objfun_base* p) override; // null is ignored
  ~iv_objfun() override;
};

} // namespace movra

#endif // MOVRAUSR_MOVRAUSR_H
