// The MOVRA parameter file: the ESTIMATION DESCRIPTION record and its
// test, start values with masks, increments, scales, the user lines, the
// report, the revised files ".parmfile.alt" and ".parmfile.fit" read back,
// and truncated or corrupted files that must end with a message. Each test
// writes its files into a scratch directory of its own.
#include "movrasrc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fmt.h"
#include "proposal.h"
#include "starbox.h"
#include "support/dev_full.h"
#include "support/handlers.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;

using lines_t = std::vector<std::string>;

// Errors throw; warnings are collected and the operation goes on.
class errors_throw_warnings_logged {
public:
  // The previous error handler is what set_lib_error_handler returns, and err_ keeps it for the
  // destructor. Every object must therefore die in the reverse order of its construction, which
  // scoped locals give. Copying is deleted because a copy's destructor would restore the same
  // handler a second time.
  errors_throw_warnings_logged()
      : err_(liberr::set_lib_error_handler(&liberr::alternate_lib_error_handler)) {}
  ~errors_throw_warnings_logged() { liberr::set_lib_error_handler(err_); }
  errors_throw_warnings_logged(const errors_throw_warnings_logged&) = delete;
  errors_throw_warnings_logged& operator=(const errors_throw_warnings_logged&) = delete;
  // The list is reached through the class name, not through log_, so it is shared state and not a
  // copy. Tests that loop build a new object in each pass and compare the whole list, so they
  // count on it being empty at the start of a pass.
  const std::vector<std::string>& warnings() const { return testsupport::warning_log::messages(); }

private:
  // Members are built in declaration order: the warning log first, then err_, whose initializer
  // installs the error handler. At the end the destructor body restores the error handler before
  // log_ goes, so the two are undone in reverse.
  testsupport::warning_log log_;
  liberr::lib_error_handler_type err_;
};

void write_lines(const std::string& name, const lines_t& lines) {
  std::ofstream os(name);
  for (const std::string& l : lines)
    os << l << '\n';
}

lines_t read_lines(const std::string& name) {
  return testsupport::lines_of(testsupport::read_file(name));
}

// 20 observations of one series.
const double obs[20] = {0.5, -1.25, 2.0, 0.75, -0.5, 1.5,   -2.25, 0.25,  1.0,   -0.75,
                        3.5, -1.5,  0.0, 2.25, -3.0, 0.125, 1.75,  -0.25, 0.625, -1.0};

// Each test starts from base(), replaces or moves a few lines by index, and passes the result to
// read(), which writes it to pf and parses it. The HESK file and its data file are made in SetUp,
// since the MOVRA file names the first and the first names the second.
class movraparms_file : public ::testing::Test {
protected:
  std::string dir;  // scratch directory, relative to the working directory
  std::string hesk; // HESK parameter file
  std::string pf;   // MOVRA parameter file

  // The directory name is built from suite and test name. Parameterized names contain slashes,
  // which would make nested directories, so they become underscores: "movraparms/estimation_lines"
  // with "pass_or_fail_the_record_test/pname_11" gives
  // "movraparms_estimation_lines.pass_or_fail_the_record_test_pname_11".
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/')
        c = '_';
    dir = "movraparms_scratch/" + name;
    // Leftovers of an earlier run must go first. Some tests turn hesk.dat into a directory or
    // create symbolic links, and create_symlink throws when the name already exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    hesk = dir + "/hesk.parms";
    pf = dir + "/movra.parms";
    // One observation goes on each line, which the data fault tests rely on when they turn an
    // index into a line number. The values are multiples of 1/8 with few digits, so the text gives
    // back exactly the doubles that reads_every_member compares with ==.
    lines_t data;
    for (double v : obs)
      data.push_back(libcpp::fmt('g', 8, 6, v).get_ostr());
    write_lines(dir + "/hesk.dat", data);
    write_lines(hesk, hesk_lines());
  }

  // The n line must agree with the size of obs: the reader takes 20 observations from the data
  // file and complains when it finds fewer. M is 1, so the data matrix has one row. The print line
  // is 0, which keeps HESK output out of the report that print_writes_the_report compares.
  lines_t hesk_lines() const {
    return {"OPTIMIZATION DESCRIPTION (required)",
            "testhesk00   Project name",
            "       9.0   heskver",
            "        10   itmax0",
            "         0   itmax1",
            "   1.0e-08   toler",
            "         0   print",
            "         0   task",
            "         0   extra",
            "       1.0   sfac",
            "       100   iseed",
            "        10   ngrid",
            "         1   kilse",
            "DATA DESCRIPTION (required)",
            "         1   M",
            "        20   n",
            "         5   drop",
            "         0   cond",
            "         0   reread",
            dir + "/hesk.dat",
            "1",
            "TRANSFORM DESCRIPTION (required)",
            "         0   useold",
            "         0   diag",
            "         0   squash",
            "       4.0   inflec",
            "POLYNOMIAL START VALUE DESCRIPTION (required)",
            "         0   Kz",
            "         0   Iz",
            "       0.0   eps0",
            "         1   Lp",
            "         0   maxKz",
            "         0   maxIz",
            "         0   Kx",
            "         0   Ix",
            "MEAN FUNCTION START VALUE DESCRIPTION (required)",
            "         0   Lu",
            "         1   icept",
            "VARIANCE FUNCTION START VALUE DESCRIPTION (required)",
            "         0   Lg",
            "         s   Qtype",
            "         0   Lr",
            "         s   Ptype",
            "         0   Lv",
            "         s   Vtype",
            "         0   Lw",
            "         s   Wtype"};
  }

  // Line numbers (0-based) of the base file below.
  static constexpr std::size_t ed = 10;    // ESTIMATION DESCRIPTION title
  // The record has fourteen lines after its title, so this title stands at 10 + 14 + 1 = 25. With
  // three parameters each of the next blocks takes four lines, which gives 29 and 33. A test that
  // inserts or erases a line in front of a block must not use that block's constant afterwards.
  static constexpr std::size_t start = 25; // PARAMETER START VALUES title
  static constexpr std::size_t incr = 29;  // PARAMETER INCREMENTS title
  static constexpr std::size_t scale = 33; // PROPOSAL SCALING title

  // The file has 45 lines and three parameters, of which the second is fixed by its mask 0. The
  // history title is followed by seven lines that are not kept, then by two that are. Both factors
  // are 1.0 and the increments and scales are powers of two, so products come out exact and can be
  // compared with ==. Changing a number here changes the expected groups, scales and report in
  // many tests.
  lines_t base() const {
    return {"PARMFILE HISTORY (optional)",
            "#",
            "# header line 2",
            "# header line 3",
            "# header line 4",
            "# header line 5",
            "# header line 6",
            "#",
            "# kept history one",
            "# kept history two",
            "ESTIMATION DESCRIPTION (required)",
            "testproject1   Project name, pname, char*",
            "         2.0   MOVRA version",
            "   " + hesk + "   HESK parmfile",
            "           0   Objfun type",
            "           1   Proposal type",
            "           0   print",
            "         123   seed",
            "        1000   lsim",
            "           2   nfile",
            "           3   lrho",
            "         1.0   incfac",
            "         1.0   sclfac",
            "         1.0   temperature",
            "           1   kilse",
            "PARAMETER START VALUES (required)",
            "   1.5  1   first parameter",
            "  -2.0  0",
            "  0.25  1   third",
            "PARAMETER INCREMENTS (required)",
            "0.125 inc one",
            "0.25",
            "0.5 inc three",
            "PROPOSAL SCALING (required)",
            "0.5 sc one",
            "1.0",
            "2.0 sc three",
            "PROPOSAL GROUPING (optional)",
            " 1.0 1 2 3",
            "1 1.0 0.0 0.3",
            "2 0.0 1.0 0.0",
            "3 0.3 0.0 1.0",
            "USER PROBLEM DESCRIPTION (optional)",
            "user line 1",
            "  user line 2  "};
  }

  // Writes lines as the MOVRA parameter file and reads it.
  bool read(movra::movraparms& mp, const lines_t& lines, std::ostream& detail) {
    // The file is overwritten in each call, so one test can read several variants in turn. The
    // stream gets the report, which stays empty unless the print field is set.
    write_lines(pf, lines);
    return mp.read_parms(pf.c_str(), detail);
  }
  // This form also asserts that nothing was written to the report, so it suits files with print 0.
  // When the read throws, that check is skipped and the exception passes to the caller.
  bool read(movra::movraparms& mp, const lines_t& lines) {
    std::ostringstream detail;
    const bool ok = read(mp, lines, detail);
    EXPECT_EQ(detail.str(), "");
    return ok;
  }
  // Reads as above and returns the text of the error that ends the read,
  // "(no error)" when none does; warnings go to the handler installed.
  std::string read_error(movra::movraparms& mp, const lines_t& lines) {
    // The throwing handler is put in place just for this read, and the one found before is
    // restored after it, so the caller's own handler object still ends correctly. The warning
    // handler is left alone, which lets a caller compare the warnings issued before the error.
    const auto previous = liberr::set_lib_error_handler(&liberr::alternate_lib_error_handler);
    std::string message = "(no error)";
    try {
      read(mp, lines);
    } catch (const liberr::lib_error& e) {
      message = e.msg;
    }
    liberr::set_lib_error_handler(previous);
    return message;
  }
};

