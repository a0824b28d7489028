/*
 * Tests writing a model to a parameter file and reading it back. Helpers build the lines of a
 * complete input file from a small set of orders, a parmfile object takes them through set_parms,
 * and write_parms puts them on disk, where the tests compare the text or load it again with
 * read_parms. The successful cases check exact values, layout and which optional blocks appear.
 * The others check that refused content, failed opens and missing data give false or an error, and
 * that a file already in place stays whole when nothing may be written. When kilse is 0 the write
 * also needs a log-likelihood object that has its data; when it is 1 a default-constructed one
 * will do.
 */
#include "parmfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "heskll.h"
#include "support/dev_full.h"
#include "support/handlers.h"
#include "support/matrix_compare.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;

// Orders of a test model of the HESK parameter file.
struct model_spec {
  // The specs rich and plain fill this struct by position, so a member moved or inserted here
  // shifts every later value in both initializers.
  int M;
  // These follow the order of the file's polynomial block, except that a fixed 1.00e-05 goes
  // between Iz and Lp there.
  int Kz, Iz, Lp, maxKz, maxIz, Kx, Ix;
  int Lu, icept;
  int Lg;
  // Each type code is 's', 'd' or 'f' for scalar, diagonal or full, and belongs to the lag count
  // just before it: Lg with Qtype, Lr with Ptype, Lv with Vtype, Lw with Wtype.
  char Qtype;
  int Lr;
  char Ptype;
  int Lv;
  char Vtype;
  int Lw;
  char Wtype;
  // With 0 the writer appends the summary statistics and so evaluates the log-likelihood; with 1
  // it leaves them out.
  int kilse;
  std::string dsn;
};

// Right-justifies v in ten columns: "-740726" has seven characters and gets three blanks in front.
// v may hold at most ten characters, because the subtraction is unsigned and a longer string would
// ask for a huge number of blanks.
std::string field10(const std::string& v) { return std::string(10 - v.size(), ' ') + v; }
std::string field10(int v) { return field10(std::to_string(v)); }

// The description blocks of a file, without start values.
std::vector<std::string> description(const model_spec& s) {
  // Blocks and the lines within them are positional, so the order of the push_back calls is the
  // file format itself.
  std::vector<std::string> L = {"PARMFILE HISTORY (optional)"};
  // These eleven lines stand where the writer puts its own header of eleven lines. They are
  // replaced on writing, while the history lines after them are carried over.
  for (int k = 0; k < 11; ++k)
    L.push_back("# header line " + std::to_string(k + 1));
  L.push_back("# first kept line");
  // Contains a word that also begins a block title, so a search for "DATA" anywhere in a line
  // would end the history too early.
  L.push_back("#second kept line, with DATA in it");
  // The blank line is not carried into the written file, where the next title directly follows the
  // second kept line.
  L.push_back("");
  L.push_back("OPTIMIZATION DESCRIPTION (required)");
  L.push_back("roundtrip1     pname");
  L.push_back(field10("9") + "     heskver");
  L.push_back(field10(50) + "     itmax0");
  L.push_back(field10(20) + "     itmax1");
  L.push_back(field10("1.23e-05") + "     toler");
  L.push_back(field10(0) + "     print");
  L.push_back(field10(0) + "     task");
  L.push_back(field10(7) + "     extra");
  L.push_back(field10("2.5") + "     sfac");
  L.push_back(field10(-740726) + "     iseed");
  L.push_back(field10(100) + "     ngrid");
  L.push_back(field10(s.kilse) + "     kilse");
  L.push_back("DATA DESCRIPTION (required)");
  L.push_back(field10(s.M) + "     M");
  L.push_back(field10(40) + "     n");
  L.push_back(field10(4) + "     drop");
  L.push_back(field10(3) + "     cond");
  L.push_back(field10(1) + "     reread");
  // Not passed through field10, since the name may be longer than ten characters; the one in plain
  // has twenty.
  L.push_back(s.dsn + "     dsn");
  std::string fields;
  // Counts down from M, giving "2 1 " for two series, so that a reader or writer that fell back on
  // the natural order 1, 2 would be noticed.
  for (int i = s.M; i >= 1; --i)
    fields += std::to_string(i) + " ";
  L.push_back(fields + "    fields");
  L.push_back("TRANSFORM DESCRIPTION (required)");
  L.push_back(field10(1) + "     useold");
  L.push_back(field10(0) + "     diag");
  L.push_back(field10(2) + "     squash");
  L.push_back(field10("1.5") + "     inflec");
  L.push_back("POLYNOMIAL START VALUE DESCRIPTION (required)");
  // From here on the lines hold bare numbers without the descriptive text used above, so only
  // their position tells the values apart.
  for (int v : {s.Kz, s.Iz})
    L.push_back(field10(v));
  L.push_back(field10("1.00e-05"));
  for (int v : {s.Lp, s.maxKz, s.maxIz, s.Kx, s.Ix})
    L.push_back(field10(v));
  L.push_back("MEAN FUNCTION START VALUE DESCRIPTION (required)");
  L.push_back(field10(s.Lu));
  L.push_back(field10(s.icept));
  L.push_back("VARIANCE FUNCTION START VALUE DESCRIPTION (required)");
  L.push_back(field10(s.Lg));
  L.push_back(field10(std::string(1, s.Qtype)));
  L.push_back(field10(s.Lr));
  L.push_back(field10(std::string(1, s.Ptype)));
  L.push_back(field10(s.Lv));
  L.push_back(field10(std::string(1, s.Vtype)));
  L.push_back(field10(s.Lw));
  L.push_back(field10(std::string(1, s.Wtype)));
  return L;
}

