// HESK parameter file reader.
#include "parmfile.h"

#include "liberr.h"

namespace hesk {

parmfile::parmfile()
    : history(), opt_parms(), dat_parms(), tran_parms(), den(), af(), uf(), rf(), afunc_mask(),
      ufunc_mask(), rfunc_mask(), parms_ok(false) {}

bool parmfile::read_parms(const char*, std::ostream&) {
  parms_ok = false;
  return false;
}

bool parmfile::set_parms(const std::vector<std::string>&, std::ostream&) {
  parms_ok = false;
  return false;
}

bool parmfile::make_poly(const std::vector<std::string>&, std::size_t, std::ostream&) {
  return false;
}
bool parmfile::make_mean(const std::vector<std::string>&, std::size_t, std::ostream&) {
  return false;
}
bool parmfile::make_var(const std::vector<std::string>&, std::size_t, std::ostream&) {
  return false;
}

void parmfile::set_optparms(const optparms& op) { opt_parms = op; }
void parmfile::set_datparms(const datparms& dp) { dat_parms = dp; }
void parmfile::set_tranparms(const tranparms& tp) { tran_parms = tp; }

} // namespace hesk
