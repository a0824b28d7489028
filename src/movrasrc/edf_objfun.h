// The distribution-function criterion: data and simulation are each stacked
// with their L lags, column c holding (y_t', y_(t-1)', ..., y_(t-L)')' for
// t = c + L, and the value is sum_c (F_dat(x_c) - F_sim(x_c))^2 over the
// stacked data columns x_c, F the empirical distribution functions of the
// stacked data and of the stacked simulation. The series are used raw.
#ifndef MOVRASRC_EDF_OBJFUN_H
#define MOVRASRC_EDF_OBJFUN_H

#include <ostream>

#include "mcmc.h"
#include "realmat.h"

namespace movra {

class edf_objfun : public libdorl::objfun_base {
private:
  realmat Xdat;            // lag-stacked data set, (lag+1)M x (n - lag)
  realmat edf_dat;         // EDF of Xdat at its own columns, 1 x (n - lag)
  int M;                   // number of series
  int lag;                 // lags stacked: the largest lag of the auxiliary model
  mutable realmat edf_sim; // EDF of the last simulation at the columns of Xdat

public:
  // Takes the data and the lag count from the HESK parameter file named file.
  edf_objfun(const char* file, std::ostream& detail);
  // Ends the run: a criterion needs its parameter file.
  edf_objfun();
  // Copies Xdat, edf_dat, M and lag; edf_sim starts null.
  edf_objfun(const edf_objfun& other);
  // Assigns Xdat, edf_dat, M and lag; edf_sim keeps its value.
  edf_objfun& operator=(const edf_objfun& other);

  // Re-bases on data (M x n, observations in columns).
  void set_parms(const realmat& data) override;
  double operator()(const realmat& sim) const override;
  // The comparison of the last evaluation, one row per stacked data column.
  bool write_diagnostics(const char* file) const override;
  libdorl::objfun_base* new_objfun() override;
  void delete_objfun(libdorl::objfun_base* p) override;
  ~edf_objfun() override;

  const realmat& get_Xdat() const { return Xdat; }
  const realmat& get_edf_dat() const { return edf_dat; }
  const realmat& get_edf_sim() const { return edf_sim; }
  int get_M() const { return M; }
  int get_lag() const { return lag; }
};

// The (L+1)M x (N - L) lag stacking of the M x N series Y: rows jM + i,
// j = 0..L, of column c hold Y(i, c + L - j).
realmat lag_stack(const realmat& Y, int L);

} // namespace movra

#endif // MOVRASRC_EDF_OBJFUN_H
