// The MOVRA parameter file in memory: the ESTIMATION DESCRIPTION record,
// the structural parameters' start values, masks, grid increments and
// proposal scales, the proposal groups, the user model's free text, and the
// data of the HESK parameter file that the record names. write_parms emits
// the revised files ".parmfile.alt" (proposal from a covariance estimate)
// and ".parmfile.fit" (the proposal as read) from which a later run goes on.
#ifndef MOVRASRC_MOVRAPARMS_H
#define MOVRASRC_MOVRAPARMS_H

#include <ostream>
#include <string>
#include <vector>

#include "intvec.h"
#include "mcmc.h"
#include "realmat.h"

namespace movra {

// ESTIMATION DESCRIPTION: one field per line, value in columns 1 to 12.
struct estparms {
  std::string pname;        // project name, exactly 12 characters
  double movraver = 0.0;    // file format version, must be 2.0
  std::string score;        // name of the HESK parameter file
  int objtype = 0;          // 0 auxiliary score, 1 EDF, 2 and 3 user criterion
  int proptype = 0;         // 0 grouped moves, 1 conditional moves
  bool print = false;       // write the detailed report
  int seed = 0;             // seed of the chain's random stream
  int lsim = 0;             // chain steps per chain file
  int nfile = 0;            // chain files beyond the first
  int lrho = 0;             // number of structural parameters
  double incfac = 0.0;      // factor of every parameter increment
  double sclfac = 0.0;      // factor of every proposal scale
  double temperature = 0.0; // factor of the log posterior
  bool kilse = false;       // true: posterior statistics are not computed

  estparms() = default;
  estparms(const estparms& e) = default;
  ~estparms() = default;
};

class movraparms {
private:
  std::vector<std::string> pfhist;              // kept "#" lines of PARMFILE HISTORY
  estparms ep;                                  // ESTIMATION DESCRIPTION
  realmat data;                                 // M x n data of the HESK parameter file
  realmat rho;                                  // lrho x 1 start values
  intvec rho_mask;                              // lrho masks as read: 0 fixed, else free
  realmat rho_increment;                        // lrho x 1 grid widths, times incfac
  realmat prop_scale;                           // lrho x 1 proposal scales, times sclfac
  std::vector<libdorl::prop_group> prop_groups; // group 0 of fixed parameters first
  std::vector<std::string> user_lines;          // USER PROBLEM DESCRIPTION, verbatim
  std::vector<std::string> group_lines;         // lines the grouping reader consumed
  std::vector<std::string> start_tails;         // start-value lines after two tokens
  std::vector<std::string> scale_tails;         // scaling lines after one token
  std::vector<std::string> incr_tails;          // increment lines after one token
  bool parms_ok = false;                        // true after a successful read

  // The steps of read_parms, one per block in the reader's order; each
  // ends the run on a fault, read_estimation returns false for an absent
  // or refused record. read_start_values gives the indices of the fixed
  // and of the free parameters, in ascending order.
  void read_history(const std::vector<std::string>& L);
  bool read_estimation(const std::vector<std::string>& L, std::ostream& detail);
  void read_hesk(std::ostream& detail);
  void read_start_values(const std::vector<std::string>& L, std::ostream& detail, intvec& fixed,
                         intvec& active);
  void read_increments(const std::vector<std::string>& L, std::ostream& detail);
  void read_scaling(const std::vector<std::string>& L, std::ostream& detail);
  void read_user_lines(const std::vector<std::string>& L, std::ostream& detail);

  // The steps of write_parms: the ".alt" file's head, the proposal of the
  // covariance V (scales s, lrho x 1, and correlations C, lrho x lrho), the
  // ".alt" file's blocks, and the ".fit" file made from the ".alt" file.
  void write_head(std::ostream& os, const std::string& pfname, const std::string& prefix) const;
  void proposal_of(const realmat& V, realmat& s, realmat& C) const;
  void write_alt_blocks(std::ostream& os, const realmat& rho_new, const realmat& s,
                        const realmat& C) const;
  bool write_fit(const std::string& altname, const std::string& fitname) const;

public:
  movraparms();
  movraparms(const movraparms&) = delete;
  movraparms& operator=(const movraparms&) = delete;
  ~movraparms();

  // Reads the file, the HESK parameter file it names and that file's data.
  // False without a message when the file cannot be opened or has no
  // ESTIMATION DESCRIPTION, false after a warning when that block is bad;
  // every other fault ends the run. detail is written only when print is set.
  bool read_parms(const char* filename, std::ostream& detail);

  // Writes prefix + ".parmfile.alt" and prefix + ".parmfile.fit" with the
  // start values rho (lrho x 1) and, for ".alt", the proposal of the
  // covariance V (at least lrho x lrho). False when the object holds no
  // successful read or a file cannot be created, reopened or written.
  bool write_parms(std::string pfname, std::string prefix, const realmat& rho,
                   const realmat& V) const;

  // Replaces ep by e when e passes the record's test, else ends the run.
  void set_estparms(const estparms& e);
  // Replaces rho by r of the same shape, else ends the run.
  void set_rho(const realmat& r);

  const std::vector<std::string>& get_pfhist() const { return pfhist; }
  const estparms& get_estparms() const { return ep; }
  const realmat& get_data() const { return data; }
  const realmat& get_rho() const { return rho; }
  const intvec& get_rho_mask() const { return rho_mask; }
  const realmat& get_rho_increment() const { return rho_increment; }
  const realmat& get_prop_scale() const { return prop_scale; }
  const std::vector<libdorl::prop_group>& get_prop_groups() const { return prop_groups; }
  const std::vector<std::string>& get_user_lines() const { return user_lines; }
  const std::vector<std::string>& get_group_lines() const { return group_lines; }
  const std::vector<std::string>& get_start_tails() const { return start_tails; }
  const std::vector<std::string>& get_scale_tails() const { return scale_tails; }
  const std::vector<std::string>& get_incr_tails() const { return incr_tails; }
  bool get_parms_ok() const { return parms_ok; }
};

} // namespace movra

#endif // MOVRASRC_MOVRAPARMS_H
