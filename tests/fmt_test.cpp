/*
 * Pins down the exact text made by three string helpers. fmt builds a printf format and the text
 * it yields for one number, starbox frames the parts of a title in a box of asterisks, and cutstr
 * takes the first token off a line and leaves the rest in place. Expected boxes are put together
 * from rule, top and inner, while the other expectations are written out in tables that the tests
 * loop over.
 */
#include "cutstr.h"
#include "fmt.h"
#include "starbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/handlers.h"

namespace {

// ---------------------------------------------------------------- fmt

struct int_case {
  // The first three members go to the constructor; format and text are what get_fstr and get_ostr
  // must return.
  char code;
  int width;
  int value;
  const char* format;
  const char* text;
};

TEST(fmt, integer_fields) {
  // A width below 1 is raised to 1, so 0 and -3 both give "%1d". The width is a minimum: the
  // smallest int takes 11 characters in a field of 1.
  const std::vector<int_case> cases = {
      {'d', 0, 42, "%1d", "42"},
      {'d', 5, 42, "%5d", "   42"},
      {'i', 4, -7, "%4i", "  -7"},
      {'d', -3, 0, "%1d", "0"},
      {'d', 12, 123456789, "%12d", "   123456789"},
      {'d', 1, std::numeric_limits<int>::min(), "%1d", "-2147483648"},
      {'i', 2, std::numeric_limits<int>::max(), "%2i", "2147483647"},
  };
  for (const auto& c : cases) {
    const libcpp::fmt f(c.code, c.width, c.value);
    EXPECT_EQ(f.get_fstr(), c.format);
    EXPECT_EQ(f.get_ostr(), c.text);
  }
}

// A null text marks the case whose expected text is built in the test because of its length.
struct float_case {
  char code;
  int width;
  int precision;
  double value;
  const char* format;
  const char* text;
};

TEST(fmt, floating_fields) {
  const double inf = std::numeric_limits<double>::infinity();
  // A negative precision becomes 0, and 2.5 then prints as 2 because the tie rounds to the even
  // digit. The capital codes print INF and E in capitals.
  const std::vector<float_case> cases = {
      {'f', 10, -3, 2.5, "%10.0f", "         2"},
      {'e', 26, 17, 1.0, "%26.17e", "   1.00000000000000000e+00"},
      {'f', 0, 3, -0.5, "%1.3f", "-0.500"},
      {'g', 12, 6, 0.1, "%12.6g", "         0.1"},
      {'E', 12, 3, -12345.678, "%12.3E", "  -1.235E+04"},
      {'G', 8, 2, 1.0e-7, "%8.2G", "   1E-07"},
      {'f', 9, 2, 999.994, "%9.2f", "   999.99"},
      {'f', 1, 2, inf, "%1.2f", "inf"},
      {'e', 10, 3, -inf, "%10.3e", "      -inf"},
      {'G', 6, 3, inf, "%6.3G", "   INF"},
      {'g', 0, 3, std::nan(""), "%1.3g", "nan"},
      {'f', 300, 0, -inf, "%300.0f", nullptr},
  };
  for (const auto& c : cases) {
    const libcpp::fmt f(c.code, c.width, c.precision, c.value);
    EXPECT_EQ(f.get_fstr(), c.format);
    if (c.text != nullptr) {
      EXPECT_EQ(f.get_ostr(), c.text);
    } else {
      // 296 blanks and the four characters of "-inf" fill the width of 300.
      EXPECT_EQ(f.get_ostr(), std::string(296, ' ') + "-inf");
    }
  }
}

// The buffer holds the longest fixed-point texts: 309 digits before the point.
TEST(fmt, largest_values_fit) {
  const double big = std::numeric_limits<double>::max();
  const libcpp::fmt f('f', 1, 4, -big);
  const std::string s = f.get_ostr();
  // Sign, 309 digits, point and four decimals.
  ASSERT_EQ(s.size(), 1u + 309u + 1u + 4u);
  EXPECT_EQ(s.substr(0, 4), "-179");
  EXPECT_EQ(s.substr(s.size() - 5), ".0000");
  const libcpp::fmt g('e', 1, 20, -big);
  EXPECT_EQ(g.get_ostr(), "-1.79769313486231570815e+308");
}

// The three-argument form takes an integer and refuses 'e'; the four-argument form takes a double
// and refuses 'd' and also 'F'.
TEST(fmt, bad_codes_are_errors) {
  EXPECT_LIB_ERROR(libcpp::fmt('x', 5, 1), "Error, fmt, fmt, bad format code.");
  EXPECT_LIB_ERROR(libcpp::fmt('e', 5, 1), "Error, fmt, fmt, bad format code.");
  EXPECT_LIB_ERROR(libcpp::fmt('F', 10, 2, 1.0), "Error, fmt, fmt, bad format code.");
  EXPECT_LIB_ERROR(libcpp::fmt('d', 10, 2, 1.0), "Error, fmt, fmt, bad format code.");
}

TEST(fmt, default_copy_and_assignment) {
  const libcpp::fmt empty;
  EXPECT_EQ(empty.get_fstr(), "");
  EXPECT_EQ(empty.get_ostr(), "");

  const libcpp::fmt a('e', 12, 3, 3.14159);
  libcpp::fmt b(a);
  EXPECT_EQ(b.get_fstr(), "%12.3e");
  EXPECT_EQ(b.get_ostr(), "   3.142e+00");

  libcpp::fmt c('d', 3, 7);
  c = a;
  EXPECT_EQ(c.get_fstr(), a.get_fstr());
  EXPECT_EQ(c.get_ostr(), a.get_ostr());
  c = empty;
  EXPECT_EQ(c.get_ostr(), "");

  // Through the reference this is a self-assignment, which must keep the text.
  libcpp::fmt& self = b;
  b = self;
  EXPECT_EQ(b.get_ostr(), "   3.142e+00");
}

TEST(fmt, writes_the_text_without_newline) {
  std::ostringstream os;
  os << libcpp::fmt('d', 3, 7) << '|' << libcpp::fmt('f', 6, 2, -1.25);
  EXPECT_EQ(os.str(), "  7| -1.25");
}

// ---------------------------------------------------------------- starbox

const std::string rule = "     " + std::string(70, '*') + "\n";
// A box opens with two empty lines ahead of the first rule.
const std::string top = "\n\n" + rule;

// left, text and right must add up to 68; with five blanks and two asterisks the line is then 75
// characters long.
std::string inner(std::size_t left, const std::string& text, std::size_t right) {
  return "     *" + std::string(left, ' ') + text + std::string(right, ' ') + "*\n";
}

// Each separator closes one line, so the leading "/" gives an empty line and "//" at the end
// another. An odd remainder puts the extra blank on the right: "A" leaves 67, split into 33 and
// 34.
TEST(starbox, centred_lines_between_empty_ones) {
  EXPECT_EQ(std::string(libcpp::starbox("/A//", '/')),
            top + inner(68, "", 0) + inner(33, "A", 34) + inner(68, "", 0) + rule);
  EXPECT_EQ(std::string(libcpp::starbox("/AB/", '/')),
            top + inner(68, "", 0) + inner(33, "AB", 33) + rule);
  EXPECT_EQ(std::string(libcpp::starbox("/Tentative solution/x, f ,F//", '/')),
            top + inner(68, "", 0) + inner(25, "Tentative solution", 25) +
                inner(30, "x, f ,F", 31) + inner(68, "", 0) + rule);
}

TEST(starbox, every_line_has_the_box_width) {
  std::istringstream in(libcpp::starbox("/Prop groups/one/three//", '/'));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line))
    lines.push_back(line);
  // Two empty lines, two rules and one line for each of the five separators.
  ASSERT_EQ(lines.size(), 2u + 2u + 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 75u);
    EXPECT_EQ(lines[i].substr(0, 6), "     *");
    EXPECT_EQ(lines[i].back(), '*');
  }
}