// Start-value lines with values of full precision and masks 1 and 0.
void start_block(std::vector<std::string>& L, const char* title, int count, double scale, int& seq,
                 double lead = 0.0) {
  // Appends the title and then count lines of "value mask". seq is the caller's running counter,
  // raised once per line, so the values and the mask pattern go on from block to block instead of
  // repeating, and exchanged blocks would show up. A nonzero lead replaces the first value only.
  L.push_back(title);
  for (int k = 1; k <= count; ++k) {
    ++seq;
    std::ostringstream line;
    // Seventeen significant digits are enough to recover any double exactly, which the comparisons
    // without tolerance depend on.
    line.precision(17);
    const double v = (k == 1 && lead != 0.0) ? lead : scale * std::sin(1.0 + seq);
    // Every third line overall gets mask 0: seq 1 and 2 give 1, seq 3 gives 0, wherever the block
    // boundaries fall.
    line << v << ' ' << (seq % 3 == 0 ? 0 : 1);
    L.push_back(line.str());
  }
}

// A complete file: the description, then start values for every block
// (lengths taken from the objects that the description builds) and the
// transform's start values.
std::vector<std::string> full_file(const model_spec& s) {
  std::vector<std::string> L = description(s);
  // This object is parsed from the description alone and serves only to tell how many coefficients
  // each block must have, so the tests need no length formulas of their own.
  hesk::parmfile skeleton;
  std::ostringstream detail;
  {
    testsupport::warning_log log; // no transform start values yet
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(skeleton.set_parms(L, detail));
  }
  int seq = 0;
  const int na0 = len(skeleton.get_afunc().get_a0());
  // A block of length zero gets no title either, which matches the writer: it omits the a0 and b0
  // titles when there are no rows.
  if (na0 > 0)
    start_block(L, "POLYNOMIAL START VALUES FOR a0", na0, 0.05, seq);
  // The lead value of 1.0 becomes the first element of A, which the layout test later expects to
  // find as 1 with mask 0.
  start_block(L, "POLYNOMIAL START VALUES FOR A", len(skeleton.get_afunc().get_A()), 0.05, seq,
              1.0);
  const int nb0 = len(skeleton.get_ufunc().get_b0());
  if (nb0 > 0)
    start_block(L, "MEAN FUNCTION START VALUES FOR b0", nb0, 0.1, seq);
  start_block(L, "MEAN FUNCTION START VALUES FOR B", len(skeleton.get_ufunc().get_B()), 0.1, seq);
  // R0 near the identity, the lag coefficients small.
  L.push_back("VARIANCE FUNCTION START VALUES FOR Rparms");
  // The number of elements in the upper triangle of an M by M matrix: 3 for two series, 36 for
  // eight. Elements of Rparms beyond these are the lag coefficients.
  const int lR = s.M * (s.M + 1) / 2;
  const int nR = len(skeleton.get_rfunc().get_Rparms());
  for (int k = 1; k <= nR; ++k) {
    ++seq;
    std::ostringstream line;
    line.precision(17);
    int col = 1;
    // Finds the column of packed element k, the triangle being stored column by column. Column col
    // ends at col * (col + 1) / 2, which is its diagonal element: for M = 2, k = 1 and k = 3 are
    // diagonal, while k = 2 lies above the diagonal in column 2.
    while (col * (col + 1) / 2 < k)
      ++col;
    const bool diagonal = k <= lR && k == col * (col + 1) / 2;
    // Diagonal elements stay within 0.9 to 1.1, the others within 0.01 of zero, and the lag
    // coefficients between 0.05 and 0.15.
    const double v = k <= lR ? (diagonal ? 1.0 + 0.1 * std::sin(seq) : 0.01 * std::sin(seq))
                             : 0.1 + 0.05 * std::sin(seq);
    // A period of four here, against three in start_block, so the masks of this block follow a
    // different pattern.
    line << v << ' ' << (seq % 4 == 0 ? 0 : 1);
    L.push_back(line.str());
  }
  L.push_back("TRANSFORM START VALUES FOR mean");
  // to_string gives six decimals, so the first line becomes 0.100000123456789. The appended digits
  // are lost if the value is written with too little precision.
  for (int i = 1; i <= s.M; ++i)
    L.push_back(std::to_string(0.1 * i) + "123456789");
  L.push_back("TRANSFORM START VALUES FOR variance");
  // Written column by column, one element to a line. The off-diagonal value depends on i + j only,
  // so the matrix is symmetric: for M = 2 the elements are about 1.3333, 0.0333, 0.0333 and
  // 1.1667.
  for (int j = 1; j <= s.M; ++j)
    for (int i = 1; i <= s.M; ++i) {
      std::ostringstream line;
      line.precision(17);
      line << (i == j ? 1.0 + 1.0 / (3.0 * i) : 0.1 / (i + j));
      L.push_back(line.str());
    }
  return L;
}

// Every lag count is 1, the intercept is present and the statistics are switched on. M must stay
// 2, because test_data supplies two rows.
const model_spec rich = {2, 2,   1, 1,   1, 0,   1, 0,   1, 1,
                         1, 's', 1, 'd', 1, 'f', 1, 's', 0, "var1.dat"};
