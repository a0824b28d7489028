// Data reader: the field mapping, one observation per line, the end of the
// file, and the files that must be refused rather than misread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "datread.h"
#include "heskparms.h"
#include "intvec.h"
#include "realmat.h"
#include "support/handlers.h"
#include "support/hesk_records.h"

namespace {

namespace fs = std::filesystem;

// Every file of this program lives in its own scratch directory.
class datread_test : public ::testing::Test {
protected:
  static fs::path dir() {
    // The static local runs its lambda once, on the first call, so the directory exists before a
    // file is written and later calls give the same path. The process id in the name keeps test
    // programs running at the same time out of each other's files.
    static const fs::path d = [] {
      fs::path p = fs::temp_directory_path() / ("datread_test_" + std::to_string(::getpid()));
      fs::create_directories(p);
      return p;
    }();
    return d;
  }
  // Runs once after the last test of the suite, since all tests share the one directory.
  static void TearDownTestSuite() { fs::remove_all(dir()); }

  // Writes text to a file of the scratch directory and returns its path.
  static std::string file(const std::string& name, const std::string& text) {
    const fs::path p = dir() / name;
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before a reader opens it. Binary mode keeps line ends as given, which the
    // "\r\n" case relies on.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  // M and the length of the field list are set independently, so a test can make them disagree on
  // purpose.
  static hesk::datparms record(int M, int n, const char* fields, const std::string& dsn) {
    hesk::datparms dp = testsupport::data_record(M, n, 4);
    dp.cond = 0;
    dp.reread = false;
    dp.dsn = dsn;
    dp.fields = intvec(fields);
    return dp;
  }

  // A fresh reader for each call keeps settings from passing between cases; initialize must come
  // before read_data.
  static bool read(const hesk::datparms& dp, realmat& X) {
    hesk::datread r;
    r.initialize(dp);
    return r.read_data(X);
  }

  // Two lines of three fields, read as M series through the field list,
  // are refused with the one warning.
  static void expect_refused(const std::string& name, int M, const char* fields,
                             const std::string& warning) {
    const std::string f = file(name, "1 2 3\n4 5 6\n");
    // The log has to exist before the read whose warnings it is to collect.
    testsupport::warning_log log;
    realmat X;
    EXPECT_FALSE(read(record(M, 2, fields, f), X));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], warning);
  }
};

TEST_F(datread_test, fields_select_tokens_in_their_own_order) {
  const std::string f = file("order.dat", "10 20 30 40\n11 21 31 41 51 61\n");
  realmat X;
  // The list "3,1" makes token 3 the first row and token 1 the second, so line one gives the
  // column (30, 10). The second line has six tokens, and those not listed are ignored.
  ASSERT_TRUE(read(record(2, 2, "3,1", f), X));
  ASSERT_EQ(rows(X), 2);
  ASSERT_EQ(cols(X), 2);
  EXPECT_EQ(X(1, 1), 30.0);
  EXPECT_EQ(X(2, 1), 10.0);
  EXPECT_EQ(X(1, 2), 31.0);
  EXPECT_EQ(X(2, 2), 11.0);
}

TEST_F(datread_test, accepted_layouts) {
  struct layout {
    const char* name;
    const char* text;
    int n;
    const char* fields;
    std::vector<double> expect; // column-major
  };
  const std::vector<layout> cases = {
      {"extra_lines", "1 2\n3 4\n5 6\n7 8\n", 2, "1,2", {1, 2, 3, 4}},
      {"no_final_newline", "1 2\n3 4", 2, "1,2", {1, 2, 3, 4}},
      {"blank_lines", "\n  \n1 2\n\t\n3 4\n", 2, "1,2", {1, 2, 3, 4}},
      {"tabs_and_crlf", "1\t2\r\n3\t 4\r\n", 2, "1,2", {1, 2, 3, 4}},
      {"date_in_unselected_column",
       "2024-01-02 1.5 -2\n2024-01-03 2.5 -3\n",
       2,
       "2,3",
       {1.5, -2, 2.5, -3}},
      {"number_forms", "-1.5e+02 .5 3. +4E-1\n", 1, "1,2,3,4", {-150, 0.5, 3, 0.4}},
      {"anything_after_the_last_field", "1 2 x,y\n3 4\n", 2, "1,2", {1, 2, 3, 4}},
  };
  for (const layout& c : cases) {
    const std::string f = file(std::string(c.name) + ".dat", c.text);
    // Taking M from the field list gives each case as many series as fields: "1,2,3,4" with n = 1
    // expects a 4 by 1 result.
    const int M = len(intvec(c.fields));
    realmat X;
    ASSERT_TRUE(read(record(M, c.n, c.fields, f), X)) << c.name;
    // Stops before the loop could index past the end of expect.
    ASSERT_EQ(len(X), static_cast<int>(c.expect.size())) << c.name;
    for (int k = 1; k <= len(X); ++k)
      EXPECT_EQ(X[k], c.expect[k - 1]) << c.name << " element " << k;
  }
}

