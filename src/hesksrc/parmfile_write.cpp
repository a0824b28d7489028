// Writer of the HESK parameter file: the history header with the fitting
// run's control line, the description blocks, neutral increment blocks, the
// start values with their masks, the transform's start values and, unless
// statistics are switched off, the fit report. Every field, and the data of
// the log-likelihood that the fit report evaluates, is checked before the
// file is opened, so that a file is written only when it reads back as the
// object holds it and a failure leaves an existing file as it was.
#include "parmfile.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "fmt.h"
#include "heskll.h"
#include "liberr.h"
#include "realmat.h"

namespace hesk {

namespace {

// Text of the value field of a scalar line.
std::string format_int(int v) { return libcpp::fmt('d', 10, v).get_ostr(); }
std::string format_sci(double v) { return libcpp::fmt('e', 10, 2, v).get_ostr(); }
std::string format_fix(double v) { return libcpp::fmt('f', 10, 1, v).get_ostr(); }

// The reader takes columns 1 to 10 of a scalar line: a wider value would
// run into the label and read back as another number.
bool fits(const std::string& field, const char* name) {
  if (field.size() <= 10)
    return true;
  liberr::warn(std::string("Warning, parmfile, write_parms, ") + name +
               " too wide for its field, nothing written");
  return false;
}

// A type character reads back as itself when it is printable: the reader
// takes the last non-blank character of columns 1 to 10, a blank when all
// are blank.
bool type_ok(char c, const char* name) {
  if (std::isprint(static_cast<unsigned char>(c)))
    return true;
  liberr::warn(std::string("Warning, parmfile, write_parms, ") + name +
               " is not a printable character, nothing written");
  return false;
}

// The written mask is the stored mask plus 1, truncated to an int; a value
// outside the range of int (or not a number) has no such integer.
bool mask_int(double m, int& k) {
  const double t = m + 1.0;
  if (!(t > static_cast<double>(INT_MIN) - 1.0 && t < static_cast<double>(INT_MAX) + 1.0))
    return false;
  k = static_cast<int>(t);
  return true;
}

// Every mask element of a block, from the first on; the first element of A
// is written 0 whatever it holds, but it must exist.
bool masks_ok(const realmat& value, const realmat& mask, int first, const char* name) {
  const int n = len(value);
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    const double m = mask[i]; // range-tested: the twin must cover the block
    if (i >= first && !mask_int(m, k)) {
      liberr::warn(std::string("Warning, parmfile, write_parms, a mask of ") + name +
                   " is out of range, nothing written");
      return false;
    }
  }
  return true;
}

void scalar_line(std::ostream& os, const std::string& field, const char* label) {
  os << field << "     " << label;
}

void char_line(std::ostream& os, char c, const char* label) {
  os << "         " << c << "     " << label;
}

// The value in 26 columns with 17 digits after the point (enough for the
// double to read back exactly), then the mask. A mask of five or more
// characters would join the value's exponent, so it gets a blank first.
void start_line(std::ostream& os, double value, int mask) {
  const std::string m = libcpp::fmt('d', 5, mask).get_ostr();
  os << libcpp::fmt('e', 26, 17, value);
  if (m[0] != ' ')
    os << ' ';
  os << m << '\n';
}

void start_block(std::ostream& os, const realmat& value, const realmat& mask, bool fix_first) {
  const int n = len(value);
  for (int i = 1; i <= n; ++i) {
    int k = 0;
    if (!(fix_first && i == 1))
      mask_int(mask[i], k);
    start_line(os, value[i], k);
  }
}

const char* const qtype_label = "Coded 's','d','f' for scalar, diagonal, full, Qtype, char\n";
const char* const ptype_label = "Coded 's','d','f' for scalar, diagonal, full, Ptype, char\n";
const char* const vtype_label = "Coded 's','d','f' for scalar, diagonal, full, Vtype, char\n";
const char* const wtype_label = "Coded 's','d','f' for scalar, diagonal, full, Wtype, char\n";

} // namespace

