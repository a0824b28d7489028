// Restart summary: one line per fitted model, bic from sn, p and n, and a
// star on each line whose sn improves on the best so far.
#include "sumry.h"

#include <cmath>
#include <limits>

#include "fmt.h"
#include "heskll.h"

namespace hesk {

sumry::sumry(std::ostream& out)
    : os(&out), best(std::numeric_limits<double>::max()), filename(), pname(), ll(nullptr), n(0),
      sn(std::numeric_limits<double>::quiet_NaN()), iter(0), termination_code(0) {}

namespace {

// The label right-aligned in 24 columns; a longer one after a single blank.
void write_label(std::ostream& os, const std::string& filename) {
  if (filename.size() <= 23)
    os << std::string(24 - filename.size(), ' ');
  else
    os << ' ';
  os << filename;
}

} // namespace

bool sumry::write_header() {
  std::ostream& out = *os;
  out << "HESK Restart\n";
  out << "--------------------------------------------------"
      << "-----------------------------\n";
  out << "             output_file      fitted_model   p opt iter"
      << "   obj_func        bic  \n";
  out << "--------------------------------------------------"
      << "-----------------------------\n";
  out.flush();
  return out.good();
}

bool sumry::write_line() {
  if (ll == nullptr)
    return false;
  std::ostream& out = *os;
  const libhesk::heskden& den = ll->get_den();
  const libhesk::afunc& af = ll->get_af();
  const libhesk::ufunc& uf = ll->get_uf();
  const libhesk::rfunc& rf = ll->get_rf();

  write_label(out, filename);
  out << "  ";
  // Model code: Lu, Lg Qtype, Lr Ptype, Lv Vtype, Lw Wtype, Lp, Kz,
  // Iz, maxKz, maxIz, Kx, Ix.
  out << uf.get_lag() << rf.get_q() << rf.get_Qtype() << rf.get_p() << rf.get_Ptype() << rf.get_v()
      << rf.get_Vtype() << rf.get_w() << rf.get_Wtype() << af.get_lag() << den.get_Kz()
      << den.get_Iz() << af.get_maxKz() << af.get_maxIz() << af.get_Kx() << af.get_Ix();

  const int p = len(ll->get_rho());
  const double dn = n;
  const double bic = sn + 0.5 * (static_cast<double>(p) / dn) * std::log(dn);
  out << libcpp::fmt('d', 4, p) << libcpp::fmt('d', 4, termination_code)
      << libcpp::fmt('d', 5, iter) << libcpp::fmt('f', 11, 5, sn) << libcpp::fmt('f', 11, 5, bic);
  if (sn < best) {
    best = sn;
    out << "*\n";
  } else {
    out << "\n";
  }
  out.flush();
  return out.good();
}

bool sumry::write_partial_line() {
  std::ostream& out = *os;
  write_label(out, filename);
  out << "\n";
  out.flush();
  return out.good();
}

} // namespace hesk
