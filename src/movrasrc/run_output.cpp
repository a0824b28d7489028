// The result files of one chain file: posterior mean and mode, the three
// variance estimates, the summary table and the numbered draw and rejection
// files. A file that cannot be written is named and costs only itself.
#include "run_output.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "dsolve.h"
#include "fmt.h"
#include "liberr.h"
#include "starbox.h"

namespace movra {

namespace {

// The run's summary table: posterior mean and mode, then the sandwich,
// Hessian-based and information-based standard errors (the last and the
// first blank when statistics are not computed).
void write_summary(std::ostream& os, bool kilse, const realmat& rho_hat, const realmat& V_hat,
                   const realmat& rho_mean, const realmat& rho_mode, double post_high,
                   const realmat& V_hess, const realmat& V_info) {
  os << "     rhomean"
     << "     rhomode"
     << "      sesand"
     << "      sehess"
     << "      seinfo" << '\n';
  for (int k = 1; k <= len(rho_hat); ++k) {
    os << libcpp::fmt('g', 12, 5, rho_mean[k]) << libcpp::fmt('g', 12, 5, rho_mode[k]);
    if (kilse) {
      os << "            " << libcpp::fmt('g', 12, 5, std::sqrt(V_hess(k, k))) << "            "
         << '\n';
    } else {
      os << libcpp::fmt('g', 12, 5, std::sqrt(V_hat(k, k)))
         << libcpp::fmt('g', 12, 5, std::sqrt(V_hess(k, k)))
         << libcpp::fmt('g', 12, 5, std::sqrt(V_info(k, k))) << '\n';
    }
  }
  os << '\n';
  os << "The log posterior (log prior - objfun) at the mode "
     << "is" << libcpp::fmt('g', 12, 5, post_high) << ".\n\n";
  os << "For MOVRA where objfun.prior returns only 0 or 1 "
     << "this is a chi-square \non ltheta - 1 - lrho "
     << "degrees freedom.  See HESK parmfile for ltheta.\n";
}

} // namespace

void warn_unwritten(const std::string& file) {
  liberr::warn("Warning, movra, cannot write " + file);
}

void close_checked(std::ofstream& os, const std::string& file) {
  os.close();
  if (os.fail())
    warn_unwritten(file);
}

void output(const estparms& ep, std::ostream& detail, int ifile, std::string prefix,
            const realmat& rho_sim, const realmat& stats_sim, const realmat& pi_sim, double reject,
            const realmat& rho_hat, const realmat& V_hat, int n, const realmat& rho_mean,
            const realmat& rho_mode, double post_high, const realmat& foc_hat, const realmat& I,
            const realmat& invJ, int reps) {
  if (ifile > 999)
    liberr::error("Error, movra, output, nfile too big");

  // A matrix file that cannot be written costs only itself; vecwrite names
  // it in its own warning.
  vecwrite((prefix + ".rho_mean.dat").c_str(), rho_mean);
  vecwrite((prefix + ".rho_mode.dat").c_str(), rho_mode);
  const realmat V_hess = invJ / n;
  vecwrite((prefix + ".V_hat_hess.dat").c_str(), V_hess);

  realmat V_info;
  if (!ep.kilse) {
    vecwrite((prefix + ".V_hat_sand.dat").c_str(), V_hat);
    V_info = inv(I, 1e-13) / n;
    vecwrite((prefix + ".V_hat_info.dat").c_str(), V_info);
    if (ep.print) {
      detail << libcpp::starbox("/Get symptotics/results are cumulative//", '/') << '\n';
      detail << "\t ifile = " << ifile << '\n' << '\n';
      detail << "\t rho_hat = " << rho_hat << '\n';
      detail << "\t V_hat = " << V_hat << '\n';
      detail << "\t n = " << n << '\n';
      detail << "\t rho_mean = " << rho_mean << '\n';
      detail << "\t rho_mode = " << rho_mode << '\n';
      detail << "\t post_high = " << post_high << '\n';
      detail << "\t I = " << I << '\n';
      detail << "\t invJ = " << invJ << '\n';
      detail << "\t foc_hat = " << foc_hat << '\n';
      detail << "\t reps = " << reps << '\n';
      detail.flush();
    }
  }

  // A summary or rejection file that cannot be opened or written costs
  // only itself: the matrix files of the chain file are still written.
  const std::string summary_name = prefix + ".summary.dat";
  {
    std::ofstream summary(summary_name.c_str());
    if (summary) {
      write_summary(summary, ep.kilse, rho_hat, V_hat, rho_mean, rho_mode, post_high, V_hess,
                    V_info);
      close_checked(summary, summary_name);
    } else {
      liberr::warn("Warning, movra, output, cannot open " + summary_name);
    }
  }

  char number[16];
  std::snprintf(number, sizeof number, "%03d", ifile);
  const std::string nnn(number);

  const std::string reject_name = prefix + ".reject" + nnn + ".dat";
  {
    std::ofstream rejfile(reject_name.c_str());
    if (rejfile) {
      rejfile << reject << '\n';
      close_checked(rejfile, reject_name);
    } else {
      liberr::warn("Warning, movra, output, cannot open " + reject_name);
    }
  }

  vecwrite((prefix + ".rho" + nnn + ".dat").c_str(), rho_sim);
  vecwrite((prefix + ".stats" + nnn + ".dat").c_str(), stats_sim);
  vecwrite((prefix + ".pi" + nnn + ".dat").c_str(), pi_sim);
}

} // namespace movra
