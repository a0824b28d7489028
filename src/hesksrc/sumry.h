// Restart summary of the fitting step: one line per fitted model with its
// output file, its model code (the orders of its blocks), the number of free
// parameters p, the optimizer's termination code and iterations, the fit
// criterion sn and bic = sn + 0.5 (p/n) ln n; a line whose sn improves on the
// smallest so far ends with a star.
#ifndef HESKSRC_SUMRY_H
#define HESKSRC_SUMRY_H

#include <ostream>
#include <string>
#include <utility>

namespace hesk {

class heskll;

class sumry {
private:
  std::ostream* os;     // where the table goes; not owned
  double best;          // smallest sn written so far
  std::string filename; // label of the line
  std::string pname;    // project name; kept, not written
  const heskll* ll;     // the fitted model; not owned
  int n;                // observations for bic
  double sn;            // fit criterion of the run
  int iter;             // optimizer iterations
  int termination_code; // optimizer termination code

public:
  // best starts at the largest finite double; no model, n, iter and
  // termination_code 0, sn not a number (it never gets the star) until set.
  explicit sumry(std::ostream& os);

  void set_filename(const std::string& f) { filename = f; }
  void set_pname(std::string p) { pname = std::move(p); }
  void set_ll_ptr(const heskll* p) { ll = p; }
  void set_n(int k) { n = k; }
  void set_sn(double s) { sn = s; }
  void set_iter(int k) { iter = k; }
  void set_termination_code(int k) { termination_code = k; }

  // Each returns the stream's good state after writing and flushing.
  bool write_header();
  // False, writing nothing, when no model has been set.
  bool write_line();
  // The label alone; best is left as it is.
  bool write_partial_line();
};

} // namespace hesk

#endif // HESKSRC_SUMRY_H
