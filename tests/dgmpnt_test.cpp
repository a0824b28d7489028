/*
 * Compares the printed form of matrices with the expected text, blank for blank. Most tests go
 * through the stream operator of realmat, and two also call libcpp::dgmpnt on a raw pointer with
 * explicit dimensions to show that both routes give the same text. The cases cover the split into
 * panels of six columns, the left margin, the choice of number format by magnitude, and the labels
 * of large row and column numbers.
 */
#include "dgmpnt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "realmat.h"
#include "support/text_files.h"

namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

std::string printed(const realmat& a) {
  std::ostringstream os;
  os << a;
  return os.str();
}

using testsupport::lines_of;

TEST(dgmpnt, two_by_two_layout) {
  realmat a(2, 2);
  // Elements are stored by column, so a[2] = 3 lands in row 2 of column 1 and prints at the start
  // of the second row.
  a[1] = 1;
  a[2] = 3;
  a[3] = 2;
  a[4] = 4;
  // The margin for c columns is 37 - 6c, which centres a 6-character row label and c fields of 12
  // in 80 columns: 25 for two columns, 31 for one, 1 for six.
  const std::string expected = "\n\n" + blanks(31) + "      Col  1      Col  2\n" + "\n" +
                               blanks(25) + "Row  1     1.00000     2.00000\n" + blanks(25) +
                               "Row  2     3.00000     4.00000\n";
  EXPECT_EQ(printed(a), expected);
  std::ostringstream os;
  EXPECT_EQ(&libcpp::dgmpnt(os, xptr(a), 2, 2), &os);
  EXPECT_EQ(os.str(), expected);
}

TEST(dgmpnt, three_by_eight_prints_two_panels_with_margin_one) {
  realmat a(3, 8);
  for (int k = 1; k <= 24; ++k)
    a[k] = k;
  const std::vector<std::string> l = lines_of(printed(a));
  // Per panel: two empty lines, the header, an empty line, three rows.
  ASSERT_EQ(l.size(), 14u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "");
  std::string head1 = blanks(1 + 6);
  for (int j = 1; j <= 6; ++j)
    head1 += "      Col  " + std::to_string(j);
  EXPECT_EQ(l[2], head1);
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4],
            " Row  1     1.00000     4.00000     7.00000    10.00000    13.00000    16.00000");
  EXPECT_EQ(l[6],
            " Row  3     3.00000     6.00000     9.00000    12.00000    15.00000    18.00000");
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[8], "");
  // The last panel has two columns but keeps margin 1 from the full panel, not the 25 a two-column
  // matrix would get.
  EXPECT_EQ(l[9], blanks(7) + "      Col  7      Col  8");
  EXPECT_EQ(l[10], "");
  EXPECT_EQ(l[11], " Row  1    19.00000    22.00000");
  EXPECT_EQ(l[13], " Row  3    21.00000    24.00000");
}

TEST(dgmpnt, null_matrix) {
  EXPECT_EQ(printed(realmat()), "\n" + blanks(34) + "Null matrix\n");
  std::ostringstream os;
  libcpp::dgmpnt(os, nullptr, 0, 3);
  EXPECT_EQ(os.str(), "\n" + blanks(34) + "Null matrix\n");
}

TEST(dgmpnt, number_fields_follow_the_magnitude) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  char nan_field[32];
  // The spelling and sign of a printed NaN depend on the C library, so the expected text is made
  // at run time. It is already padded to 12.
  std::snprintf(nan_field, sizeof nan_field, "%12.4e", nan);
  struct field_case {
    double v;
    std::string text;
  };
  // Neighbouring values pin the switches of format: 99999999 prints in full, 1e8 with an exponent.
  // Infinities print as the largest double, and -1e-40 keeps its sign although -0.0 does not.
  const std::vector<field_case> cases = {
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {123456, "123456"},
      {12345.6, "12345.6"},
      {1234.5, "1234.50"},
      {123.25, "123.250"},
      {0.05, "0.050000"},
      {0.005, "0.00500000"},
      {1e-5, "1.0000e-05"},
      {1e9, "1.0000e+09"},
      {-2.5, "-2.50000"},
      {1e-40, "0.0"},
      {-1e-40, "-0.0"},
      {inf, "1.7977e+308"},
      {-inf, "-1.7977e+308"},
      {99999999, "99999999"},
      {1e8, "1.0000e+08"},
      {0.1, "0.10000"},
      {nan, std::string(nan_field)},
  };
  for (const field_case& c : cases) {
    const realmat a(1, 1, c.v);
    // No text may exceed 12 characters, or the count turns negative; "-1.7977e+308" fills the
    // field exactly.
    const std::string field = blanks(12 - static_cast<int>(c.text.size())) + c.text;
    EXPECT_EQ(printed(a),
              "\n\n" + blanks(37) + "      Col  1\n\n" + blanks(31) + "Row  1" + field + "\n")
        << c.text;
  }
}

TEST(dgmpnt, wide_labels) {
  const realmat rowvec(1, 1000, 1.0);
  // 1000 = 166 * 6 + 4, so four columns remain for the last panel, whose header is third from the
  // end, before an empty line and the single row.
  const std::vector<std::string> l = lines_of(printed(rowvec));
  // Column 1000 opens the last panel (columns 997 ... 1000).
  EXPECT_EQ(l[l.size() - 3], blanks(7) + "      Col997      Col998      Col999      C 1000");

  const realmat colvec(99999, 1, 0.5);
  const std::vector<std::string> c = lines_of(printed(colvec));
  ASSERT_EQ(c.size(), 4u + 99999u);
  // Four heading lines come first, so row r is at index 4 + r - 1. The label stays six characters
  // wide by shortening "Row" to "R" from 1000 on, and gives up the number at 99999.
  EXPECT_EQ(c[4 + 998], blanks(31) + "Row999     0.50000");
  EXPECT_EQ(c[4 + 999], blanks(31) + "R 1000     0.50000");
  EXPECT_EQ(c[4 + 99997], blanks(31) + "R99998     0.50000");
  EXPECT_EQ(c[4 + 99998], blanks(31) + "TooBig     0.50000");
}

} // namespace