// Sizes are asserted first so that the loop stays within the matrix. A failed ASSERT leaves this
// helper but not the test that called it. realmat counts from 1 and the vector from 0, hence the +
// 1 in the index. Comparison is exact, so expected values must be binary fractions that survive
// the text.
void expect_column(const realmat& m, const std::vector<double>& v) {
  ASSERT_EQ(rows(m), static_cast<int>(v.size()));
  ASSERT_EQ(cols(m), 1);
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_EQ(m[static_cast<int>(i) + 1], v[i]) << "element " << i + 1;
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(movraparms_file, reads_every_member) {
  errors_throw_warnings_logged h;
  movra::movraparms mp;
  EXPECT_FALSE(mp.get_parms_ok());
  ASSERT_TRUE(read(mp, base()));
  EXPECT_TRUE(h.warnings().empty());
  EXPECT_TRUE(mp.get_parms_ok());

  // The title and the seven lines after it are dropped. Just the two lines from the eighth on are
  // kept, because write_parms puts a new header of the same length in front of them.
  EXPECT_EQ(mp.get_pfhist(), (lines_t{"# kept history one", "# kept history two"}));
  const movra::estparms& e = mp.get_estparms();
  // The name is taken from the first twelve columns, and "testproject1" fills them exactly. The
  // comment behind it is not part of the field.
  EXPECT_EQ(e.pname, "testproject1");
  EXPECT_EQ(e.movraver, 2.0);
  EXPECT_EQ(e.score, hesk);
  EXPECT_EQ(e.objtype, 0);
  EXPECT_EQ(e.proptype, 1);
  EXPECT_FALSE(e.print);
  EXPECT_EQ(e.seed, 123);
  EXPECT_EQ(e.lsim, 1000);
  EXPECT_EQ(e.nfile, 2);
  EXPECT_EQ(e.lrho, 3);
  EXPECT_EQ(e.incfac, 1.0);
  EXPECT_EQ(e.sclfac, 1.0);
  EXPECT_EQ(e.temperature, 1.0);
  EXPECT_TRUE(e.kilse);

  // A row is a series and a column is an observation, so the 20 lines of the data file become a 1
  // by 20 matrix.
  const realmat& data = mp.get_data();
  ASSERT_EQ(rows(data), 1);
  ASSERT_EQ(cols(data), 20);
  for (int t = 1; t <= 20; ++t)
    EXPECT_EQ(data(1, t), obs[t - 1]);

  expect_column(mp.get_rho(), {1.5, -2.0, 0.25});
  ASSERT_EQ(len(mp.get_rho_mask()), 3);
  EXPECT_EQ(mp.get_rho_mask()[1], 1);
  EXPECT_EQ(mp.get_rho_mask()[2], 0);
  EXPECT_EQ(mp.get_rho_mask()[3], 1);
  expect_column(mp.get_rho_increment(), {0.125, 0.25, 0.5});
  expect_column(mp.get_prop_scale(), {0.5, 1.0, 2.0});
  // A tail is whatever follows the numbers of a line, with its leading blanks: after value and
  // mask for start values, after the single number for increments and scales. They are kept so
  // that comments survive in the files written later.
  EXPECT_EQ(mp.get_start_tails(), (lines_t{"   first parameter", "", "   third"}));
  EXPECT_EQ(mp.get_incr_tails(), (lines_t{" inc one", "", " inc three"}));
  EXPECT_EQ(mp.get_scale_tails(), (lines_t{" sc one", "", " sc three"}));
  EXPECT_EQ(mp.get_user_lines(), (lines_t{"user line 1", "  user line 2  "}));
  EXPECT_EQ(mp.get_group_lines(),
            (lines_t{" 1.0 1 2 3", "1 1.0 0.0 0.3", "2 0.0 1.0 0.0", "3 0.3 0.0 1.0"}));

  // The grouping line names parameters 1, 2 and 3, but the mask fixes 2, so the reader moves it to
  // group 0 with frequency 0 and leaves 1 and 3 in the group that is proposed. Positions inside
  // gvec, mean and Vmat refer to the group, not to the parameter number.
  const std::vector<libdorl::prop_group>& g = mp.get_prop_groups();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].freq, 0.0);
  ASSERT_EQ(len(g[0].gvec), 1);
  EXPECT_EQ(g[0].gvec[1], 2);
  EXPECT_EQ(g[0].Vmat(1, 1), 1.0);
  EXPECT_EQ(g[1].freq, 1.0);
  ASSERT_EQ(len(g[1].gvec), 2);
  EXPECT_EQ(g[1].gvec[1], 1);
  EXPECT_EQ(g[1].gvec[2], 3);
  // Position 2 of this group is parameter 3, so its mean is the third start value. Vmat is
  // correlation times both scales: 1 * 0.5 * 0.5 = 0.25 for parameter 1, 0.3 * 0.5 * 2.0 for the
  // pair, and 1 * 2.0 * 2.0 = 4 for parameter 3.
  EXPECT_EQ(g[1].mean[2], 0.25);
  EXPECT_EQ(g[1].Vmat(1, 1), 0.25);
  EXPECT_EQ(g[1].Vmat(1, 2), 0.3 * 0.5 * 2.0);
  EXPECT_EQ(g[1].Vmat(2, 2), 4.0);
}

TEST_F(movraparms_file, missing_file_or_description_gives_false_without_a_message) {
  // These handlers throw on a warning as well as on an error, as the two catch clauses of
  // expect_orderly_read show. A test that runs to its end under them has therefore also shown that
  // the read or write issued neither.
  testsupport::throwing_handlers h;
  std::ostringstream detail;
  movra::movraparms mp;
  EXPECT_FALSE(mp.read_parms((dir + "/no such file").c_str(), detail));
  EXPECT_FALSE(mp.get_parms_ok());
  lines_t l = base();
  // The shortened line no longer contains the full title, so the block counts as absent. That is a
  // quiet false, unlike a block that is found but too short, which ends the read with an error.
  l[ed] = "ESTIMATION";
  movra::movraparms mp2;
  EXPECT_FALSE(read(mp2, l));
  EXPECT_FALSE(mp2.get_parms_ok());
}