// Text after the last separator is dropped, so a title with no separator gives just the two rules.
TEST(starbox, other_separator_and_trailing_text) {
  EXPECT_EQ(std::string(libcpp::starbox("|A|ignored", '|')),
            top + inner(68, "", 0) + inner(33, "A", 34) + rule);
  EXPECT_EQ(std::string(libcpp::starbox("no separator", '/')), top + rule);
  EXPECT_EQ(std::string(libcpp::starbox("", '/')), top + rule);
}

// 68 characters fill the line without padding; one more returns a message in place of the box.
TEST(starbox, line_length_limit) {
  const std::string full(68, 'x');
  EXPECT_EQ(std::string(libcpp::starbox(("/" + full + "/").c_str(), '/')),
            top + inner(68, "", 0) + inner(0, full, 0) + rule);
  EXPECT_EQ(std::string(libcpp::starbox(("/" + full + "y/").c_str(), '/')),
            "Error, starbox, line too long.");
}

TEST(starbox, title_length_limit) {
  const std::string eleven = libcpp::starbox(std::string(11, '/').c_str(), '/');
  // Two newlines and 13 lines of 76 characters, newline included, make 2 + 988 = 990. A twelfth
  // separator is refused.
  EXPECT_EQ(eleven.size(), 990u);
  EXPECT_EQ(std::string(libcpp::starbox(std::string(12, '/').c_str(), '/')),
            "Error, starbox, title too long.");
  EXPECT_EQ(std::string(libcpp::starbox("/a/b/c/d/e/f/g/h/i/j/k/l/", '/')),
            "Error, starbox, title too long.");
}

