// Result files of one chain file: which files are written when, their
// contents, the summary table's layout and the numbered file names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "realmat.h"
#include "run_output.h"
#include "support/dev_full.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/scratch_test.h"
#include "support/text_files.h"

using testsupport::column;
using testsupport::read_file;

namespace {

namespace fs = std::filesystem;

// Each test works in a scratch directory of its own, since the files have
// fixed names and tests run in parallel.
class run_output : public testsupport::scratch_test {
protected:
  // The name is relative, so it is looked up in the current directory, which is the scratch
  // directory of the running test.
  static realmat matrix(const std::string& name) {
    realmat a;
    vecread(name.c_str(), a);
    return a;
  }
  // Only these two switches are set; the other fields keep what the constructor gives them. With
  // kilse true, output leaves out the sandwich and information results.
  static movra::estparms record(bool kilse, bool print) {
    movra::estparms ep;
    ep.kilse = kilse;
    ep.print = print;
    return ep;
  }

  // A chain file of three draws of two parameters with summaries whose
  // square roots are known: V_hat = diag(0.25, 1), invJ / n = diag(4, 9),
  // inv(I) / n = diag(0.5, 2).
  void write(const movra::estparms& ep, std::ostream& detail, int ifile, double reject = 0.25) {
    // Each simulated matrix is filled with a value of its own, so a file holding the wrong matrix
    // fails its comparison.
    const realmat rho_sim(2, 3, 0.5);
    const realmat stats_sim(1, 3, 7.0);
    const realmat pi_sim(1, 3, -1.0);
    const realmat rho_hat = column({1.5, 2.0});
    const realmat V_hat = diag(column({0.25, 1.0}));
    // With n = 4 the inverse diag(2, 8) becomes diag(0.5, 2), whose roots 0.70711 and 1.4142 are
    // the seinfo column.
    const realmat I = diag(column({0.5, 0.125}));
    // Dividing by n = 4 gives diag(4, 9), so the sehess column reads 2 and 3.
    const realmat invJ = diag(column({16.0, 36.0}));
    const realmat foc_hat = column({0.0, 0.0});
    // The bare 4 is n and the bare 5 is reps, and the report test looks for both. The mode differs
    // from the mean, so exchanging the two would show in the files and in the summary.
    movra::output(ep, detail, ifile, "run", rho_sim, stats_sim, pi_sim, reject, rho_hat, V_hat, 4,
                  column({1.5, 2.0}), column({1.25, 2.5}), -3.5, foc_hat, I, invJ, 5);
  }
};

// Both summary tests expect this text at the end, whatever kilse is. The space before the first
// line break is part of the comparison.
const char* const note = "For MOVRA where objfun.prior returns only 0 or 1 this is a chi-square \n"
                         "on ltheta - 1 - lrho degrees freedom.  See HESK parmfile for ltheta.\n";

TEST_F(run_output, statistics_write_every_file_and_the_full_summary) {
  std::ostringstream detail;
  write(record(false, false), detail, 0);
  EXPECT_EQ(detail.str(), "");
  EXPECT_EQ(matrix("run.rho_mean.dat"), column({1.5, 2.0}));
  EXPECT_EQ(matrix("run.rho_mode.dat"), column({1.25, 2.5}));
  EXPECT_EQ(matrix("run.V_hat_hess.dat"), diag(column({4.0, 9.0})));
  EXPECT_EQ(matrix("run.V_hat_sand.dat"), diag(column({0.25, 1.0})));
  EXPECT_EQ(matrix("run.V_hat_info.dat"), diag(column({0.5, 2.0})));
  EXPECT_EQ(matrix("run.rho000.dat"), realmat(2, 3, 0.5));
  EXPECT_EQ(matrix("run.stats000.dat"), realmat(1, 3, 7.0));
  EXPECT_EQ(matrix("run.pi000.dat"), realmat(1, 3, -1.0));
  EXPECT_EQ(read_file("run.reject000.dat"), "0.25\n");
  // Every column is 12 characters wide, right-aligned, with five significant digits: the root of
  // 0.5 prints as 0.70711 after five blanks. The posterior value is padded to 12 as well.
  EXPECT_EQ(read_file("run.summary.dat"),
            std::string("     rhomean     rhomode      sesand      sehess      seinfo\n"
                        "         1.5        1.25         0.5           2     0.70711\n"
                        "           2         2.5           1           3      1.4142\n"
                        "\n"
                        "The log posterior (log prior - objfun) at the mode is        -3.5.\n\n") +
                note);
}

TEST_F(run_output, without_statistics_the_sandwich_and_information_are_left_out) {
  std::ostringstream detail;
  write(record(true, true), detail, 0);
  EXPECT_EQ(detail.str(), "");
  EXPECT_FALSE(fs::exists("run.V_hat_sand.dat"));
  EXPECT_FALSE(fs::exists("run.V_hat_info.dat"));
  EXPECT_TRUE(fs::exists("run.V_hat_hess.dat"));
  // A left-out column stays as 12 blanks, so sehess keeps its place under its heading and each row
  // ends in blanks where seinfo would be.
  EXPECT_EQ(read_file("run.summary.dat"),
            std::string("     rhomean     rhomode      sesand      sehess      seinfo\n"
                        "         1.5        1.25                       2            \n"
                        "           2         2.5                       3            \n"
                        "\n"
                        "The log posterior (log prior - objfun) at the mode is        -3.5.\n\n") +
                note);
}

TEST_F(run_output, print_writes_the_cumulative_block_to_the_report) {
  std::ostringstream detail;
  write(record(false, true), detail, 3);
  const std::string report = detail.str();
  const std::string head = "\t ifile = 3\n\n\t rho_hat = ";
  // This has to stop the test on failure, because the position of the head is the starting point
  // of the ordered search below.
  ASSERT_NE(report.find(head), std::string::npos);
  EXPECT_NE(report.find("Get symptotics"), std::string::npos);
  EXPECT_LT(report.find("Get symptotics"), report.find(head));
  EXPECT_NE(report.find("\t post_high = -3.5\n"), std::string::npos);
  EXPECT_NE(report.find("\t reps = 5\n"), std::string::npos);
  const char* order[] = {
      "\t V_hat = ", "\t n = 4\n", "\t rho_mean = ", "\t rho_mode = ", "\t post_high = ",
      "\t I = ",     "\t invJ = ", "\t foc_hat = ",  "\t reps = "};
  // Each label is searched for from the place where the one before it was found, so a label that
  // is present but too early counts as missing.
  std::size_t at = report.find(head);
  for (const char* label : order) {
    const std::size_t next = report.find(label, at);
    // Going on after a miss would start the next search at npos, and every later label would fail
    // too.
    ASSERT_NE(next, std::string::npos) << label;
    at = next;
  }
}

TEST_F(run_output, numbered_files_carry_three_digits) {
  std::ostringstream detail;
  // 7 needs two leading zeros, while 999 is the largest number that fits three digits; the next
  // test covers 1000.
  for (int ifile : {7, 999}) {
    write(record(true, false), detail, ifile);
    const std::string nnn = ifile == 7 ? "007" : "999";
    EXPECT_TRUE(fs::exists("run.reject" + nnn + ".dat"));
    EXPECT_TRUE(fs::exists("run.rho" + nnn + ".dat"));
    EXPECT_TRUE(fs::exists("run.stats" + nnn + ".dat"));
    EXPECT_TRUE(fs::exists("run.pi" + nnn + ".dat"));
  }
}

TEST_F(run_output, chain_file_thousand_writes_nothing) {
  std::ostringstream detail;
  // With kilse false and print true a valid number would produce files and a report, so the two
  // checks below show that the number is rejected before any output.
  EXPECT_LIB_ERROR(write(record(false, true), detail, 1000), "Error, movra, output, nfile too big");
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
  EXPECT_EQ(detail.str(), "");
}

TEST_F(run_output, mean_and_mode_are_written_before_the_hessian_variance_is_formed) {
  std::ostringstream detail;
  const realmat rho_sim(2, 3, 0.5);
  const realmat pi_sim(1, 3, -1.0);
  const realmat rho = column({1.5, 2.0});
  // A default-constructed matrix is null. Passed as invJ, it makes the division by n raise the
  // error, by which time the mean and mode must already be on disk.
  const realmat null;
  EXPECT_LIB_ERROR(movra::output(record(true, false), detail, 0, "run", rho_sim, pi_sim, pi_sim,
                                 0.25, rho, null, 4, rho, rho, -3.5, null, null, null, 0),
                   "Error, realmat, operator /, null matrix.");
  EXPECT_EQ(matrix("run.rho_mean.dat"), rho);
  EXPECT_EQ(matrix("run.rho_mode.dat"), rho);
  EXPECT_FALSE(fs::exists("run.V_hat_hess.dat"));
}

TEST_F(run_output, unopenable_summary_and_rejection_files_are_named_and_skipped) {
  // A directory that already has the file's name cannot be opened for writing, which forces the
  // open to fail.
  fs::create_directory("run.summary.dat");
  fs::create_directory("run.reject000.dat");
  testsupport::warning_log log;
  std::ostringstream detail;
  write(record(true, false), detail, 0);
  // The count must hold before the messages are indexed. Their order shows that the summary is
  // opened before the rejection file.
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_EQ(log.messages()[0], "Warning, movra, output, cannot open run.summary.dat");
  EXPECT_EQ(log.messages()[1], "Warning, movra, output, cannot open run.reject000.dat");
  EXPECT_EQ(matrix("run.pi000.dat"), realmat(1, 3, -1.0));
}

// The warnings of the run itself, without those of the matrix library.
std::vector<std::string> movra_warnings(const std::vector<std::string>& all) {
  // Calling rfind with position 0 can match only at the start of the string, so this is a prefix
  // test. Write failures reported by vecwrite are kept because they concern the result files.
  std::vector<std::string> w;
  for (const std::string& m : all)
    if (m.rfind("Warning, movra, ", 0) == 0 ||
        m.rfind("Warning, realmat, vecwrite, cannot write ", 0) == 0)
      w.push_back(m);
  return w;
}

// Each file of a chain file in turn is a device that refuses every write.
// The matrices hold 500 or more elements, more than a stream buffer, so
// their failure shows while they are written; the summary and the
// rejection rate fail only when their streams are closed.
class run_output_full : public run_output, public ::testing::WithParamInterface<const char*> {};

TEST_P(run_output_full, failed_write_is_named_and_the_other_files_are_written) {
  if (!testsupport::have_dev_full())
    GTEST_SKIP() << "no /dev/full";
  const std::string failing = GetParam();
  // Output opens the result name and follows the link to the device. Opening works and writing
  // fails, unlike the directory case above, where the open itself fails.
  fs::create_symlink("/dev/full", failing);
  // The information variance needs the inverse of I, so this one is diagonal with non-zero entries
  // instead of a constant fill, which would be singular.
  realmat I(25, 25, 0.0);
  for (int k = 1; k <= 25; ++k)
    I(k, k) = 0.5;
  const realmat rho_sim(2, 300, 0.5);
  const realmat stats_sim(2, 300, 7.0);
  const realmat pi_sim(1, 600, -1.0);
  const realmat rho_hat = column({1.5});
  const realmat rho_mean(500, 1, 1.5);
  const realmat rho_mode(500, 1, 1.25);
  const realmat V_hat(25, 25, 0.25);
  const realmat invJ(25, 25, 16.0);
  testsupport::warning_log log;
  std::ostringstream detail;
  movra::output(record(false, false), detail, 0, "run", rho_sim, stats_sim, pi_sim, 0.25, rho_hat,
                V_hat, 4, rho_mean, rho_mode, -3.5, rho_hat, I, invJ, 5);
  // A matrix file is named by vecwrite itself; the text files by the run.
  const bool text = failing == "run.summary.dat" || failing == "run.reject000.dat";
  // Comparing the whole list demands exactly one warning, so a failure reported twice or blamed on
  // a second file also fails.
  EXPECT_EQ(movra_warnings(log.messages()),
            std::vector<std::string>{(text ? "Warning, movra, cannot write "
                                           : "Warning, realmat, vecwrite, cannot write ") +
                                     failing});
  const char* files[] = {"run.rho_mean.dat",   "run.rho_mode.dat",   "run.V_hat_hess.dat",
                         "run.V_hat_sand.dat", "run.V_hat_info.dat", "run.summary.dat",
                         "run.reject000.dat",  "run.rho000.dat",     "run.stats000.dat",
                         "run.pi000.dat"};
  for (const char* f : files) {
    // The failing name is a link to a device, not a regular file, so it is left out of the check.
    if (f != failing) {
      EXPECT_TRUE(fs::is_regular_file(f)) << f;
    }
  }
  if (failing != "run.pi000.dat") {
    EXPECT_EQ(matrix("run.pi000.dat"), pi_sim);
  }
  if (failing != "run.reject000.dat") {
    EXPECT_EQ(read_file("run.reject000.dat"), "0.25\n");
  }
}

// Each name runs as a separate test with its own scratch directory. The list repeats the array in
// the test body, so a new result file belongs in both.
INSTANTIATE_TEST_SUITE_P(run_output, run_output_full,
                         ::testing::Values("run.rho_mean.dat", "run.rho_mode.dat",
                                           "run.V_hat_hess.dat", "run.V_hat_sand.dat",
                                           "run.V_hat_info.dat", "run.summary.dat",
                                           "run.reject000.dat", "run.rho000.dat",
                                           "run.stats000.dat", "run.pi000.dat"));

// A small matrix fits the stream's buffer, so its failure shows only when
// vecwrite closes the file, and vecwrite names it.
TEST_F(run_output, small_matrix_failing_at_the_close_is_named) {
  if (!testsupport::have_dev_full())
    GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", "probe.dat");
  {
    // The inner block ends this log before the real one starts, which keeps the probe's warning
    // out of the list compared below.
    testsupport::warning_log quiet;
    // A non-zero return here means that vecwrite took the lost write for a success, so there would
    // be no warning to test.
    if (vecwrite("probe.dat", realmat(1, 1, 1.0)) != 0)
      GTEST_SKIP() << "vecwrite does not report a failure at the close";
  }
  fs::create_symlink("/dev/full", "run.rho_mode.dat");
  testsupport::warning_log log;
  std::ostringstream detail;
  write(record(true, false), detail, 0);
  EXPECT_EQ(movra_warnings(log.messages()),
            std::vector<std::string>{"Warning, realmat, vecwrite, cannot write run.rho_mode.dat"});
  EXPECT_EQ(matrix("run.rho_mean.dat"), column({1.5, 2.0}));
}

TEST_F(run_output, rejection_rate_uses_six_significant_digits) {
  std::ostringstream detail;
  // One third has no finite decimal form, so the file shows where the digits are cut: 0.333333.
  write(record(true, false), detail, 0, 1.0 / 3.0);
  EXPECT_EQ(read_file("run.reject000.dat"), "0.333333\n");
}

} // namespace
