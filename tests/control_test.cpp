#include "control.h"
#include "sumry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "afunc.h"
#include "heskden.h"
#include "heskll.h"
#include "rfunc.h"
#include "support/hesk_records.h"
#include "ufunc.h"

namespace {

std::string blanks(int k) { return std::string(k, ' '); }

// ---------------------------------------------------------------- control

struct line_case {
  const char* record;
  std::string display;
};

TEST(control, display_form_columns) {
  const std::vector<line_case> cases = {
      // Names right-aligned in 20 columns and ending in column 41.
      {"test out01 0.1 0.001 5 100", blanks(16) + "test" + " " + blanks(15) + "out01" +
                                         "  1.00e-01" + "  1.00e-03" + blanks(6) + "5" + blanks(6) +
                                         "100"},
      // An input name longer than 20 is not padded; the output name of 15
      // characters still ends in column 41.
      {"abcdefghijklmnopqrstuvwxy ABCDEFGHIJKLMNO -2.5 3e4 12 -7",
       "abcdefghijklmnopqrstuvwxy ABCDEFGHIJKLMNO -2.50e+00  3.00e+04     12       -7"},
      // Names of exactly 20 characters fill both columns.
      {"in345678901234567890 ou345678901234567890 0 0 0 0",
       "in345678901234567890 ou345678901234567890  0.00e+00  0.00e+00      0        0"},
      // A long output name follows the separating blank directly.
      {"a b234567890123456789012345 1 1 1 1",
       blanks(19) + "a " + "b234567890123456789012345" + "  1.00e+00  1.00e+00      1        1"},
  };
  for (const auto& c : cases) {
    std::istringstream in(std::string(c.record) + "\n");
    hesk::control ctl(in);
    ASSERT_TRUE(ctl.read_line()) << c.record;
    EXPECT_EQ(ctl.get_line(), c.display) << c.record;
  }
}

TEST(control, display_form_matches_the_rulers) {
  // 20 dashes, a blank, 20 dashes, then fields of 10, 10, 7 and 9
  // characters, each opening with a blank.
  const std::string ruler = "-------------------- -------------------- --------- ---------"
                            " ------ --------";
  std::istringstream in("in.dat out.dat 0.5 -0.25 3 740726\n");
  hesk::control ctl(in);
  ASSERT_TRUE(ctl.read_line());
  const std::string line = ctl.get_line();
  ASSERT_EQ(line.size(), ruler.size());
  for (size_t k = 0; k < ruler.size(); ++k) {
    if (ruler[k] == ' ') {
      EXPECT_EQ(line[k], ' ') << "column " << k + 1;
    }
  }
}

TEST(control, reads_records_and_accessors) {
  std::istringstream in("first.in first.out 0.1 0.2 3 17\n"
                        "second.in\n   second.out -0.5\t1e-3 4\n99\n");
  hesk::control ctl(in);
  EXPECT_EQ(ctl.get_input_file(), "");
  EXPECT_EQ(ctl.get_output_file(), "");

  ASSERT_TRUE(ctl.read_line());
  EXPECT_EQ(ctl.get_input_file(), "first.in");
  EXPECT_EQ(ctl.get_output_file(), "first.out");
  EXPECT_EQ(ctl.get_fnew(), 0.1);
  EXPECT_EQ(ctl.get_fold(), 0.2);
  EXPECT_EQ(ctl.get_nstart(), 3);
  EXPECT_EQ(ctl.get_jseed(), 17);

  // A record may span lines.
  ASSERT_TRUE(ctl.read_line());
  EXPECT_EQ(ctl.get_input_file(), "second.in");
  EXPECT_EQ(ctl.get_output_file(), "second.out");
  EXPECT_EQ(ctl.get_fnew(), -0.5);
  EXPECT_EQ(ctl.get_fold(), 1e-3);
  EXPECT_EQ(ctl.get_nstart(), 4);
  EXPECT_EQ(ctl.get_jseed(), 99);

  EXPECT_FALSE(ctl.read_line());
}

TEST(control, last_record_without_newline_is_kept) {
  std::istringstream in("a.in a.out 1 2 3 4\nb.in b.out 5 6 7 8");
  hesk::control ctl(in);
  ASSERT_TRUE(ctl.read_line());
  ASSERT_TRUE(ctl.read_line());
  EXPECT_EQ(ctl.get_input_file(), "b.in");
  EXPECT_EQ(ctl.get_jseed(), 8);
  EXPECT_FALSE(ctl.read_line());
}

TEST(control, incomplete_or_bad_records_fail) {
  const std::vector<const char*> inputs = {
      "",                       // nothing
      "a.in a.out 1 2 3\n",     // jseed missing
      "a.in a.out 1 2 3",       // jseed missing, no newline
      "a.in a.out x 2 3 4\n",   // fnew not a number
      "a.in a.out 1 2 3.5 4\n", // nstart not an integer
  };
  for (const char* text : inputs) {
    std::istringstream in(text);
    hesk::control ctl(in);
    EXPECT_FALSE(ctl.read_line()) << '"' << text << '"';
  }
}

// ---------------------------------------------------------------- sumry

// A model of two series with the given orders: Hermite degrees (Kz, Iz),
// coefficient function (maxKz, maxIz, Kx, Ix, Lp), location lags Lu with an
// intercept and scale lags; every parameter free except A(1,1).
hesk::heskll model(int Kz, int Iz, int maxKz, int maxIz, int Kx, int Ix, int Lp, int Lu, int Lr,
                   char Ptype, int Lg, char Qtype, int Lv, char Vtype, int Lw, char Wtype) {
  const hesk::datparms dp = testsupport::data_record(2, 40, 4);
  const libhesk::heskden den(Kz, Iz, 2);
  const libhesk::afunc af(den.get_alpha(), maxKz, maxIz, Kx, Ix, 2, Lp);
  const libhesk::ufunc uf(2, 2, Lu, true);
  const libhesk::rfunc rf(2, 2, 0, 1.0, Lr, Ptype, Lg, Qtype, Lv, Vtype, Lw, Wtype);
  libhesk::afunc afm = af;
  afm.set_A(realmat(len(af.get_A()), 1, 0.0));
  if (len(af.get_a0()) > 0)
    afm.set_a0(realmat(len(af.get_a0()), 1, 0.0));
  libhesk::ufunc ufm = uf;
  ufm.set_b0(realmat(2, 1, 0.0));
  ufm.set_B(realmat(len(uf.get_B()), 1, 0.0));
  libhesk::rfunc rfm = rf;
  rfm.set_Rparms(realmat(rf.get_lRparms(), 1, 0.0));
  return hesk::heskll(dp, den, af, uf, rf, afm, ufm, rfm);
}

const char* const table_header =
    "HESK Restart\n"
    "-------------------------------------------------------------------------------\n"
    "             output_file      fitted_model   p opt iter   obj_func        bic  \n"
    "-------------------------------------------------------------------------------\n";

TEST(sumry, table_layout_and_stars) {
  // The Gaussian VAR(1) of the fit report's tests: p = 9, and with n = 40
  // its sn 2.29728168536912403 has bic 2.71228062395694192.
  const hesk::heskll var1 = model(0, 0, 0, 0, 0, 0, 1, 1, 0, 's', 0, 's', 0, 's', 0, 's');
  ASSERT_EQ(len(var1.get_rho()), 9);
  const std::string code = "10s0s0s0s1000000";

  std::ostringstream out;
  hesk::sumry table(out);
  EXPECT_TRUE(table.write_header());
  EXPECT_EQ(out.str(), table_header);
  out.str("");

  table.set_filename("out1.hsk");
  table.set_pname("project_01");
  table.set_ll_ptr(&var1);
  table.set_n(40);
  table.set_sn(2.29728168536912403);
  table.set_iter(57);
  table.set_termination_code(1);
  EXPECT_TRUE(table.write_line());
  EXPECT_EQ(out.str(),
            blanks(16) + "out1.hsk" + "  " + code + "   9   1   57    2.29728    2.71228*\n");
  out.str("");

  // A tie with the best gets no star, a smaller sn does, a larger one not.
  EXPECT_TRUE(table.write_line());
  EXPECT_EQ(out.str().back(), '\n');
  EXPECT_EQ(out.str().substr(out.str().size() - 2), "8\n");
  out.str("");
  table.set_sn(2.25);
  table.set_iter(3);
  table.set_termination_code(-2);
  EXPECT_TRUE(table.write_line());
  // bic = 2.25 + 0.5 (9/40) ln 40 = 2.66499893858781783
  EXPECT_EQ(out.str(),
            blanks(16) + "out1.hsk" + "  " + code + "   9  -2    3    2.25000    2.66500*\n");
  out.str("");
  table.set_sn(2.3);
  EXPECT_TRUE(table.write_line());
  EXPECT_EQ(out.str().substr(out.str().size() - 2), "0\n");
  out.str("");

  // A label of 30 characters after a single blank; a partial line leaves
  // the best as it was.
  table.set_filename("abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_TRUE(table.write_partial_line());
  EXPECT_EQ(out.str(), " abcdefghijklmnopqrstuvwxyz0123\n");
  out.str("");
  table.set_sn(2.25);
  EXPECT_TRUE(table.write_line());
  EXPECT_EQ(out.str().substr(0, 33), " abcdefghijklmnopqrstuvwxyz0123  ");
  EXPECT_EQ(out.str().substr(out.str().size() - 2), "0\n");
}

TEST(sumry, model_code_follows_the_orders) {
  // Lu 2, Lg 1 f, Lr 2 d, Lv 1 s, Lw 1 d, Lp 3, Kz 4, Iz 2, maxKz 1, maxIz 0,
  // Kx 2, Ix 1.
  const hesk::heskll m = model(4, 2, 1, 0, 2, 1, 3, 2, 2, 'd', 1, 'f', 1, 's', 1, 'd');
  std::ostringstream out;
  hesk::sumry table(out);
  table.set_filename("x");
  table.set_ll_ptr(&m);
  table.set_n(1000);
  table.set_sn(1.0);
  EXPECT_TRUE(table.write_line());
  EXPECT_EQ(out.str().substr(0, 42), blanks(23) + "x" + "  " + "21f2d1s1d3421021");
}

TEST(sumry, unset_members_and_missing_model) {
  std::ostringstream out;
  hesk::sumry table(out);
  // Without a model nothing is written.
  EXPECT_FALSE(table.write_line());
  EXPECT_EQ(out.str(), "");
  // The empty label fills 24 blanks.
  EXPECT_TRUE(table.write_partial_line());
  EXPECT_EQ(out.str(), blanks(24) + "\n");
  out.str("");
  // With a model but no sn set, the criterion is not a number and never
  // the best, so a later fit still gets its star.
  const hesk::heskll var1 = model(0, 0, 0, 0, 0, 0, 1, 1, 0, 's', 0, 's', 0, 's', 0, 's');
  table.set_ll_ptr(&var1);
  table.set_n(40);
  EXPECT_TRUE(table.write_line());
  EXPECT_EQ(out.str(), blanks(24) + "  10s0s0s0s1000000   9   0    0        nan        nan\n");
  out.str("");
  table.set_sn(5.0);
  EXPECT_TRUE(table.write_line());
  EXPECT_EQ(out.str().substr(out.str().size() - 2), "*\n");
}

TEST(sumry, a_failed_stream_gives_false) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  hesk::sumry table(out);
  EXPECT_FALSE(table.write_header());
  EXPECT_FALSE(table.write_partial_line());
}

} // namespace
