// Scale function of the auxiliary model: an ARCH/GARCH-type recursion for the
// conditional variance of the ly-vector y, H_t = S0 S0' + ARCH terms of the
// squashed residuals e = g(y - u) + leverage terms of max0(coefficient * e) +
// GARCH terms of G_{t-i} + level terms of x, returning the packed upper factor
// R (H = R R') with its exact Jacobians with respect to the variance
// parameters and, through the lagged locations u, to b0 and vec(B).
#ifndef LIBHESK_RFUNC_H
#define LIBHESK_RFUNC_H

#include <vector>

#include "kronprd.h"
#include "realmat.h"

namespace libhesk {

class rfunc {
public:
  // One ARCH or leverage lag: the observation, its location and the
  // location's derivatives with respect to b0 and vec(B).
  struct sE_k {
    realmat y;
    realmat u;
    realmat iuwb0;
    kronprd iduwB;
    bool initial;
    sE_k();
    sE_k(const realmat& y, const realmat& u, const realmat& iuwb0, const kronprd& iduwB,
         bool initial);
    sE_k(const sE_k&) = default;
    sE_k& operator=(const sE_k& other); // copies into the existing storage
  };

  // One GARCH lag: the variance matrix stored for it and the Jacobians of
  // vec(H) (ly^2 rows) that stood with it.
  struct sH_k {
    realmat H;
    realmat dHdb0;
    realmat dHdB;
    realmat dHdR0;
    realmat dHdP;
    realmat dHdQ;
    realmat dHdV;
    realmat dHdW;
    bool initial;
    sH_k();
    sH_k(const realmat& H, const realmat& dHdb0, const realmat& dHdB, const realmat& dHdR0,
         const realmat& dHdP, const realmat& dHdQ, const realmat& dHdV, const realmat& dHdW,
         bool initial);
    sH_k(const sH_k&) = default;
    sH_k& operator=(const sH_k& other); // copies into the existing storage
  };

  // One level-effect lag: the conditioning vector.
  struct sX_k {
    realmat x;
    bool initial;
    sX_k();
    sX_k(const realmat& x, bool initial);
    sX_k(const sX_k&) = default;
    sX_k& operator=(const sX_k& other); // copies into the existing storage
  };

private:
  // Dimensions and the squash of the residuals.
  int ly;
  int lx;
  int squash;
  double inflec;
  // The packed factor of the last step and the constant term's packed R0.
  int lR;
  realmat R;
  realmat R0;
  // ARCH block: lags, type ('s', 'd', 'f') and the coefficient matrix.
  int p;
  char Ptype;
  int rowsP;
  int colsP;
  realmat P;
  // GARCH block.
  int q;
  char Qtype;
  int rowsQ;
  int colsQ;
  realmat Q;
  // Leverage block.
  int v;
  char Vtype;
  int rowsV;
  int colsV;
  realmat V;
  // Level-effect block.
  int w;
  char Wtype;
  int rowsW;
  int colsW;
  realmat W;
  // The parameter column of get_Rparms.
  int lRparms;
  mutable realmat Rparms;
  // Lag records of the blocks, entry 0 the most recent.
  std::vector<sE_k> P_state;
  std::vector<sH_k> Q_state;
  std::vector<sE_k> V_state;
  std::vector<sX_k> W_state;
  // The factorization failure is warned once per object.
  bool warn_once;

  // Scratch of the step, kept so that a step allocates nothing once the
  // shapes are settled. Not part of the model: a copy starts with its own
  // empty scratch and assignment leaves the target's scratch alone.
  struct workspace {
    realmat S0, C, H, dCdR0, J;
    realmat R0c;                            // the R0 that S0, C and dCdR0 were formed for
    bool c_ready = false, dc_ready = false; // S0 and C, and dCdR0, are formed
    realmat dHdb0, dHdB, dHdR0, dHdP, dHdQ, dHdV, dHdW;
    std::vector<double> e, g1, z, wv, om, M, T1, D, F, Bw, Kc, Nrow;
    bool has_b0 = false, has_B = false; // location derivatives formed in this call
    int nb0 = 0, nB = 0;                // their column counts
    int sized_n = 0;                    // the vectors above have the sizes of ly = sized_n
    bool sized_jac = false;             // and those of the Jacobians too
    workspace() = default;
    workspace(const workspace&) {}
    workspace& operator=(const workspace&) {
      c_ready = dc_ready = false;
      return *this;
    }
  };
  workspace ws;

