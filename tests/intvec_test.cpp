/*
 * Checks a vector of int with 1-based indexing, whose empty state has length 0 and a null data
 * pointer. Vectors are built with make or the constructors, and whole contents are read back
 * through elements, so those checks also depend on indexing and len. Failures are recognized by
 * the exact text of the library error message. The index string cases compare whole parsed
 * vectors, and the printing cases compare whole lines including the centring margin.
 */
#include "intvec.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/handlers.h"

namespace {

std::vector<int> elements(const intvec& v) {
  std::vector<int> out;
  for (int k = 1; k <= len(v); ++k)
    out.push_back(v[k]);
  return out;
}

// An empty list is not usable here, because the sized constructor refuses a length of 0; empty
// vectors come from intvec().
intvec make(std::vector<int> v) {
  intvec a(static_cast<int>(v.size()));
  for (int k = 1; k <= len(a); ++k)
    a[k] = v[k - 1];
  return a;
}

TEST(intvec, construction_access_and_errors) {
  intvec a(3, 7);
  EXPECT_EQ(len(a), 3);
  EXPECT_EQ(a.size(), 3);
  EXPECT_EQ(elements(a), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(len(intvec()), 0);
  EXPECT_EQ(ixptr(intvec()), nullptr);
  a[2] = 5;
  EXPECT_EQ(a.check(2), 5);
  // check returns a reference into the storage, so element 3 has the address two past the start.
  EXPECT_EQ(&a.check(3), ixptr(a) + 2);
  EXPECT_LIB_ERROR(intvec(0), "Error, intvec, intvec, length not positive");
  EXPECT_LIB_ERROR(intvec(-2, 1), "Error, intvec, intvec, length not positive");
  EXPECT_LIB_ERROR(a[0], "Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
  EXPECT_LIB_ERROR(a[4], "Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
  const intvec& ca = a;
  EXPECT_LIB_ERROR(ca[4], "Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
  EXPECT_LIB_ERROR(intvec()[1], "Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
  EXPECT_LIB_ERROR(a.check(4), "Error, intvec, check, index out of range.");
  EXPECT_LIB_ERROR(ca.check(0), "Error, intvec, check, index out of range.");
}

TEST(intvec, copies_assignment_and_resize) {
  intvec a = make({1, 2, 3});
  intvec b(a);
  b[1] = 9;
  EXPECT_EQ(a[1], 1);
  intvec c;
  c = a;
  EXPECT_TRUE(c == a);
  c = c;
  EXPECT_TRUE(c == a);
  c = intvec();
  EXPECT_EQ(len(c), 0);

  const int* before = ixptr(a);
  a.resize(2);
  // Shrinking keeps the buffer and the leading elements. Growing with a fill value sets all five,
  // so the old 1 and 2 become 4. A length of 0, which the constructor refuses, is allowed in
  // resize.
  EXPECT_EQ(ixptr(a), before);
  EXPECT_EQ(elements(a), (std::vector<int>{1, 2}));
  a.resize(5, 4);
  EXPECT_EQ(elements(a), (std::vector<int>(5, 4)));
  a.resize(0);
  EXPECT_EQ(len(a), 0);
  EXPECT_EQ(ixptr(a), nullptr);
  EXPECT_LIB_ERROR(a.resize(-1), "Error, intvec, resize, length not positive");
  EXPECT_LIB_ERROR(a.resize(0, 1), "Error, resize, cannot fill a null intvec");
}

TEST(intvec, arithmetic_and_messages) {
  intvec a = make({1, 2});
  const intvec b = make({10, 20});
  a += b;
  EXPECT_EQ(elements(a), (std::vector<int>{11, 22}));
  a -= b;
  EXPECT_EQ(elements(a), (std::vector<int>{1, 2}));
  EXPECT_EQ(elements(a + b), (std::vector<int>{11, 22}));
  EXPECT_EQ(elements(b - a), (std::vector<int>{9, 18}));
  EXPECT_EQ(elements(+a), (std::vector<int>{1, 2}));
  EXPECT_EQ(elements(-a), (std::vector<int>{-1, -2}));
  EXPECT_EQ(elements(3 * a), (std::vector<int>{3, 6}));
  EXPECT_EQ(elements(a * 3), (std::vector<int>{3, 6}));
  // Postfix returns the old values: a++ yields {1, 2} and leaves {2, 3}, then a-- yields {2, 3}
  // and leaves {1, 2}. The order of these lines matters, as each starts from what the one before
  // left.
  EXPECT_EQ(elements(a++), (std::vector<int>{1, 2}));
  EXPECT_EQ(elements(a), (std::vector<int>{2, 3}));
  EXPECT_EQ(elements(a--), (std::vector<int>{2, 3}));
  EXPECT_EQ(elements(++a), (std::vector<int>{2, 3}));
  EXPECT_EQ(elements(--a), (std::vector<int>{1, 2}));

  // n is paired with itself so that the lengths agree and the null test is reached, while a
  // against three fails on 2 and 3 elements.
  intvec n;
  const intvec three = make({1, 2, 3});
  struct bad {
    std::function<void()> op;
    std::string msg;
  };
  const std::vector<bad> cases = {
      {[&] { a += three; }, "Error, intvec, operator +=, vectors not conformable."},
      {[&] { n += n; }, "Error, intvec, operator +=, null matrix."},
      {[&] { a -= three; }, "Error, intvec, operator -=, vectors not conformable."},
      {[&] { n -= n; }, "Error, intvec, operator -=, null matrix."},
      {[&] { ++n; }, "Error, intvec, operator ++, can't increment a null matrix."},
      {[&] { n++; }, "Error, intvec, operator ++, can't increment a null matrix."},
      {[&] { --n; }, "Error, intvec, operator --, can't decrement a null matrix."},
      {[&] { n--; }, "Error, intvec, operator --, can't decrement a null matrix."},
      {[&] { (void)(a + three); }, "Error, intvec, operator +, vectors not conformable."},
      {[&] { (void)(n + n); }, "Error, intvec, operator +, null matrix."},
      {[&] { (void)(+n); }, "Error, intvec, operator +, null matrix."},
      {[&] { (void)(a - three); }, "Error, intvec, operator -, vectors not conformable."},
      {[&] { (void)(n - n); }, "Error, intvec, operator -, null matrix."},
      {[&] { (void)(-n); }, "Error, intvec, operator -, null matrix."},
      {[&] { (void)(2 * n); }, "Error, intvec, operator *, null matrix."},
      {[&] { (void)(n * 2); }, "Error, intvec, operator *, null matrix."},
  };
  for (const bad& c : cases)
    EXPECT_LIB_ERROR(c.op(), c.msg);
}

TEST(intvec, comparisons_fill_seq_bind) {
  const intvec n;
  EXPECT_TRUE(n == n);
  EXPECT_TRUE(n <= n);
  EXPECT_TRUE(n >= n);
  EXPECT_FALSE(n < n);
  EXPECT_FALSE(n > n);
  EXPECT_FALSE(n != n);
  EXPECT_TRUE(make({1, 2}) < make({2, 3}));
  // An ordering holds only if it holds for each element: 3 < 3 fails in the second place, so the
  // whole is false. In the cases below, vectors of unequal length satisfy neither == nor <=, while
  // != is true.
  EXPECT_FALSE(make({1, 3}) < make({2, 3}));
  EXPECT_TRUE(make({1, 3}) <= make({2, 3}));
  EXPECT_TRUE(make({2, 3}) > make({1, 2}));
  EXPECT_TRUE(make({2, 3}) >= make({2, 3}));
  EXPECT_FALSE(make({1, 2}) == make({1, 2, 3}));
  EXPECT_TRUE(make({1, 2}) != make({1, 2, 3}));
  EXPECT_FALSE(make({1, 2}) <= make({1, 2, 3}));

  intvec a(3);
  fill(a, 4);
  EXPECT_EQ(elements(a), (std::vector<int>{4, 4, 4}));
  intvec empty;
  fill(empty, 1);
  EXPECT_EQ(len(empty), 0);

  EXPECT_EQ(elements(seq(3, 3)), (std::vector<int>{3}));
  // seq counts down when the first bound is larger, so seq(1, 0) has two elements and can't serve
  // as an empty range.
  EXPECT_EQ(elements(seq(1, 0)), (std::vector<int>{1, 0}));
  EXPECT_EQ(elements(seq(-1, 1)), (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(elements(bind(intvec(), make({4, 5}))), (std::vector<int>{4, 5}));
  EXPECT_EQ(elements(bind(make({1}), make({4, 5}))), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(len(bind(intvec(), intvec())), 0);
}

TEST(intvec, index_strings_accepted) {
  struct accept {
    const char* s;
    std::vector<int> v;
  };
  // A missing number reads as 0, so ':2' is 0:2 and a trailing comma adds a 0. Blanks are removed
  // before the numbers are read, which joins '1 2' into 12, and a string of blanks gives an empty
  // vector. The largest value accepted is 2147483646, one below INT_MAX.
  const std::vector<accept> cases = {
      {"1:3,7", {1, 2, 3, 7}},
      {"5:3", {5, 4, 3}},
      {"-1:1", {-1, 0, 1}},
      {"2,,4", {2, 0, 4}},
      {"3,", {3, 0}},
      {",3", {0, 3}},
      {":2", {0, 1, 2}},
      {"2:", {2, 1, 0}},
      {"", {}},
      {"   ", {}},
      {"\t\n", {}},
      {"1 2", {12}},
      {" 1, 2 ", {1, 2}},
      {"1,1,1", {1, 1, 1}},
      {"-2147483647", {-2147483647}},
      {"2147483646", {2147483646}},
      {"2147483645:2147483646", {2147483645, 2147483646}},
  };
  for (const accept& c : cases)
    EXPECT_EQ(elements(intvec(c.s)), c.v) << '"' << c.s << '"';
}

TEST(intvec, index_strings_refused_with_the_string_as_passed) {
  // The message has to quote the argument with its blanks, as ' 1 , x' shows. One literal is split
  // in two because a hexadecimal escape takes all hex digits that follow, so the 2 would be drawn
  // into it.
  const std::vector<std::string> cases = {"1;2",
                                          "a",
                                          "+1",
                                          "1-2",
                                          "1:2:3",
                                          "-",
                                          "2147483647",
                                          "-2147483648",
                                          " 1 , x",
                                          "1\xC2\xA0"
                                          "2",
                                          "\xFF",
                                          "99999999999999999999",
                                          "1.5",
                                          "--1",
                                          "1:-"};
  for (const std::string& s : cases)
    EXPECT_LIB_ERROR(intvec(s.c_str()), "Error, intvec, intvec, bad input string: " + s);
}

TEST(intvec, index_string_range_too_long_is_refused) {
  // 2147483646 - (-2147483647) + 1 elements cannot be held.
  EXPECT_LIB_ERROR(intvec("-2147483647:2147483646"),
                   "Error, intvec, intvec, bad input string: -2147483647:2147483646");
  // 0:2147483645 has 2147483646 elements and the leading 1 makes 2147483647, which is refused as
  // well.
  EXPECT_LIB_ERROR(intvec("1,0:2147483645"),
                   "Error, intvec, intvec, bad input string: 1,0:2147483645");
}

TEST(intvec, intvec_cmp_is_lexicographic) {
  const intvec_cmp less;
  EXPECT_TRUE(less(make({1, 2}), make({1, 3})));
  EXPECT_FALSE(less(make({1, 3}), make({1, 2})));
  EXPECT_TRUE(less(make({0, 9}), make({1, 0})));
  EXPECT_FALSE(less(make({1, 2}), make({1, 2})));
  EXPECT_FALSE(less(intvec(), intvec()));
  EXPECT_LIB_ERROR(less(make({1, 2}), make({1, 2, 3})),
                   "Error, intvec, intvec_cmp, lengths differ");

  // Equal keys collapse, so the second {0, 2} replaces 2 by 4 and three entries remain, ordered
  // {0, 2}, {1, 1}, {2, 0}. Keys of one map need equal lengths, since the comparison refuses
  // others.
  std::map<intvec, int, intvec_cmp> m;
  m[make({2, 0})] = 1;
  m[make({0, 2})] = 2;
  m[make({1, 1})] = 3;
  m[make({0, 2})] = 4;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m.begin()->second, 4);
  EXPECT_EQ(m.rbegin()->second, 1);
}

TEST(intvec, printed_one_line_per_element) {
  std::ostringstream os;
  os << make({1, 2, 3});
  // The margin is half of 80 - (1 + 3 + 4): one character for the position, the digits of the
  // largest value plus two, and four more.
  const std::string m(36, ' ');
  EXPECT_EQ(os.str(), "\n" + m + "Row 1   1\n" + m + "Row 2   2\n" + m + "Row 3   3\n");

  std::ostringstream empty;
  empty << intvec();
  EXPECT_EQ(empty.str(), "Null Vector\n\n");

  // Ten elements: positions take two characters; the largest |v| is 100.
  intvec ten = seq(1, 10);
  // Three digits in the largest magnitude give values five characters, so the margin is 69 / 2 =
  // 34 by integer division.
  ten[3] = -100;
  std::ostringstream os10;
  os10 << ten;
  const std::string m10((80 - (2 + 5 + 4)) / 2, ' ');
  std::istringstream lines(os10.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, line);
  EXPECT_EQ(line, m10 + "Row  1     1");
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, m10 + "Row  3  -100");
}

TEST(intvec, printed_extreme_values_take_their_magnitude_in_64_bits) {
  std::ostringstream os;
  // Negating INT_MIN overflows int, so the width has to be found in a wider type. The margin is 63
  // / 2 = 31.
  os << make({INT_MIN, INT_MAX});
  // |INT_MIN| has ten digits, so values take twelve characters.
  const std::string m((80 - (1 + 12 + 4)) / 2, ' ');
  EXPECT_EQ(os.str(), "\n" + m + "Row 1  -2147483648\n" + m + "Row 2   2147483647\n");
  // A vector of zeros still gives each value three characters.
  std::ostringstream small;
  small << intvec(1, 0);
  EXPECT_EQ(small.str(), "\n" + std::string(36, ' ') + "Row 1   0\n");
}

} // namespace