// No lags in the variance function, no intercept and the statistics switched off, so the optional
// blocks drop out and no data are needed.
const model_spec plain = {8, 0,   0, 1,   0, 0,   0, 0,   1, 0,
                          0, 's', 0, 's', 0, 's', 0, 's', 1, "abcdefghijklmnopqrst"};

using testsupport::lines_of;
using testsupport::read_file;

// Data for the fit report: two series of 40 smooth, bounded values.
realmat test_data() {
  // The size has to agree with rich, where M is 2, and with the n of 40 that description writes.
  realmat y(2, 40);
  for (int t = 1; t <= 40; ++t) {
    y(1, t) = std::sin(0.7 * t) + 0.3 * std::cos(2.1 * t);
    y(2, t) = std::cos(0.4 * t) - 0.2 * std::sin(1.3 * t);
  }
  return y;
}

hesk::heskll model_of(const hesk::parmfile& pf) {
  // Joins the functions and masks of pf into a log-likelihood that has no data yet. Call set_XY on
  // the result before any write with kilse 0, or the evaluation ends in an error.
  return hesk::heskll(pf.get_datparms(), pf.get_heskden(), pf.get_afunc(), pf.get_ufunc(),
                      pf.get_rfunc(), pf.get_afunc_mask(), pf.get_ufunc_mask(),
                      pf.get_rfunc_mask());
}

class parmfile_write : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. The directory is created below the current one and made absolute
    // afterwards.
    char tmpl[] = "parmfile_write.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = fs::absolute(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const char* name) const { return (dir / name).string(); }

  fs::path dir;
  // The columns match the dashes of the header: two names of 20, two numbers of 9, then 6 and 8,
  // with one blank between. The writer copies the line unchanged after "# ".
  const std::string control_line =
      "            var1.hsk             out1.hsk  1.00e-01 -1.00e-03      5      100";
};

void expect_same_model(const hesk::parmfile& a, const hesk::parmfile& b) {
  // Compares every part with exact equality, doubles included, as a tolerance would hide lost
  // digits. Start values pass because they are written with 17 decimals in exponent form. toler,
  // sfac, inflec and e0 pass only because the inputs, such as 1.23e-05 and 2.5, need no more than
  // the three significant digits the file keeps.
  EXPECT_EQ(a.get_history(), b.get_history());
  const hesk::optparms& oa = a.get_optparms();
  const hesk::optparms& ob = b.get_optparms();
  EXPECT_EQ(oa.pname, ob.pname);
  EXPECT_EQ(oa.heskver, ob.heskver);
  EXPECT_EQ(oa.itmax0, ob.itmax0);
  EXPECT_EQ(oa.itmax1, ob.itmax1);
  EXPECT_EQ(oa.toler, ob.toler);
  EXPECT_EQ(oa.print, ob.print);
  EXPECT_EQ(oa.task, ob.task);
  EXPECT_EQ(oa.extra, ob.extra);
  EXPECT_EQ(oa.sfac, ob.sfac);
  EXPECT_EQ(oa.iseed, ob.iseed);
  EXPECT_EQ(oa.ngrid, ob.ngrid);
  EXPECT_EQ(oa.kilse, ob.kilse);
  const hesk::datparms& da = a.get_datparms();
  const hesk::datparms& db = b.get_datparms();
  EXPECT_EQ(da.M, db.M);
  EXPECT_EQ(da.n, db.n);
  EXPECT_EQ(da.drop, db.drop);
  EXPECT_EQ(da.cond, db.cond);
  EXPECT_EQ(da.reread, db.reread);
  EXPECT_EQ(da.dsn, db.dsn);
  EXPECT_FALSE(da.fields != db.fields);
  const hesk::tranparms& ta = a.get_tranparms();
  const hesk::tranparms& tb = b.get_tranparms();
  EXPECT_EQ(ta.useold, tb.useold);
  EXPECT_EQ(ta.diag, tb.diag);
  EXPECT_EQ(ta.squash, tb.squash);
  EXPECT_EQ(ta.inflec, tb.inflec);
  EXPECT_MATRIX_EQ(ta.mean, tb.mean);
  EXPECT_MATRIX_EQ(ta.variance, tb.variance);
  EXPECT_EQ(a.get_heskden().get_Kz(), b.get_heskden().get_Kz());
  EXPECT_EQ(a.get_heskden().get_Iz(), b.get_heskden().get_Iz());
  EXPECT_EQ(a.get_heskden().get_e0(), b.get_heskden().get_e0());
  const libhesk::afunc& fa = a.get_afunc();
  const libhesk::afunc& fb = b.get_afunc();
  EXPECT_EQ(fa.get_lag(), fb.get_lag());
  EXPECT_EQ(fa.get_maxKz(), fb.get_maxKz());
  EXPECT_EQ(fa.get_maxIz(), fb.get_maxIz());
  EXPECT_EQ(fa.get_Kx(), fb.get_Kx());
  EXPECT_EQ(fa.get_Ix(), fb.get_Ix());
  EXPECT_TRUE(fa.get_a0() == fb.get_a0());
  EXPECT_MATRIX_EQ(fa.get_A(), fb.get_A());
  EXPECT_TRUE(a.get_afunc_mask().get_a0() == b.get_afunc_mask().get_a0());
  EXPECT_MATRIX_EQ(a.get_afunc_mask().get_A(), b.get_afunc_mask().get_A());
  EXPECT_EQ(a.get_ufunc().get_lag(), b.get_ufunc().get_lag());
  EXPECT_EQ(a.get_ufunc().get_icept(), b.get_ufunc().get_icept());
  EXPECT_TRUE(a.get_ufunc().get_b0() == b.get_ufunc().get_b0());
  EXPECT_MATRIX_EQ(a.get_ufunc().get_B(), b.get_ufunc().get_B());
  EXPECT_TRUE(a.get_ufunc_mask().get_b0() == b.get_ufunc_mask().get_b0());
  EXPECT_MATRIX_EQ(a.get_ufunc_mask().get_B(), b.get_ufunc_mask().get_B());
  const libhesk::rfunc& ra = a.get_rfunc();
  const libhesk::rfunc& rb = b.get_rfunc();
  EXPECT_EQ(ra.get_p(), rb.get_p());
  EXPECT_EQ(ra.get_Ptype(), rb.get_Ptype());
  EXPECT_EQ(ra.get_q(), rb.get_q());
  EXPECT_EQ(ra.get_Qtype(), rb.get_Qtype());
  EXPECT_EQ(ra.get_v(), rb.get_v());
  EXPECT_EQ(ra.get_Vtype(), rb.get_Vtype());
  EXPECT_EQ(ra.get_w(), rb.get_w());
  EXPECT_EQ(ra.get_Wtype(), rb.get_Wtype());
  const realmat rpa = ra.get_Rparms();
  EXPECT_MATRIX_EQ(rpa, rb.get_Rparms());
  const realmat rma = a.get_rfunc_mask().get_Rparms();
  EXPECT_MATRIX_EQ(rma, b.get_rfunc_mask().get_Rparms());
}