// One ESTIMATION DESCRIPTION line replaced: the record passes its test and
// shows the field, or fails with the block's warning.
struct ed_case {
  const char* name;
  std::size_t line; // 1..14 after the title
  std::string text;
  bool ok;
  // May be null, as it is for the records that fail. When set, it is applied to the parsed record
  // to show the value that was taken.
  std::function<bool(const movra::estparms&)> field;
  // Independent of ok: an incfac of 0.47 draws this warning and the record still passes.
  bool power_of_two_warning;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter. Without it
// the report would show the raw bytes of the struct, pointers included.
void PrintTo(const ed_case& c, std::ostream* os) { *os << c.name; }

class estimation_lines : public movraparms_file, public ::testing::WithParamInterface<ed_case> {};

TEST_P(estimation_lines, pass_or_fail_the_record_test) {
  const ed_case& c = GetParam();
  lines_t l = base();
  l[ed + c.line] = c.text;
  // The factors multiply the increment and scale lines, and a product that is not finite and
  // positive would end the read with another block's error. The loop runs over indexes 30 to 36
  // and passes over 33, the PROPOSAL SCALING title, which must stay intact.
  if (c.line == 11 || c.line == 12) // keep the products exact and positive
    for (std::size_t k = incr + 1; k <= scale + 3; ++k)
      if (k != scale)
        l[k] = "0.5";
  errors_throw_warnings_logged h;
  movra::movraparms mp;
  std::ostringstream detail;
  // The form with a stream is needed here: the case that sets print to 2 writes a report, and the
  // shorter form of read() would fail on it.
  const bool ok = read(mp, l, detail);
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(mp.get_parms_ok(), c.ok);
  // The expected list is built in the order of issue and compared whole, so an extra warning, a
  // missing one or a changed order fails the test.
  lines_t want;
  if (c.power_of_two_warning)
    want.push_back("Warning, check_estparms, incfac not a (fractional) power of two");
  if (!c.ok)
    want.push_back("Warning, bad or too few items in ESTIMATION DESCRIPTION");
  EXPECT_EQ(h.warnings(), want);
  if (c.field) {
    EXPECT_TRUE(c.field(mp.get_estparms()));
  }
}

// Several numbers are chosen so that cutting them to 32 bits would give an acceptable value:
// 4294967419 is 2^32 + 123 and would become the seed 123, -4294967293 would become lrho 3, and
// 4294967296 would become 0. They must be refused by range, not accepted after wrapping. Other
// cases mark the field's width: eleven characters are too few for a project name, thirty are cut
// to twelve, and a 3 in column 13 is not seen, so the field reads as 0.
INSTANTIATE_TEST_SUITE_P(
    movraparms, estimation_lines,
    ::testing::Values(
        ed_case{"pname_11", 1, "testproj011", false, nullptr, false},
        ed_case{"pname_30", 1, "abcdefghijklmnopqrstuvwxyz1234", true,
                [](const movra::estparms& e) { return e.pname == "abcdefghijkl"; }, false},
        ed_case{"movraver_2", 1 + 1, "2", true, nullptr, false},
        ed_case{"movraver_2000_late", 2, "       2.000", true, nullptr, false},
        ed_case{"movraver_21", 2, "2.1", false, nullptr, false},
        ed_case{"beyond_column_12", 4, "            3", true,
                [](const movra::estparms& e) { return e.objtype == 0; }, false},
        ed_case{"objtype_3", 4, "3", true, [](const movra::estparms& e) { return e.objtype == 3; },
                false},
        ed_case{"objtype_4", 4, "4", false, nullptr, false},
        ed_case{"objtype_negative", 4, "-1", false, nullptr, false},
        ed_case{"proptype_0", 5, "0  comment", true,
                [](const movra::estparms& e) { return e.proptype == 0; }, false},
        ed_case{"proptype_2", 5, "2", false, nullptr, false},
        ed_case{"print_2_is_true", 6, "2", true, [](const movra::estparms& e) { return e.print; },
                false},
        ed_case{"seed_negative_kept", 7, "-5", true,
                [](const movra::estparms& e) { return e.seed == -5; }, false},
        ed_case{"seed_0", 7, "0", false, nullptr, false},
        ed_case{"seed_2147483647", 7, "2147483647", false, nullptr, false},
        ed_case{"seed_minus_2147483647", 7, "-2147483647", false, nullptr, false},
        ed_case{"seed_beyond_int", 7, "4294967419", false, nullptr, false},
        ed_case{"lsim_negative", 8, "-1", false, nullptr, false},
        ed_case{"lsim_0", 8, "0", true, [](const movra::estparms& e) { return e.lsim == 0; },
                false},
        ed_case{"nfile_negative", 9, "-1", false, nullptr, false},
        ed_case{"nfile_beyond_int", 9, "4294967296", false, nullptr, false},
        ed_case{"lrho_beyond_int", 10, "-4294967293", false, nullptr, false},
        ed_case{"incfac_047", 11, "0.47", true, nullptr, true},
        ed_case{"incfac_01", 11, "0.1", true, nullptr, false},
        ed_case{"incfac_05", 11, "0.5", true, nullptr, false},
        ed_case{"incfac_0", 11, "0", false, nullptr, false},
        ed_case{"incfac_inf", 11, "inf", false, nullptr, false},
        ed_case{"incfac_nan", 11, "nan", false, nullptr, false},
        ed_case{"sclfac_negative", 12, "-1.0", false, nullptr, false},
        ed_case{"sclfac_inf", 12, "1e999", false, nullptr, false},
        ed_case{"temperature_05", 13, "0.5", true,
                [](const movra::estparms& e) { return e.temperature == 0.5; }, false},
        ed_case{"temperature_0", 13, "0", false, nullptr, false},
        ed_case{"temperature_inf", 13, "inf", false, nullptr, false},
        ed_case{"temperature_nan", 13, "nan", false, nullptr, false},
        ed_case{"kilse_0", 14, "0", true, [](const movra::estparms& e) { return !e.kilse; }, false},
        ed_case{"kilse_beyond_int", 14, "4294967296", false, nullptr, false},
        ed_case{"print_beyond_int", 6, "-4294967296", false, nullptr, false}),
    [](const ::testing::TestParamInfo<ed_case>& info) { return std::string(info.param.name); });

// The integer tests come before the incfac warning: a record whose integer
// field fails stops there, and the warning is not issued.
TEST_F(movraparms_file, integer_failures_precede_the_incfac_warning) {
  const std::pair<std::size_t, const char*> bad[] = {
      {8, "99999999999"}, {7, "0"}, {7, "-2147483647"}, {10, "-1"}};
  for (const auto& b : bad) {
    lines_t l = base();
    // On its own this value draws the power of two warning, as the incfac_047 case shows. Its
    // absence from the expected list is thus what proves that the integer tests ran first and
    // stopped the record.
    l[ed + 11] = "0.47";
    l[ed + b.first] = b.second;
    errors_throw_warnings_logged h;
    movra::movraparms mp;
    EXPECT_FALSE(read(mp, l)) << b.second;
    EXPECT_EQ(h.warnings(), lines_t{"Warning, bad or too few items in ESTIMATION DESCRIPTION"})
        << b.second;
  }
}

// The integer field in its corners: twelve columns like strtol, refused
// outside int and kept clamped to it. Lines 7 (seed, any sign) and 8 (lsim,
// not negative) of the block.
struct int_field_case {
  std::size_t line;
  std::string text;
  bool ok;
  // Checked for refused fields too: the record then holds the nearest int limit, not a wrapped
  // value.
  int value;
};

TEST_F(movraparms_file, integer_field_corners) {
  // The cut at column twelve decides several cases. Two blanks and 2147483647 fill the field
  // exactly and give INT_MAX, while a third blank pushes the last 7 out and leaves 214748364.
  // Likewise "  -2147483649" loses its 9 and becomes an acceptable -214748364. Conversion is
  // decimal and stops at the first character that does not fit, so "0x10" gives 0, "1e5" gives 1
  // and "3.9" gives 3. The last case needs the constructor with a length, because the text holds a
  // NUL byte and reads as 7.
  const std::vector<int_field_case> cases = {
      {8, "", true, 0},
      {8, "            ", true, 0},
      {8, " \t\r\v\f", true, 0},
      {8, "12          comment", true, 12},
      {8, "12\t", true, 12},
      {8, "+12", true, 12},
      {8, "+-5", true, 0},
      {8, "--5", true, 0},
      {8, "- 5", true, 0},
      {8, "0x10", true, 0},
      {8, "1e5", true, 1},
      {8, "3.9", true, 3},
      {8, "abc", true, 0},
      {8, "000000000012", true, 12},
      {8, "2147483647", true, INT_MAX},
      {8, "  2147483647", true, INT_MAX},
      {8, "   2147483647", true, 214748364},
      {8, "2147483648", false, INT_MAX},
      {8, "999999999999", false, INT_MAX},
      {8, "99999999999999999999999999999999", false, INT_MAX},
      {7, "-5", true, -5},
      {7, "-2147483648", true, INT_MIN},
      {7, "-2147483649", false, INT_MIN},
      {7, " -2147483649", false, INT_MIN},
      {7, "  -2147483649", true, -214748364},
      {7, "-99999999999", false, INT_MIN},
      {7, "-99999999999999999999999", false, INT_MIN},
      {7,
       std::string("7\0"
                   "9",
                   3),
       true, 7},
  };
  for (const int_field_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " \"" + c.text + "\"");
    lines_t l = base();
    l[ed + c.line] = c.text;
    // Built anew in each pass, so the warnings of one case cannot show up in the list of the next.
    errors_throw_warnings_logged h;
    movra::movraparms mp;
    EXPECT_EQ(read(mp, l), c.ok);
    EXPECT_EQ(c.line == 7 ? mp.get_estparms().seed : mp.get_estparms().lsim, c.value);
    EXPECT_EQ(h.warnings(),
              c.ok ? lines_t{}
                   : lines_t{"Warning, bad or too few items in ESTIMATION DESCRIPTION"});
  }
}

