// The distribution-function criterion: construction from the HESK parameter
// file and its data, re-basing, evaluation and its diagnostics table.

#include "edf_objfun.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <string>

#include "datread.h"
#include "edf.h"
#include "edfobj.h"
#include "fmt.h"
#include "heskparms.h"
#include "liberr.h"
#include "parmfile.h"

namespace movra {

realmat lag_stack(const realmat& Y, int L) {
  const int MY = rows(Y);
  const int N = cols(Y);
  // Too short a series leaves no column; the matrix constructor says so.
  // With a column left, (L + 1) MY <= N MY, the element count of Y, so the
  // row count is formed only then and cannot overflow.
  const int rx = N > L ? (L + 1) * MY : MY;
  realmat X(rx, N - L);
  const double* y = xptr(Y);
  double* x = xptr(X);
  for (int c = 0; c < N - L; ++c) {
    const int t = c + L; // 0-based observation of column c
    for (int j = 0; j <= L; ++j) {
      const double* src = y + static_cast<long>(t - j) * MY;
      double* dst = x + static_cast<long>(c) * rx + static_cast<long>(j) * MY;
      for (int i = 0; i < MY; ++i)
        dst[i] = src[i];
    }
  }
  return X;
}

edf_objfun::edf_objfun(const char* file, std::ostream& detail)
    : Xdat(), edf_dat(), M(0), lag(0), edf_sim() {
  hesk::parmfile pf;
  if (!pf.read_parms(file, detail)) {
    // The print switch may not have been read: flush whatever was written.
    detail.flush();
    liberr::error("Error, edf_objfun, cannot read parmfile");
  }

  realmat data;
  {
    hesk::datread dr;
    dr.initialize(pf.get_datparms());
    if (!dr.read_data(data))
      liberr::error("Error, edf_objfun, read_data failed");
  }

  const libhesk::rfunc& rf = pf.get_rfunc();
  lag = std::max({pf.get_ufunc().get_lag(), pf.get_afunc().get_lag(), rf.get_p(), rf.get_q(),
                  rf.get_v(), rf.get_w()});
  set_parms(data);
}

edf_objfun::edf_objfun() : Xdat(), edf_dat(), M(0), lag(0), edf_sim() {
  liberr::error("Error, edf_objfun, default constructor got called");
}

edf_objfun::edf_objfun(const edf_objfun& other)
    : libdorl::objfun_base(other), Xdat(other.Xdat), edf_dat(other.edf_dat), M(other.M),
      lag(other.lag), edf_sim() {}

edf_objfun& edf_objfun::operator=(const edf_objfun& other) {
  if (this != &other) {
    Xdat = other.Xdat;
    edf_dat = other.edf_dat;
    M = other.M;
    lag = other.lag;
  }
  return *this;
}

edf_objfun::~edf_objfun() {}

void edf_objfun::set_parms(const realmat& data) {
  M = rows(data);
  Xdat = lag_stack(data, lag);
  libcpp::edf(Xdat, Xdat, edf_dat, 0.0);
}

double edf_objfun::operator()(const realmat& sim) const {
  if (rows(sim) != M)
    liberr::error("Error, edf_objfun, operator(), bad dimension");
  const realmat Xsim = lag_stack(sim, lag);
  libcpp::edf(Xsim, Xdat, edf_sim, 0.0);
  return libcpp::edfobj(edf_dat, edf_sim);
}

bool edf_objfun::write_diagnostics(const char* file) const {
  std::ofstream os(file, std::ios::out | std::ios::trunc);
  if (!os)
    liberr::error(std::string("Error, edf_objfun, write_diagnostics, cannot open ") + file);
  os << "    t         edf_dat         edf_sim  relative error" << '\n';
  for (int i = 1; i <= len(edf_dat); ++i) {
    const double d = edf_dat[i];
    const double s = edf_sim[i];
    os << libcpp::fmt('d', 5, lag + i) << ' ' << libcpp::fmt('f', 15, 5, d) << ' '
       << libcpp::fmt('f', 15, 5, s) << ' ' << libcpp::fmt('f', 15, 5, (s - d) / d) << '\n';
  }
  os.flush();
  return os.good();
}

libdorl::objfun_base* edf_objfun::new_objfun() {
  edf_objfun* copy = new (std::nothrow) edf_objfun(*this);
  if (copy == nullptr)
    liberr::error("Error, edf_objfun, operator new failed");
  return copy;
}

void edf_objfun::delete_objfun(libdorl::objfun_base* p) { delete p; }

} // namespace movra