TEST_F(parmfile_write, round_trip_is_exact_and_a_second_write_identical) {
  testsupport::throwing_handlers handlers;
  std::ostringstream detail;
  hesk::parmfile first;
  ASSERT_TRUE(first.set_parms(full_file(rich), detail));
  const realmat y = test_data();
  hesk::heskll ll1 = model_of(first);
  ll1.set_XY(&y, &y);
  ASSERT_TRUE(first.write_parms(file("one.hsk").c_str(), control_line, ll1));

  hesk::parmfile second;
  ASSERT_TRUE(second.read_parms(file("one.hsk").c_str(), detail));
  expect_same_model(first, second);
  // The same stream served set_parms and read_parms, so this covers both: neither wrote anything
  // to it.
  EXPECT_EQ(detail.str(), "");

  // The model read back gives the same fit report, so the whole file,
  // summary statistics included, is written again byte for byte.
  hesk::heskll ll2 = model_of(second);
  ll2.set_XY(&y, &y);
  ASSERT_TRUE(second.write_parms(file("two.hsk").c_str(), control_line, ll2));
  const std::string one = read_file(file("one.hsk"));
  EXPECT_EQ(one, read_file(file("two.hsk")));
  EXPECT_NE(one.find("SUMMARY STATISTICS (optional)\nFit criteria:\n"), std::string::npos);
  // The write must leave this switch off in the caller's object, even though it has just used the
  // object for the fit report.
  EXPECT_FALSE(ll1.get_compute_infmat());
}