// The floating field: twelve columns like strtod, nothing convertible 0.
TEST_F(movraparms_file, floating_field_corners) {
  // Twelve columns of "  0.5000000009" are "  0.50000000", so the value is exactly 0.5. In the
  // sixth case the number starts in column 13 and the field is blank. Hexadecimal and exponent
  // forms are taken, as strtod takes them.
  const std::vector<std::pair<std::string, double>> cases = {
      {"0.5", 0.5}, {"  0.5000000009", 0.5},  {"0x1p-1", 0.5}, {"+5e-1 x", 0.5},
      {"", 0.0},    {"            0.5", 0.0}, {"abc", 0.0},    {"-0.5", -0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    lines_t l = base();
    l[ed + 13] = c.first; // temperature, refused unless positive
    errors_throw_warnings_logged h;
    movra::movraparms mp;
    EXPECT_EQ(read(mp, l), c.second > 0.0);
    // The parsed value is stored even when the record is refused, so a false result from
    // read_parms does not mean that the members are unchanged.
    EXPECT_EQ(mp.get_estparms().temperature, c.second);
  }
}

// The start-value mask: a numeric word (strtod takes all of it) whose
// leading integer (strtol) is the mask, refused outside int. A NUL byte ends
// a word as the C library sees it.
TEST_F(movraparms_file, mask_word_corners) {
  struct mask_case {
    std::string text;
    double value;
    int mask; // the mask read; the line is refused when error is set
    bool error;
  };
  // Two conversions act on the same word. "0x10" is a complete number for strtod, but the decimal
  // strtol stops at the x, so the mask is 0; the same text as a start value gives 16. "1e5" gives
  // mask 1 and ".9" gives 0 for the same reason. "1e400" is refused although its leading integer 1
  // would fit, because the word as a whole overflows a double. The strings with a NUL byte pass
  // their length, or the text behind the byte would be lost.
  const std::vector<mask_case> cases = {
      {"1.5 2147483647", 1.5, INT_MAX, false},
      {"1.5 -2147483648", 1.5, INT_MIN, false},
      {"1.5 +3", 1.5, 3, false},
      {"1.5 0x10", 1.5, 0, false},
      {"1.5 1e5", 1.5, 1, false},
      {"1.5 -0", 1.5, 0, false},
      {"1.5 .9", 1.5, 0, false},
      {"0x10 1", 16.0, 1, false},
      {std::string("1\0x 1", 5), 1.0, 1, false},
      {std::string("1.5 2\0x", 7), 1.5, 2, false},
      {"1.5 2147483648", 0, 0, true},
      {"1.5 -2147483649", 0, 0, true},
      {"1.5 99999999999999999999999", 0, 0, true},
      {"1.5 -99999999999999999999999", 0, 0, true},
      {"1.5 1e400", 0, 0, true},
  };
  for (const mask_case& c : cases) {
    SCOPED_TRACE(c.text);
    lines_t l = base();
    l[start + 1] = c.text;
    errors_throw_warnings_logged h;
    movra::movraparms mp;
    if (!c.error) {
      ASSERT_TRUE(read(mp, l));
      EXPECT_EQ(mp.get_rho()[1], c.value);
      EXPECT_EQ(mp.get_rho_mask()[1], c.mask);
    } else {
      EXPECT_EQ(read_error(mp, l), "Error, movraparms, cannot read line as numeric: " + c.text);
    }
    // Holds for the refused lines too: a line with two words is either taken or ends the read,
    // with no warning in between.
    EXPECT_TRUE(h.warnings().empty());
  }
}

TEST_F(movraparms_file, short_estimation_description_ends_the_run) {
  const lines_t whole = base();
  // The range ends before index 24, so the title and thirteen of the fourteen record lines remain
  // and kilse is missing. A line that is absent ends the read, whereas one that is present but
  // blank reads as 0.
  lines_t l(whole.begin(), whole.begin() + static_cast<long>(ed + 14));
  movra::movraparms mp;
  EXPECT_LIB_ERROR(read(mp, l), "Error, movraparms, ESTIMATION DESCRIPTION");
}

// One start-value line replaced (parameter 1).
struct start_case {
  const char* name;
  std::string text;
  double value;
  // Any nonzero mask leaves the parameter free, and 0 fixes it.
  int mask;
  // The text behind the mask, blanks included, as it will be written out again.
  std::string tail;
  // Compared whether the read succeeds or not, since a line can draw warnings first and then end
  // the read.
  lines_t warnings;
  std::string error; // empty: read succeeds
};

void PrintTo(const start_case& c, std::ostream* os) { *os << c.name; }

class start_lines : public movraparms_file, public ::testing::WithParamInterface<start_case> {};

TEST_P(start_lines, give_value_mask_and_tail) {
  const start_case& c = GetParam();
  lines_t l = base();
  l[start + 1] = c.text;
  errors_throw_warnings_logged h;
  movra::movraparms mp;
  // An expected error selects the other branch, so value, mask and tail of such a case are
  // placeholders that nothing compares.
  if (c.error.empty()) {
    ASSERT_TRUE(read(mp, l));
    EXPECT_EQ(mp.get_rho()[1], c.value);
    EXPECT_EQ(mp.get_rho_mask()[1], c.mask);
    EXPECT_EQ(mp.get_start_tails()[0], c.tail);
    // A fixed parameter 1 joins parameter 2 in group 0.
    EXPECT_EQ(len(mp.get_prop_groups()[0].gvec), c.mask == 0 ? 2 : 1);
  } else {
    EXPECT_EQ(read_error(mp, l), c.error);
  }
  EXPECT_EQ(h.warnings(), c.warnings);
}

const std::string numeric = "Error, movraparms, cannot read line as numeric: ";

// A line with fewer than two words is repaired before it is converted: "1.5" becomes "1.5 1" and a
// blank line becomes "0 1", each with two warnings. The repaired line can still fail, as "abc 1"
// does, and then the error quotes the original line with the words "cannot read this as numeric".
// A line that has two words skips the repair, and its error says "cannot read line as numeric".
// The mask is cut to an integer, so "1.0" leaves the parameter free and "0.5" fixes it. 4294967296
// must be refused, as wrapping would turn it into 0.
INSTANTIATE_TEST_SUITE_P(
    movraparms, start_lines,
    ::testing::Values(
        start_case{"value_mask_comment", "  3.5  1   a comment ", 3.5, 1, "   a comment ", {}, ""},
        start_case{"mask_2_free", "3.5 2", 3.5, 2, "", {}, ""},
        start_case{"mask_minus_1_free", "3.5 -1", 3.5, -1, "", {}, ""},
        start_case{"mask_one_point_zero", "3.5 1.0 x", 3.5, 1, " x", {}, ""},
        start_case{"mask_half_fixes", "3.5 0.5", 3.5, 0, "", {}, ""},
        start_case{"mask_0_fixes", "-1e-3 0", -1e-3, 0, "", {}, ""},
        start_case{"one_number",
                   "1.5",
                   1.5,
                   1,
                   "",
                   {"Warning, movraparms, cannot interpret this line: \"1.5\"",
                    "Warning, movraparms, 1.5 1 substituted for \"1.5\""},
                   ""},
        start_case{"blank",
                   "   ",
                   0.0,
                   1,
                   "",
                   {"Warning, movraparms, cannot interpret this line: \"   \"",
                    "Warning, movraparms, 0 1 substituted for \"   \""},
                   ""},
        start_case{"one_word",
                   "abc ",
                   0.0,
                   0,
                   "",
                   {"Warning, movraparms, cannot interpret this line: \"abc \"",
                    "Warning, movraparms, abc 1 substituted for \"abc \""},
                   "Error, movraparms, cannot read this as numeric: abc "},
        start_case{"one_infinite_word",
                   "inf",
                   0.0,
                   0,
                   "",
                   {"Warning, movraparms, cannot interpret this line: \"inf\"",
                    "Warning, movraparms, inf 1 substituted for \"inf\""},
                   "Error, movraparms, cannot read this as numeric: inf"},
        start_case{"mask_word", "1.5 x", 0, 0, "", {}, numeric + "1.5 x"},
        start_case{"value_word", "1.5x 1", 0, 0, "", {}, numeric + "1.5x 1"},
        start_case{"nan_value", "nan 1", 0, 0, "", {}, numeric + "nan 1"},
        start_case{"inf_value", "-inf 1", 0, 0, "", {}, numeric + "-inf 1"},
        start_case{"overflowing_value", "1e999 1", 0, 0, "", {}, numeric + "1e999 1"},
        start_case{"inf_mask", "1.5 inf", 0, 0, "", {}, numeric + "1.5 inf"},
        start_case{"mask_beyond_int", "1.5 4294967296", 0, 0, "", {}, numeric + "1.5 4294967296"}),
    [](const ::testing::TestParamInfo<start_case>& info) { return std::string(info.param.name); });

// Increments and scales: times the factor, finite and positive.
struct factor_case {
  const char* name;
  bool scale; // PROPOSAL SCALING, else PARAMETER INCREMENTS
  std::string factor;
  std::string text;
  double value; // 0: the read ends with the block's message
};

void PrintTo(const factor_case& c, std::ostream* os) { *os << c.name; }

class factor_lines : public movraparms_file, public ::testing::WithParamInterface<factor_case> {};

TEST_P(factor_lines, are_multiplied_and_tested) {
  const factor_case& c = GetParam();
  lines_t l = base();
  // The factor line is 11 for increments and 12 for scales. The number under test belongs to
  // parameter 2, which base() fixes, so these cases also show that a fixed parameter needs a
  // usable increment and scale.
  l[ed + (c.scale ? 12 : 11)] = c.factor;
  l[(c.scale ? scale : incr) + 2] = c.text;
  errors_throw_warnings_logged h;
  movra::movraparms mp;
  if (c.value > 0.0) {
    ASSERT_TRUE(read(mp, l));
    EXPECT_EQ((c.scale ? mp.get_prop_scale() : mp.get_rho_increment())[2], c.value);
  } else {
    EXPECT_EQ(read_error(mp, l), c.scale ? "Error, movraparms, PROPOSAL SCALING"
                                         : "Error, movraparms, PARAMETER INCREMENTS");
  }
}

// The product is tested, not just the number in the file: 1e308 is finite, but 4.0 * 1e308 exceeds
// the largest double and ends the read. The accepted cases give 2.0 * 0.25 = 0.5 and 0.5 * 3.0 =
// 1.5.
INSTANTIATE_TEST_SUITE_P(
    movraparms, factor_lines,
    ::testing::Values(factor_case{"increment_times_2", false, "2.0", "0.25 c", 0.5},
                      factor_case{"increment_0", false, "1.0", "0", 0},
                      factor_case{"increment_negative", false, "1.0", "-0.25", 0},
                      factor_case{"increment_word", false, "1.0", "x0.25", 0},
                      factor_case{"increment_inf", false, "1.0", "inf", 0},
                      factor_case{"increment_overflows", false, "4.0", "1e308", 0},
                      factor_case{"scale_times_half", true, "0.5", "  3.0", 1.5},
                      factor_case{"scale_0", true, "1.0", "0.0", 0},
                      factor_case{"scale_nan", true, "1.0", "nan", 0},
                      factor_case{"scale_inf", true, "1.0", "infinity", 0}),
    [](const ::testing::TestParamInfo<factor_case>& info) { return std::string(info.param.name); });

TEST_F(movraparms_file, history_keeps_hash_lines_from_the_eighth_line_on) {
  testsupport::throwing_handlers h;
  lines_t l = base();
  // Keeping stops at the first line that does not start with a hash, so the hash line inserted
  // behind it is not kept. The insertion moves the later blocks down by one, which does no harm
  // because they are found by title.
  l[9] = "not a comment";
  l.insert(l.begin() + 10, "# after the end");
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, l));
  EXPECT_EQ(mp.get_pfhist(), (lines_t{"# kept history one"}));

  // A short history block at the end of the file.
  const lines_t whole = base();
  // The history block is moved behind all others, which shows that the blocks may come in another
  // order. At the end of the file nothing can stand in for missing lines: six lines after the
  // title end the read, and seven are enough and leave nothing to keep.
  lines_t s(whole.begin() + 10, whole.end());
  s.push_back("PARMFILE HISTORY");
  for (int k = 0; k < 6; ++k)
    s.push_back("#");
  movra::movraparms mp2;
  EXPECT_LIB_ERROR(read(mp2, s), "Error, movraparms, PARMFILE HISTORY");
  s.push_back("#");
  movra::movraparms mp3;
  ASSERT_TRUE(read(mp3, s));
  EXPECT_TRUE(mp3.get_pfhist().empty());
}