// The second call overwrites what first points to, so a caller that needs both texts must copy the
// first before calling again.
TEST(starbox, returns_one_buffer_refilled_by_each_call) {
  const char* first = libcpp::starbox("/A/", '/');
  const char* second = libcpp::starbox("/B/", '/');
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::string(second), top + inner(68, "", 0) + inner(33, "B", 34) + rule);
}

// ---------------------------------------------------------------- cutstr

struct cut_case {
  // rest is what line must hold after the call.
  std::string line;
  std::string token;
  std::string rest;
};

// Whitespace before the token is discarded, while the whitespace that ends it stays at the front
// of the rest. A blank line yields an empty token and an empty rest.
const std::vector<cut_case> cut_cases = {
    {"  alpha beta", "alpha", " beta"},
    {"alpha", "alpha", ""},
    {"   ", "", ""},
    {"", "", ""},
    {"\t12.5\n next", "12.5", "\n next"},
    {"a  ", "a", "  "},
    // Bytes above 127 are not whitespace and stay in the token.
    {" \xe9t\xe9 x", "\xe9t\xe9", " x"},
};

TEST(cutstr, string_form) {
  for (const auto& c : cut_cases) {
    std::string line = c.line;
    EXPECT_EQ(libcpp::cutstr(line), c.token);
    EXPECT_EQ(line, c.rest);
  }
}

TEST(cutstr, array_form_rewrites_in_place) {
  for (const auto& c : cut_cases) {
    std::vector<char> buf(c.line.begin(), c.line.end());
    // The array form finds the end of the line by its terminating NUL, which the copied range
    // lacks.
    buf.push_back('\0');
    EXPECT_EQ(libcpp::cutstr(buf.data()), c.token);
    EXPECT_EQ(std::string(buf.data()), c.rest);
  }
}

TEST(cutstr, successive_tokens) {
  std::string line = "  12  abc\t-3.5e2 ";
  std::vector<std::string> tokens;
  // An empty token ends the loop. The call that returns it also removes the last blank, which is
  // why line is empty afterwards.
  for (std::string t = libcpp::cutstr(line); !t.empty(); t = libcpp::cutstr(line))
    tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"12", "abc", "-3.5e2"}));
  EXPECT_EQ(line, "");
}

} // namespace
