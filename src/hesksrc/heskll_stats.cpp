// Fit report of the auxiliary log-likelihood: the log-likelihood ll with the
// information criteria sn = -ll/n, aic = sn + p/n, hq = sn + (p/n) ln ln n
// and bic = sn + (p/2n) ln n (Schwarz 1978; Hannan and Quinn 1979), the
// parameter table with standard errors from the inverse of the information
// sum (outer products of the scores) and t-statistics, and the positions of
// theta that an MCMC estimation must keep positive.
#include "heskll.h"

#include <cmath>
#include <limits>

#include "dsweep.h"
#include "fmt.h"

namespace hesk {

namespace {

void criterion_line(std::ostream& out, const char* label, double v) {
  out << label << libcpp::fmt('f', 20, 8, v) << libcpp::fmt('e', 27, 17, v) << "\n";
}

// The entries of a multi-index written one after the other (102 for (1,0,2)).
void write_index(std::ostream& out, const intvec& k) {
  for (int i = 1; i <= k.size(); ++i)
    out << k[i];
}

// Index, theta, standard error and t-statistic of row i; the descriptor follows.
void table_row(std::ostream& out, int i, const realmat& theta, const realmat& se,
               const realmat& t) {
  out << libcpp::fmt('d', 5, i) << ' ' << libcpp::fmt('f', 15, 5, theta[i]) << ' '
      << libcpp::fmt('f', 15, 5, se[i]) << ' ' << libcpp::fmt('f', 15, 5, t[i]);
}

// The rows of one scale block, column by column, labelled with its type; a
// block without lags has none.
void block_rows(std::ostream& out, const char* name, int lag, int nrows, int ncols, char type,
                int& i, const realmat& theta, const realmat& se, const realmat& t) {
  if (lag <= 0)
    return;
  for (int c = 1; c <= ncols; ++c)
    for (int r = 1; r <= nrows; ++r) {
      table_row(out, i, theta, se, t);
      out << "    " << name << "(" << r << "," << c << ")  " << type << "\n";
      ++i;
    }
}

} // namespace

std::ostream& heskll::write_stats(std::ostream& out) {
  out << "Fit criteria:\n";

  realmat score;
  compute_infmat = true;
  const double ll = log_likehood(score);
  compute_infmat = false;

  const int p = len(rho);
  const int L = len(theta);
  const int n = dpm.n;
  const int drop = dpm.drop;
  const double dn = n;
  const double pn = static_cast<double>(p) / dn;
  const double sn = -ll / dn;
  const double aic = sn + pn;
  const double hq = sn + pn * std::log(std::log(dn));
  const double bic = sn + 0.5 * pn * std::log(dn);

  out << "  Length rho =   " << libcpp::fmt('d', 10, p) << "\n";
  out << "  Length theta = " << libcpp::fmt('d', 10, L) << "\n";
  out << "  n - drop =     " << libcpp::fmt('d', 10, n - drop) << "\n";
  criterion_line(out, "  -2 ln likelihood = ", -2.0 * ll);
  criterion_line(out, "  sn =  ", sn);
  criterion_line(out, "  aic = ", aic);
  criterion_line(out, "  hq =  ", hq);
  criterion_line(out, "  bic = ", bic);

  // Standard errors of the free elements from the diagonal of the inverse
  // information sum. A sum that is not finite (a score that overflowed or is
  // not a number) has no inverse: its standard errors are not a number.
  bool finite = true;
  const double* ip = xptr(infmat);
  for (int k = 0; k < len(infmat); ++k)
    if (!std::isfinite(ip[k]))
      finite = false;
  realmat se(L, 1, 0.0);
  if (finite) {
    const realmat V = invpsd(infmat, 1e-13);
    for (const auto& rt : rho_in_theta)
      se[rt.second] = std::sqrt(V(rt.first, rt.first));
  } else {
    for (const auto& rt : rho_in_theta)
      se[rt.second] = std::numeric_limits<double>::quiet_NaN();
  }
  realmat t(L, 1, 0.0);
  for (int k = 1; k <= L; ++k)
    if (se[k] != 0.0)
      t[k] = theta[k] / se[k]; // a se that is not a number gives one

  out << "Index           theta       std error     t-statistic    descriptor\n";

  const std::vector<intvec>& alpha = af.get_alpha();
  const std::vector<intvec>& beta = af.get_beta();
  const intvec& idx = af.get_idx();
  const intvec& odx = af.get_odx();
  int i = 1;
  for (int k = 1; k <= af.get_nrowa0(); ++k) {
    table_row(out, i, theta, se, t);
    out << "    a0[" << k << "]   ";
    write_index(out, alpha[odx[k] - 1]);
    out << "\n";
    ++i;
  }
  for (int c = 1; c <= af.get_ncolA(); ++c)
    for (int r = 1; r <= af.get_nrowA(); ++r) {
      table_row(out, i, theta, se, t);
      out << "    A(" << r << "," << c << ")  ";
      write_index(out, alpha[idx[r] - 1]);
      out << " ";
      write_index(out, beta[c - 1]);
      out << "\n";
      ++i;
    }
  if (uf.get_icept())
    for (int k = 1; k <= uf.get_ly(); ++k) {
      table_row(out, i, theta, se, t);
      out << "    b0[" << k << "] \n";
      ++i;
    }
  if (uf.get_has_x()) {
    // B holds lx columns per lag, and one lag's worth without lags.
    const int ncolB = uf.get_lx() * (uf.get_lag() > 1 ? uf.get_lag() : 1);
    for (int c = 1; c <= ncolB; ++c)
      for (int r = 1; r <= uf.get_ly(); ++r) {
        table_row(out, i, theta, se, t);
        out << "    B(" << r << "," << c << ") \n";
        ++i;
      }
  }
  for (int k = 1; k <= rf.get_lR(); ++k) {
    table_row(out, i, theta, se, t);
    out << "    R0[" << k << "] \n";
    ++i;
  }
  block_rows(out, "P", rf.get_p(), rf.get_rowsP(), rf.get_colsP(), rf.get_Ptype(), i, theta, se, t);
  block_rows(out, "Q", rf.get_q(), rf.get_rowsQ(), rf.get_colsQ(), rf.get_Qtype(), i, theta, se, t);
  block_rows(out, "V", rf.get_v(), rf.get_rowsV(), rf.get_colsV(), rf.get_Vtype(), i, theta, se, t);
  block_rows(out, "W", rf.get_w(), rf.get_rowsW(), rf.get_colsW(), rf.get_Wtype(), i, theta, se, t);

  out << "\n";
  out << "For estimation of this HESK specification by MCMC, "
      << "restrict the following\nelements of theta to be positive: ";
  for (int k = 1; k <= positive_theta.size(); ++k)
    out << " " << positive_theta[k];
  out << "\n";
  out.flush();
  return out;
}

} // namespace hesk