TEST_F(movraparms_file, a_title_inside_an_earlier_line_is_taken) {
  testsupport::throwing_handlers h;
  lines_t l = base();
  // A title is looked for as text within a line, and the first line that contains it wins over the
  // real title further down.
  l[8] = "# USER PROBLEM DESCRIPTION moved";
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, l));
  EXPECT_EQ(mp.get_pfhist(), (lines_t{"# USER PROBLEM DESCRIPTION moved", "# kept history two"}));
  // The user block has no end mark, so it runs from the line after the match to the end of the
  // file and takes in the other blocks. These are still found and read as usual.
  EXPECT_EQ(mp.get_user_lines(), lines_t(l.begin() + 9, l.end()));
}

TEST_F(movraparms_file, missing_or_short_blocks_end_the_run) {
  struct cut {
    std::size_t title;
    // 0 hides the title by renaming it, and 1 moves the block to the end without its last line.
    std::size_t remove;
    const char* message;
  };
  const cut cuts[] = {{start, 1, "Error, movraparms, PARAMETER START VALUES"},
                      {start, 0, "Error, movraparms, PARAMETER START VALUES"},
                      {incr, 0, "Error, movraparms, PARAMETER INCREMENTS"},
                      {scale, 0, "Error, movraparms, PROPOSAL SCALING"}};
  for (const cut& c : cuts) {
    lines_t l = base();
    if (c.remove == 0) {
      l[c.title] = "renamed";
    } else {
      // Start values as the last block, one line short.
      lines_t tail(l.begin() + static_cast<long>(c.title),
                   l.begin() + static_cast<long>(c.title) + 3);
      // The three lines to keep are copied before the erase, which drops the title and all three
      // values. They go back at the end of the file because elsewhere the title of the next block
      // would be taken for the third value, and the read would fail for another reason.
      l.erase(l.begin() + static_cast<long>(c.title), l.begin() + static_cast<long>(c.title) + 4);
      l.insert(l.end(), tail.begin(), tail.end());
    }
    movra::movraparms mp;
    EXPECT_LIB_ERROR(read(mp, l), c.message);
  }
  lines_t l = base();
  // A count of 0 passes the record test, which refuses negative values. The error then comes from
  // realmat, when a column with no rows is to be sized.
  l[ed + 10] = "0";
  movra::movraparms mp;
  EXPECT_LIB_ERROR(read(mp, l), "Error, realmat, resize, number of rows not positive.");
}

TEST_F(movraparms_file, bad_hesk_file_or_data_end_the_run) {
  lines_t l = base();
  l[ed + 3] = dir + "/absent.parms";
  movra::movraparms mp;
  EXPECT_LIB_ERROR(read(mp, l), "Error, movraparms, cannot read hesk parmfile");
  // The HESK parameter file itself stays in place, so this read gets past it and fails at the
  // data. Here a warning that names the file comes before the error.
  fs::remove(dir + "/hesk.dat");
  movra::movraparms mp2;
  errors_throw_warnings_logged h;
  EXPECT_EQ(read_error(mp2, base()), "Error, movraparms, read_data failed");
  EXPECT_EQ(h.warnings(),
            lines_t{"Warning, movraparms, cannot open data file " + dir + "/hesk.dat"});
}

// A data file that the HESK reader refuses is named, with the line where
// its data went wrong, just before the run ends. The 20 observations of
// the fixture, one a line, are changed as each case says.
struct data_fault_case {
  const char* name;
  // Gets the path for faults of the file itself and the lines for faults in its content. Changes
  // to the lines are written back afterwards by the test.
  std::function<void(const std::string& file, lines_t& lines)> change;
  std::string warning; // after the file name
};

void PrintTo(const data_fault_case& c, std::ostream* os) { *os << c.name; }

class data_faults : public movraparms_file,
                    public ::testing::WithParamInterface<data_fault_case> {};

TEST_P(data_faults, name_the_file_and_the_line) {
  const data_fault_case& c = GetParam();
  const std::string file = dir + "/hesk.dat";
  lines_t lines = read_lines(file);
  ASSERT_EQ(lines.size(), 20u);
  c.change(file, lines);
  // The missing file must not be created again and the directory cannot be written as a file, so
  // the lines go back just when a regular file is still there.
  if (fs::is_regular_file(file))
    write_lines(file, lines);
  errors_throw_warnings_logged h;
  movra::movraparms mp;
  EXPECT_EQ(read_error(mp, base()), "Error, movraparms, read_data failed");
  std::string expected = c.warning;
  // The path depends on the name of the running test and is not known when the cases are set up,
  // so the six characters of the mark are replaced here.
  expected.replace(expected.find("<file>"), 6, file);
  EXPECT_EQ(h.warnings(), lines_t{expected});
}

INSTANTIATE_TEST_SUITE_P(
    movraparms_file, data_faults,
    ::testing::Values(
        data_fault_case{"Missing", [](const std::string& f, lines_t&) { fs::remove(f); },
                        "Warning, movraparms, cannot open data file <file>"},
        data_fault_case{"Directory",
                        [](const std::string& f, lines_t&) {
                          fs::remove(f);
                          // The plain file had to be removed first, as a directory cannot take a
                          // name that is in use.
                          fs::create_directory(f);
                        },
                        "Warning, movraparms, cannot read data file <file>"},
        data_fault_case{"Empty", [](const std::string&, lines_t& l) { l.clear(); },
                        "Warning, movraparms, data file <file> ends after 0 of 20 observations"},
        data_fault_case{"Truncated",
                        [](const std::string&, lines_t& l) {
                          l.resize(15);
                          l.insert(l.begin() + 4, "   ");
                        },
                        "Warning, movraparms, data file <file> ends after 15 of 20 observations"},
        data_fault_case{"NonNumericAfterABlankLine",
                        [](const std::string&, lines_t& l) {
                          l[6] = "0.5x";
                          l.insert(l.begin() + 2, "");
                        },
                        "Warning, movraparms, bad data in <file> at line 8, observation 7"},
        data_fault_case{"NotFiniteOnTheFirstLine",
                        [](const std::string&, lines_t& l) { l[0] = "1e999"; },
                        "Warning, movraparms, bad data in <file> at line 1, observation 1"},
        data_fault_case{"LastLineBad", [](const std::string&, lines_t& l) { l[19] = "--1"; },
                        "Warning, movraparms, bad data in <file> at line 20, observation 20"}),
    [](const ::testing::TestParamInfo<data_fault_case>& p) { return std::string(p.param.name); });

TEST_F(movraparms_file, setters_test_their_input) {
  testsupport::throwing_handlers h;
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, base()));
  movra::estparms e = mp.get_estparms();
  e.seed = 77;
  mp.set_estparms(e);
  EXPECT_EQ(mp.get_estparms().seed, 77);
  e.temperature = 0.0;
  EXPECT_LIB_ERROR(mp.set_estparms(e), "Error, movraparms, set_estparms, bad input");
  // A refused record leaves the stored one as it was: the temperature is still the 1.0 from the
  // file, not the 0.0 in e.
  EXPECT_EQ(mp.get_estparms().temperature, 1.0);
  realmat r(3, 1, 9.0);
  mp.set_rho(r);
  EXPECT_EQ(mp.get_rho(), r);
  // The new column must have as many rows as the file has parameters, here three.
  EXPECT_LIB_ERROR(mp.set_rho(realmat(2, 1, 0.0)), "Error, movraparms, set_rho, bad input");
}

