// The estimation program's study: argument rule, replicate and record
// loops, the files a run leaves, reproducibility, the likelihood cache, the
// failures that end a study, and the example study with the first build of
// the user model, whose posterior modes must centre on the replicates'
// maximum-likelihood estimates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "movrausr.h"
#include "realmat.h"
#include "replicates.h"
#include "run_study.h"
#include "support/dev_full.h"
#include "support/gauss_model.h"
#include "support/handlers.h"
#include "support/scratch_test.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// A test-only user model: the simulation is rho, the criterion a quadratic
// with its minimum at (1, 2), the bootstrap sample a single column like the
// delivered model's. Evaluations through the likelihood are counted.

int likelihood_evaluations = 0;
bool fail_simulation_only = false;
std::vector<std::string> released; // what was destroyed, in order

class quad_usrmod : public libdorl::usrmod_base {
public:
  quad_usrmod(const std::vector<std::string>&, std::ostream&) : rho_(2, 1, 0.0) {}
  ~quad_usrmod() override { released.push_back("usrmod"); }
  int len_rho() override { return 2; }
  int len_stats() override { return 2; }
  bool gen_sim(realmat& sim) override {
    if (fail_simulation_only)
      return false;
    sim = rho_;
    return true;
  }
  bool gen_sim(realmat& sim, realmat& stats) override {
    ++likelihood_evaluations;
    stats = rho_;
    sim = stats;
    return true;
  }
  bool gen_bootstrap(realmat& boot) override {
    boot = rho_;
    return true;
  }
  void get_rho(realmat& r) override { r = rho_; }
  void set_rho(const realmat& r) override { rho_ = r; }
  bool support(const realmat& r) override { return r[1] > 0.0 && r[2] > 0.0; }
  density_value prior(const realmat&, const realmat&) override { return density_value(true, 0.0); }

private:
  realmat rho_;
};

class quad_objfun : public libdorl::objfun_base {
public:
  quad_objfun(const char*, std::ostream&) : original_(true) {}
  quad_objfun(const quad_objfun&) : libdorl::objfun_base(), original_(false) {}
  ~quad_objfun() override { released.push_back(original_ ? "objfun" : "copy"); }
  void set_parms(const realmat&) override {}
  double operator()(const realmat& sim) const override {
    const double a = (sim[1] - 1.0) / 0.1;
    const double b = (sim[2] - 2.0) / 0.2;
    return 0.5 * (a * a + b * b);
  }
  libdorl::objfun_base* new_objfun() override { return new (std::nothrow) quad_objfun(*this); }
  void delete_objfun(libdorl::objfun_base* p) override { delete p; }

private:
  bool original_;
};

using quad_maker = movra::user_model_of<quad_usrmod, quad_objfun>;
using first_build = movra::user_model_of<movra::iv_usrmod, movra::iv_objfun>;

// A Gaussian criterion centred on (1, 2) that re-bases on the row means of
// a data set, and a model whose bootstrap sample holds five blocks of the
// data's 12 columns around rho, so the bootstrap statistics can be formed.
class spread_usrmod : public testsupport::gauss_usrmod {
public:
  spread_usrmod(const std::vector<std::string>&, std::ostream&) : gauss_usrmod(2) {}
  bool gen_bootstrap(realmat& boot) override {
    boot.resize(2, 60);
    for (int t = 1; t <= 60; ++t)
      for (int j = 1; j <= 2; ++j)
        boot(j, t) = rho_[j] + 0.05 * std::sin(3.0 * t + 7.0 * j * j);
    return true;
  }
};

class centred_objfun : public testsupport::gauss_objfun {
public:
  centred_objfun(const char*, std::ostream&)
      : gauss_objfun(realmat(2, 1, 1.5), realmat(2, 1, 0.1)) {}
  libdorl::objfun_base* new_objfun() override { return new (std::nothrow) centred_objfun(*this); }
};

using bootstrap_maker = movra::user_model_of<spread_usrmod, centred_objfun>;

// The quadratic criterion with a one-line diagnostics file, reporting the
// stream's state after a flush as the delivered criteria do.
class diagnosed_objfun : public quad_objfun {
public:
  using quad_objfun::quad_objfun;
  bool write_diagnostics(const char* file) const override {
    std::ofstream os(file);
    os << "quadratic criterion\n";
    os.flush();
    return os.good();
  }
};

using diagnosed_maker = movra::user_model_of<quad_usrmod, diagnosed_objfun>;

// After the first record it is asked for, this maker rewrites the control
// file, so the next replicate runs the record given.
class switching_maker : public quad_maker {
public:
  explicit switching_maker(std::string next) : next_(std::move(next)) {}
  libdorl::usrmod_base* new_usrmod(const std::vector<std::string>& lines,
                                   std::ostream& detail) override {
    if (!switched_) {
      std::ofstream("control.dat") << next_ << '\n';
      switched_ = true;
    }
    return quad_maker::new_usrmod(lines, detail);
  }

private:
  std::string next_;
  bool switched_ = false;
};

