// The Monte-Carlo study of the estimation program: for replicates 1..nrep
// the replicate's jump and period files are copied to "jumps.dat" and
// "iv.dat", every record (MOVRA parameter file, output prefix) of the
// control file is run as a tempered chain in nfile + 1 chain files, and the
// last record's snapped posterior mode (first two elements) and highest log
// posterior are collected in "mode.dat" (2000 x 1) and "J.dat" (1000 x 1).
#ifndef MOVRASRC_RUN_STUDY_H
#define MOVRASRC_RUN_STUDY_H

#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "mcmc.h"

namespace movra {

// The user model of a build and the criterion supplied with it, made afresh
// for every record. Both are allocated without throwing; a null result is
// reported by the caller as an allocation failure.
class user_model_maker {
public:
  virtual libdorl::usrmod_base* new_usrmod(const std::vector<std::string>& user_lines,
                                           std::ostream& detail) = 0;
  virtual libdorl::objfun_base* new_objfun(const char* score, std::ostream& detail) = 0;
  virtual ~user_model_maker() {}
};

// The maker of a build whose user model is Usrmod(user_lines, detail) and
// whose criterion is Objfun(score, detail).
template <class Usrmod, class Objfun> class user_model_of : public user_model_maker {
public:
  libdorl::usrmod_base* new_usrmod(const std::vector<std::string>& user_lines,
                                   std::ostream& detail) override {
    return new (std::nothrow) Usrmod(user_lines, detail);
  }
  libdorl::objfun_base* new_objfun(const char* score, std::ostream& detail) override {
    return new (std::nothrow) Objfun(score, detail);
  }
};

// The control file's name from the command line: the one argument when
// exactly one is given (argc == 2), else "control.dat".
std::string control_file_name(int argc, const char* const* argv);

// Runs replicates 1..nrep (at most 1000) of the study on the control file
// and returns 0; every failure ends the run through liberr::error.
int run_study(const std::string& control, int nrep, user_model_maker& user);

} // namespace movra

#endif // MOVRASRC_RUN_STUDY_H