TEST_F(movraparms_file, print_writes_the_report) {
  testsupport::throwing_handlers h;
  lines_t l = base();
  l[ed + 6] = "           1   print";
  // All three increments are 0.5, so after the factor 0.5 the report must show 0.25 throughout.
  // The factor is a power of two, which also keeps the warning away that would throw under these
  // handlers.
  l[ed + 11] = "         0.5   incfac";
  for (std::size_t k = incr + 1; k <= incr + 3; ++k)
    l[k] = "0.5";
  movra::movraparms mp;
  std::ostringstream detail;
  ASSERT_TRUE(read(mp, l, detail));

  // The expected text is put together in the order in which the reader reports: the file line by
  // line, the record, the HESK read, both ends of the data, then the parameter blocks. It is
  // compared as one string, so blanks, tabs and blank lines matter.
  std::ostringstream want;
  want << libcpp::starbox("/Input MOVRA parmfile//", '/') << '\n';
  for (const std::string& s : l)
    want << s << '\n';
  want << libcpp::starbox("/MOVRA parmfile interpretation//", '/') << '\n';
  want << "\nESTIMATION DESCRIPTION\n"
       << "\t pname = testproject1\n"
       << "\t movraver = 2.0\n"
       << "\t score = " << hesk << "\n"
       << "\t objtype = 0\n"
       << "\t proptype = 1\n"
       << "\t print = true\n"
       << "\t seed = 123\n"
       << "\t lsim = 1000\n"
       << "\t nfile = 2\n"
       << "\t lrho = 3\n"
       << "\t incfac = 0.5 (should have exact binary representation)\n"
       << "\t sclfac = 1\n"
       << "\t temperature = 1\n"
       << "\t kilse = true\n";
  want << libcpp::starbox("/Attempt to read HESK parmfile/HESK now controls print//", '/');
  const realmat& data = mp.get_data();
  want << libcpp::starbox("/Test read of score succeeded/MOVRA now controls print//", '/');
  // The empty first index selects all rows. With 20 observations the two excerpts overlap: the
  // first covers columns 1 to 12 and the last covers 9 to 20.
  want << libcpp::starbox("/First 12 observations//", '/') << data("", "1:12");
  want << libcpp::starbox("/Last 12 observations//", '/') << data("", "9:20");
  intvec mask(3);
  mask[1] = 1;
  mask[2] = 0;
  mask[3] = 1;
  // One parameter is fixed, so this is a vector of one element that holds the number 2. Both this
  // and the active vector list parameter numbers, not mask values.
  intvec fixed(1, 2);
  intvec active(2);
  active[1] = 1;
  active[2] = 3;
  want << "\nPARAMETER START VALUES\n"
       << "\n\t rho = " << mp.get_rho() << "\n\t rho_mask = " << mask << '\n'
       << "\t Number fixed = 1\n"
       << "\t Number active = 2\n"
       << "\n\t fixed = " << fixed << '\n'
       << "\n\t active = " << active << '\n';
  want << "\nPARAMETER INCREMENTS\n"
       << "(after multiplication by incfac)\n"
       << "(output parmfile this increment and incfac=1.0)\n"
       << "(should have exact binary representation)\n"
       << "\n\t rho_increment = " << realmat(3, 1, 0.25);
  want << "\nPROPOSAL SCALING\n"
       << "(after multiplication by sclfac)\n"
       << "(output parmfile this scale and sclfac=1.0)\n"
       << "\n\t prop_scale = " << mp.get_prop_scale();
  want << "\nUSER PROBLEM DESCRIPTION\n"
       << "user line 1\n"
       << "  user line 2  \n";
  const std::string got = detail.str();
  // Must stop the test when the report is too short, because substr throws if its start lies
  // beyond the end of the string.
  ASSERT_GE(got.size(), want.str().size());
  EXPECT_EQ(got.substr(0, want.str().size()), want.str());
  // The groups' report follows.
  EXPECT_EQ(got.substr(want.str().size(), 10),
            std::string(libcpp::starbox("/Prop groups//", '/')).substr(0, 10));
}

TEST_F(movraparms_file, print_without_user_block_still_names_it) {
  testsupport::throwing_handlers h;
  const lines_t whole = base();
  // The cut falls right behind the last scale line, at index 37, so the grouping and user blocks
  // are both gone. These two are optional and the read succeeds.
  lines_t l(whole.begin(), whole.begin() + static_cast<long>(scale + 4));
  l[ed + 6] = "1";
  movra::movraparms mp;
  std::ostringstream detail;
  ASSERT_TRUE(read(mp, l, detail));
  EXPECT_NE(detail.str().find("\nUSER PROBLEM DESCRIPTION\n" +
                              std::string(libcpp::starbox("/Prop groups//", '/'))),
            std::string::npos);
  EXPECT_TRUE(mp.get_user_lines().empty());
  EXPECT_TRUE(mp.get_group_lines().empty());
  // Without a grouping block the reader makes default groups: group 0 for the fixed parameter and
  // one group for each of the two free ones.
  EXPECT_EQ(mp.get_prop_groups().size(), 3u);
}

// ---------------------------------------------------------------------------
// Writing and reading back

// Covariance of the run: parameter 2 fixed (variance 0).
realmat covariance() {
  // Row and column 2 stay zero. The other entries give the scales sqrt(0.04) = 0.2 and sqrt(2.25)
  // = 1.5 and the correlation -0.09 / (0.2 * 1.5) = -0.3, which the tests of the written files
  // look for.
  realmat V(3, 3, 0.0);
  V(1, 1) = 0.04;
  V(3, 3) = 2.25;
  V(1, 3) = V(3, 1) = -0.09;
  return V;
}

realmat new_start() {
  realmat r(3, 1);
  // One third has no finite decimal or binary form, so comparing it exactly after a write and a
  // read shows that enough digits are printed. The second element repeats the value in base(), as
  // that parameter is fixed.
  r[1] = 1.0 / 3.0;
  r[2] = -2.0;
  r[3] = 0.4375;
  return r;
}

// Reads the parameter file a write left back into mp.
bool read_back(movra::movraparms& mp, const std::string& file) {
  std::ostringstream detail;
  return mp.read_parms(file.c_str(), detail);
}

TEST_F(movraparms_file, alt_file_reads_back_with_the_covariance_proposal) {
  errors_throw_warnings_logged h;
  lines_t l = base();
  // Factors other than 1 show that the written file holds the products together with factors of
  // 1.0. If the old factors were written beside the products, reading back would multiply a second
  // time.
  l[ed + 11] = "2.0";
  l[ed + 12] = "4.0";
  l[ed + 13] = "0.5";
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, l));
  const std::string prefix = dir + "/out";
  ASSERT_TRUE(mp.write_parms(pf, prefix, new_start(), covariance()));

  movra::movraparms back;
  ASSERT_TRUE(read_back(back, prefix + ".parmfile.alt"));
  EXPECT_TRUE(h.warnings().empty());
  EXPECT_EQ(back.get_pfhist(), mp.get_pfhist());
  const movra::estparms& e = back.get_estparms();
  EXPECT_EQ(e.pname, "testproject1");
  EXPECT_EQ(e.score, hesk);
  EXPECT_EQ(e.proptype, 1);
  EXPECT_EQ(e.seed, 123);
  EXPECT_EQ(e.lsim, 1000);
  EXPECT_EQ(e.nfile, 2);
  EXPECT_EQ(e.incfac, 1.0);
  EXPECT_EQ(e.sclfac, 1.0);
  EXPECT_EQ(e.temperature, 0.5);
  EXPECT_TRUE(e.kilse);
  EXPECT_EQ(back.get_rho(), new_start());
  EXPECT_FALSE(back.get_rho_mask() != mp.get_rho_mask());
  EXPECT_EQ(back.get_rho_increment(), mp.get_rho_increment());
  EXPECT_EQ(back.get_user_lines(), mp.get_user_lines());
  EXPECT_EQ(back.get_start_tails(), mp.get_start_tails());

  // Scales sqrt(V_ii); the fixed parameter keeps its stored scale.
  const realmat& s = back.get_prop_scale();
  EXPECT_DOUBLE_EQ(s[1], 0.2);
  // The stored scale is already multiplied: 1.0 from the file times sclfac 4.0 is 4.0. That is why
  // group 0 below has the variance 16.
  EXPECT_EQ(s[2], mp.get_prop_scale()[2]);
  EXPECT_DOUBLE_EQ(s[3], 1.5);

  const std::vector<libdorl::prop_group>& g = back.get_prop_groups();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].freq, 0.0);
  EXPECT_EQ(g[0].gvec[1], 2);
  EXPECT_EQ(g[0].Vmat(1, 1), 16.0);
  EXPECT_EQ(g[1].freq, 1.0);
  ASSERT_EQ(len(g[1].gvec), 2);
  const realmat V = covariance();
  // Maps a position in the group to a parameter number, since the group holds parameters 1 and 3
  // and the covariance is indexed by all three.
  const int idx[2] = {1, 3};
  for (int a = 1; a <= 2; ++a) {
    EXPECT_EQ(g[1].gvec[a], idx[a - 1]);
    EXPECT_EQ(g[1].mean[a], new_start()[idx[a - 1]]);
    // The reader rebuilds each entry from a printed correlation and two printed scales, for
    // example -0.3 * 0.2 * 1.5 for -0.09. The square roots and the decimal text cost a few units
    // in the last place, hence the small tolerance.
    for (int b = 1; b <= 2; ++b)
      EXPECT_NEAR(g[1].Vmat(a, b), V(idx[a - 1], idx[b - 1]), 1e-15);
  }
  EXPECT_TRUE(libdorl::check_prop_def(g));
}