// ---------------------------------------------------------------------------
// Files

using testsupport::read_file;

realmat matrix(const std::string& name) {
  realmat a;
  vecread(name.c_str(), a);
  return a;
}

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// Directories a and b hold the same file names, among them one, and each
// file holds the same bytes in both.
void expect_same_files(const fs::path& a, const fs::path& b, const std::string& one) {
  const std::set<std::string> names = listing(a);
  ASSERT_EQ(names, listing(b));
  EXPECT_TRUE(names.count(one));
  for (const auto& name : names)
    EXPECT_EQ(read_file(a / name), read_file(b / name)) << name;
}

// The text of the error that f reports, with warnings going to whatever
// handler is installed (a warning_log, so the run goes on past them).
template <class F> std::string error_of(F f) {
  const auto previous = liberr::set_lib_error_handler(&liberr::alternate_lib_error_handler);
  std::string message = "(no error)";
  try {
    f();
  } catch (const liberr::lib_error& e) {
    message = e.msg;
  }
  liberr::set_lib_error_handler(previous);
  return message;
}

// The settings of a test MOVRA parameter file that vary between tests.
struct run_settings {
  int proptype = 0;
  int seed = 74321;
  int lsim = 200;
  int nfile = 1;
  int kilse = 1;
  int print = 0;
};

// A two-parameter MOVRA parameter file on the example's HESK parameter file.
void write_parmfile(const std::string& name, const run_settings& s) {
  char line[256];
  std::ofstream os(name);
  os << "ESTIMATION DESCRIPTION (required)\n"
     << "test_run_001   Project name, pname, char*\n"
     << "         2.0   MOVRA version, defines format of this file, movraver, float\n"
     << "hesk.parmfile   HESK parmfile, initializes MOVRA, EDF, score, char*\n"
     << "           2   Objfun type, 0 MOVRA, 1 EDF, 2 usr, objtype, int\n";
  const int ints[] = {s.proptype, s.print, s.seed, s.lsim, s.nfile, 2};
  for (int v : ints) {
    std::snprintf(line, sizeof line, "%12d   integer setting\n", v);
    os << line;
  }
  os << "         1.0   incfac\n"
     << "         1.0   sclfac\n"
     << "         1.0   temperature\n";
  std::snprintf(line, sizeof line, "%12d   kilse\n", s.kilse);
  os << line;
  os << "PARAMETER START VALUES (required)\n"
     << "   1.5    1   first\n"
     << "   1.5    1   second\n"
     << "PARAMETER INCREMENTS (required)\n"
     << "   0.015625\n"
     << "   0.03125\n"
     << "PROPOSAL SCALING (required)\n"
     << "   0.1\n"
     << "   0.2\n";
}

// Each test works in a scratch directory of its own with the example's HESK
// parameter file and data.
class study : public testsupport::scratch_test {
protected:
  void SetUp() override {
    scratch_test::SetUp();
    enter(scratch_dir());
    likelihood_evaluations = 0;
    fail_simulation_only = false;
    released.clear();
  }