TEST_F(parmfile_write, header_and_description_lines) {
  testsupport::throwing_handlers handlers;
  std::ostringstream detail;
  hesk::parmfile pf;
  ASSERT_TRUE(pf.set_parms(full_file(rich), detail));
  hesk::heskll ll = model_of(pf);
  const realmat y = test_data();
  ll.set_XY(&y, &y);
  ASSERT_TRUE(pf.write_parms(file("layout.hsk").c_str(), control_line, ll));
  const std::vector<std::string> L = lines_of(read_file(file("layout.hsk")));
  const std::string rule = "# " + std::string(77, '-');
  // Values that are not numbers start at the left and are padded so that the text begins in column
  // 16: "var1.dat" gets seven blanks, "2 1" gets twelve. Numbers and type codes are
  // right-justified in ten columns and followed by five blanks.
  const std::vector<std::string> head = {
      "PARMFILE HISTORY (optional)",
      "#",
      "# This parmfile was written by HESK Version 9.0 using the following line from",
      "# control.dat, which was read as char*, char*, float, float, int, int",
      rule,
      "#      input_file          output_file         fnew      fold   nstart   jseed",
      "# -------------------- -------------------- --------- --------- ------ --------",
      "# " + control_line,
      rule,
      "# If fnew is negative, only the polynomial part of the model is perturbed.",
      "# Similarly for fold.",
      "#",
      "# first kept line",
      "#second kept line, with DATA in it",
      "OPTIMIZATION DESCRIPTION (required)",
      "roundtrip1     Project name, pname, char*",
      "       9.0     HESK version, defines format of this file, heskver, float",
      "        50     Maximum number of primary iterations, itmax0, int",
      "        20     Maximum number of secondary iterations, itmax1, int",
      "  1.23e-05     Convergence tolerance, toler, float",
      "         0     Write detailed output if print=1, int",
      "         0     task, 0 fit, 1 res, 2 mu, 3 sig, 4 plt, 5 sim, 6 usr, int",
      "         7     Increase simulation length by extra, int",
      "  2.50e+00     Scale factor for plots, sfac, float",
      "   -740726     Seed for simulations, iseed, int",
      "       100     Number of plot grid points, ngrid, int",
      "         0     Statistics not computed if kilse=1, int",
      "DATA DESCRIPTION (required)",
      "         2     Dimension of the time series, M, int",
      "        40     Number of observations, n, int",
      "         4     Provision for initial lags, must have 3<drop<n, int",
      "         3     Condition set for plt is mean if cond=0, it-th obs if it, int",
      "         1     Reread, do not use data from prior fit, if reread=1, int",
      "var1.dat       File name, any length, no embedded blanks, dsn, string",
      "2 1            Read these white space separated fields, fields, intvec",
      "TRANSFORM DESCRIPTION (required)",
      "         1     Normalize using start values if useold=1 else compute, int",
      "         0     Make variance matrix diagonal if diag=1, int",
      "         2     Spline transform x if squash=1, logistic if squash=2, int",
      "  1.50e+00     Inflection point of transform in normalized x, inflec, float",
      "POLYNOMIAL START VALUE DESCRIPTION (required)",
      "         2     Degree of the polynomial in z, Kz, int",
      "         1     Degree of interactions in z, Iz, int",
      "  1.00e-05     Zero or positive to get positive HESK for MOVRA, eps0, float",
      "         1     Lags in polynomial part, Lp, int",
      "         1     Max degree of z polynomial that depends on x, maxKz, int",
      "         0     Max interaction of z polynomial that depends on x, maxIz, int",
      "         1     Degree of the polynomial in x, Kx, int",
      "         0     Degree of the interactions x, Ix, int",
      "MEAN FUNCTION START VALUE DESCRIPTION (required)",
      "         1     Lags in VAR part, Lu, int",
      "         1     Intercept if icept=1, int",
      "VARIANCE FUNCTION START VALUE DESCRIPTION (required)",
      "         1     Lags in GARCH (autoregressive) part, may be zero, Lg, int",
      "         s     Coded 's','d','f' for scalar, diagonal, full, Qtype, char",
      "         1     Lags in ARCH (moving average) part, may be zero, Lr, int",
      "         d     Coded 's','d','f' for scalar, diagonal, full, Ptype, char",
      "         1     Lags in leverage effect of GARCH, may be zero, Lv, int",
      "         f     Coded 's','d','f' for scalar, diagonal, full, Vtype, char",
      "         1     Lags in additive level effect, may be zero, Lw, int",
      "         s     Coded 's','d','f' for scalar, diagonal, full, Wtype, char",
      "POLYNOMIAL DESCRIPTION (optional)",
      "         0     Increment or decrement to Kz, int",
      "         0     Increment or decrement to Iz, int",
      "  0.00e+00     Increment or decrement to eps0, float",
      "         0     Increment or decrement to Lp, int",
      "         0     Increment or decrement to maxKz, int",
      "         0     Increment or decrement to maxIz, int",
      "         0     Increment or decrement to Kx, int",
      "         0     Increment or decrement to Ix, int",
      "MEAN FUNCTION DESCRIPTION (optional)",
      "         0     Increment or decrement to Lu, int",
      "         0     Increment or decrement to icept, int",
      "VARIANCE FUNCTION DESCRIPTION (optional)",
      "         0     Increment or decrement to GARCH lag Lg, int",
      "         s     Coded 's','d','f' for scalar, diagonal, full, Qtype, char",
      "         0     Increment or decrement to ARCH lag Lr, int",
      "         d     Coded 's','d','f' for scalar, diagonal, full, Ptype, char",
      "         0     Increment or decrement to leverage effect lag Lv, int",
      "         f     Coded 's','d','f' for scalar, diagonal, full, Vtype, char",
      "         0     Increment or decrement to level effect lag Lw, int",
      "         s     Coded 's','d','f' for scalar, diagonal, full, Wtype, char",
  };
  // Fatal, because the loop below indexes L up to the size of head, and at least one line of start
  // values has to follow.
  ASSERT_GT(L.size(), head.size());
  for (size_t k = 0; k < head.size(); ++k)
    EXPECT_EQ(L[k], head[k]) << "line " << k + 1;

  // Start values: %26.17e and the mask as %5d; the first element of A is
  // always written fixed.
  size_t k = head.size();
  const libhesk::afunc& af = pf.get_afunc();
  // From here k is the index of the next block title. Each step adds one for the title and one for
  // each row, so a wrong row count in one block makes the following title checks fail.
  if (len(af.get_a0()) > 0) {
    EXPECT_EQ(L[k], "POLYNOMIAL START VALUES FOR a0 (optional)");
    k += 1 + len(af.get_a0());
  }
  ASSERT_EQ(L[k], "POLYNOMIAL START VALUES FOR A (optional)");
  // Holds whichever mask the input gave for this element, since the writer puts 0 here in any
  // case.
  EXPECT_EQ(L[k + 1], "   1.00000000000000000e+00    0");
  const realmat& A = af.get_A();
  const realmat& Am = pf.get_afunc_mask().get_A();
  for (int i = 2; i <= len(A); ++i) {
    char expect[64];
    // Masks are held in memory as the file's number minus one: 1 in the file is 0 in memory and 0
    // is -1. The 1.0 added here turns them back into what the file shows.
    std::snprintf(expect, sizeof expect, "%26.17e%5d", A[i], static_cast<int>(Am[i] + 1.0));
    EXPECT_EQ(L[k + i], expect);
    EXPECT_TRUE(Am[i] == 0.0 || Am[i] == -1.0);
  }
  k += 1 + len(A);
  EXPECT_EQ(L[k], "MEAN FUNCTION START VALUES FOR b0 (optional)");
  k += 1 + len(pf.get_ufunc().get_b0());
  EXPECT_EQ(L[k], "MEAN FUNCTION START VALUES FOR B (optional)");
  k += 1 + len(pf.get_ufunc().get_B());
  EXPECT_EQ(L[k], "VARIANCE FUNCTION START VALUES FOR Rparms (optional)");
  k += 1 + len(pf.get_rfunc().get_Rparms());
  EXPECT_EQ(L[k], "TRANSFORM START VALUES FOR mean (optional)");
  char expect[64];
  std::snprintf(expect, sizeof expect, "%26.17e", pf.get_tranparms().mean[1]);
  EXPECT_EQ(L[k + 1], expect);
  // With M = 2 the mean has two rows, at k + 1 and k + 2, so this title is at k + 3. The four
  // elements of the variance follow, which puts the statistics at k + 8.
  EXPECT_EQ(L[k + 3], "TRANSFORM START VALUES FOR variance (optional)");
  EXPECT_EQ(L[k + 8], "SUMMARY STATISTICS (optional)");
  EXPECT_EQ(L[k + 9], "Fit criteria:");
}