bool parmfile::write_parms(const char* filename, std::string line, heskll& ll) const {
  const optparms& op = get_optparms();
  // Copies: get_Rparms returns a buffer that the next call may change.
  const realmat rparms = get_rfunc().get_Rparms();
  const realmat rparms_mask = get_rfunc_mask().get_Rparms();

  // Checks, before anything is opened.
  if (!records_writable(line) || !model_writable(rparms, rparms_mask))
    return false;

  // The fit report evaluates ll on its data: a log-likelihood without data
  // ends the run here, with the evaluation's own message, before an
  // existing file is replaced.
  if (!op.kilse) {
    if (len(ll.get_rho()) == 0)
      liberr::error("Error, heskll, can't use if default construced");
    if (ll.get_X() == nullptr || ll.get_Y() == nullptr)
      liberr::error("Error, heskll, log_likehood, data not initialized");
  }

  std::ofstream os(filename, std::ios::out | std::ios::trunc);
  if (!os)
    return false;
  write_header(os, line);
  write_records(os);
  write_model(os);
  write_start_values(os, rparms, rparms_mask);
  if (!op.kilse) {
    os << "SUMMARY STATISTICS (optional)\n";
    ll.write_stats(os);
  }

  // A write error shows in the stream's state, at the latest when the
  // buffer goes to the file on closing.
  os.flush();
  bool ok = os.good();
  os.close();
  if (os.fail())
    ok = false;
  return ok;
}

// The control line, the history and the three records, each field within
// its columns.
bool parmfile::records_writable(const std::string& line) const {
  const optparms& op = get_optparms();
  const datparms& dp = get_datparms();
  const tranparms& tp = get_tranparms();
  const std::vector<std::string>& history = get_history();
  if (line.find('\n') != std::string::npos) {
    liberr::warn("Warning, parmfile, write_parms, control line holds a newline, nothing written");
    return false;
  }
  for (const std::string& h : history) {
    if (h.empty() || h[0] != '#' || h.find('\n') != std::string::npos) {
      liberr::warn("Warning, parmfile, write_parms, history line not a comment line, "
                   "nothing written");
      return false;
    }
  }
  if (op.pname.size() != 10) {
    liberr::warn("Warning, parmfile, write_parms, pname not 10 characters, nothing written");
    return false;
  }
  if (!fits(format_fix(op.heskver), "heskver") || !fits(format_int(op.itmax0), "itmax0") ||
      !fits(format_int(op.itmax1), "itmax1") || !fits(format_sci(op.toler), "toler") ||
      !fits(format_int(op.task), "task") || !fits(format_int(op.extra), "extra") ||
      !fits(format_sci(op.sfac), "sfac") || !fits(format_int(op.iseed), "iseed") ||
      !fits(format_int(op.ngrid), "ngrid"))
    return false;
  if (!fits(format_int(dp.M), "M") || !fits(format_int(dp.n), "n") ||
      !fits(format_int(dp.drop), "drop") || !fits(format_int(dp.cond), "cond"))
    return false;
  bool dsn_ok = !dp.dsn.empty();
  for (char c : dp.dsn)
    if (std::isspace(static_cast<unsigned char>(c)))
      dsn_ok = false;
  if (!dsn_ok) {
    liberr::warn("Warning, parmfile, write_parms, dsn empty or holds a blank, nothing written");
    return false;
  }
  // The reader scans M unsigned numbers and refuses a last one of 0.
  bool fields_ok = dp.M > 0 && dp.fields.size() == dp.M;
  for (int i = 1; fields_ok && i <= dp.M; ++i)
    if (dp.fields[i] < 0 || (i == dp.M && dp.fields[i] == 0))
      fields_ok = false;
  if (!fields_ok) {
    liberr::warn("Warning, parmfile, write_parms, fields do not match M, nothing written");
    return false;
  }
  if (!fits(format_int(tp.squash), "squash") || !fits(format_sci(tp.inflec), "inflec"))
    return false;
  const long long M = dp.M; // M*M in a range that cannot overflow
  if (len(tp.mean) != M || len(tp.variance) != M * M) {
    liberr::warn("Warning, parmfile, write_parms, transform start values do not match M, "
                 "nothing written");
    return false;
  }
  return true;
}

