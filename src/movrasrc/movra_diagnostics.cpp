// Score diagnostics of the default criterion: for every auxiliary parameter
// theta_t the normalized mean score Z = sqrt(n) m_r of the last evaluated
// simulation, its standard error S = sqrt(Info_rr) and T = Z / S, with a
// descriptor naming the parameter by block and position. Under a correct
// structural model each free T is approximately standard normal.

#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "fmt.h"
#include "liberr.h"
#include "movra_objfun.h"

namespace movra {

namespace {

// The elements of a multi-index as decimal integers with nothing between,
// the first count of them.
std::string digits(const intvec& v, int count) {
  std::string s;
  for (int i = 1; i <= count; ++i)
    s += std::to_string(v[i]);
  return s;
}

// One table row: the running row number and the values of theta element k.
class table_writer {
public:
  table_writer(std::ostream& os, const realmat& Z, const realmat& S, const realmat& T)
      : os_(os), Z_(Z), S_(S), T_(T) {}
  void row(const std::string& descriptor) {
    os_ << libcpp::fmt('d', 5, k_) << ' ' << libcpp::fmt('f', 15, 5, Z_[k_]) << ' '
        << libcpp::fmt('f', 15, 5, S_[k_]) << ' ' << libcpp::fmt('f', 15, 5, T_[k_]) << descriptor
        << '\n';
    ++k_;
  }
  // The rows of a scale block: column j, row i (row fastest), type ch; a
  // block without lags has no columns.
  void scale_block(const char* name, int lags, const realmat& block, char type) {
    if (lags <= 0)
      return;
    for (int j = 1; j <= cols(block); ++j)
      for (int i = 1; i <= rows(block); ++i)
        row(std::string("    ") + name + "(" + std::to_string(i) + "," + std::to_string(j) + ")  " +
            type);
  }

private:
  std::ostream& os_;
  const realmat& Z_;
  const realmat& S_;
  const realmat& T_;
  int k_ = 1;
};

} // namespace

bool movra_objfun::write_diagnostics(const char* file) const {
  std::ofstream os(file, std::ios::out | std::ios::trunc);
  if (!os)
    liberr::error(std::string("Error, movra_objfun, write_diagnostics, cannot open ") + file);

  os << "Score diagnostics:" << '\n';
  std::cerr << len(Info) << '\n';

  const realmat& theta = ll.get_theta();
  const int ltheta = len(theta);
  realmat Z(ltheta, 1, 0.0);
  realmat S(ltheta, 1, 0.0);
  realmat T(ltheta, 1, 0.0);
  const double root_n = std::sqrt(static_cast<double>(ll.get_dpm().n));
  for (const auto& p : ll.get_rho_in_theta()) {
    const int r = p.first;
    const int t = p.second;
    S[t] = std::sqrt(Info(r, r));
    Z[t] = root_n * m[r];
  }
  for (int t = 1; t <= ltheta; ++t)
    T[t] = S[t] != 0.0 ? Z[t] / S[t] : 0.0;

  os << "           normalized        standard" << '\n';
  os << "Index      mean score           error     t-statistic    descriptor" << '\n';

  table_writer table(os, Z, S, T);
  const libhesk::heskden& den = ll.get_den();
  const libhesk::afunc& af = ll.get_af();
  const libhesk::ufunc& uf = ll.get_uf();
  const libhesk::rfunc& rf = ll.get_rf();
  const std::vector<intvec>& alpha = af.get_alpha();
  const std::vector<intvec>& beta = af.get_beta();
  const int ly = den.get_ly();

  const intvec& odx = af.get_odx();
  for (int i = 1; i <= af.get_nrowa0(); ++i)
    table.row("    a0[" + std::to_string(i) + "]   " +
              digits(alpha[static_cast<size_t>(odx[i] - 1)], ly));

  const intvec& idx = af.get_idx();
  const int lxlag = af.get_lx() * af.get_lag();
  for (int j = 1; j <= af.get_ncolA(); ++j)
    for (int i = 1; i <= af.get_nrowA(); ++i)
      table.row("    A(" + std::to_string(i) + "," + std::to_string(j) + ")  " +
                digits(alpha[static_cast<size_t>(idx[i] - 1)], ly) + " " +
                digits(beta[static_cast<size_t>(j - 1)], lxlag));

  if (uf.get_icept())
    for (int j = 1; j <= uf.get_ly(); ++j)
      table.row("    b0[" + std::to_string(j) + "] ");

  // A location without lags still has one block of x terms.
  if (uf.get_has_x()) {
    const int ncolB = uf.get_lx() * (uf.get_lag() > 0 ? uf.get_lag() : 1);
    for (int j = 1; j <= ncolB; ++j)
      for (int i = 1; i <= uf.get_ly(); ++i)
        table.row("    B(" + std::to_string(i) + "," + std::to_string(j) + ") ");
  }

  for (int j = 1; j <= rf.get_lR(); ++j)
    table.row("    R0[" + std::to_string(j) + "] ");
  table.scale_block("P", rf.get_p(), rf.get_P(), rf.get_Ptype());
  table.scale_block("Q", rf.get_q(), rf.get_Q(), rf.get_Qtype());
  table.scale_block("V", rf.get_v(), rf.get_V(), rf.get_Vtype());
  table.scale_block("W", rf.get_w(), rf.get_W(), rf.get_Wtype());

  os.flush();
  return os.good();
}

} // namespace movra