TEST_F(parmfile_write, optional_blocks_padding_and_kilse) {
  testsupport::throwing_handlers handlers;
  std::ostringstream detail;
  // Eight series, no intercept, Hermite degree 0 (no a0 rows), no scale
  // lags, statistics switched off, a data file name of 20 characters.
  hesk::parmfile pf;
  ASSERT_TRUE(pf.set_parms(full_file(plain), detail));
  ASSERT_EQ(len(pf.get_afunc().get_a0()), 0);
  // Using a default-constructed log-likelihood is an error, so a successful write also shows that
  // kilse 1 keeps the writer from evaluating it.
  hesk::heskll unused;
  ASSERT_TRUE(pf.write_parms(file("plain.hsk").c_str(), control_line, unused));
  const std::string text = read_file(file("plain.hsk"));
  const std::vector<std::string> L = lines_of(text);
  EXPECT_EQ(text.find("POLYNOMIAL START VALUES FOR a0"), std::string::npos);
  EXPECT_EQ(text.find("MEAN FUNCTION START VALUES FOR b0"), std::string::npos);
  EXPECT_EQ(text.find("SUMMARY STATISTICS"), std::string::npos);
  // A value that reaches the text column still gets one blank: the name has 20 characters, and the
  // eight field numbers with their separators take up exactly 15. Without the blank the name would
  // run into the text behind it.
  EXPECT_NE(text.find("\nabcdefghijklmnopqrst File name, any length, no embedded blanks, dsn, "
                      "string\n8 7 6 5 4 3 2 1 Read these white space separated fields, "
                      "fields, intvec\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n         1     Statistics not computed if kilse=1, int\n"),
            std::string::npos);
  // The file ends with the transform's variance: 64 lines after its title.
  ASSERT_GE(L.size(), 65u);
  EXPECT_EQ(L[L.size() - 65], "TRANSFORM START VALUES FOR variance (optional)");
  // Rparms: R0 of 36 elements alone.
  const std::string::size_type r =
      text.find("VARIANCE FUNCTION START VALUES FOR Rparms (optional)\n");
  const std::string::size_type m = text.find("TRANSFORM START VALUES FOR mean (optional)\n");
  ASSERT_NE(r, std::string::npos);
  ASSERT_NE(m, std::string::npos);
  EXPECT_EQ(lines_of(text.substr(r, m - r)).size(), 37u);

  hesk::parmfile back;
  ASSERT_TRUE(back.read_parms(file("plain.hsk").c_str(), detail));
  expect_same_model(pf, back);
}

TEST_F(parmfile_write, three_digit_fields_keep_three_digits) {
  testsupport::throwing_handlers handlers;
  std::ostringstream detail;
  hesk::parmfile pf;
  ASSERT_TRUE(pf.set_parms(full_file(plain), detail));
  hesk::optparms op = pf.get_optparms();
  // These two have more digits than the file keeps: 1.23456e-8 is written as 1.23e-08 and
  // 98765.4321 as 9.88e+04.
  op.toler = 1.23456e-8;
  op.sfac = 98765.4321;
  pf.set_optparms(op);
  hesk::heskll unused;
  ASSERT_TRUE(pf.write_parms(file("three.hsk").c_str(), control_line, unused));
  const std::string text = read_file(file("three.hsk"));
  EXPECT_NE(text.find("\n  1.23e-08     Convergence tolerance, toler, float\n"), std::string::npos);
  EXPECT_NE(text.find("\n  9.88e+04     Scale factor for plots, sfac, float\n"), std::string::npos);
  hesk::parmfile back;
  ASSERT_TRUE(back.read_parms(file("three.hsk").c_str(), detail));
  // What comes back is the rounded number, equal to the literal because both are parsed from the
  // same decimal value.
  EXPECT_EQ(back.get_optparms().toler, 1.23e-8);
  EXPECT_EQ(back.get_optparms().sfac, 9.88e4);
}