// The orders and types of the model parts and every mask.
bool parmfile::model_writable(const realmat& rparms, const realmat& rparms_mask) const {
  const libhesk::heskden& den = get_heskden();
  const libhesk::afunc& af = get_afunc();
  const libhesk::ufunc& uf = get_ufunc();
  const libhesk::rfunc& rf = get_rfunc();
  const libhesk::afunc& afm = get_afunc_mask();
  const libhesk::ufunc& ufm = get_ufunc_mask();
  if (!fits(format_int(den.get_Kz()), "Kz") || !fits(format_int(den.get_Iz()), "Iz") ||
      !fits(format_sci(den.get_e0()), "eps0") || !fits(format_int(af.get_lag()), "Lp") ||
      !fits(format_int(af.get_maxKz()), "maxKz") || !fits(format_int(af.get_maxIz()), "maxIz") ||
      !fits(format_int(af.get_Kx()), "Kx") || !fits(format_int(af.get_Ix()), "Ix"))
    return false;
  if (!fits(format_int(uf.get_lag()), "Lu"))
    return false;
  if (!fits(format_int(rf.get_q()), "Lg") || !type_ok(rf.get_Qtype(), "Qtype") ||
      !fits(format_int(rf.get_p()), "Lr") || !type_ok(rf.get_Ptype(), "Ptype") ||
      !fits(format_int(rf.get_v()), "Lv") || !type_ok(rf.get_Vtype(), "Vtype") ||
      !fits(format_int(rf.get_w()), "Lw") || !type_ok(rf.get_Wtype(), "Wtype"))
    return false;
  if (!masks_ok(af.get_a0(), afm.get_a0(), 1, "a0") || !masks_ok(af.get_A(), afm.get_A(), 2, "A") ||
      !masks_ok(uf.get_b0(), ufm.get_b0(), 1, "b0") || !masks_ok(uf.get_B(), ufm.get_B(), 1, "B") ||
      !masks_ok(rparms, rparms_mask, 1, "Rparms"))
    return false;
  return true;
}

// PARMFILE HISTORY: the header with the control line, then the kept lines.
void parmfile::write_header(std::ostream& os, const std::string& line) const {
  const optparms& op = get_optparms();
  const std::vector<std::string>& history = get_history();
  const char* const rule = "# -------------------------------------------"
                           "----------------------------------\n";
  os << "PARMFILE HISTORY (optional)\n";
  os << "#\n";
  os << "# This parmfile was written by HESK Version " << libcpp::fmt('f', 3, 1, op.heskver)
     << " using the following line from\n";
  os << "# control.dat, which was read as char*, char*, float, float, int, int\n";
  os << rule;
  os << "#      input_file          output_file         fnew      fold   nstart   jseed\n";
  os << "# -------------------- -------------------- --------- --------- ------ --------\n";
  os << "# " << line << "\n";
  os << rule;
  os << "# If fnew is negative, only the polynomial part of the model is perturbed.\n";
  os << "# Similarly for fold.\n";
  os << "#\n";
  for (const std::string& h : history)
    os << h << "\n";
}

