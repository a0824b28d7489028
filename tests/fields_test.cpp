// The field parsers of the parameter files, against the C library's strtol
// and strtod on the same text and against values written out by hand.
#include "fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace hesk::fields;

// strtol of the text, the C library's own reading (a 64-bit long).
long long by_strtol(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }

// The text is a std::string, not a C string, so that a case can carry an embedded NUL.
struct int_case {
  std::string text;
  long long value; // leading_int
};

TEST(fields, leading_int_reads_like_strtol_and_saturates_beyond_18_digits) {
  // Leading whitespace is skipped and one sign is accepted directly before the digits, so "+-5"
  // and "- 5" give 0. Reading stops at the first other character, a NUL included. From 10^18 on
  // the result stays at 10^18 with the sign of the text, which fits a 64-bit integer with room to
  // spare.
  const std::vector<int_case> cases = {
      {"", 0},
      {"   ", 0},
      {" \t\r\v\f\n7", 7},
      {"+12", 12},
      {"-12", -12},
      {"-0", 0},
      {"+-5", 0},
      {"- 5", 0},
      {"0x10", 0},
      {"1e5", 1},
      {"3.9", 3},
      {"42abc", 42},
      {"2147483647", 2147483647LL},
      {"2147483648", 2147483648LL},
      {"-2147483648", -2147483648LL},
      {"-2147483649", -2147483649LL},
      {"999999999999999999", 999999999999999999LL},
      {"1000000000000000000", 1000000000000000000LL},
      {"1000000000000000001", 1000000000000000000LL},
      {"99999999999999999999999999", 1000000000000000000LL},
      {"-99999999999999999999999999", -1000000000000000000LL},
      {std::string("7\0"
                   "9",
                   3),
       7},
  };
  for (const int_case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(leading_int(c.text), c.value);
    // Up to 18 digits the value is strtol's.
    if (c.value > -1000000000000000000LL && c.value < 1000000000000000000LL) {
      // Saturated values are left out because strtol reads 1000000000000000001 in full.
      EXPECT_EQ(leading_int(c.text), by_strtol(c.text));
    }
  }
}

// Only the first so many characters are read, here 10 or 12. Ten blanks before the 5 hide it from
// a window of 10, and "-2147483649" loses its last digit there, since the sign takes up one place.
// A text shorter than the window is accepted.
TEST(fields, int_field_reads_its_window) {
  EXPECT_EQ(int_field("1234567890123", 10), 1234567890LL);
  EXPECT_EQ(int_field("1234567890123", 12), 123456789012LL);
  EXPECT_EQ(int_field("          5", 10), 0);
  EXPECT_EQ(int_field("          5", 12), 5);
  EXPECT_EQ(int_field("-2147483649", 10), -214748364);
  EXPECT_EQ(int_field("-2147483649", 12), -2147483649LL);
  EXPECT_EQ(int_field("", 12), 0);
}

TEST(fields, int_range_and_clamp) {
  // The list holds both ends of the int range, their neighbours one step outside, and the
  // saturated results of leading_int.
  const long long values[] = {0,
                              1,
                              -1,
                              INT_MAX,
                              INT_MIN,
                              2147483648,
                              -2147483649,
                              1000000000000000000LL,
                              -1000000000000000000LL};
  for (long long v : values) {
    SCOPED_TRACE(v);
    const bool inside = v >= -2147483648LL && v <= 2147483647LL;
    EXPECT_EQ(in_int(v), inside);
    // A value outside goes to the nearer end: 2147483648 becomes INT_MAX and -2147483649 becomes
    // INT_MIN.
    const int want = inside ? static_cast<int>(v) : v < 0 ? INT_MIN : INT_MAX;
    EXPECT_EQ(clamp_int(v), want);
    // int_value clears the flag on a value outside and does not set it otherwise, so one flag can
    // collect the outcome of several reads.
    bool in_range = true;
    EXPECT_EQ(int_value(v, in_range), want);
    EXPECT_EQ(in_range, inside);
    // A value inside leaves a cleared flag cleared.
    in_range = false;
    int_value(v, in_range);
    EXPECT_FALSE(in_range);
  }
}