TEST_F(movraparms_file, alt_file_layout) {
  testsupport::throwing_handlers h;
  lines_t l = base();
  // A five-digit mask fills the column that is padded for shorter ones, and the long comment tests
  // the cut: of the tail, a blank and 60 letters, the blank and 48 letters are written.
  l[start + 1] = "1.5 12345 " + std::string(60, 'c');
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, l));
  const std::string prefix = dir + "/a_prefix_longer_than_twenty";
  // The first argument is quoted in the history and is not opened: no file named "pf" is made
  // here. It is set to the right in 20 columns, hence the 18 blanks below. The prefix is longer
  // than 20 characters, so it follows without a gap.
  ASSERT_TRUE(mp.write_parms("pf", prefix, new_start(), covariance()));
  const lines_t alt = read_lines(prefix + ".parmfile.alt");
  const std::string dashes = "# " + std::string(75, '-');
  // The title and seven new lines come before the kept history, which matches the seven lines that
  // the reader skips. The kept lines therefore do not grow by a header when a written file is read
  // and written again.
  const lines_t head{
      "PARMFILE HISTORY (optional)",
      "#",
      "# This parmfile was written by MOVRA Version 2.0 using the following line from",
      "# control.dat, which was read as char*, char*",
      dashes,
      "#" + std::string(18, ' ') + "pf" + prefix,
      dashes,
      "#",
      "# kept history one",
      "# kept history two",
      "ESTIMATION DESCRIPTION (required)",
      "testproject1   Project name, pname, char*",
      "         2.0   MOVRA version, defines format of this file, movraver, float",
      hesk + "   HESK parmfile, initializes MOVRA, EDF, score, char*",
      "           0   Objfun type, 0 MOVRA, 1 EDF, 2 usr, objtype, int",
      "           1   Proposal type, 0 group_move, 1 cond_move, 2 usr, proptype, int",
      "           0   Write detailed output if print=1, int",
      "         123   Seed for simulations, iseed, int",
      "        1000   Number MCMC simulations per file, lsim, int",
      "           2   Number of MCMC simulation files beyond the first, nfile, int",
      "           3   Number of parameters, lrho, int",
      "         1.0   Rescale parameter increments by this value, incfac, float",
      "         1.0   Rescale proposal scaling by this value, sclfac, float",
      "         1.0   Rescale objfun by this value, temperature, float",
      "           1   Statistics not computed if kilse=1, int",
      "PARAMETER START VALUES (required)",
      "   3.33333333333333315e-01 12345 " + std::string(48, 'c'),
      "  -2.00000000000000000e+00    0",
      "   4.37500000000000000e-01    1   third",
      "PARAMETER INCREMENTS (required) (fractional powers of two recommended)",
      "   1.25000000000000000e-01 inc one",
      "   2.50000000000000000e-01",
      "   5.00000000000000000e-01 inc three",
      "PROPOSAL SCALING (required)",
      "   2.00000000000000011e-01 sc one", // the double nearest sqrt(0.04) = 0.2
      "   1.00000000000000000e+00",
      "   1.50000000000000000e+00 sc three",
      "PROPOSAL GROUPING (optional) (frequencies are relative)",
      " 1.0 1 2 3 "};
  // Stops the test before the loop and the six checks after it can index past the end. The exact
  // size is compared at the end.
  ASSERT_GE(alt.size(), head.size() + 6);
  for (std::size_t k = 0; k < head.size(); ++k)
    EXPECT_EQ(alt[k], head[k]) << "line " << k + 1;
  // Correlation -0.09 / sqrt(0.04 * 2.25) = -0.3, printed as the double
  // nearest it; every parameter, the fixed one too, has its own 1.
  const std::string z = "   0.00000000000000000e+00 ";
  // Each number carries 18 significant digits, more than the 17 that bring any double back
  // unchanged.
  const std::string one = "   1.00000000000000000e+00 ";
  const std::string c13 = "  -2.99999999999999989e-01 ";
  EXPECT_EQ(alt[head.size()], "  1 " + one + z + c13);
  EXPECT_EQ(alt[head.size() + 1], "  2 " + z + one + z);
  EXPECT_EQ(alt[head.size() + 2], "  3 " + c13 + z + one);
  EXPECT_EQ(alt[head.size() + 3],
            "USER PROBLEM DESCRIPTION (optional, must be last block of parmfile)");
  EXPECT_EQ(alt[head.size() + 4], "user line 1");
  EXPECT_EQ(alt[head.size() + 5], "  user line 2  ");
  EXPECT_EQ(alt.size(), head.size() + 6);

  // The long mask reads back as itself, the value unchanged.
  movra::movraparms back;
  ASSERT_TRUE(read_back(back, prefix + ".parmfile.alt"));
  EXPECT_EQ(back.get_rho_mask()[1], 12345);
  // The printed 3.33333333333333315e-01 converts to the same double as 1.0 / 3.0, so exact
  // equality is expected here.
  EXPECT_EQ(back.get_rho()[1], 1.0 / 3.0);
}

TEST_F(movraparms_file, alt_file_with_one_free_parameter_proposes_groups) {
  testsupport::throwing_handlers h;
  lines_t l = base();
  // Parameter 2 is fixed already, so parameter 1 is now the one that moves. The file asks for
  // proposal type 1, and the alt file is written with type 0, whereas with two free parameters it
  // has type 1.
  l[start + 3] = "0.25 0";
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, l));
  const std::string prefix = dir + "/out";
  ASSERT_TRUE(mp.write_parms(pf, prefix, new_start(), covariance()));
  movra::movraparms back;
  ASSERT_TRUE(read_back(back, prefix + ".parmfile.alt"));
  EXPECT_EQ(back.get_estparms().proptype, 0);
  EXPECT_TRUE(libdorl::check_prop_def(back.get_prop_groups()));
  // The .fit file keeps the proposal type that was read.
  movra::movraparms fit;
  ASSERT_TRUE(read_back(fit, prefix + ".parmfile.fit"));
  EXPECT_EQ(fit.get_estparms().proptype, 1);
}

TEST_F(movraparms_file, alt_file_replaces_unusable_variances) {
  testsupport::throwing_handlers h;
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, base()));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // keep1, keep3: whether V gives parameter 1, 3 no finite positive scale,
  // so that the stored one stays; parameter 2 (variance 0) always keeps it.
  struct variant {
    double v11, v13, v33;
    bool keep1, keep3;
  };
  // A variance that is zero, negative, infinite or not a number gives no usable root, so that
  // scale stays as stored while the other still comes from V. In the fifth variant both variances
  // are good and just the covariance is NaN, so both scales are replaced. In the last, 1e-320 is
  // tiny but its root is an ordinary positive number; the product of the two variances would
  // underflow to 0, so the proposal must not suffer from that either.
  const variant variants[] = {{0.0, 0.0, 0.0, true, true},   {nan, 0.5, 1.0, true, false},
                              {-1.0, 0.5, 1.0, true, false}, {inf, 0.5, 1.0, true, false},
                              {1.0, nan, 1.0, false, false}, {1e-320, 0.0, 1e-320, false, false}};
  for (const variant& v : variants) {
    realmat V(3, 3, 0.0);
    V(1, 1) = v.v11;
    V(1, 3) = V(3, 1) = v.v13;
    V(3, 3) = v.v33;
    const std::string prefix = dir + "/out";
    ASSERT_TRUE(mp.write_parms(pf, prefix, new_start(), V));
    movra::movraparms back;
    ASSERT_TRUE(read_back(back, prefix + ".parmfile.alt"));
    EXPECT_TRUE(libdorl::check_prop_def(back.get_prop_groups()));
    const realmat& s = back.get_prop_scale();
    // Parameter 2 has variance 0 in each variant, so its entry does not depend on the case.
    const bool keep[3] = {v.keep1, true, v.keep3};
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(s[i], keep[i - 1] ? mp.get_prop_scale()[i] : std::sqrt(V(i, i))) << "scale " << i;
  }
}

// A fixed parameter's variance means nothing (the chain never moves it):
// however large or small it is, the alt file keeps the stored scale, and
// the proposal read back can be built beside ordinary scales.
TEST_F(movraparms_file, alt_file_keeps_the_stored_scale_of_a_fixed_parameter) {
  testsupport::throwing_handlers h;
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, base()));
  ASSERT_EQ(mp.get_rho_mask()[2], 0);
  for (const double v22 : {1e300, 1e-300, 1e6, 0.25}) {
    realmat V = covariance();
    V(2, 2) = v22;
    // Half the root of the product of the variances gives parameters 1 and 2 a correlation of 0.5
    // whatever v22 is, so V stays consistent while the variance goes from 1e-300 to 1e300.
    V(1, 2) = V(2, 1) = 0.5 * std::sqrt(V(1, 1) * v22);
    const std::string prefix = dir + "/out";
    ASSERT_TRUE(mp.write_parms(pf, prefix, new_start(), V));
    movra::movraparms back;
    ASSERT_TRUE(read_back(back, prefix + ".parmfile.alt"));
    const realmat& s = back.get_prop_scale();
    EXPECT_EQ(s[2], mp.get_prop_scale()[2]) << v22;
    EXPECT_DOUBLE_EQ(s[1], 0.2) << v22;
    EXPECT_DOUBLE_EQ(s[3], 1.5) << v22;
    const std::vector<libdorl::prop_group>& g = back.get_prop_groups();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].Vmat(1, 1), mp.get_prop_scale()[2] * mp.get_prop_scale()[2]) << v22;
    EXPECT_TRUE(libdorl::check_prop_def(g));
    // Nothing is asserted on the two move objects: building them is the test, since an error
    // raised by a constructor would throw under these handlers.
    libdorl::group_move grouped(g);
    std::ostringstream report;
    libdorl::conditional_move conditional(g, report, false);
  }
}