  // Makes dir with the auxiliary files and replicate files 1..nrep (test
  // replicates: 1 x 1 matrices) and works there.
  void enter(const fs::path& dir, int nrep = 3) {
    fs::create_directories(dir);
    fs::current_path(dir);
    for (const char* f : {"hesk.parmfile", "hesk.data"})
      fs::copy_file(fs::path(MOVRA_EXAMPLE_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
    for (int i = 1; i <= nrep; ++i) {
      vecwrite(("jm_3_00_" + std::to_string(i) + ".dat").c_str(), realmat(1, 1, i));
      vecwrite(("iv_3_00_" + std::to_string(i) + ".dat").c_str(), realmat(1, 1, -i));
    }
  }

  static void control(const std::string& records) { std::ofstream("control.dat") << records; }

  // The test parameter file with the settings s, and a control file of the
  // given records that name it.
  static void prepare_run(const run_settings& s = run_settings(),
                          const std::string& records = "test.parmfile run\n") {
    write_parmfile("test.parmfile", s);
    control(records);
  }
};

// ---------------------------------------------------------------------------
// Command line and control file

TEST(control_file_name, one_argument_names_the_control_file_any_other_count_the_default) {
  const char* none[] = {"movra_mc"};
  const char* one[] = {"movra_mc", "runs.dat"};
  const char* two[] = {"movra_mc", "runs.dat", "more.dat"};
  EXPECT_EQ(movra::control_file_name(1, none), "control.dat");
  EXPECT_EQ(movra::control_file_name(2, one), "runs.dat");
  EXPECT_EQ(movra::control_file_name(3, two), "control.dat");
}

TEST_F(study, missing_control_file_is_named) {
  quad_maker m;
  EXPECT_LIB_ERROR(movra::run_study("runs.dat", 1, m), "Error, movra, runs.dat open failed");
  EXPECT_LIB_ERROR(movra::run_study("control.dat", 1, m), "Error, movra, control.dat open failed");
}

TEST_F(study, error_ends_the_process_with_status_one) {
  quad_maker m;
  EXPECT_EXIT(movra::run_study("runs.dat", 1, m), ::testing::ExitedWithCode(1),
              "Error, movra, runs.dat open failed");
}

TEST_F(study, empty_control_file_still_writes_the_result_files) {
  control("");
  quad_maker m;
  EXPECT_EQ(movra::run_study("control.dat", 2, m), 0);
  EXPECT_EQ(matrix("mode.dat"), realmat(2000, 1, 0.0));
  EXPECT_EQ(matrix("J.dat"), realmat(1000, 1, 0.0));
  EXPECT_EQ(matrix("jumps.dat"), realmat(1, 1, 2.0));
  EXPECT_EQ(matrix("iv.dat"), realmat(1, 1, -2.0));
}

TEST_F(study, unreadable_control_file_ends_the_study_before_the_result_files) {
  // A directory opens as a stream but every read from it fails.
  fs::create_directory("control.dat");
  quad_maker m;
  EXPECT_LIB_ERROR(movra::run_study("control.dat", 2, m), "Error, movra, control.dat read failed");
  EXPECT_FALSE(fs::exists("mode.dat"));
  EXPECT_FALSE(fs::exists("J.dat"));
  fs::create_directory("runs.dat");
  EXPECT_LIB_ERROR(movra::run_study("runs.dat", 1, m), "Error, movra, runs.dat read failed");
}

TEST_F(study, odd_word_count_ignores_the_last_word) {
  prepare_run(run_settings(), "test.parmfile\n  run\nextra\n");
  quad_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  EXPECT_TRUE(fs::exists("run.summary.dat"));
  for (const auto& name : listing("."))
    EXPECT_NE(name.rfind("extra", 0), 0u) << name;
}

// ---------------------------------------------------------------------------
// The files of a run

TEST_F(study, run_without_statistics_leaves_its_file_set) {
  prepare_run();
  quad_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "Warning, movra, movracache read failed, using default instead");

  const std::set<std::string> expected = {"control.dat",        "test.parmfile",
                                          "hesk.parmfile",      "hesk.data",
                                          "jm_3_00_1.dat",      "iv_3_00_1.dat",
                                          "jm_3_00_2.dat",      "iv_3_00_2.dat",
                                          "jm_3_00_3.dat",      "iv_3_00_3.dat",
                                          "jumps.dat",          "iv.dat",
                                          "mode.dat",           "J.dat",
                                          "run.detail.dat",     "run.movracache.new",
                                          "run.parmfile.alt",   "run.parmfile.fit",
                                          "run.rho_mean.dat",   "run.rho_mode.dat",
                                          "run.V_hat_hess.dat", "run.summary.dat",
                                          "run.reject000.dat",  "run.rho000.dat",
                                          "run.stats000.dat",   "run.pi000.dat",
                                          "run.reject001.dat",  "run.rho001.dat",
                                          "run.stats001.dat",   "run.pi001.dat"};
  EXPECT_EQ(listing("."), expected);

  // The result entries: the snapped mode's first two elements and the
  // highest log posterior, never below the log posterior of a kept draw.
  const realmat mode = matrix("mode.dat");
  const realmat rho_mode = matrix("run.rho_mode.dat");
  ASSERT_EQ(rows(mode), 2000);
  EXPECT_EQ(mode[1], rho_mode[1]);
  EXPECT_EQ(mode[2], rho_mode[2]);
  EXPECT_EQ(mode[3], 0.0);
  const realmat J = matrix("J.dat");
  ASSERT_EQ(rows(J), 1000);
  const realmat pi0 = matrix("run.pi000.dat");
  const realmat pi1 = matrix("run.pi001.dat");
  ASSERT_EQ(cols(pi0), 200);
  for (int t = 1; t <= 200; ++t) {
    EXPECT_GE(J[1], pi0[t]);
    EXPECT_GE(J[1], pi1[t]);
  }
  EXPECT_LE(J[1], 0.0);
  // The mode is a grid cell centre near the quadratic's minimum (1, 2).
  EXPECT_NEAR(rho_mode[1], 1.0, 0.1);
  EXPECT_NEAR(rho_mode[2], 2.0, 0.2);
  EXPECT_EQ(std::fmod(rho_mode[1] / 0.015625, 1.0), 0.5);
  EXPECT_EQ(std::fmod(rho_mode[2] / 0.03125, 1.0), 0.5);
  // The draws are written snapped to their cells.
  const realmat rho1 = matrix("run.rho001.dat");
  for (int t = 1; t <= cols(rho1); ++t)
    EXPECT_EQ(std::fmod(rho1(1, t) / 0.015625, 1.0), 0.5);
}

TEST_F(study, bootstrap_statistics_end_the_run_after_the_cache_file) {
  run_settings s;
  s.kilse = 0;
  prepare_run(s);
  quad_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(error_of([&] { movra::run_study("control.dat", 1, m); }),
            "Error, bstrap_asymptotics, bad boot matrix");
  EXPECT_TRUE(fs::exists("run.movracache.new"));
  EXPECT_TRUE(fs::exists("run.detail.dat"));
  EXPECT_FALSE(fs::exists("run.parmfile.alt"));
  EXPECT_FALSE(fs::exists("run.rho_mean.dat"));
  EXPECT_FALSE(fs::exists("run.rho000.dat"));
  EXPECT_FALSE(fs::exists("mode.dat"));
}

TEST_F(study, bootstrap_statistics_write_their_files_and_report) {
  run_settings s;
  s.kilse = 0;
  s.print = 1;
  prepare_run(s);
  bootstrap_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  for (const char* f : {"run.V_hat_sand.dat", "run.V_hat_info.dat", "run.rho001.dat"})
    EXPECT_TRUE(fs::exists(f)) << f;
  const std::string report = read_file("run.detail.dat");
  EXPECT_NE(report.find("Get symptotics"), std::string::npos);
  EXPECT_NE(report.find("\t ifile = 1\n\n"), std::string::npos);
  EXPECT_EQ(rows(matrix("run.V_hat_info.dat")), 2);
}

TEST_F(study, conditional_moves_run_too) {
  run_settings s;
  s.proptype = 1;
  prepare_run(s);
  quad_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  const realmat rho_mode = matrix("run.rho_mode.dat");
  EXPECT_NEAR(rho_mode[1], 1.0, 0.1);
  EXPECT_NEAR(rho_mode[2], 2.0, 0.2);
}

TEST_F(study, record_releases_the_criterion_before_the_user_model) {
  prepare_run(run_settings(), "test.parmfile run\ntest.parmfile again\n");
  quad_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  const std::vector<std::string> expected = {"objfun", "usrmod", "objfun", "usrmod"};
  EXPECT_EQ(released, expected);
}

TEST_F(study, failed_simulation_at_the_mode_is_skipped_with_a_warning) {
  prepare_run();
  fail_simulation_only = true;
  quad_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  ASSERT_EQ(log.messages().size(), 3u);
  EXPECT_EQ(log.messages()[1],
            "Warning, movra, gen_sim failed at the mode, criterion not evaluated");
  EXPECT_EQ(log.messages()[2], log.messages()[1]);
  EXPECT_TRUE(fs::exists("run.pi001.dat"));
}

TEST_F(study, identical_runs_write_identical_files) {
  const fs::path a = scratch_dir() / "a";
  const fs::path b = scratch_dir() / "b";
  for (const fs::path& d : {a, b}) {
    enter(d, 2);
    prepare_run(run_settings(), "test.parmfile run\ntest.parmfile second\n");
    quad_maker m;
    testsupport::warning_log log;
    EXPECT_EQ(movra::run_study("control.dat", 2, m), 0);
  }
  expect_same_files(a, b, "second.rho001.dat");
}

TEST_F(study, copied_cache_is_read_and_reproduces_the_draws_without_a_miss) {
  prepare_run();
  quad_maker m;
  {
    testsupport::warning_log log;
    EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  }
  const int first_evaluations = likelihood_evaluations;
  const std::string rho0 = read_file("run.rho000.dat");
  const std::string rho1 = read_file("run.rho001.dat");
  fs::copy_file("run.movracache.new", "run.movracache.dat");

  likelihood_evaluations = 0;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  EXPECT_TRUE(log.messages().empty());
  // Three evaluations check the cache's first, middle and last cells;
  // every draw is a hit.
  EXPECT_GT(first_evaluations, 10);
  EXPECT_EQ(likelihood_evaluations, 3);
  EXPECT_EQ(read_file("run.rho000.dat"), rho0);
  EXPECT_EQ(read_file("run.rho001.dat"), rho1);
  EXPECT_EQ(read_file("run.movracache.new"), read_file("run.movracache.dat"));
}

// A run's own cache with one stored value changed: a change within the
// relative tolerance 0.001 of the fresh value is accepted; a larger one in
// the first, middle or last column refuses the whole cache, and the run
// draws as it does without one.
struct cache_change {
  const char* label;
  int column; // 1 first, 2 middle, 3 last
  int row;    // 3 the value, 4 or 5 a statistic
  double factor;
  std::vector<std::string> warnings;
};

void PrintTo(const cache_change& c, std::ostream* os) { *os << c.label; }

class study_cache : public study, public ::testing::WithParamInterface<cache_change> {};

TEST_P(study_cache, changed_cell_decides_whether_the_cache_is_loaded) {
  const cache_change& c = GetParam();
  prepare_run();
  quad_maker m;
  {
    testsupport::warning_log log;
    EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  }
  const std::string rho0 = read_file("run.rho000.dat");
  realmat cache = matrix("run.movracache.new");
  const int n = cols(cache);
  ASSERT_GT(n, 10);
  const int k = c.column == 1 ? 1 : c.column == 2 ? (n + 1) / 2 : n;
  cache(c.row, k) *= c.factor;
  vecwrite("run.movracache.dat", cache);

  likelihood_evaluations = 0;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  std::vector<std::string> expected = c.warnings;
  for (std::string& w : expected) {
    const std::size_t at = w.find("<k>");
    if (at != std::string::npos)
      w.replace(at, 3, std::to_string(k));
  }
  EXPECT_EQ(log.messages(), expected);
  EXPECT_EQ(read_file("run.rho000.dat"), rho0);
  if (expected.empty()) {
    EXPECT_EQ(likelihood_evaluations, 3);
  } else {
    EXPECT_GT(likelihood_evaluations, 10);
  }
}

const std::string refused = "Warning, movra, movracache read failed, using default instead";
const std::string disagrees_at = "Warning, movra, cache run.movracache.dat does not agree with "
                                 "model at column <k>";

INSTANTIATE_TEST_SUITE_P(
    study, study_cache,
    ::testing::Values(cache_change{"MiddleValueWithinTolerance", 2, 3, 1.0009, {}},
                      cache_change{"LastStatisticWithinTolerance", 3, 5, 0.9991, {}},
                      cache_change{
                          "FirstValue",
                          1,
                          3,
                          1.01,
                          {"Warning, likehood, cache read in does not agree with model", refused}},
                      cache_change{"MiddleValue", 2, 3, 1.01, {disagrees_at, refused}},
                      cache_change{"MiddleStatistic", 2, 4, 0.99, {disagrees_at, refused}},
                      cache_change{"LastValue", 3, 3, 0.99, {disagrees_at, refused}},
                      cache_change{"LastStatistic", 3, 5, 1.01, {disagrees_at, refused}}),
    [](const ::testing::TestParamInfo<cache_change>& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------------------
// Files that cannot be written: each in turn is a device that refuses every
// write. The matrices are larger than a stream buffer, so their failure
// shows while they are written; the text files fail when they are closed.

// The log without the matrix library's own warnings and the run's warning
// that there is no cache to start from.
std::vector<std::string> naming_warnings(const std::vector<std::string>& all) {
  std::vector<std::string> w;
  for (const std::string& m : all)
    if ((m.rfind("Warning, realmat, ", 0) != 0 ||
         m.rfind("Warning, realmat, vecwrite, cannot write ", 0) == 0) &&
        m != "Warning, movra, movracache read failed, using default instead")
      w.push_back(m);
  return w;
}

struct unwritable {
  const char* file;
  std::vector<std::string> warnings; // of the two chain files of one replicate
};

void PrintTo(const unwritable& u, std::ostream* os) { *os << u.file; }

class study_unwritable : public study, public ::testing::WithParamInterface<unwritable> {};

TEST_P(study_unwritable, file_is_named_and_the_study_goes_on) {
  if (!testsupport::have_dev_full())
    GTEST_SKIP() << "no /dev/full";
  const unwritable& c = GetParam();
  vecwrite("jm_3_00_1.dat", realmat(1000, 1, 1.0));
  vecwrite("iv_3_00_1.dat", realmat(1000, 1, -1.0));
  run_settings s;
  s.print = 1;
  s.lsim = 500;
  prepare_run(s);
  fs::create_symlink("/dev/full", c.file);
  diagnosed_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 1, m), 0);
  EXPECT_EQ(naming_warnings(log.messages()), c.warnings);
  const realmat mode = matrix("mode.dat");
  EXPECT_NE(mode[1], 0.0);
  EXPECT_NE(matrix("J.dat")[1], 0.0);
}

std::vector<std::string> twice(const std::vector<std::string>& w) {
  std::vector<std::string> v = w;
  v.insert(v.end(), w.begin(), w.end());
  return v;
}

const std::string cannot_write = "Warning, movra, cannot write ";
const std::string vecwrite_failed = "Warning, realmat, vecwrite, cannot write ";
const std::string parmfile_failed = "Warning, movraparms, write_parms, write failed for ";

INSTANTIATE_TEST_SUITE_P(
    study, study_unwritable,
    ::testing::Values(
        unwritable{"jumps.dat", {vecwrite_failed + "jumps.dat"}},
        unwritable{"iv.dat", {vecwrite_failed + "iv.dat"}},
        unwritable{"run.detail.dat", {cannot_write + "run.detail.dat"}},
        unwritable{"run.movracache.new", twice({"Warning, movra, movracache write failed",
                                                cannot_write + "run.movracache.new"})},
        unwritable{"run.diagnostics.dat", twice({cannot_write + "run.diagnostics.dat"})},
        unwritable{"run.parmfile.alt", twice({parmfile_failed + "run.parmfile.alt"})},
        unwritable{"run.parmfile.fit", twice({parmfile_failed + "run.parmfile.fit"})},
        unwritable{"run.summary.dat", twice({cannot_write + "run.summary.dat"})},
        unwritable{"run.reject000.dat", {cannot_write + "run.reject000.dat"}},
        unwritable{"run.rho000.dat", {vecwrite_failed + "run.rho000.dat"}},
        unwritable{"run.stats000.dat", {vecwrite_failed + "run.stats000.dat"}},
        unwritable{"run.pi001.dat", {vecwrite_failed + "run.pi001.dat"}}),
    [](const ::testing::TestParamInfo<unwritable>& p) {
      std::string name = p.param.file;
      for (char& ch : name)
        if (ch == '.')
          ch = '_';
      return name;
    });

// mode.dat and J.dat are rewritten after every replicate; a failed write may
// have destroyed the copy before, so the study ends and names the file.
TEST_F(study, result_file_that_cannot_be_written_ends_the_study) {
  if (!testsupport::have_dev_full())
    GTEST_SKIP() << "no /dev/full";
  prepare_run();
  quad_maker m;
  testsupport::warning_log log;
  fs::create_symlink("/dev/full", "mode.dat");
  EXPECT_EQ(error_of([&] { movra::run_study("control.dat", 2, m); }),
            "Error, movra, mode.dat write failed");
  EXPECT_FALSE(fs::exists("J.dat"));
  EXPECT_EQ(matrix("jumps.dat"), realmat(1, 1, 1.0)); // replicate 2 never started
  fs::remove("mode.dat");
  fs::create_symlink("/dev/full", "J.dat");
  EXPECT_EQ(error_of([&] { movra::run_study("control.dat", 2, m); }),
            "Error, movra, J.dat write failed");
  EXPECT_EQ(matrix("mode.dat")[1], matrix("run.rho_mode.dat")[1]);
  EXPECT_EQ(matrix("mode.dat")[3], 0.0);
}

// ---------------------------------------------------------------------------
// Failures that end the study after replicate 1 has written its results

struct bad_input {
  const char* label;
  run_settings settings; // of the record that replicate 2 runs
  bool write_it;         // whether its parameter file exists
  const char* message;
};

class study_bad_input : public study, public ::testing::WithParamInterface<bad_input> {};

TEST_P(study_bad_input, ends_the_study_with_earlier_results_written) {
  const bad_input& c = GetParam();
  write_parmfile("good.parmfile", run_settings());
  if (c.write_it)
    write_parmfile("bad.parmfile", c.settings);
  control("good.parmfile run\n");
  switching_maker m("bad.parmfile bad");
  testsupport::warning_log log;
  EXPECT_EQ(error_of([&] { movra::run_study("control.dat", 3, m); }), c.message);
  const realmat mode = matrix("mode.dat");
  EXPECT_EQ(mode[1], matrix("run.rho_mode.dat")[1]);
  EXPECT_NE(mode[1], 0.0);
  EXPECT_NE(matrix("J.dat")[1], 0.0);
  EXPECT_EQ(mode[3], 0.0);
  EXPECT_FALSE(fs::exists("bad.movracache.new"));
}

run_settings with_seed(int seed) {
  run_settings s;
  s.seed = seed;
  return s;
}

run_settings with_lsim(int lsim) {
  run_settings s;
  s.lsim = lsim;
  return s;
}

run_settings with_nfile(int nfile) {
  run_settings s;
  s.nfile = nfile;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    study, study_bad_input,
    ::testing::Values(
        bad_input{"UnreadableParmfile", run_settings(), false,
                  "Error, movra, cannot read MOVRA parmfile"},
        bad_input{"SeedZero", with_seed(0), true, "Error, movra, cannot read MOVRA parmfile"},
        bad_input{"SeedModulus", with_seed(2147483647), true,
                  "Error, movra, cannot read MOVRA parmfile"},
        bad_input{"NfileThousand", with_nfile(1000), true, "Error, movra, output, nfile too big"},
        bad_input{"LsimZero", with_lsim(0), true,
                  "Error, dorl_mcmc, simulation_size must be positive"}),
    [](const ::testing::TestParamInfo<bad_input>& p) { return std::string(p.param.label); });

// A MOVRA parameter file that cannot be read is named just before the run
// ends.
TEST_F(study, unreadable_parmfile_is_named) {
  const std::string named = "Warning, movra, MOVRA parmfile bad.parmfile cannot be opened or "
                            "holds no valid ESTIMATION DESCRIPTION";
  struct kind {
    const char* label;
    std::function<void()> make;
    std::vector<std::string> warnings;
  };
  const std::vector<kind> kinds = {
      {"missing", [] {}, {named}},
      {"empty", [] { std::ofstream("bad.parmfile"); }, {named}},
      {"binary",
       [] {
         std::ofstream os("bad.parmfile", std::ios::binary);
         for (int k = 0; k < 4096; ++k)
           os.put(static_cast<char>((k * 37) % 256));
       },
       {named}},
      {"directory", [] { fs::create_directory("bad.parmfile"); }, {named}},
      {"bad estimation description",
       [] {
         run_settings s;
         s.seed = 0;
         write_parmfile("bad.parmfile", s);
       },
       {"Warning, bad or too few items in ESTIMATION DESCRIPTION", named}},
  };
  control("bad.parmfile run\n");
  quad_maker m;
  for (const kind& k : kinds) {
    fs::remove_all("bad.parmfile");
    k.make();
    testsupport::warning_log log;
    EXPECT_EQ(error_of([&] { movra::run_study("control.dat", 1, m); }),
              "Error, movra, cannot read MOVRA parmfile")
        << k.label;
    EXPECT_EQ(log.messages(), k.warnings) << k.label;
  }
}

TEST_F(study, missing_replicate_file_ends_the_study_after_the_earlier_ones) {
  fs::remove("jm_3_00_3.dat");
  prepare_run();
  quad_maker m;
  testsupport::warning_log log;
  EXPECT_EQ(error_of([&] { movra::run_study("control.dat", 3, m); }),
            "Error, realmat, vecread, cannot open jm_3_00_3.dat");
  const realmat mode = matrix("mode.dat");
  EXPECT_EQ(mode[1], mode[3]); // the same record and seed in both replicates
  EXPECT_NE(mode[3], 0.0);
  EXPECT_EQ(mode[5], 0.0);
  EXPECT_NE(matrix("J.dat")[2], 0.0);
}

// ---------------------------------------------------------------------------
// The example study with the first build of the user model

// Maximum-likelihood estimate (xi, 100 sigma) of the generalized Pareto law
// of y = 100 (exp(x / 100) - exp(0.005423)) over the jumps of periods
// 2..5000, by the profile likelihood in theta = xi / sigma (Grimshaw,
// Technometrics 1993): for fixed theta, xi = mean log(1 + theta y) and
// l(theta) = -N log(xi / theta) - N - N xi. A grid in log theta brackets
// the maximum, golden sections refine it.
void gpd_mle(const realmat& period_table, const realmat& jumps, double& xi, double& scale100) {
  const int first = static_cast<int>(period_table(1, 2));
  std::vector<double> y;
  for (int k = first + 1; k <= len(jumps); ++k)
    y.push_back((std::exp(jumps[k] / 100.0) - std::exp(0.005423)) * 100.0);
  const double N = static_cast<double>(y.size());
  auto mean_log = [&](double theta) {
    double s = 0.0;
    for (double v : y)
      s += std::log1p(theta * v);
    return s / N;
  };
  auto profile = [&](double log_theta) {
    const double theta = std::exp(log_theta);
    const double k = mean_log(theta);
    return -N * std::log(k / theta) - N - N * k;
  };
  double best = -30.0;
  for (double t = -30.0; t <= 10.0; t += 0.01)
    if (profile(t) > profile(best))
      best = t;
  double lo = best - 0.01, hi = best + 0.01;
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int it = 0; it < 200; ++it) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (profile(a) > profile(b))
      hi = b;
    else
      lo = a;
  }
  const double theta = std::exp(0.5 * (lo + hi));
  xi = mean_log(theta);
  scale100 = 100.0 * xi / theta;
}

