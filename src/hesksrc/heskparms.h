// Scalar settings of the HESK parameter file as three plain records: how the
// auxiliary model is fitted (OPTIMIZATION DESCRIPTION), where its data are
// and how they are laid out (DATA DESCRIPTION), and how the data are
// normalised, y = variance^(-1/2) (x - mean) (TRANSFORM DESCRIPTION with its
// start values). Records copy member by member; numeric fields start at 0.
#ifndef HESKSRC_HESKPARMS_H
#define HESKSRC_HESKPARMS_H

#include <string>

#include "intvec.h"
#include "realmat.h"

namespace hesk {

struct optparms {
  std::string pname; // project name, exactly 10 characters
  double heskver;    // version of the file format, 9.0
  int itmax0;        // primary iterations of the fit
  int itmax1;        // secondary iterations of the fit
  double toler;      // convergence tolerance, > 0
  bool print;        // detailed output, echo of the file
  int task;          // 0 fit, 1 res, 2 mu, 3 sig, 4 plt, 5 sim, 6 usr
  int extra;         // observations added to a simulation, >= 0
  double sfac;       // scale factor for plots, > 0
  int iseed;         // seed for simulations
  int ngrid;         // plot grid points, > 0
  bool kilse;        // statistics not computed
  optparms();
};

struct datparms {
  int M;           // number of series, > 0
  int n;           // number of observations, > 0
  int drop;        // observations that only start the lags, 3 < drop < n
  int cond;        // conditioning set of the plot: mean when 0, else obs cond
  bool reread;     // read the data again instead of using a prior fit's
  std::string dsn; // data file name, any length, no embedded blanks
  intvec fields;   // M 1-based column numbers of the series in a data line
  datparms();
};

struct tranparms {
  bool useold;      // normalise with the stored mean and variance
  bool diag;        // make the variance diagonal
  int squash;       // 1 spline (atan tails), 2 logistic, else none
  double inflec;    // inflection point of the squash, normalised units, > 0
  realmat mean;     // M x 1
  realmat variance; // M x M
  tranparms();
};

} // namespace hesk

#endif // HESKSRC_HESKPARMS_H
