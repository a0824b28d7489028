// The result files of one chain file of an estimation run: the cumulative
// posterior mean and mode with the Hessian-based variance invJ / n (and,
// when statistics are computed, the sandwich V_hat and the information-based
// inv(I) / n), a summary table of means, modes and the square roots of the
// three variances' diagonals, and the chain file's numbered draw files.
#ifndef MOVRASRC_RUN_OUTPUT_H
#define MOVRASRC_RUN_OUTPUT_H

#include <fstream>
#include <ostream>
#include <string>

#include "movraparms.h"
#include "realmat.h"

namespace movra {

// The warning for a file of the run that could not be written; the run
// goes on without it.
void warn_unwritten(const std::string& file);

// Closes a text file of the run; a write that failed, at the close
// included, is named as above.
void close_checked(std::ofstream& os, const std::string& file);

// Writes the files of chain file ifile (0..999) under prefix; ends the run
// for ifile above 999 before anything is written. rho_sim holds the snapped
// draws (one per column); the summaries are cumulative over the run. With
// ep.kilse false and ep.print true a summary block goes to detail as well.
// A file that cannot be written is named in a warning and skipped.
void output(const estparms& ep, std::ostream& detail, int ifile, std::string prefix,
            const realmat& rho_sim, const realmat& stats_sim, const realmat& pi_sim, double reject,
            const realmat& rho_hat, const realmat& V_hat, int n, const realmat& rho_mean,
            const realmat& rho_mode, double post_high, const realmat& foc_hat, const realmat& I,
            const realmat& invJ, int reps);

} // namespace movra

#endif // MOVRASRC_RUN_OUTPUT_H
