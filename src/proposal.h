// Proposal moves of the chain. group_move picks one parameter group with
// probability proportional to its frequency and adds a N(0, V) step to its
// coordinates; conditional_move picks one free parameter with equal
// probability and moves it by its normal regression on the other free
// parameters (Anderson, An Introduction to Multivariate Statistical
// Analysis, section 2.5), plus a shock of the conditional standard deviation.
#ifndef LIBDORL_PROPOSAL_H
#define LIBDORL_PROPOSAL_H

#include <iosfwd>
#include <vector>

#include "intvec.h"
#include "mcmc.h"
#include "realmat.h"

namespace libdorl {

// Validates a proposal definition: groups not empty, frequencies finite and
// not negative, every index 1..total named exactly once, each Vmat square of
// its group's order with finite elements and a positive diagonal. True, or
// the first failing test is raised through liberr::error.
bool check_prop_def(std::vector<prop_group> prop_def);

class group_move : public proposal_base {
private:
  struct prop_aux {
    double prob = 0.0;       // freq over the sum of freq
    realmat Vfactor;         // U diag(sqrt s) of the symmetrised Vmat
    realmat Vinv;            // W diag(1/s) U', its inverse
    double normalizer = 0.0; // 1/((2 pi)^(k/2) sqrt(s_1 ... s_k))
  };

  std::vector<prop_group> prop_def;
  int lrho;
  int ngroups;
  std::vector<prop_aux> aux;

public:
  explicit group_move(std::vector<prop_group> prop_def);
  // Density of draw standing at rho_old producing rho_new.
  density_value operator()(const realmat& rho_old, const realmat& rho_new) override;
  // One uniform to choose the group, then one normal per coordinate of it.
  void draw(int& seed, const realmat& rho_old, realmat& rho_new) override;
  int len_rho() override;
  ~group_move() override;
};

class conditional_move : public proposal_base {
private:
  struct possible_move {
    int dependent = 0;    // 1-based index of the parameter moved
    intvec independent;   // the free list with the move's own position 0
    double offset = 0.0;  // -coefficients' mu_x
    realmat coefficients; // (nmoves - 1) x 1 regression coefficients, 0 where dropped
    double cond_scale = 0.0;
  };

  int lrho;
  int nmoves;
  std::vector<possible_move> moves;

public:
  // With print set, the regressions are reported to detail.
  conditional_move(std::vector<prop_group> prop_def, std::ostream& detail, bool print);
  density_value operator()(const realmat& rho_old, const realmat& rho_new) override;
  // One uniform to choose the move, then one normal.
  void draw(int& seed, const realmat& rho_old, realmat& rho_new) override;
  int len_rho() override;
  ~conditional_move() override;
};

} // namespace libdorl

#endif // LIBDORL_PROPOSAL_H
