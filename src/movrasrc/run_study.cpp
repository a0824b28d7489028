// The study loop: for each replicate the copies of its jump and period
// files, then each record of the control file as one estimation run (user
// model, proposal, criterion, cached grid likelihood, chain, asymptotics,
// built in that order), and the study's mode.dat and J.dat.
#include "run_study.h"

#include <fstream>
#include <memory>

#include "asymptotics.h"
#include "edf_objfun.h"
#include "liberr.h"
#include "likehood.h"
#include "movra_objfun.h"
#include "movraparms.h"
#include "proposal.h"
#include "realmat.h"
#include "run_output.h"
#include "starbox.h"

namespace movra {

namespace {

// p, or the end of the run when p is null: an object that the run builds
// could not be allocated.
template <class T> T* checked(T* p) {
  if (p == nullptr)
    liberr::error("Error, movra main, operator new failed.");
  return p;
}

// The chain's proposal from a copy of the parameter file's groups: grouped
// Gaussian moves (proptype 0) or conditional regression moves (proptype 1).
libdorl::proposal_base* new_proposal(const estparms& ep,
                                     const std::vector<libdorl::prop_group>& groups,
                                     std::ostream& detail) {
  libdorl::proposal_base* p = nullptr;
  if (ep.proptype == 0)
    p = new (std::nothrow) libdorl::group_move(groups);
  else if (ep.proptype == 1)
    p = new (std::nothrow) libdorl::conditional_move(groups, detail, ep.print);
  else
    liberr::error("Error, movra, no user proposal type implemented");
  return checked(p);
}

// A criterion built on the HESK parameter file's auxiliary model; it reports
// under that file's print switch, so the report says who controls it.
template <class Criterion>
libdorl::objfun_base* new_auxiliary_criterion(const estparms& ep, std::ostream& detail) {
  if (ep.print)
    detail << libcpp::starbox("/HESK now controls print//", '/') << std::flush;
  libdorl::objfun_base* c = new (std::nothrow) Criterion(ep.score.c_str(), detail);
  if (c != nullptr && ep.print)
    detail << libcpp::starbox("/MOVRA now controls print//", '/') << std::flush;
  return c;
}

// The criterion of objtype: 0 the auxiliary score criterion, 1 the
// distribution-function criterion, otherwise the user's. Null when the
// allocation failed.
libdorl::objfun_base* new_criterion(const estparms& ep, std::ostream& detail,
                                    user_model_maker& user) {
  if (ep.objtype == 0)
    return new_auxiliary_criterion<movra_objfun>(ep, detail);
  if (ep.objtype == 1)
    return new_auxiliary_criterion<edf_objfun>(ep, detail);
  return user.new_objfun(ep.score.c_str(), detail);
}

// Loads the cache file into the likelihood; false when it cannot be read or
// is refused. The likelihood itself checks the first column, the cache's
// smallest key, which may lie where the criteria of different data sets
// hardly differ; since every replicate of a study is offered the same file,
// the middle and last columns are checked as well, by the same rule, before
// anything is loaded.
bool load_cache(libdorl::grid_likehood& likehood, const std::string& file) {
  std::ifstream is(file.c_str());
  if (!is)
    return false;
  realmat m;
  if (vecread(is, m) == 0)
    return false;
  // The likelihood's own check (and its warnings) comes last, so a cache
  // that passes leaves the user model where loading it always has. A cache
  // refused here goes through that check as well, loading nothing, and a
  // first column that disagrees too is the one warned about.
  if (rows(m) == likehood.len_rho() + 1 + likehood.len_stats()) {
    const int n = cols(m);
    for (const int k : {(n + 1) / 2, n})
      if (k > 1 && !likehood.cache_column_agrees(m, k)) {
        if (likehood.set_cache(m, 0))
          liberr::warn("Warning, movra, cache " + file + " does not agree with model at column " +
                       std::to_string(k));
        return false;
      }
  }
  return likehood.set_cache(m);
}

// The estimation run of one record, reporting to detail: nfile + 1 chain
// files. Its result, the first two elements of the last snapped mode and
// the highest log posterior, goes to replicate i's entries of mode and J.
// Everything the run builds is released in reverse order of construction,
// so nothing outlives what it refers to.
void estimate(const std::string& pfname, const std::string& prefix, int i, user_model_maker& user,
              realmat& mode, realmat& J, std::ofstream& detail) {
  movraparms mp;
  if (!mp.read_parms(pfname.c_str(), detail)) {
    detail.flush();
    liberr::warn("Warning, movra, MOVRA parmfile " + pfname +
                 " cannot be opened or holds no valid ESTIMATION DESCRIPTION");
    liberr::error("Error, movra, cannot read MOVRA parmfile");
  }
  const estparms& ep = mp.get_estparms();
  // Chain files are numbered with three digits: refuse more of them before
  // any work is done rather than at chain file 1000.
  if (ep.nfile > 999)
    liberr::error("Error, movra, output, nfile too big");

  std::unique_ptr<libdorl::usrmod_base> usrmod(
      checked(user.new_usrmod(mp.get_user_lines(), detail)));

  std::unique_ptr<libdorl::proposal_base> proposal(new_proposal(ep, mp.get_prop_groups(), detail));

  // The user's criterion (an objtype other than 0 and 1) reads "jumps.dat"
  // and "iv.dat" as it is built here: run_study, two calls up, wrote them
  // for this replicate before it read the control file.
  std::unique_ptr<libdorl::objfun_base> objfun(checked(new_criterion(ep, detail, user)));

  libdorl::grid_likehood likehood(*usrmod, *objfun, mp.get_rho_increment());
  if (!load_cache(likehood, prefix + ".movracache.dat"))
    liberr::warn("Warning, movra, movracache read failed, using default instead");

  libdorl::dorl_mcmc mcmc(*proposal, likehood, *usrmod);
  mcmc.set_simulation_size(ep.lsim);
  mcmc.set_temp(ep.temperature);

  // The data exist twice on purpose: this copy, read with the parameter
  // file from its HESK parameter file, feeds the asymptotics; the criterion
  // read its own when it was built.
  const realmat data(mp.get_data());
  std::unique_ptr<libdorl::asymptotics_base> asymptotics;
  if (ep.kilse)
    asymptotics.reset(new (std::nothrow) libdorl::minimal_asymptotics(data, *usrmod, mcmc));
  else
    asymptotics.reset(new (std::nothrow) libdorl::bstrap_asymptotics(data, *usrmod, *objfun, mcmc));
  checked(asymptotics.get());

  int seed = ep.seed;
  realmat rho(mp.get_rho());
  realmat rho_sim, stats_sim, pi_sim;
  realmat last_mode;
  double last_high = 0.0;

  for (int j = 0; j <= ep.nfile; ++j) {
    const double reject = mcmc.draw(seed, rho, rho_sim, stats_sim, pi_sim);

    const std::string cache_new = prefix + ".movracache.new";
    if (!likehood.write_cache(cache_new.c_str())) {
      liberr::warn("Warning, movra, movracache write failed");
      warn_unwritten(cache_new);
    }

    asymptotics->set_asymptotics(rho_sim);
    realmat rho_hat, V_hat;
    int n = 0;
    asymptotics->get_asymptotics(rho_hat, V_hat, n);
    realmat rho_mean, rho_mode, I, invJ, foc_hat;
    double post_high = 0.0;
    int reps = 0;
    asymptotics->get_asymptotics(rho_mean, rho_mode, post_high, I, invJ, foc_hat, reps);

    // Evaluating the criterion at the mode leaves its diagnostics there;
    // the value itself is not needed.
    usrmod->set_rho(rho_mode);
    realmat sim;
    if (usrmod->gen_sim(sim))
      (*objfun)(sim);
    else
      liberr::warn("Warning, movra, gen_sim failed at the mode, criterion not evaluated");
    const std::string diagnostics = prefix + ".diagnostics.dat";
    if (!objfun->write_diagnostics(diagnostics.c_str()))
      warn_unwritten(diagnostics);

    // get_grid snaps its argument in place: from here on rho_mode is the
    // centre of its grid cell.
    likehood.get_grid(rho_mode);
    mp.write_parms(pfname, prefix, rho_mode, invJ / n);
    usrmod->set_rho(rho_mode);
    usrmod->write_usrvar((prefix + ".usrvar.dat").c_str());

    // In place again: the draws are written snapped to the grid.
    likehood.get_grid(rho_sim);
    output(ep, detail, j, prefix, rho_sim, stats_sim, pi_sim, reject, rho_hat, V_hat, n, rho_mean,
           rho_mode, post_high, foc_hat, I, invJ, reps);

    last_mode = rho_mode;
    last_high = post_high;
  }

  mode[2 * (i - 1) + 1] = last_mode[1];
  mode[2 * (i - 1) + 2] = last_mode[2];
  J[i] = last_high;
}

// One record of the control file. The report stream outlives everything
// the run builds and is checked when the record ends: a report that could
// not be written is named, and the study goes on.
void run_record(const std::string& pfname, const std::string& prefix, int i, user_model_maker& user,
                realmat& mode, realmat& J) {
  const std::string detail_name = prefix + ".detail.dat";
  std::ofstream detail(detail_name.c_str());
  if (!detail.good())
    liberr::error("Error, movra, detail.dat open failed");
  estimate(pfname, prefix, i, user, mode, J, detail);
  close_checked(detail, detail_name);
}

} // namespace

std::string control_file_name(int argc, const char* const* argv) {
  if (argc == 2)
    return std::string(argv[1]);
  return std::string("control.dat");
}

int run_study(const std::string& control, int nrep, user_model_maker& user) {
  if (nrep < 0 || nrep > 1000)
    liberr::error("Error, movra, run_study, nrep must be from 0 to 1000");

  realmat mode(2000, 1, 0.0);
  realmat J(1000, 1, 0.0);

  for (int i = 1; i <= nrep; ++i) {
    const std::string number = std::to_string(i);
    realmat jumps, periods;
    vecread(("jm_3_00_" + number + ".dat").c_str(), jumps);
    vecread(("iv_3_00_" + number + ".dat").c_str(), periods);
    // Only the user criterion reads these copies, and a damaged one ends
    // the run there; a failed write is named by vecwrite and the study
    // goes on.
    vecwrite("jumps.dat", jumps);
    vecwrite("iv.dat", periods);

    std::unique_ptr<std::ifstream> records(new (std::nothrow) std::ifstream(control.c_str()));
    if (!records || !records->good())
      liberr::error("Error, movra, " + control + " open failed");

    std::string pfname, prefix;
    while (*records >> pfname && *records >> prefix)
      run_record(pfname, prefix, i, user, mode, J);
    // The loop also stops at a read that failed for another reason than
    // the end of the file (a directory, an I/O error): that is no study.
    if (records->bad())
      liberr::error("Error, movra, " + control + " read failed");
    records.reset();

    // The study's result: a failed write may have cost the copy of the
    // replicate before, so the study stops and says so (vecwrite returns
    // the count written, 0 after it named the file).
    if (vecwrite("mode.dat", mode) != len(mode))
      liberr::error("Error, movra, mode.dat write failed");
    if (vecwrite("J.dat", J) != len(J))
      liberr::error("Error, movra, J.dat write failed");
  }
  return 0;
}

} // namespace movra
