// The HESK parameter file in memory: its history lines, the three parameter
// records and the auxiliary model built from its blocks, the density
// f(y | x) with its coefficient, location and scale functions holding the
// start values, and a mask twin of each function (0 free, -1 fixed).
// Blocks are found by title; each model part is built from its start-value
// description, filled from its start values and rebuilt by nesting with the
// orders changed by its optional increments.
#ifndef HESKSRC_PARMFILE_H
#define HESKSRC_PARMFILE_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "afunc.h"
#include "heskden.h"
#include "heskparms.h"
#include "realmat.h"
#include "rfunc.h"
#include "ufunc.h"

namespace hesk {

class heskll;

class parmfile {
private:
  std::vector<std::string> history; // kept PARMFILE HISTORY lines, file order
  optparms opt_parms;               // OPTIMIZATION DESCRIPTION
  datparms dat_parms;               // DATA DESCRIPTION
  tranparms tran_parms;             // TRANSFORM DESCRIPTION and its start values
  libhesk::heskden den;             // the auxiliary density
  libhesk::afunc af;                // polynomial coefficients, start values
  libhesk::ufunc uf;                // location, start values
  libhesk::rfunc rf;                // scale, start values
  libhesk::afunc afunc_mask;        // shape of af, coefficients hold the mask
  libhesk::ufunc ufunc_mask;        // shape of uf, coefficients hold the mask
  libhesk::rfunc rfunc_mask;        // shape of rf, coefficients hold the mask
  bool parms_ok;                    // a complete interpretation succeeded

  // The steps of set_parms, one per block or group of blocks, in the
  // reader's order; each returns false (after a warning where the block is
  // refused) when the interpretation ends there.
  void read_history(const std::vector<std::string>& lines);
  bool read_optparms(const std::vector<std::string>& lines, std::ostream& detail);
  bool read_datparms(const std::vector<std::string>& lines, std::ostream& detail);
  bool read_tranparms(const std::vector<std::string>& lines, std::ostream& detail);
  bool make_model(const std::vector<std::string>& lines, std::ostream& detail);

  // The three model parts; each stores its objects at its end and returns
  // false (after a warning) for a description it refuses.
  bool make_poly(const std::vector<std::string>& lines, std::size_t title, std::ostream& detail);
  bool make_mean(const std::vector<std::string>& lines, std::size_t title, std::ostream& detail);
  bool make_var(const std::vector<std::string>& lines, std::size_t title, std::ostream& detail);

  // The steps of write_parms: the checks of what it writes, made before the
  // file is opened (false after a warning), and the file's parts in order.
  bool records_writable(const std::string& line) const;
  bool model_writable(const realmat& rparms, const realmat& rparms_mask) const;
  void write_header(std::ostream& os, const std::string& line) const;
  void write_records(std::ostream& os) const;
  void write_model(std::ostream& os) const;
  void write_start_values(std::ostream& os, const realmat& rparms,
                          const realmat& rparms_mask) const;

  // Pieces of the echo written to the report stream when print is set; each
  // ends with a flush.
  static void echo_input(std::ostream& os, const std::vector<std::string>& lines);
  static void echo_optparms(std::ostream& os, const optparms& op);
  static void echo_datparms(std::ostream& os, const datparms& dp);
  static void echo_tranparms(std::ostream& os, const tranparms& tp);
  static void echo_tran_start(std::ostream& os, const char* title, const realmat& m);
  static void echo_poly_start(std::ostream& os, const libhesk::heskden& d, const libhesk::afunc& a);
  static void echo_start_values(std::ostream& os, const char* title, const realmat& values,
                                const realmat& mask, bool first_fixed);
  static void echo_poly_rebuilt(std::ostream& os, const libhesk::heskden& d,
                                const libhesk::afunc& a, const libhesk::afunc& a_mask);
  static void echo_mean_start(std::ostream& os, const libhesk::ufunc& u);
  static void echo_mean_rebuilt(std::ostream& os, const libhesk::ufunc& u,
                                const libhesk::ufunc& u_mask);
  static void echo_var_start(std::ostream& os, const libhesk::rfunc& r);
  static void echo_rparms(std::ostream& os, const libhesk::rfunc& r, const libhesk::rfunc& r_mask);
  static void echo_var_rebuilt(std::ostream& os, const libhesk::rfunc& r,
                               const libhesk::rfunc& r_mask);

public:
  parmfile();

  // Reads the named file and interprets it; false, without a message, when
  // it cannot be opened. Writes to detail only when the file's print is set.
  bool read_parms(const char* filename, std::ostream& detail);
  // Interprets the lines of a file; true when every required block was
  // found and every record passed its test.
  bool set_parms(const std::vector<std::string>& lines, std::ostream& detail);

  const std::vector<std::string>& get_history() const { return history; }
  const optparms& get_optparms() const { return opt_parms; }
  const datparms& get_datparms() const { return dat_parms; }
  const tranparms& get_tranparms() const { return tran_parms; }
  const libhesk::heskden& get_heskden() const { return den; }
  const libhesk::afunc& get_afunc() const { return af; }
  const libhesk::ufunc& get_ufunc() const { return uf; }
  const libhesk::rfunc& get_rfunc() const { return rf; }
  const libhesk::afunc& get_afunc_mask() const { return afunc_mask; }
  const libhesk::ufunc& get_ufunc_mask() const { return ufunc_mask; }
  const libhesk::rfunc& get_rfunc_mask() const { return rfunc_mask; }
  bool get_parms_ok() const { return parms_ok; }

  // Guarded setters: the record replaces the stored one when it passes its
  // test; otherwise the run ends and nothing is changed.
  void set_optparms(const optparms& op);
  void set_datparms(const datparms& dp);
  void set_tranparms(const tranparms& tp);
  // Replace the functions holding the start values (not the mask twins).
  void set_afunc(const libhesk::afunc& a) { af = a; }
  void set_ufunc(const libhesk::ufunc& u) { uf = u; }
  void set_rfunc(const libhesk::rfunc& r) { rf = r; }

  // Writes the object as a HESK parameter file with line, the fitting run's
  // control line, in its history header and the fit report of ll; false
  // when the file cannot be opened, else the stream's good state. When the
  // fit report is due and ll has no data, the run ends before the file is
  // opened.
  bool write_parms(const char* filename, std::string line, heskll& ll) const;
};

} // namespace hesk

#endif // HESKSRC_PARMFILE_H