TEST_F(datread_test, refused_files) {
  struct bad {
    const char* name;
    const char* text;
    int n;
    const char* fields;
  };
  // With short_line, two complete lines follow the short one and n is 2, so the refusal shows that
  // a short line is not skipped the way a blank one is. The value 1e999 is beyond the range of a
  // double.
  const std::vector<bad> cases = {
      {"too_few_lines", "1 2\n3 4\n", 3, "1,2"},
      {"empty", "", 1, "1"},
      {"short_line", "1\n2 3\n4 5\n", 2, "1,2"},
      {"short_line_at_end", "1 2\n3\n", 2, "1,2"},
      {"letters", "1 x\n3 4\n", 2, "1,2"},
      {"trailing_letters", "1 1.5abc\n3 4\n", 2, "1,2"},
      {"decimal_comma", "1 1,5\n3 4\n", 2, "1,2"},
      {"lone_sign", "1 -\n3 4\n", 2, "1,2"},
      {"exponent_without_digits", "1 2e\n3 4\n", 2, "1,2"},
      {"not_finite", "1 inf\n3 4\n", 2, "1,2"},
      {"not_a_number", "nan 2\n3 4\n", 2, "1,2"},
      {"overflow", "1 1e999\n3 4\n", 2, "1,2"},
      {"hexadecimal", "0x10 2\n3 4\n", 2, "1,2"},
  };
  for (const bad& c : cases) {
    const std::string f = file(std::string(c.name) + ".dat", c.text);
    realmat X;
    EXPECT_FALSE(read(record(2, c.n, c.fields, f), X)) << c.name;
    // X went in empty, so a refused read must still have given it M rows and n columns.
    EXPECT_EQ(rows(X), 2) << c.name;
    EXPECT_EQ(cols(X), c.n) << c.name;
  }
}

TEST_F(datread_test, missing_file_is_false_with_the_result_sized) {
  // Starting from 1 by 1 shows that the 3 by 7 shape comes from the failed read itself.
  realmat X(1, 1, 0.0);
  EXPECT_FALSE(read(record(3, 7, "1,2,3", (dir() / "absent.dat").string()), X));
  EXPECT_EQ(rows(X), 3);
  EXPECT_EQ(cols(X), 7);
}

TEST_F(datread_test, duplicate_field_numbers_are_refused_with_a_warning) {
  // Two numbers for two series, so the count agrees and only the repetition can cause the refusal.
  expect_refused("dup.dat", 2, "2,2", "Warning, datread, read_data, a field number is given twice");
}

TEST_F(datread_test, a_series_without_a_field_is_refused_with_a_warning) {
  expect_refused("few.dat", 3, "1,2",
                 "Warning, datread, read_data, fewer field numbers than series");
}

// These lists raise library errors instead of returning false with a warning. One field too many
// for M = 2 ends in the realmat index check, whereas one too few, in the test above, is merely
// refused.
TEST_F(datread_test, inconsistent_field_lists_end_the_run) {
  const std::string f = file("fields.dat", "1 2 3\n4 5 6\n");
  realmat X;
  EXPECT_LIB_ERROR(read(record(2, 2, "0,2", f), X),
                   "Error, intvec, CHECK_ALL_INTVEC_INDEXES, index out of range.");
  EXPECT_LIB_ERROR(read(record(2, 2, "0,0", f), X), "Error, intvec, intvec, length not positive");
  hesk::datparms three = record(2, 2, "1,2,3", f);
  EXPECT_LIB_ERROR(read(three, X),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
}

TEST_F(datread_test, initialize_replaces_earlier_settings) {
  const std::string a = file("a.dat", "1 2\n");
  const std::string b = file("b.dat", "7\n8\n9\n");
  hesk::datread r;
  realmat X;
  r.initialize(record(2, 1, "2,1", a));
  ASSERT_TRUE(r.read_data(X));
  EXPECT_EQ(X[1], 2.0);
  // The second call changes the file, the field list, M from 2 to 1 and n from 1 to 3; anything
  // kept from the first would spoil the 1 by 3 result.
  r.initialize(record(1, 3, "1", b));
  ASSERT_TRUE(r.read_data(X));
  ASSERT_EQ(rows(X), 1);
  ASSERT_EQ(cols(X), 3);
  EXPECT_EQ(X[3], 9.0);
  hesk::datread_base& base = r;
  // Reads through the base class, and a second time without a new initialize, so one reader can
  // deliver its file repeatedly.
  ASSERT_TRUE(base.read_data(X));
}

} // namespace