class example_study : public study {
protected:
  // The example's files and replicates 1..nrep in the working directory.
  void prepare(int nrep) {
    for (const char* f : {"control.dat", "movra.parmfile"})
      fs::copy_file(fs::path(MOVRA_EXAMPLE_DIR) / f, fs::current_path() / f,
                    fs::copy_options::overwrite_existing);
    for (int i = 1; i <= nrep; ++i)
      ASSERT_TRUE(example::write_replicate(i, example::make_replicate(i)));
  }
};

TEST_F(example_study, three_replicates_run_end_to_end) {
  prepare(3);
  first_build user;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", 3, user), 0);
  EXPECT_EQ(log.messages().size(), 3u); // no cache file, once per replicate
  const realmat mode = matrix("mode.dat");
  const realmat J = matrix("J.dat");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(mode[2 * i - 1], example::true_xi, 0.25);
    EXPECT_NEAR(mode[2 * i], example::true_scale100, 20.0);
    EXPECT_LT(J[i], 0.0);
    EXPECT_GT(J[i], -10.0);
  }
  EXPECT_EQ(mode[7], 0.0);
  EXPECT_EQ(J[4], 0.0);
  EXPECT_EQ(matrix("study.rho_mode.dat")[1], mode[5]);
  EXPECT_TRUE(fs::exists("study.rho000.dat"));
  EXPECT_TRUE(fs::exists("study.parmfile.fit"));
  EXPECT_FALSE(fs::exists("study.diagnostics.dat"));
  EXPECT_FALSE(fs::exists("study.usrvar.dat"));
}

