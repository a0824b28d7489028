// Whole runs of the study, one replicate, with the test-only AR(1) user
// model and the default (objtype 0) or distribution-function (objtype 1)
// criterion, with the bootstrap asymptotics (kilse 0: every chain file
// re-fits criterion copies on bootstrap blocks) and without (kilse 1).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "movra_objfun.h"
#include "realmat.h"
#include "run_study.h"
#include "support/ar1_model.h"
#include "support/scratch_test.h"
#include "support/text_files.h"

namespace {

const int kN = 100;

// The maker of the AR(1) model with simulations as long as the data and a
// bootstrap of three data lengths; this build has no criterion of its own.
class ar1_maker : public movra::user_model_maker {
public:
  libdorl::usrmod_base* new_usrmod(const std::vector<std::string>&, std::ostream&) override {
    realmat rho(3, 1);
    rho[1] = 0.5;
    rho[2] = 0.6;
    rho[3] = 0.8;
    return new (std::nothrow) testsupport::ar1_usrmod(rho, kN, kN, 3);
  }
  libdorl::objfun_base* new_objfun(const char*, std::ostream&) override { return nullptr; }
};

// A line with the value in its first 12 columns, then a comment.
std::string field12(const std::string& v, const std::string& note) {
  std::string s = v;
  if (s.size() < 12)
    s.append(12 - s.size(), ' ');
  return s + "  " + note + "\n";
}

void write_movra_parmfile(const std::string& file, int objtype, int kilse) {
  std::ofstream os(file);
  os << "ESTIMATION DESCRIPTION\n"
     << field12("ar1_run_test", "pname") << field12("2.0", "movraver")
     << field12("ar1.hesk", "score") << field12(std::to_string(objtype), "objtype")
     << field12("0", "proptype") << field12("0", "print") << field12("740726", "seed")
     << field12("25", "lsim") << field12("1", "nfile") << field12("3", "lrho")
     << field12("1.0", "incfac") << field12("1.0", "sclfac") << field12("1.0", "temperature")
     << field12(std::to_string(kilse), "kilse");
  os << "PARAMETER START VALUES\n0.5 1\n0.6 1\n0.8 1\n";
  os << "PARAMETER INCREMENTS\n0.0009765625\n0.0009765625\n0.0009765625\n";
  os << "PROPOSAL SCALING\n0.02\n0.02\n0.02\n";
  os << "USER PROBLEM DESCRIPTION\nGaussian AR(1) of the tests\n";
}

using testsupport::file_exists;
using testsupport::read_file;

struct run_case {
  int objtype;
  int kilse;
};

void PrintTo(const run_case& rc, std::ostream* os) {
  *os << "objtype " << rc.objtype << ", kilse " << rc.kilse;
}

class criteria_run : public testsupport::scratch_test,
                     public ::testing::WithParamInterface<run_case> {};

TEST_P(criteria_run, study_of_one_replicate) {
  const run_case rc = GetParam();
  const realmat data = testsupport::write_ar1_data("ar1.dat", kN);

  // The HESK parameter file holds the auxiliary model fitted to the data.
  testsupport::ar1_hesk h;
  h.n = kN;
  testsupport::write_ar1_hesk("ar1.hesk", h);
  {
    std::ostringstream detail;
    movra::movra_objfun fit("ar1.hesk", detail);
    fit.set_parms(data);
    const realmat& rho = fit.get_heskll().get_rho();
    h.b0 = rho[1];
    h.B = rho[2];
    h.R0 = rho[3];
  }
  testsupport::write_ar1_hesk("ar1.hesk", h);

  write_movra_parmfile("run.parmfile", rc.objtype, rc.kilse);
  std::ofstream("control.dat") << "run.parmfile ar1run\n";
  vecwrite("jm_3_00_1.dat", realmat(2, 2, 1.0));
  vecwrite("iv_3_00_1.dat", realmat(2, 2, 1.0));

  ar1_maker maker;
  ::testing::internal::CaptureStderr();
  const int status = movra::run_study("control.dat", 1, maker);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);

  // Both chain files wrote their draws and the run its summaries.
  for (const char* f : {".rho000.dat", ".rho001.dat", ".pi001.dat", ".summary.dat", ".rho_mode.dat",
                        ".parmfile.fit", ".movracache.new"})
    EXPECT_TRUE(file_exists(std::string("ar1run") + f)) << f;
  EXPECT_EQ(file_exists("ar1run.V_hat_sand.dat"), rc.kilse == 0);

  const std::string diag = read_file("ar1run.diagnostics.dat");
  if (rc.objtype == 0) {
    EXPECT_EQ(diag.rfind("Score diagnostics:\n", 0), 0u);
    EXPECT_NE(diag.find("    B(1,1) \n"), std::string::npos);
    // One line of the information's element count per diagnostics call.
    EXPECT_NE(err.find("9\n"), std::string::npos);
  } else {
    EXPECT_EQ(diag.rfind("    t         edf_dat         edf_sim  relative error\n", 0), 0u);
    EXPECT_NE(diag.find("\n    2 "), std::string::npos);
  }

  // The replicate's results: the snapped mode near the start values and a
  // finite highest log posterior (the negative criterion, flat prior).
  realmat mode, J;
  ASSERT_EQ(vecread("mode.dat", mode), 2000);
  ASSERT_EQ(vecread("J.dat", J), 1000);
  EXPECT_NEAR(mode[1], 0.5, 0.5);
  EXPECT_NEAR(mode[2], 0.6, 0.3);
  EXPECT_EQ(mode[3], 0.0);
  EXPECT_TRUE(std::isfinite(J[1]));
  EXPECT_LE(J[1], 0.0);
}

INSTANTIATE_TEST_SUITE_P(objtype_kilse, criteria_run,
                         ::testing::Values(run_case{0, 0}, run_case{0, 1}, run_case{1, 0},
                                           run_case{1, 1}),
                         [](const ::testing::TestParamInfo<run_case>& info) {
                           return "objtype" + std::to_string(info.param.objtype) + "_kilse" +
                                  std::to_string(info.param.kilse);
                         });

} // namespace
