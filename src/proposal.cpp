// Proposal definition check, grouped Gaussian moves and conditional-regression
// moves.
#include "proposal.h"

#include <cfloat>
#include <cmath>
#include <ostream>

#include "dsweep.h"
#include "liberr.h"
#include "psdsol.h"
#include "ran.h"
#include "starbox.h"
#include "svd.h"
#include "unsk.h"

namespace libdorl {

namespace {

// The double nearest sqrt(2 pi).
const double root_two_pi = 2.5066282746310007;

// x^k for k >= 0 by repeated squaring, least significant bit first.
double int_power(double x, int k) {
  // For k = 5, binary 101, y starts as x, x is squared to x^2 and skipped, then squared to x^4 and
  // multiplied in, giving x^5. For k = 0 the result is 1.
  unsigned int n = static_cast<unsigned int>(k);
  double y = (n % 2) ? x : 1.0;
  while (n >>= 1) {
    x = x * x;
    if (n % 2)
      y = y * x;
  }
  return y;
}

// 1, 2, ..., n with the listed positions set to 0: selecting by it keeps
// every row that a move leaves unchanged.
intvec unmoved_rows(int n, const intvec& moved) {
  // With n = 4 and moved = {2, 4} the result is {1, 0, 3, 0}. The positions in moved must lie in
  // 1..n, as they index the array directly; check_prop_def establishes this for the groups.
  intvec idx = seq(1, n);
  int* ix = ixptr(idx);
  const int* mv = ixptr(moved);
  for (int j = 0; j < len(moved); ++j)
    ix[mv[j] - 1] = 0;
  return idx;
}

} // namespace

// The groups together must name each parameter 1..total exactly once, and each Vmat must match its
// group. The first loop finds total, which the index check needs. Groups with frequency 0 are held
// to the same rules.
bool check_prop_def(std::vector<prop_group> prop_def) {
  if (prop_def.empty())
    liberr::error("Error, check_prop_def, empty proposal_def");

  int total = 0;
  for (const prop_group& g : prop_def) {
    if (len(g.gvec) < 1)
      liberr::error("Error, check_prop_def, empty gvec");
    if (g.freq < 0.0)
      liberr::error("Error, check_prop_def, negative freq");
    // A NaN or infinite frequency would make every move probability NaN.
    if (!std::isfinite(g.freq))
      liberr::error("Error, check_prop_def, freq not finite");
    total += len(g.gvec);
  }

  // With groups {1, 3} and {3}, total is 3 and mark ends as 1, 0, 3; position 2 is unset, which
  // exposes the repeated 3.
  intvec mark(total, 0);
  int* mk = ixptr(mark);
  for (const prop_group& g : prop_def) {
    const int* gv = ixptr(g.gvec);
    for (int j = 0; j < len(g.gvec); ++j) {
      if (gv[j] < 1 || gv[j] > total)
        liberr::error("Error, check_prop_def, some values of gvec out of range");
      mk[gv[j] - 1] = gv[j];
    }
  }
  // total counts the entries, so an index named twice leaves another unset.
  for (int i = 0; i < total; ++i)
    if (mk[i] != i + 1)
      liberr::error("Error, check_prop_def, some values of gvec not set");

  for (const prop_group& g : prop_def) {
    const int k = len(g.gvec);
    if (rows(g.Vmat) != k || cols(g.Vmat) != k)
      liberr::error("Error, check_prop_def, Vmat wrong size");
    const double* v = xptr(g.Vmat);
    // Element j * k + j is the j-th diagonal entry, counting from 0.
    for (int j = 0; j < k; ++j)
      if (v[j * k + j] <= 0.0)
        liberr::error("Error, check_prop_def, variances must be postive.");
    // A NaN or infinite element would pass the rank test as garbage.
    for (int j = 0; j < k * k; ++j)
      if (!std::isfinite(v[j]))
        liberr::error("Error, check_prop_def, Vmat not finite");
  }
  return true;
}

// ---------------------------------------------------------------------------
// Grouped Gaussian moves

group_move::group_move(std::vector<prop_group> def)
    : prop_def(std::move(def)), lrho(0), ngroups(0), aux() {
  // Comes first because everything below indexes by gvec and takes each Vmat to be square and of
  // its group's size.
  check_prop_def(prop_def);

  ngroups = static_cast<int>(prop_def.size());
  aux.resize(static_cast<size_t>(ngroups));
  double F = 0.0;
  for (const prop_group& g : prop_def) {
    lrho += len(g.gvec);
    F += g.freq;
  }
  // Every probability would be 0/0 (or finite/inf): no move could be chosen.
  if (F == 0.0)
    liberr::error("Error, group_move, all freq are zero");
  // Each freq is finite by now, but their sum can still overflow.
  if (!std::isfinite(F))
    liberr::error("Error, group_move, sum of freq not finite");

  for (int g = 0; g < ngroups; ++g) {
    const prop_group& pg = prop_def[static_cast<size_t>(g)];
    prop_aux& a = aux[static_cast<size_t>(g)];
    const int k = len(pg.gvec);

    // Averaging with the transpose makes S exactly symmetric: off-diagonal entries 0.2 and 0.4
    // both become 0.3.
    const realmat S = (realmat(T(pg.Vmat)) + pg.Vmat) / 2.0;
    realmat U, s, W;
    // All k singular values must count as nonzero at this tolerance, since the code below divides
    // by them.
    if (libcpp::svd(S, U, s, W, 1e-13) != k)
      liberr::error("Error, group_move, Vmat not a variance matrix");

    const double* sv = xptr(s);
    realmat root_s(k, 1);
    realmat recip_s(k, 1);
    for (int j = 0; j < k; ++j) {
      root_s[j + 1] = std::sqrt(sv[j]);
      recip_s[j + 1] = 1.0 / sv[j];
    }

    // c is the normalising constant of the Gaussian density, (2 pi)^(k/2) times the root of the
    // determinant of S. For one parameter with variance 4 it is 2.5066 * 2 = 5.013, and the
    // normalizer is 0.1995.
    double c = int_power(root_two_pi, k);
    for (int j = 1; j <= k; ++j)
      c *= root_s[j];

    realmat Wd = W;
    realmat Ud = U;
    for (int j = 1; j <= k; ++j)
      for (int i = 1; i <= k; ++i) {
        // Scaling column j turns W into W diag(1/s) and U into U diag(sqrt(s)). The first times U'
        // is the inverse of S; the second turns independent standard normals into a step with
        // variance S.
        Wd(i, j) *= recip_s[j];
        Ud(i, j) *= root_s[j];
      }

    // Frequencies 3 and 1 become probabilities 0.75 and 0.25.
    a.prob = pg.freq / F;
    a.normalizer = 1.0 / c;
    a.Vinv = Wd * T(U);
    a.Vfactor = Ud;
  }
}

group_move::~group_move() {}

int group_move::len_rho() { return lrho; }

// Picks one group at random and adds a correlated Gaussian step to its elements. The rest stay
// exact copies of rho_old, which operator() relies on when it works out which groups could have
// made a move.
void group_move::draw(int& seed, const realmat& rho_old, realmat& rho_new) {
  rho_new = rho_old;
  if (rows(rho_new) != lrho)
    liberr::error("Error, group_move, draw, bad rho");

  const double u = libcpp::ran(seed);
  // Rounding can leave the summed probabilities just below 1; a u above that sum falls to the last
  // group.
  int chosen = ngroups - 1;
  double cum = 0.0;
  for (int g = 0; g < ngroups; ++g) {
    // With probabilities 0.75 and 0.25, u = 0.8 passes the first group and stops at the second,
    // where cum reaches 1.
    cum += aux[static_cast<size_t>(g)].prob;
    if (cum >= u) {
      chosen = g;
      break;
    }
  }

  const intvec& gvec = prop_def[static_cast<size_t>(chosen)].gvec;
  const int k = len(gvec);
  realmat z(k, 1);
  for (int j = 1; j <= k; ++j)
    z[j] = libcpp::unsk(seed);
  const realmat step = aux[static_cast<size_t>(chosen)].Vfactor * z;
  for (int j = 1; j <= k; ++j)
    rho_new[gvec[j]] += step[j];
}

// Gives the log density of moving from rho_old to rho_new under the mixture that draw samples
// from. A group contributes only if everything outside it is unchanged, so several contribute when
// rho_new equals rho_old. Swapping the arguments gives the same density, because q depends on the
// difference only through its square.
density_value group_move::operator()(const realmat& rho_old, const realmat& rho_new) {
  if (rows(rho_old) != lrho)
    liberr::error("Error, group_move, bad rho_old");

  double sum = 0.0;
  int count = 0;
  bool flag = false;
  double single = -DBL_MAX;

  for (int g = 0; g < ngroups; ++g) {
    const intvec& gvec = prop_def[static_cast<size_t>(g)].gvec;
    const prop_aux& a = aux[static_cast<size_t>(g)];
    const intvec idx = unmoved_rows(lrho, gvec);
    // Exact equality is intended: draw copies the unmoved elements without any arithmetic.
    if (!(rho_old(idx, 1) == rho_new(idx, 1)))
      continue;
    const realmat d = rho_new(gvec, 1) - rho_old(gvec, 1);
    // For one parameter with variance 4 and a change of 2, q = 4 / 4 = 1; if the group has
    // probability 1, the log density is log(0.1995) - 0.5 = -2.112.
    const double q = (T(d) * (a.Vinv * d))[1];
    sum += std::exp(-0.5 * q) * (a.prob * a.normalizer);
    ++count;
    // flag and single describe the latest matching group and are used only when it is the sole
    // match. A probability of 0 is kept away from the logarithm.
    flag = false;
    if (a.prob > 0.0 && a.normalizer > 0.0) {
      flag = true;
      single = std::log(a.prob) + std::log(a.normalizer) - 0.5 * q;
    }
  }

  // The sum is zero when no group can explain the move, and also when the exponentials underflow;
  // both return false.
  if (sum == 0.0)
    return density_value(false, -DBL_MAX);
  if (count == 1)
    return density_value(flag, single);
  return density_value(true, std::log(sum));
}

// ---------------------------------------------------------------------------
// Conditional-regression moves

conditional_move::conditional_move(std::vector<prop_group> def, std::ostream& detail, bool print)
    : lrho(0), nmoves(0), moves() {
  check_prop_def(def);

  // A frequency here only separates free parameters from fixed ones: draw gives each free
  // parameter the same chance. lrho still counts the fixed ones, because rho contains them.
  for (const prop_group& g : def) {
    lrho += len(g.gvec);
    if (g.freq > 0.0)
      nmoves += len(g.gvec);
  }

  // Free parameters, group by group; no free group is the intvec length error.
  intvec free_list(nmoves);
  int pos = 0;
  for (const prop_group& g : def)
    if (g.freq > 0.0)
      for (int a = 1; a <= len(g.gvec); ++a)
        free_list[++pos] = g.gvec[a];

  // The joint normal model: each free group's mean and Vmat, no correlation
  // between groups, zeros for the fixed parameters.
  realmat mu(lrho, 1, 0.0);
  realmat Sigma(lrho, lrho, 0.0);
  for (const prop_group& g : def) {
    if (!(g.freq > 0.0))
      continue;
    const int k = len(g.gvec);
    for (int a = 1; a <= k; ++a) {
      mu[g.gvec[a]] = g.mean[a];
      for (int b = 1; b <= k; ++b)
        Sigma(g.gvec[b], g.gvec[a]) = g.Vmat(b, a);
    }
  }
  Sigma = (realmat(T(Sigma)) + Sigma) / 2.0;

  // Each free parameter is regressed on the other free ones, so one alone has no regressors.
  if (nmoves == 1)
    liberr::error("Error, conditional_move, need at least two parameters");

  moves.resize(static_cast<size_t>(nmoves));
  const int nx = nmoves - 1;
  for (int l = 1; l <= nmoves; ++l) {
    const int y = free_list[l];
    intvec I = free_list;
    I[l] = 0;

    const realmat mu_x = mu(I, 1);
    const double Vyy = Sigma(y, y);
    const realmat Vxy = Sigma(I, y);
    const realmat Vxx = Sigma(I, I);

    const realmat Vxx_inv = invpsd(Vxx, 1e-13);
    // B holds the regression coefficients of y on the other free parameters and s2 the variance
    // they leave unexplained. With unit variances and covariance 0.8, B = 0.8 and s2 = 1 - 0.64 =
    // 0.36.
    realmat B = Vxx_inv * Vxy;
    double s2 = Vyy - ((T(B) * Vxx) * B)[1];
    // Written as a negation so that a NaN is rejected too.
    if (!(s2 > 0.0))
      liberr::error("Error, conditional_move, bad prop_def");

    // Drop the coefficients whose t-ratio |B_i| / sqrt(Vxx_inv(i,i) s2) is
    // below one, and re-solve the normal equations without them.
    realmat Wxy = Vxy;
    realmat Wxx = Vxx;
    int dropped = 0;
    for (int i = 1; i <= nx; ++i) {
      // With unit variances, covariance 0.8 compares 0.6 with 0.8 and keeps the coefficient;
      // covariance 0.6 compares 0.8 with 0.6 and drops it. The tests use the first s2 and Vxx_inv
      // throughout, so the order of dropping has no effect.
      if (std::sqrt(Vxx_inv(i, i) * s2) > std::fabs(B[i])) {
        B[i] = 0.0;
        Wxy[i] = 0.0;
        for (int j = 1; j <= nx; ++j) {
          Wxx(i, j) = 0.0;
          Wxx(j, i) = 0.0;
        }
        ++dropped;
      }
    }
    // If every coefficient was dropped, B is already zero and there is nothing to solve. Otherwise
    // psdsol leaves the solution in Wxy.
    if (dropped < nx) {
      libcpp::psdsol(Wxx, Wxy, 1e-13);
      B = Wxy;
    }

    // Recomputed for the final B, as dropping regressors changes the unexplained variance. Vxx is
    // used because Wxx has had rows and columns zeroed.
    s2 = Vyy - ((T(B) * Vxx) * B)[1];
    if (!(s2 > 0.0))
      liberr::error("Error, conditional_move, bad prop_def");

    const realmat negB = -B;
    possible_move& mv = moves[static_cast<size_t>(l - 1)];
    mv.dependent = y;
    mv.independent = I;
    // Folding -B' mu_x into a constant lets draw and operator() get B'(x - mu_x) as offset + B'x.
    // With B = 0.8, mu_x = 2 and x = 3 that is -1.6 + 2.4 = 0.8.
    mv.offset = (T(negB) * mu_x)[1];
    mv.coefficients = B;
    mv.cond_scale = std::sqrt(s2);
  }

  if (print) {
    detail << libcpp::starbox("/Conditional Move Proposal Regression//", '/');
    for (const possible_move& mv : moves) {
      detail << "\n";
      detail << "\t dependent = " << mv.dependent << "\n";
      detail << "\t independent = "
             << "\n";
      // Skips the gap left by the dependent parameter. Dropped regressors are still listed, with
      // coefficient 0.
      for (int i = 1; i <= len(mv.independent); ++i)
        if (mv.independent[i] != 0)
          detail << "\t\t\t" << mv.independent[i] << "\n";
      detail << "\t coefficients = " << mv.coefficients << "\n";
      detail << "\t cond scale = " << mv.cond_scale << "\n";
    }
  }
}

conditional_move::~conditional_move() {}

int conditional_move::len_rho() { return lrho; }

// Changes one free parameter, chosen with equal probability, by the regression shift plus scaled
// normal noise. The shift is added to the parameter's old value, so this is a random walk with
// drift, not a draw around the prediction itself.
void conditional_move::draw(int& seed, const realmat& rho_old, realmat& rho_new) {
  rho_new = rho_old;
  if (rows(rho_new) != lrho)
    liberr::error("Error, conditional_move, bad rho");

  const double u = libcpp::ran(seed);
  const double w = 1.0 / nmoves;
  // Covers a u above the rounded sum of the weights.
  int chosen = nmoves - 1;
  double cum = 0.0;
  for (int l = 0; l < nmoves; ++l) {
    cum += w;
    if (cum >= u) {
      chosen = l;
      break;
    }
  }
  const double z = libcpp::unsk(seed);

  const possible_move& mv = moves[static_cast<size_t>(chosen)];
  // The selection leaves out the dependent parameter, so these values still equal those of
  // rho_old.
  const realmat x = rho_new(mv.independent, 1);
  const double prediction = mv.offset + (T(mv.coefficients) * x)[1];
  rho_new[mv.dependent] = (z * mv.cond_scale + prediction) + rho_new[mv.dependent];
}

// Log density of the move that draw makes. If exactly one free parameter differs, one move
// matches; if two differ, or a fixed one does, none matches and the result is false; if nothing
// differs, all of them match and are summed. The drift makes the density directional, so the order
// of the arguments matters.
density_value conditional_move::operator()(const realmat& rho_old, const realmat& rho_new) {
  if (rows(rho_old) != lrho)
    liberr::error("Error, conditional_move, bad rho");

  const double w = 1.0 / nmoves;
  double sum = 0.0;
  int count = 0;
  double single = -DBL_MAX;

  for (const possible_move& mv : moves) {
    const intvec idx = unmoved_rows(lrho, intvec(1, mv.dependent));
    if (!(rho_old(idx, 1) == rho_new(idx, 1)))
      continue;
    const realmat x = rho_old(mv.independent, 1);
    // This centre must stay the same as the one in draw, the old value plus offset plus B'x, or
    // the density no longer describes the moves made.
    const double m = (rho_old[mv.dependent] + mv.offset) + (T(mv.coefficients) * x)[1];
    const double r = (rho_new[mv.dependent] - m) / mv.cond_scale;
    const double p = r * r;
    // With cond_scale = 0.6 and two moves, c = 0.6649 * 0.5 = 0.3325.
    const double c = (1.0 / (mv.cond_scale * root_two_pi)) * w;
    sum += std::exp(-0.5 * p) * c;
    ++count;
    single = std::log(c) - 0.5 * p;
  }

  if (sum == 0.0)
    return density_value(false, -DBL_MAX);
  // With a single match the logarithm is taken term by term, without passing through exp and back.
  if (count == 1)
    return density_value(true, single);
  return density_value(true, std::log(sum));
}

} // namespace libdorl