// The first build's user model, counting its simulations with statistics:
// the likelihood's evaluations.
int example_evaluations = 0;

class counted_iv_usrmod : public movra::iv_usrmod {
public:
  using movra::iv_usrmod::iv_usrmod;
  bool gen_sim(realmat& sim, realmat& stats) override {
    ++example_evaluations;
    return movra::iv_usrmod::gen_sim(sim, stats);
  }
  using movra::iv_usrmod::gen_sim;
};

using counted_first_build = movra::user_model_of<counted_iv_usrmod, movra::iv_objfun>;

class example_cache : public example_study {
protected:
  // Runs the example's record on replicate r of the generator alone (as
  // replicate 1 of a study) and returns its mode's two elements.
  static std::vector<double> run_replicate(int r, std::vector<std::string>& warnings) {
    EXPECT_TRUE(example::write_replicate(1, example::make_replicate(r)));
    counted_first_build user;
    testsupport::warning_log log;
    example_evaluations = 0;
    EXPECT_EQ(movra::run_study("control.dat", 1, user), 0);
    warnings = log.messages();
    const realmat mode = matrix("mode.dat");
    return {mode[1], mode[2]};
  }
};

// Replicates 208 and 742 agree with replicate 1000's cache at its first
// cell, far from every mode, but not at its middle and last cells: the
// cache is refused and the run gives the mode of a run without a cache.
TEST_F(example_cache, cache_of_another_replicate_is_refused) {
  prepare(0);
  std::vector<std::string> warnings;
  const std::vector<double> mode1000 = run_replicate(1000, warnings);
  fs::copy_file("study.movracache.new", "cache1000.dat");
  const int n = cols(matrix("cache1000.dat"));
  // The modes of these replicates in the example study of 1000 replicates.
  EXPECT_EQ(mode1000, (std::vector<double>{0.2958984375, 58.0625}));
  const std::vector<double> study_mode[2] = {{0.2822265625, 58.4375}, {0.2236328125, 61.3125}};
  for (const int r : {208, 742}) {
    fs::remove("study.movracache.dat");
    const std::vector<double> without = run_replicate(r, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{refused});
    EXPECT_EQ(without, study_mode[r == 208 ? 0 : 1]) << r;

    fs::copy_file("cache1000.dat", "study.movracache.dat");
    const std::vector<double> with = run_replicate(r, warnings);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"Warning, movra, cache study.movracache.dat does not "
                                        "agree with model at column " +
                                            std::to_string((n + 1) / 2),
                                        refused}))
        << r;
    EXPECT_EQ(with, without) << r;
  }
}