// OPTIMIZATION, DATA and TRANSFORM DESCRIPTION.
void parmfile::write_records(std::ostream& os) const {
  const optparms& op = get_optparms();
  const datparms& dp = get_datparms();
  const tranparms& tp = get_tranparms();
  os << "OPTIMIZATION DESCRIPTION (required)\n";
  os << op.pname << "     "
     << "Project name, pname, char*\n";
  scalar_line(os, format_fix(op.heskver),
              "HESK version, defines format of this file, heskver, float\n");
  scalar_line(os, format_int(op.itmax0), "Maximum number of primary iterations, itmax0, int\n");
  scalar_line(os, format_int(op.itmax1), "Maximum number of secondary iterations, itmax1, int\n");
  scalar_line(os, format_sci(op.toler), "Convergence tolerance, toler, float\n");
  scalar_line(os, format_int(op.print ? 1 : 0), "Write detailed output if print=1, int\n");
  scalar_line(os, format_int(op.task),
              "task, 0 fit, 1 res, 2 mu, 3 sig, 4 plt, 5 sim, 6 usr, int\n");
  scalar_line(os, format_int(op.extra), "Increase simulation length by extra, int\n");
  scalar_line(os, format_sci(op.sfac), "Scale factor for plots, sfac, float\n");
  scalar_line(os, format_int(op.iseed), "Seed for simulations, iseed, int\n");
  scalar_line(os, format_int(op.ngrid), "Number of plot grid points, ngrid, int\n");
  scalar_line(os, format_int(op.kilse ? 1 : 0), "Statistics not computed if kilse=1, int\n");

  os << "DATA DESCRIPTION (required)\n";
  scalar_line(os, format_int(dp.M), "Dimension of the time series, M, int\n");
  scalar_line(os, format_int(dp.n), "Number of observations, n, int\n");
  scalar_line(os, format_int(dp.drop), "Provision for initial lags, must have 3<drop<n, int\n");
  scalar_line(os, format_int(dp.cond),
              "Condition set for plt is mean if cond=0, it-th obs if it, int\n");
  scalar_line(os, format_int(dp.reread ? 1 : 0),
              "Reread, do not use data from prior fit, if reread=1, int\n");
  os << dp.dsn << ' ';
  if (dp.dsn.size() <= 13)
    os << std::string(14 - dp.dsn.size(), ' ');
  os << "File name, any length, no embedded blanks, dsn, string\n";
  for (int i = 1; i <= dp.M; ++i)
    os << dp.fields[i] << ' ';
  const long long M = dp.M; // 2 M in a range that cannot overflow
  if (2 * M <= 14)
    os << std::string(static_cast<std::size_t>(15 - 2 * M), ' ');
  os << "Read these white space separated fields, fields, intvec\n";

  os << "TRANSFORM DESCRIPTION (required)\n";
  scalar_line(os, format_int(tp.useold ? 1 : 0),
              "Normalize using start values if useold=1 else compute, int\n");
  scalar_line(os, format_int(tp.diag ? 1 : 0), "Make variance matrix diagonal if diag=1, int\n");
  scalar_line(os, format_int(tp.squash),
              "Spline transform x if squash=1, logistic if squash=2, int\n");
  scalar_line(os, format_sci(tp.inflec),
              "Inflection point of transform in normalized x, inflec, float\n");
}