TEST(fields, floating_values_read_like_strtod) {
  // The texts include overflow to infinity, underflow to zero, a hexadecimal number and texts
  // without a number, which give 0.
  const std::vector<std::string> texts = {"0.5",    "  -1.25e-3xyz", "0x1p-3", "+.5",  "1e999",
                                          "-1e999", "nan",           "inf",    "abc",  "",
                                          "-",      "   ",           "1e-400", "2.5 3"};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const double want = std::strtod(t.c_str(), nullptr);
    const double got = leading_number(t);
    // A NaN is unequal to itself, so it needs a test of its own.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_EQ(got, want);
      // Plain equality takes 0.0 and -0.0 for the same value, so the sign is compared as well.
      EXPECT_EQ(std::signbit(got), std::signbit(want));
    }
  }
  // The first ten characters end in e-08; with twelve the exponent becomes -0812 and the value
  // underflows.
  EXPECT_EQ(double_field("  1.00e-0812", 10), 1e-8);
  EXPECT_EQ(double_field("  1.00e-0812", 12), std::strtod("1.00e-0812", nullptr));
  EXPECT_EQ(double_field("            0.5", 12), 0.0);
  EXPECT_EQ(double_field("       0.5", 10), 0.5);
}

// The window is cut first and the last nonblank character in it is returned. In the text with
// "Coded" from position 13, a window of 12 yields 's' while 14 lets in "Co" and yields 'o'. A
// window with nothing but blanks yields a blank.
TEST(fields, char_field_is_the_last_nonblank_of_its_window) {
  EXPECT_EQ(last_char(""), ' ');
  EXPECT_EQ(last_char(" \t\r"), ' ');
  EXPECT_EQ(last_char("\td\r"), 'd');
  EXPECT_EQ(last_char("ab c  "), 'c');
  EXPECT_EQ(char_field("  s       Coded", 10), 's');
  EXPECT_EQ(char_field("  s         Coded", 12), 's');
  EXPECT_EQ(char_field("  s         Coded", 14), 'o');
  EXPECT_EQ(char_field("         d", 10), 'd');
  EXPECT_EQ(char_field("", 10), ' ');
}

TEST(fields, a_numeric_word_is_taken_whole_by_strtod_and_finite) {
  struct word_case {
    std::string word;
    bool numeric;
    double value;
  };
  // strtod must consume the whole word: "2.5x" leaves an x, and the three bytes 1, NUL, x stop
  // after the first. Leading blanks pass because strtod skips them. "1e999" is refused since it
  // overflows to infinity.
  const std::vector<word_case> cases = {
      {"2.5", true, 2.5},
      {"-1e-3", true, -1e-3},
      {"0x10", true, 16.0},
      {"+.5", true, 0.5},
      {"1", true, 1.0},
      {"", false, 0},
      {"2.5x", false, 0},
      {"x", false, 0},
      {"nan", false, 0},
      {"inf", false, 0},
      {"-infinity", false, 0},
      {"1e999", false, 0},
      {std::string("1\0x", 3), false, 0},
      {" 2.5", true, 2.5},
  };
  for (const word_case& c : cases) {
    SCOPED_TRACE("\"" + c.word + "\"");
    double v = -7.0;
    EXPECT_EQ(numeric(c.word, v), c.numeric);
    EXPECT_EQ(numeric(c.word), c.numeric);
    // On refusal the test makes no demand on v.
    if (c.numeric) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(fields, the_title_line_is_the_first_that_holds_the_title) {
  const std::vector<std::string> lines = {"# history: DATA DESCRIPTION moved", "OTHER",
                                          "DATA DESCRIPTION (required)", "DATA DESCRIPTION"};
  EXPECT_TRUE(holds_title("x DATA DESCRIPTION y", "DATA DESCRIPTION"));
  EXPECT_FALSE(holds_title("data description", "DATA DESCRIPTION"));
  EXPECT_EQ(find_title(lines, "DATA DESCRIPTION"), 0u);
  EXPECT_EQ(find_title(lines, "OTHER"), 1u);
  EXPECT_EQ(find_title(lines, "(required)"), 2u);
  // A missing title is reported as the number of lines, which for an empty list is 0; callers must
  // compare with the size before indexing.
  EXPECT_EQ(find_title(lines, "MISSING"), lines.size());
  EXPECT_EQ(find_title({}, "MISSING"), 0u);
}

} // namespace