  void make_private();
  // The step with Jacobians when jac is true, else the value-only step: the
  // blocks below in this order, each adding to H and its Jacobians in ws.
  // step_n and the parts with N run with ly = N fixed when N > 0.
  void step(const realmat& y, const realmat& u, const realmat& x, const realmat* iuwb0,
            const kronprd* iduwB, bool jac);
  template <int N>
  void step_n(const realmat& y, const realmat& u, const realmat& x, const realmat* iuwb0,
              const kronprd* iduwB, bool jac);
  void start_step(bool jac);
  void constant_term(bool jac);
  void form_constant();
  void form_constant_jacobian();
  template <int N>
  void arch_terms_n(const realmat& y, const realmat& u, const realmat* iuwb0, const kronprd* iduwB,
                    bool jac);
  template <int N>
  void leverage_terms_n(const realmat& y, const realmat& u, const realmat* iuwb0,
                        const kronprd* iduwB, bool jac);
  template <int N> void garch_terms_n(bool jac);
  void level_terms(const realmat& x, bool jac);
  void factor_step();
  // Parts shared by the ARCH and leverage blocks.
  void push_lag(std::vector<sE_k>& st, const realmat& y, const realmat& u, const realmat* iuwb0,
                const kronprd* iduwB, bool jac);
  void residuals(const sE_k& rec);
  template <int N> void location_chain_n(const sE_k& rec);

public:
  rfunc();
  rfunc(int ly, int lx, int squash, double inflec, int p, char Ptype, int q, char Qtype, int v,
        char Vtype, int w, char Wtype);
  // Nesting: a model of the given orders carrying the coefficients and R0 it
  // shares with old; warns "models not nested" when old holds coefficients
  // that the new model cannot hold.
  rfunc(const rfunc& old, int ly, int lx, int squash, double inflec, int p, char Ptype, int q,
        char Qtype, int v, char Vtype, int w, char Wtype);
  rfunc(const rfunc&) = default;
  rfunc& operator=(const rfunc&) = default;

  // Every lag record back to initial (before the first period of a pass).
  void initialize_state();
  // R0 packed, then vec P, vec Q, vec V, vec W of the blocks present
  // (lRparms x 1); valid until the object changes or the next call.
  const realmat& get_Rparms() const;
  // Scatters the first lRparms elements of a column in get_Rparms order.
  void set_Rparms(const realmat& Rparms);

  // Value-only step: y and u (ly x 1) of the previous period, x (lx x 1)
  // the previous conditioning vector; returns R (lR x 1), the packed factor.
  const realmat& operator()(const realmat& y, const realmat& u, const realmat& x);
  // Step with Jacobians: each output has lR rows and one column per
  // parameter (dRdb0, dRdB only when p > 0 and the location derivative is
  // not empty; dRdP, dRdQ, dRdV, dRdW only when the block is present);
  // outputs not written keep what the caller passed in.
  const realmat& operator()(const realmat& y, const realmat& u, const realmat& x,
                            const realmat& iuwb0, const kronprd& iduwB, realmat& dRdb0,
                            realmat& dRdB, realmat& dRdR0, realmat& dRdP, realmat& dRdQ,
                            realmat& dRdV, realmat& dRdW);
  // Packing form: dRdRparms (lR x lRparms) is dR/dRparms in get_Rparms order.
  const realmat& operator()(const realmat& y, const realmat& u, const realmat& x,
                            const realmat& iuwb0, const kronprd& iduwB, realmat& dRdb0,
                            realmat& dRdB, realmat& dRdRparms);

  int get_ly() const { return ly; }
  int get_lx() const { return lx; }
  int get_squash() const { return squash; }
  double get_inflec() const { return inflec; }
  int get_lR() const { return lR; }
  int get_p() const { return p; }
  char get_Ptype() const { return Ptype; }
  int get_rowsP() const { return rowsP; }
  int get_colsP() const { return colsP; }
  int get_q() const { return q; }
  char get_Qtype() const { return Qtype; }
  int get_rowsQ() const { return rowsQ; }
  int get_colsQ() const { return colsQ; }
  int get_v() const { return v; }
  char get_Vtype() const { return Vtype; }
  int get_rowsV() const { return rowsV; }
  int get_colsV() const { return colsV; }
  int get_w() const { return w; }
  char get_Wtype() const { return Wtype; }
  int get_rowsW() const { return rowsW; }
  int get_colsW() const { return colsW; }
  int get_lRparms() const { return lRparms; }
  bool get_warn_once() const { return warn_once; }
  const realmat& get_R() const { return R; }
  const realmat& get_R0() const { return R0; }
  const realmat& get_P() const { return P; }
  const realmat& get_Q() const { return Q; }
  const realmat& get_V() const { return V; }
  const realmat& get_W() const { return W; }
};

} // namespace libhesk

#endif // LIBHESK_RFUNC_H