// The start-value descriptions of the model parts and their neutral
// increments.
void parmfile::write_model(std::ostream& os) const {
  const libhesk::heskden& den = get_heskden();
  const libhesk::afunc& af = get_afunc();
  const libhesk::ufunc& uf = get_ufunc();
  const libhesk::rfunc& rf = get_rfunc();
  os << "POLYNOMIAL START VALUE DESCRIPTION (required)\n";
  scalar_line(os, format_int(den.get_Kz()), "Degree of the polynomial in z, Kz, int\n");
  scalar_line(os, format_int(den.get_Iz()), "Degree of interactions in z, Iz, int\n");
  scalar_line(os, format_sci(den.get_e0()),
              "Zero or positive to get positive HESK for MOVRA, eps0, float\n");
  scalar_line(os, format_int(af.get_lag()), "Lags in polynomial part, Lp, int\n");
  scalar_line(os, format_int(af.get_maxKz()),
              "Max degree of z polynomial that depends on x, maxKz, int\n");
  scalar_line(os, format_int(af.get_maxIz()),
              "Max interaction of z polynomial that depends on x, maxIz, int\n");
  scalar_line(os, format_int(af.get_Kx()), "Degree of the polynomial in x, Kx, int\n");
  scalar_line(os, format_int(af.get_Ix()), "Degree of the interactions x, Ix, int\n");

  os << "MEAN FUNCTION START VALUE DESCRIPTION (required)\n";
  scalar_line(os, format_int(uf.get_lag()), "Lags in VAR part, Lu, int\n");
  scalar_line(os, format_int(uf.get_icept() ? 1 : 0), "Intercept if icept=1, int\n");

  os << "VARIANCE FUNCTION START VALUE DESCRIPTION (required)\n";
  scalar_line(os, format_int(rf.get_q()),
              "Lags in GARCH (autoregressive) part, may be zero, Lg, int\n");
  char_line(os, rf.get_Qtype(), qtype_label);
  scalar_line(os, format_int(rf.get_p()),
              "Lags in ARCH (moving average) part, may be zero, Lr, int\n");
  char_line(os, rf.get_Ptype(), ptype_label);
  scalar_line(os, format_int(rf.get_v()),
              "Lags in leverage effect of GARCH, may be zero, Lv, int\n");
  char_line(os, rf.get_Vtype(), vtype_label);
  scalar_line(os, format_int(rf.get_w()), "Lags in additive level effect, may be zero, Lw, int\n");
  char_line(os, rf.get_Wtype(), wtype_label);

  os << "POLYNOMIAL DESCRIPTION (optional)\n";
  os << "         0     Increment or decrement to Kz, int\n";
  os << "         0     Increment or decrement to Iz, int\n";
  os << "  0.00e+00     Increment or decrement to eps0, float\n";
  os << "         0     Increment or decrement to Lp, int\n";
  os << "         0     Increment or decrement to maxKz, int\n";
  os << "         0     Increment or decrement to maxIz, int\n";
  os << "         0     Increment or decrement to Kx, int\n";
  os << "         0     Increment or decrement to Ix, int\n";
  os << "MEAN FUNCTION DESCRIPTION (optional)\n";
  os << "         0     Increment or decrement to Lu, int\n";
  os << "         0     Increment or decrement to icept, int\n";
  os << "VARIANCE FUNCTION DESCRIPTION (optional)\n";
  os << "         0     Increment or decrement to GARCH lag Lg, int\n";
  char_line(os, rf.get_Qtype(), qtype_label);
  os << "         0     Increment or decrement to ARCH lag Lr, int\n";
  char_line(os, rf.get_Ptype(), ptype_label);
  os << "         0     Increment or decrement to leverage effect lag Lv, int\n";
  char_line(os, rf.get_Vtype(), vtype_label);
  os << "         0     Increment or decrement to level effect lag Lw, int\n";
  char_line(os, rf.get_Wtype(), wtype_label);
}

// The start values with their masks, then the transform's start values.
void parmfile::write_start_values(std::ostream& os, const realmat& rparms,
                                  const realmat& rparms_mask) const {
  const tranparms& tp = get_tranparms();
  const libhesk::afunc& af = get_afunc();
  const libhesk::ufunc& uf = get_ufunc();
  const libhesk::afunc& afm = get_afunc_mask();
  const libhesk::ufunc& ufm = get_ufunc_mask();
  if (len(af.get_a0()) > 0) {
    os << "POLYNOMIAL START VALUES FOR a0 (optional)\n";
    start_block(os, af.get_a0(), afm.get_a0(), false);
  }
  if (len(af.get_A()) > 0) {
    os << "POLYNOMIAL START VALUES FOR A (optional)\n";
    start_block(os, af.get_A(), afm.get_A(), true); // A(1,1) is always fixed
  }
  if (len(uf.get_b0()) > 0) {
    os << "MEAN FUNCTION START VALUES FOR b0 (optional)\n";
    start_block(os, uf.get_b0(), ufm.get_b0(), false);
  }
  if (len(uf.get_B()) > 0) {
    os << "MEAN FUNCTION START VALUES FOR B (optional)\n";
    start_block(os, uf.get_B(), ufm.get_B(), false);
  }
  os << "VARIANCE FUNCTION START VALUES FOR Rparms (optional)\n";
  start_block(os, rparms, rparms_mask, false);

  os << "TRANSFORM START VALUES FOR mean (optional)\n";
  for (int i = 1; i <= len(tp.mean); ++i)
    os << libcpp::fmt('e', 26, 17, tp.mean[i]) << '\n';
  os << "TRANSFORM START VALUES FOR variance (optional)\n";
  for (int i = 1; i <= len(tp.variance); ++i)
    os << libcpp::fmt('e', 26, 17, tp.variance[i]) << '\n';
}

} // namespace hesk