TEST_F(parmfile_write, long_masks_stay_apart_from_their_values) {
  testsupport::throwing_handlers handlers;
  std::ostringstream detail;
  std::vector<std::string> lines = full_file(plain);
  // Masks of five characters and more, in the first two B lines.
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == "MEAN FUNCTION START VALUES FOR B") {
      // Each of these masks fills or exceeds the five columns reserved for it, so the width alone
      // would leave no gap. "e-01" followed directly by "12345" would then be read as one long
      // exponent.
      lines[k + 1] = "0.25 12345";
      lines[k + 2] = "-0.5 -1234";
      lines[k + 3] = "0.75 123456";
    }
  hesk::parmfile pf;
  ASSERT_TRUE(pf.set_parms(lines, detail));
  hesk::heskll unused;
  ASSERT_TRUE(pf.write_parms(file("masks.hsk").c_str(), control_line, unused));
  const std::string text = read_file(file("masks.hsk"));
  EXPECT_NE(text.find("MEAN FUNCTION START VALUES FOR B (optional)\n"
                      "   2.50000000000000000e-01 12345\n"
                      "  -5.00000000000000000e-01 -1234\n"
                      "   7.50000000000000000e-01 123456\n"),
            std::string::npos);
  hesk::parmfile back;
  ASSERT_TRUE(back.read_parms(file("masks.hsk").c_str(), detail));
  const realmat& B = back.get_ufunc().get_B();
  const realmat& Bm = back.get_ufunc_mask().get_B();
  EXPECT_EQ(B[1], 0.25);
  // One less than the number in the file, as for all masks: 12345 becomes 12344, -1234 becomes
  // -1235 and 123456 becomes 123455.
  EXPECT_EQ(Bm[1], 12344.0);
  EXPECT_EQ(B[2], -0.5);
  EXPECT_EQ(Bm[2], -1235.0);
  EXPECT_EQ(Bm[3], 123455.0);
}

struct wide_case {
  // Also used to build the expected warning, so it must be spelled as the writer's message spells
  // the field.
  const char* name;
  void (*change)(hesk::optparms&, hesk::datparms&);
};

TEST_F(parmfile_write, a_field_that_does_not_fit_writes_nothing) {
  // The fields are ten columns wide. Each value here takes eleven characters with its sign, as in
  // -1000000000, which is the first negative number that no longer fits.
  const std::vector<wide_case> cases = {
      {"iseed", [](hesk::optparms& o, hesk::datparms&) { o.iseed = -1234567890; }},
      {"itmax0", [](hesk::optparms& o, hesk::datparms&) { o.itmax0 = -1000000000; }},
      {"itmax1", [](hesk::optparms& o, hesk::datparms&) { o.itmax1 = -2147483647 - 1; }},
      {"cond", [](hesk::optparms&, hesk::datparms& d) { d.cond = -1000000000; }},
  };
  for (const auto& c : cases) {
    std::ostringstream detail;
    hesk::parmfile pf;
    {
      testsupport::throwing_handlers handlers;
      ASSERT_TRUE(pf.set_parms(full_file(plain), detail));
      hesk::optparms op = pf.get_optparms();
      hesk::datparms dp = pf.get_datparms();
      c.change(op, dp);
      pf.set_optparms(op);
      pf.set_datparms(dp);
    }
    const std::string name = file("wide.hsk");
    {
      // The inner scope closes the stream, so the text is on disk before write_parms runs. Each
      // case writes the file afresh.
      std::ofstream keep(name);
      keep << "kept\n";
    }
    testsupport::warning_log log;
    hesk::heskll unused;
    EXPECT_FALSE(pf.write_parms(name.c_str(), control_line, unused)) << c.name;
    ASSERT_EQ(log.messages().size(), 1u) << c.name;
    EXPECT_EQ(log.messages()[0], std::string("Warning, parmfile, write_parms, ") + c.name +
                                     " too wide for its field, nothing written");
    // The old content survives only if all widths are checked before the file is opened, because
    // opening it for writing would already empty it.
    EXPECT_EQ(read_file(name), "kept\n") << c.name;
  }
  // The widest values that fit are written and read back.
  testsupport::throwing_handlers handlers;
  std::ostringstream detail;
  hesk::parmfile pf;
  ASSERT_TRUE(pf.set_parms(full_file(plain), detail));
  hesk::optparms op = pf.get_optparms();
  // Both take exactly ten characters: nine digits with a sign, and the largest int without one.
  op.iseed = -999999999;
  op.itmax0 = 2147483647;
  pf.set_optparms(op);
  hesk::heskll unused;
  ASSERT_TRUE(pf.write_parms(file("edge.hsk").c_str(), control_line, unused));
  hesk::parmfile back;
  ASSERT_TRUE(back.read_parms(file("edge.hsk").c_str(), detail));
  EXPECT_EQ(back.get_optparms().iseed, -999999999);
  EXPECT_EQ(back.get_optparms().itmax0, 2147483647);
}

struct refused_case {
  const char* message;
  // May alter the model, the control line or both; each case spoils one thing and leaves the rest
  // valid, so that just one warning is expected.
  void (*change)(hesk::parmfile&, std::string&);
};

