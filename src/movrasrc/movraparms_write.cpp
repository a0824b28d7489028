// The revised MOVRA parameter files. ".parmfile.alt" proposes with the
// covariance V: scales s_i = sqrt(V_ii) and one group of all parameters
// with the correlations C_ij = V_ij / sqrt(V_ii V_jj), which the reader
// scales back to V. ".parmfile.fit" keeps the proposal that was read.
#include "movraparms.h"

#include <cmath>
#include <fstream>

#include "fmt.h"
#include "liberr.h"

namespace movra {

namespace {

const char* const scaling_title = "PROPOSAL SCALING (required)";
const char* const grouping_title = "PROPOSAL GROUPING (optional) (frequencies are relative)";
const char* const user_title =
    "USER PROBLEM DESCRIPTION (optional, must be last block of parmfile)";
const char* const proptype_label = "Proposal type, 0 group_move, 1 cond_move, 2 usr, proptype, int";

// s preceded by blanks up to width w; unchanged when it is as long.
std::string right(const std::string& s, std::size_t w) {
  return s.size() < w ? std::string(w - s.size(), ' ') + s : s;
}

// A start value, increment, scale or correlation in 26 columns with 17
// digits after the point; an integer in its 12-column field.
std::string format_value(double v) { return libcpp::fmt('e', 26, 17, v).get_ostr(); }
std::string format_int(int v) { return libcpp::fmt('d', 12, v).get_ostr(); }

// A stream that failed at any point, its close included, is reported.
bool closed_ok(std::ofstream& os, const std::string& name) {
  os.close();
  if (os.fail()) {
    liberr::warn("Warning, movraparms, write_parms, write failed for " + name);
    return false;
  }
  return true;
}

} // namespace

bool movraparms::write_parms(std::string pfname, std::string prefix, const realmat& rho_new,
                             const realmat& V) const {
  // Only a complete read leaves lrho entries in every list walked below.
  if (!parms_ok)
    return false;

  const int lrho = ep.lrho;
  const std::string altname = prefix + ".parmfile.alt";
  const std::string fitname = prefix + ".parmfile.fit";

  std::ofstream alt(altname.c_str());
  if (!alt)
    return false;
  write_head(alt, pfname, prefix);
  realmat s(lrho, 1);
  realmat C(lrho, lrho);
  proposal_of(V, s, C);
  write_alt_blocks(alt, rho_new, s, C);
  if (!closed_ok(alt, altname))
    return false;
  return write_fit(altname, fitname);
}

// PARMFILE HISTORY with its header naming the control line, and
// ESTIMATION DESCRIPTION with factors of 1.
void movraparms::write_head(std::ostream& os, const std::string& pfname,
                            const std::string& prefix) const {
  const int lrho = ep.lrho;
  // History header and the kept history.
  const std::string dashes = "# " + std::string(75, '-');
  os << "PARMFILE HISTORY (optional)" << '\n';
  os << "#" << '\n';
  os << "# This parmfile was written by MOVRA Version " << libcpp::fmt('f', 3, 1, ep.movraver)
     << " "
     << "using the following line from" << '\n';
  os << "# control.dat, which was read as "
     << "char*, char*" << '\n';
  os << dashes << '\n';
  os << "#" << right(pfname, 20) << right(prefix, 20) << '\n';
  os << dashes << '\n';
  os << "#" << '\n';
  for (const std::string& line : pfhist)
    os << line << '\n';

  // A conditional move needs two free parameters; with fewer the proposal
  // read back must be the grouped move.
  int nfree = 0;
  for (int i = 1; i <= lrho; ++i)
    if (rho_mask[i] != 0)
      ++nfree;

  os << "ESTIMATION DESCRIPTION (required)" << '\n';
  os << ep.pname << "   "
     << "Project name, pname, char*" << '\n';
  os << libcpp::fmt('f', 12, 1, ep.movraver) << "   "
     << "MOVRA version, defines format of this file, movraver, float" << '\n';
  os << right(ep.score, 12) << "   "
     << "HESK parmfile, initializes MOVRA, EDF, score, char*" << '\n';
  os << format_int(ep.objtype) << "   "
     << "Objfun type, 0 MOVRA, 1 EDF, 2 usr, objtype, int" << '\n';
  os << format_int(nfree >= 2 ? 1 : 0) << "   " << proptype_label << '\n';
  os << format_int(ep.print ? 1 : 0) << "   "
     << "Write detailed output if print=1, int" << '\n';
  os << format_int(ep.seed) << "   "
     << "Seed for simulations, iseed, int" << '\n';
  os << format_int(ep.lsim) << "   "
     << "Number MCMC simulations per file, lsim, int" << '\n';
  os << format_int(ep.nfile) << "   "
     << "Number of MCMC simulation files beyond the first, nfile, int" << '\n';
  os << format_int(lrho) << "   "
     << "Number of parameters, lrho, int" << '\n';
  os << libcpp::fmt('f', 12, 1, 1.0) << "   "
     << "Rescale parameter increments by this value, incfac, float" << '\n';
  os << libcpp::fmt('f', 12, 1, 1.0) << "   "
     << "Rescale proposal scaling by this value, sclfac, float" << '\n';
  if (ep.temperature == 1.0)
    os << libcpp::fmt('f', 12, 1, ep.temperature);
  else
    os << libcpp::fmt('g', 12, 5, ep.temperature);
  os << "   "
     << "Rescale objfun by this value, temperature, float" << '\n';
  os << format_int(ep.kilse ? 1 : 0) << "   "
     << "Statistics not computed if kilse=1, int" << '\n';
}

// Scales and correlations of V. A fixed parameter (mask 0) keeps its
// stored scale: the chain never moves it, so its V_ii means nothing, and
// a huge one would spoil the proposal read back. Where V gives a free
// parameter no finite positive scale (a chain that never moved it) the
// stored scale is kept too. Either way the parameter's own correlation
// is 1, so the file reads back.
void movraparms::proposal_of(const realmat& V, realmat& s, realmat& C) const {
  const int lrho = ep.lrho;
  for (int i = 1; i <= lrho; ++i) {
    s[i] = std::sqrt(V(i, i));
    const bool usable = rho_mask[i] != 0 && std::isfinite(s[i]) && s[i] > 0.0;
    for (int j = 1; j <= lrho; ++j) {
      if (V(i, i) > 0.0 && V(j, j) > 0.0)
        C(i, j) = V(i, j) / std::sqrt(V(i, i) * V(j, j));
      else
        C(i, j) = 0.0;
    }
    if (!usable)
      s[i] = prop_scale[i];
    // The parameter's own correlation is 1; V_ii / sqrt(V_ii V_ii) can
    // also miss it when the product under- or overflows.
    if (!usable || !(C(i, i) > 0.0) || !std::isfinite(C(i, i)))
      C(i, i) = 1.0;
  }
  for (int j = 1; j <= lrho; ++j)
    for (int i = 1; i <= lrho; ++i)
      if (!std::isfinite(C(i, j)))
        C(i, j) = 0.0;
}

// The start values, increments, scales s and correlations C, and the
// user's lines.
void movraparms::write_alt_blocks(std::ostream& os, const realmat& rho_new, const realmat& s,
                                  const realmat& C) const {
  const int lrho = ep.lrho;
  // A mask of five or more characters gets a blank of its own, or it
  // would run into the value before it.
  os << "PARAMETER START VALUES (required)" << '\n';
  for (int i = 1; i <= lrho; ++i) {
    const std::string mask = libcpp::fmt('d', 5, rho_mask[i]).get_ostr();
    os << format_value(rho_new[i]) << (mask[0] != ' ' ? " " : "") << mask
       << start_tails[static_cast<std::size_t>(i - 1)].substr(0, 49) << '\n';
  }

  os << "PARAMETER INCREMENTS (required) "
     << "(fractional powers of two recommended)" << '\n';
  for (int i = 1; i <= lrho; ++i)
    os << format_value(rho_increment[i])
       << incr_tails[static_cast<std::size_t>(i - 1)].substr(0, 49) << '\n';

  os << scaling_title << '\n';
  for (int i = 1; i <= lrho; ++i)
    os << format_value(s[i]) << scale_tails[static_cast<std::size_t>(i - 1)].substr(0, 49) << '\n';

  os << grouping_title << '\n';
  os << " 1.0 ";
  for (int i = 1; i <= lrho; ++i)
    os << i << " ";
  os << '\n';
  for (int i = 1; i <= lrho; ++i) {
    os << "  " << i << " ";
    for (int j = 1; j <= lrho; ++j)
      os << format_value(C(i, j)) << " ";
    os << '\n';
  }

  os << user_title << '\n';
  for (const std::string& line : user_lines)
    os << line << '\n';
}

// ".parmfile.fit": ".parmfile.alt" up to its scaling block with the
// proposal type read, then the scaling and grouping that were read.
bool movraparms::write_fit(const std::string& altname, const std::string& fitname) const {
  const int lrho = ep.lrho;
  std::ifstream in(altname.c_str());
  if (!in)
    return false;
  std::ofstream fit(fitname.c_str());
  if (!fit)
    return false;

  bool in_estimation = false;
  int after_title = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == scaling_title)
      break;
    if (in_estimation && ++after_title == 5) {
      fit << format_int(ep.proptype) << "   " << proptype_label << '\n';
      in_estimation = false;
      continue;
    }
    if (!in_estimation && after_title == 0 && line == "ESTIMATION DESCRIPTION (required)")
      in_estimation = true;
    fit << line << '\n';
  }
  if (in.bad()) {
    liberr::warn("Warning, movraparms, write_parms, read failed for " + altname);
    return false;
  }
  in.close();

  fit << scaling_title << '\n';
  for (int i = 1; i <= lrho; ++i)
    fit << format_value(prop_scale[i]) << scale_tails[static_cast<std::size_t>(i - 1)].substr(0, 49)
        << '\n';
  if (!group_lines.empty()) {
    fit << grouping_title << '\n';
    for (const std::string& line : group_lines)
      fit << line << '\n';
  }
  fit << user_title << '\n';
  for (const std::string& line : user_lines)
    fit << line << '\n';
  return closed_ok(fit, fitname);
}

} // namespace movra
