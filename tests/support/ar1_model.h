// Test-only user model that simulates a series: the Gaussian AR(1)
//   y_t = c + phi y_(t-1) + sigma e_t,  e_t iid N(0, 1),  rho = (c, phi, sigma)',
// started at its stationary mean and run in for a burn-in of 100 steps. Each
// simulation restarts from the same seed (common random numbers), so a
// simulation is a function of rho alone; the bootstrap is a longer series
// from another seed. The statistic is the simulation's sample mean.
#ifndef TESTS_SUPPORT_AR1_MODEL_H
#define TESTS_SUPPORT_AR1_MODEL_H

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include "libdorl.h"

namespace testsupport {

// n observations (1 x n) of the AR(1) at rho from seed; seed advances.
inline realmat ar1_series(const realmat& rho, int n, int& seed) {
  const double c = rho[1];
  const double phi = rho[2];
  const double sigma = rho[3];
  realmat y(1, n);
  double prev = std::fabs(phi) < 1.0 ? c / (1.0 - phi) : c;
  for (int t = -100; t <= n; ++t) {
    const double v = c + phi * prev + sigma * libcpp::unsk(seed);
    if (t >= 1)
      y[t] = v;
    prev = v;
  }
  return y;
}

class ar1_usrmod : public libdorl::usrmod_base {
public:
  // Simulations of n_sim observations; a bootstrap of boot_blocks * n_data.
  ar1_usrmod(const realmat& rho, int n_sim, int n_data, int boot_blocks)
      : rho_(rho), n_sim_(n_sim), n_data_(n_data), boot_blocks_(boot_blocks) {}

  int len_rho() override { return 3; }
  int len_stats() override { return 1; }
  bool gen_sim(realmat& sim) override {
    int seed = sim_seed;
    sim = ar1_series(rho_, n_sim_, seed);
    return true;
  }
  bool gen_sim(realmat& sim, realmat& stats) override {
    gen_sim(sim);
    double s = 0.0;
    for (int t = 1; t <= cols(sim); ++t)
      s += sim[t];
    stats.resize(1, 1);
    stats[1] = s / cols(sim);
    return true;
  }
  bool gen_bootstrap(realmat& boot) override {
    int seed = boot_seed;
    boot = ar1_series(rho_, boot_blocks_ * n_data_, seed);
    return true;
  }
  void get_rho(realmat& rho) override { rho = rho_; }
  void set_rho(const realmat& rho) override { rho_ = rho; }
  // Stationary with a positive scale.
  bool support(const realmat& rho) override { return std::fabs(rho[2]) < 1.0 && rho[3] > 0.0; }
  density_value prior(const realmat&, const realmat&) override { return density_value(true, 0.0); }

  int sim_seed = 20260101;
  int boot_seed = 19991231;

private:
  realmat rho_;
  int n_sim_;
  int n_data_;
  int boot_blocks_;
};

// Settings of a HESK parameter file for the Gaussian AR(1) auxiliary model
//   z_t = b0 + B z_(t-1) + R0 e_t  (Kz = 0: a normal density; R0 the scale)
// of one normalised series, all three coefficients free (with Lu = 0 the
// location has one block of x terms all the same).
struct ar1_hesk {
  std::string dsn = "ar1.dat";
  int n = 24;
  int drop = 4;
  int itmax0 = 50;
  std::string toler = "1.0e-5";
  int print = 0;
  int squash = 0;
  double b0 = 0.1;
  double B = 0.5;
  double R0 = 0.9;
  int Lu = 1; // location lags
  int Lw = 0; // level-effect lags of type 's', coefficients 0
};

// A value in the first 10 columns of a line, then a comment.
inline std::string field(const std::string& v, const std::string& note) {
  std::string s = v;
  if (s.size() < 10)
    s.append(10 - s.size(), ' ');
  return s + "  " + note + "\n";
}
inline std::string field(int v, const std::string& note) { return field(std::to_string(v), note); }

inline std::string num(double v) {
  std::ostringstream os;
  os << std::setprecision(17) << v;
  return os.str();
}

inline void write_ar1_hesk(const std::string& file, const ar1_hesk& h) {
  std::ofstream os(file);
  os << "OPTIMIZATION DESCRIPTION\n"
     << field("ar1_test__", "pname") << field("9.0", "heskver") << field(h.itmax0, "itmax0")
     << field(10, "itmax1") << field(h.toler, "toler") << field(h.print, "print")
     << field(0, "task") << field(0, "extra") << field("1.0", "sfac") << field(740726, "iseed")
     << field(100, "ngrid") << field(0, "kilse");
  os << "DATA DESCRIPTION\n"
     << field(1, "M") << field(h.n, "n") << field(h.drop, "drop") << field(0, "cond")
     << field(0, "reread") << h.dsn << "  dsn\n"
     << "1  fields\n";
  os << "TRANSFORM DESCRIPTION\n"
     << field(0, "useold") << field(0, "diag") << field(h.squash, "squash")
     << field("2.0", "inflec");
  os << "POLYNOMIAL START VALUE DESCRIPTION\n"
     << field(0, "Kz") << field(0, "Iz") << field("0.0", "eps0") << field(1, "Lp")
     << field(0, "maxKz") << field(0, "maxIz") << field(0, "Kx") << field(0, "Ix");
  os << "POLYNOMIAL START VALUES FOR A\n"
     << "1.0 0\n";
  os << "MEAN FUNCTION START VALUE DESCRIPTION\n" << field(h.Lu, "Lu") << field(1, "icept");
  os << "MEAN FUNCTION START VALUES FOR b0\n" << num(h.b0) << " 1\n";
  // B(1,1) the first lag's coefficient, further lags 0.
  os << "MEAN FUNCTION START VALUES FOR B\n" << num(h.B) << " 1\n";
  for (int i = 1; i < h.Lu; ++i)
    os << "0.0 1\n";
  os << "VARIANCE FUNCTION START VALUE DESCRIPTION\n"
     << field(0, "Lg") << field("s", "Qtype") << field(0, "Lr") << field("s", "Ptype")
     << field(0, "Lv") << field("s", "Vtype") << field(h.Lw, "Lw") << field("s", "Wtype");
  os << "VARIANCE FUNCTION START VALUES FOR Rparms\n" << num(h.R0) << " 1\n";
  for (int i = 0; i < h.Lw; ++i)
    os << "0.0 1\n";
}

// Writes the 1 x n series y as a data file, one observation per line.
inline void write_series(const std::string& file, const realmat& y) {
  std::ofstream os(file);
  os << std::setprecision(17);
  for (int t = 1; t <= cols(y); ++t)
    os << y(1, t) << '\n';
}

// n observations of the AR(1) at (c, phi, sigma) = (0.5, 0.6, 0.8) from
// seed 4711, written to file as the data of a study.
inline realmat write_ar1_data(const std::string& file, int n) {
  int seed = 4711;
  realmat truth(3, 1);
  truth[1] = 0.5;
  truth[2] = 0.6;
  truth[3] = 0.8;
  const realmat data = ar1_series(truth, n, seed);
  write_series(file, data);
  return data;
}

} // namespace testsupport

#endif
