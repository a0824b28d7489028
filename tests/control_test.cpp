#include "control.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
      {"test out01 0.1 0.001 5 100",
       blanks(16) + "test" + " " + blanks(15) + "out01" + "  1.00e-01" + "  1.00e-03" +
           blanks(6) + "5" + blanks(6) + "100"},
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
  for (size_t k = 0; k < ruler.size(); ++k)
    if (ruler[k] == ' ') EXPECT_EQ(line[k], ' ') << "column " << k + 1;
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

} // namespace
