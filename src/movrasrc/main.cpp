// movra_mc: the Monte-Carlo study of the estimation program over 1000
// replicate data sets, with the user model of this build. The control file
// is the one command-line argument when exactly one is given, else
// "control.dat". Nothing is written to standard output; the exit status is
// 0 after the last replicate and 1 at the first error.
#include "movrausr.h"
#include "run_study.h"

int main(int argc, char* argv[]) {
  movra::user_model_of<movra::iv_usrmod, movra::iv_objfun> user;
  return movra::run_study(movra::control_file_name(argc, argv), 1000, user);
}