// A rerun of one replicate with its own cache checks three cells and finds
// every draw in the cache.
TEST_F(example_cache, own_cache_is_hit_at_every_cell) {
  prepare(0);
  std::vector<std::string> warnings;
  const std::vector<double> first = run_replicate(1000, warnings);
  const int first_evaluations = example_evaluations;
  const std::string rho0 = read_file("study.rho000.dat");
  fs::copy_file("study.movracache.new", "study.movracache.dat");
  const std::vector<double> again = run_replicate(1000, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_GT(first_evaluations, 100);
  EXPECT_EQ(example_evaluations, 3);
  EXPECT_EQ(again, first);
  EXPECT_EQ(read_file("study.rho000.dat"), rho0);
  EXPECT_EQ(read_file("study.movracache.new"), read_file("study.movracache.dat"));
}

TEST_F(example_study, two_runs_write_identical_files) {
  const fs::path a = scratch_dir() / "a";
  const fs::path b = scratch_dir() / "b";
  for (const fs::path& d : {a, b}) {
    enter(d, 0);
    prepare(2);
    first_build user;
    testsupport::warning_log log;
    EXPECT_EQ(movra::run_study("control.dat", 2, user), 0);
  }
  expect_same_files(a, b, "study.detail.dat");
}

// Over the replicates, the mean posterior mode lies within 4 standard errors
// of the mean maximum-likelihood estimate (the posterior is flat, so its
// mode is the estimate up to the chain's search and the grid), and both lie
// near the generating parameters.
TEST_F(example_study, posterior_modes_centre_on_the_maximum_likelihood_estimates) {
  const int R = 20;
  prepare(R);
  first_build user;
  testsupport::warning_log log;
  EXPECT_EQ(movra::run_study("control.dat", R, user), 0);
  const realmat mode = matrix("mode.dat");

  double sum_mle[2] = {0, 0}, sum_sq[2] = {0, 0}, sum_mode[2] = {0, 0};
  for (int i = 1; i <= R; ++i) {
    const std::string number = std::to_string(i);
    double est[2];
    gpd_mle(matrix("iv_3_00_" + number + ".dat"), matrix("jm_3_00_" + number + ".dat"), est[0],
            est[1]);
    for (int k = 0; k < 2; ++k) {
      sum_mle[k] += est[k];
      sum_sq[k] += est[k] * est[k];
      sum_mode[k] += mode[2 * (i - 1) + k + 1];
    }
  }
  const double truth[2] = {example::true_xi, example::true_scale100};
  for (int k = 0; k < 2; ++k) {
    const double mean_mle = sum_mle[k] / R;
    const double sd = std::sqrt((sum_sq[k] - R * mean_mle * mean_mle) / (R - 1));
    const double se = sd / std::sqrt(static_cast<double>(R));
    const double mean_mode = sum_mode[k] / R;
    EXPECT_LT(std::fabs(mean_mode - mean_mle), 4.0 * se) << "parameter " << k + 1;
    EXPECT_LT(std::fabs(mean_mle - truth[k]), 5.0 * se) << "parameter " << k + 1;
    EXPECT_LT(std::fabs(mean_mode - truth[k]), 5.0 * se) << "parameter " << k + 1;
  }
}

} // namespace