TEST_F(movraparms_file, fit_file_reads_back_with_the_proposal_that_was_read) {
  testsupport::throwing_handlers h;
  lines_t l = base();
  l[ed + 5] = "           0   Proposal type";
  l[ed + 12] = "         2.0   sclfac";
  // The comment repeats the label of the proposal type line. It shows that the writer goes by
  // position and not by that text, and that the tail comes back unchanged.
  l[start + 1] = "   1.5  1   Proposal type, a comment that is kept";
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, l));
  const std::string prefix = dir + "/out";
  ASSERT_TRUE(mp.write_parms(pf, prefix, new_start(), covariance()));

  const lines_t alt = read_lines(prefix + ".parmfile.alt");
  const lines_t fit = read_lines(prefix + ".parmfile.fit");
  std::size_t k = 0;
  // Up to the scaling block the two files must agree. The exception is index 15, which is ed + 5,
  // the proposal type: the .fit file keeps the 0 that was read.
  while (alt[k] != "PROPOSAL SCALING (required)") {
    if (k == 15)
      EXPECT_EQ(fit[k],
                "           0   Proposal type, 0 group_move, 1 cond_move, 2 usr, proptype, int");
    else
      EXPECT_EQ(fit[k], alt[k]) << "line " << k + 1;
    ++k;
  }

  movra::movraparms back;
  ASSERT_TRUE(read_back(back, prefix + ".parmfile.fit"));
  EXPECT_EQ(back.get_estparms().proptype, 0);
  // The scales of base(), 0.5, 1.0 and 2.0, were doubled on reading. The file holds 1, 2 and 4
  // with a factor of 1.0, so the scales and the group variances come back equal.
  EXPECT_EQ(back.get_estparms().sclfac, 1.0);
  EXPECT_EQ(back.get_rho(), new_start());
  EXPECT_EQ(back.get_start_tails()[0], "   Proposal type, a comment that is kept");
  EXPECT_EQ(back.get_prop_scale(), mp.get_prop_scale());
  EXPECT_EQ(back.get_scale_tails(), mp.get_scale_tails());
  EXPECT_EQ(back.get_group_lines(), mp.get_group_lines());
  EXPECT_EQ(back.get_user_lines(), mp.get_user_lines());
  EXPECT_EQ(back.get_pfhist(), mp.get_pfhist());
  ASSERT_EQ(back.get_prop_groups().size(), mp.get_prop_groups().size());
  // Means are left out of the comparison because they follow the start values, and the file was
  // written with new ones.
  for (std::size_t g = 0; g < mp.get_prop_groups().size(); ++g) {
    EXPECT_EQ(back.get_prop_groups()[g].gvec, mp.get_prop_groups()[g].gvec);
    EXPECT_EQ(back.get_prop_groups()[g].Vmat, mp.get_prop_groups()[g].Vmat);
  }
}

TEST_F(movraparms_file, fit_file_without_grouping_gives_default_groups) {
  testsupport::throwing_handlers h;
  lines_t l = base();
  // Removes indexes 37 to 41, the grouping title with its four lines, so that the user block
  // follows the scales directly.
  l.erase(l.begin() + static_cast<long>(scale + 4), l.begin() + static_cast<long>(scale + 9));
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, l));
  const std::string prefix = dir + "/out";
  ASSERT_TRUE(mp.write_parms(pf, prefix, new_start(), covariance()));
  const lines_t fit = read_lines(prefix + ".parmfile.fit");
  for (const std::string& s : fit)
    EXPECT_EQ(s.find("PROPOSAL GROUPING"), std::string::npos);
  movra::movraparms back;
  ASSERT_TRUE(read_back(back, prefix + ".parmfile.fit"));
  ASSERT_EQ(back.get_prop_groups().size(), 3u);
  // Each free parameter has a group of its own, with the square of its scale as variance: 0.5 *
  // 0.5 = 0.25 for parameter 1 and 2.0 * 2.0 = 4 for parameter 3. Group 0 holds the fixed one.
  EXPECT_EQ(back.get_prop_groups()[1].Vmat(1, 1), 0.25);
  EXPECT_EQ(back.get_prop_groups()[2].Vmat(1, 1), 4.0);
}

TEST_F(movraparms_file, write_failures_give_false) {
  testsupport::warning_log log;
  movra::movraparms unread;
  // An object that has read no file has nothing to write, so it returns false before any file is
  // created.
  EXPECT_FALSE(unread.write_parms(pf, dir + "/unread", new_start(), covariance()));
  EXPECT_FALSE(fs::exists(dir + "/unread.parmfile.alt"));
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, base()));
  EXPECT_FALSE(mp.write_parms(pf, dir + "/no/such/dir/out", new_start(), covariance()));
  // Neither an unread object nor a path that cannot be opened draws a warning; the return value is
  // the sole sign. A write that fails after opening, as below, does warn.
  EXPECT_TRUE(log.messages().empty());

  // The link sends the output to a device on which opening succeeds and writing fails for lack of
  // space. The failure shows up just when the stream is checked after the output, which is what
  // these cases test.
  if (testsupport::have_dev_full()) {
    // A device that refuses every write, opened without complaint.
    fs::create_symlink("/dev/full", dir + "/full.parmfile.alt");
    EXPECT_FALSE(mp.write_parms(pf, dir + "/full", new_start(), covariance()));
    EXPECT_EQ(log.messages(), lines_t{"Warning, movraparms, write_parms, write failed for " + dir +
                                      "/full.parmfile.alt"});
    // The log is emptied so that the next comparison sees one message. In that case the alt file
    // is an ordinary file and succeeds, so the warning must name the .fit file.
    log.messages().clear();
    fs::create_symlink("/dev/full", dir + "/fit.parmfile.fit");
    EXPECT_FALSE(mp.write_parms(pf, dir + "/fit", new_start(), covariance()));
    EXPECT_EQ(log.messages(), lines_t{"Warning, movraparms, write_parms, write failed for " + dir +
                                      "/fit.parmfile.fit"});
  }
}

TEST_F(movraparms_file, write_with_a_short_covariance_ends_the_run) {
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, base()));
  // The matrix must have a row and a column for each of the three parameters. Its size is not
  // tested by a message of its own: the index check of realmat stops the first access outside 2 by
  // 2.
  EXPECT_LIB_ERROR(mp.write_parms(pf, dir + "/out", new_start(), realmat(2, 2, 1.0)),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
}

// ---------------------------------------------------------------------------
// Truncated and corrupted files

bool known_message(const std::string& m) {
  // Searching backwards from position 0 can match just at the start, so this tests the beginning
  // of the text. The two realmat messages are admitted in full, since a bad count such as lrho 0
  // reaches that class.
  return m.rfind("Error, movraparms, ", 0) == 0 || m.rfind("Warning, ", 0) == 0 ||
         m == "Error, realmat, resize, number of rows not positive." ||
         m == "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";
}

// Reads the file: it must give a result or end with a known message.
void expect_orderly_read(const std::string& name, const std::string& what) {
  // Warnings throw here too, so the read stops at the first one. Both true and false pass as
  // results. An exception of another type is not caught and fails the test.
  testsupport::throwing_handlers h;
  movra::movraparms mp;
  std::ostringstream detail;
  try {
    mp.read_parms(name.c_str(), detail);
  } catch (const liberr::lib_error& e) {
    EXPECT_TRUE(known_message(e.msg)) << what << ": " << e.msg;
  } catch (const liberr::lib_warn& w) {
    EXPECT_TRUE(known_message(w.msg)) << what << ": " << w.msg;
  }
}

// Writes the lines as the file and reads it as above.
void expect_orderly(const std::string& name, const lines_t& l, const std::string& what) {
  write_lines(name, l);
  expect_orderly_read(name, what);
}

TEST_F(movraparms_file, truncated_files_end_with_a_message) {
  movra::movraparms mp;
  ASSERT_TRUE(read(mp, base()));
  ASSERT_TRUE(mp.write_parms(pf, dir + "/out", new_start(), covariance()));
  // The three files are loaded before the loop starts, so overwriting pf in the passes does not
  // disturb them. The two written files bring in the header, the correlation rows and the long
  // number format that base() lacks.
  for (const lines_t& whole :
       {base(), read_lines(dir + "/out.parmfile.alt"), read_lines(dir + "/out.parmfile.fit")}) {
    // Starts with the empty file and ends one line short of the whole one.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const lines_t cut(whole.begin(), whole.begin() + static_cast<long>(n));
      expect_orderly(pf, cut, "first " + std::to_string(n) + " lines");
      // The last line cut in the middle, without its newline.
      std::ofstream os(pf);
      for (const std::string& s : cut)
        os << s << '\n';
      // Half a title is no longer found: "ESTIMATION DESCRIPTION (required)" is cut after 16 of
      // its 33 characters, to "ESTIMATION DESCR".
      os << whole[n].substr(0, whole[n].size() / 2);
      // Closing flushes the buffered text; the reader opens the file by name and would otherwise
      // see it incomplete.
      os.close();
      expect_orderly_read(pf, std::to_string(n));
    }
  }
}

TEST_F(movraparms_file, corrupted_lines_end_with_a_message) {
  // Each string aims at a different test in the reader: missing words, words that are no numbers,
  // values that are not finite, wrong signs, integers beyond the range, and too many numbers. Nine
  // strings over 45 lines give 405 reads, titles and comments included, so blocks also vanish or
  // lose their start.
  const lines_t garbage{"",
                        "   ",
                        "x",
                        "nan nan nan",
                        "-1 -1 -1 -1",
                        "1e999 1e999",
                        "99999999999999999999 5",
                        "\t\r",
                        "0 0 0 0 0 0 0 0 0 0 0"};
  const lines_t whole = base();
  for (std::size_t n = 0; n < whole.size(); ++n)
    for (const std::string& g : garbage) {
      lines_t l = whole;
      l[n] = g;
      expect_orderly(pf, l, "line " + std::to_string(n + 1) + " as \"" + g + "\"");
    }
}

} // namespace