TEST_F(parmfile_write, content_that_would_read_back_otherwise_writes_nothing) {
  const std::vector<refused_case> cases = {
      {"Warning, parmfile, write_parms, control line holds a newline, nothing written",
       [](hesk::parmfile&, std::string& line) { line += "\nsecond line"; }},
      {"Warning, parmfile, write_parms, dsn empty or holds a blank, nothing written",
       [](hesk::parmfile& pf, std::string&) {
         hesk::datparms dp = pf.get_datparms();
         // Descriptive text follows the name after a blank, so nothing in the line would show
         // where a name with a blank in it ends.
         dp.dsn = "two words.dat";
         pf.set_datparms(dp);
       }},
      {"Warning, parmfile, write_parms, fields do not match M, nothing written",
       [](hesk::parmfile& pf, std::string&) {
         hesk::datparms dp = pf.get_datparms();
         dp.fields = intvec(3, 1);
         pf.set_datparms(dp);
       }},
      {"Warning, parmfile, write_parms, transform start values do not match M, nothing written",
       [](hesk::parmfile& pf, std::string&) {
         hesk::tranparms tp = pf.get_tranparms();
         // Three rows where plain has M = 8. The start values carry no count in the file, so the
         // number of rows has to follow from M.
         tp.mean = realmat(3, 1, 0.0);
         pf.set_tranparms(tp);
       }},
  };
  for (const auto& c : cases) {
    std::ostringstream detail;
    hesk::parmfile pf;
    std::string line = control_line;
    {
      testsupport::throwing_handlers handlers;
      ASSERT_TRUE(pf.set_parms(full_file(plain), detail));
      c.change(pf, line);
    }
    testsupport::warning_log log;
    hesk::heskll unused;
    EXPECT_FALSE(pf.write_parms(file("refused.hsk").c_str(), line, unused)) << c.message;
    ASSERT_EQ(log.messages().size(), 1u) << c.message;
    EXPECT_EQ(log.messages()[0], c.message);
    // No file existed beforehand, so a refused write must not even leave an empty one behind.
    EXPECT_FALSE(fs::exists(file("refused.hsk"))) << c.message;
  }
}

TEST_F(parmfile_write, a_mask_without_an_integer_writes_nothing) {
  std::ostringstream detail;
  std::vector<std::string> lines = full_file(plain);
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == "VARIANCE FUNCTION START VALUES FOR Rparms")
      lines[k + 2] = "0.5 1e12";
  hesk::parmfile pf;
  {
    testsupport::throwing_handlers handlers;
    ASSERT_TRUE(pf.set_parms(lines, detail));
  }
  testsupport::warning_log log;
  hesk::heskll unused;
  EXPECT_FALSE(pf.write_parms(file("mask.hsk").c_str(), control_line, unused));
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0],
            "Warning, parmfile, write_parms, a mask of Rparms is out of range, nothing written");
  EXPECT_FALSE(fs::exists(file("mask.hsk")));
}

TEST_F(parmfile_write, open_and_write_failures_give_false) {
  testsupport::throwing_handlers handlers; // no message either way
  std::ostringstream detail;
  hesk::parmfile pf;
  ASSERT_TRUE(pf.set_parms(full_file(plain), detail));
  hesk::heskll unused;
  // The parent directory does not exist, so the open itself fails.
  EXPECT_FALSE(pf.write_parms(file("no/such/dir.hsk").c_str(), control_line, unused));
  if (testsupport::have_dev_full()) {
    // This device opens normally and then fails each write for lack of space, so the result is
    // false only if the writer checks the stream after output. The guard skips the check on
    // systems without the device.
    EXPECT_FALSE(pf.write_parms("/dev/full", control_line, unused));
  }
}

// The fit report needs the log-likelihood's data: without them the run ends
// with the evaluation's message before the file is opened, so a good file
// already there keeps every byte.
TEST_F(parmfile_write, a_log_likelihood_without_data_leaves_an_existing_file_alone) {
  std::ostringstream detail;
  hesk::parmfile pf;
  {
    testsupport::throwing_handlers handlers;
    ASSERT_TRUE(pf.set_parms(full_file(rich), detail)); // kilse 0: the report is due
  }
  const std::string earlier = "PARMFILE HISTORY (optional)\n# an earlier good fit\n";
  const std::string name = file("kept.hsk");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the first write attempt.
  std::ofstream(name, std::ios::binary) << earlier;

  hesk::heskll no_data = model_of(pf);
  EXPECT_LIB_ERROR(pf.write_parms(name.c_str(), control_line, no_data),
                   "Error, heskll, log_likehood, data not initialized");
  EXPECT_EQ(read_file(name), earlier);
  // A second way to be unusable: no_data has a model but no series, while this one has no model at
  // all, and the message differs accordingly.
  hesk::heskll unbuilt;
  EXPECT_LIB_ERROR(pf.write_parms(name.c_str(), control_line, unbuilt),
                   "Error, heskll, can't use if default construced");
  EXPECT_EQ(read_file(name), earlier);

  // Runs the call in a child process, where the error prints its message and exits with status 1.
  // The anchors in the pattern require that nothing else appears on stderr. Parent and child share
  // the file system, so the check that follows would notice a file the child had emptied.
  EXPECT_EXIT(pf.write_parms(name.c_str(), control_line, no_data), testing::ExitedWithCode(1),
              "^Error, heskll, log_likehood, data not initialized\n$");
  EXPECT_EQ(read_file(name), earlier);

  // With data the same call replaces the file.
  const realmat y = test_data();
  // set_XY is given addresses, and y is declared first, so it outlives this object.
  hesk::heskll with_data = model_of(pf);
  with_data.set_XY(&y, &y);
  {
    testsupport::throwing_handlers handlers;
    ASSERT_TRUE(pf.write_parms(name.c_str(), control_line, with_data));
  }
  EXPECT_NE(read_file(name).find("SUMMARY STATISTICS (optional)\nFit criteria:\n"),
            std::string::npos);
}

} // namespace
