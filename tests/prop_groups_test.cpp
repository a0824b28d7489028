// Proposal groups from the PROPOSAL GROUPING block: group 0 of the fixed
// parameters, the block's groups with correlations scaled to covariances,
// the default one-parameter groups, and the malformed blocks that end the
// run. Expected covariances are worked out by hand from the inputs.
#include "prop_groups.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "starbox.h"
#include "support/handlers.h"
#include "support/matrices.h"

namespace {

// The vectors run in parallel, one entry per parameter. A scale is a standard deviation that gets
// squared into a variance, and a mask of 0 marks a fixed parameter, nonzero a free one.
struct setup {
  std::vector<double> rho;
  std::vector<double> scale;
  std::vector<int> mask;
};

struct result {
  std::vector<libdorl::prop_group> groups;
  std::vector<std::string> group_lines;
  std::string report;
};

using testsupport::column;

// Turns the mask into 1-based positions: {1, 0, 1, 0, 1} gives 2,4 with want_fixed and 1,3,5
// without. An empty selection comes back as a default-constructed intvec and is not resized to
// zero.
intvec indices(const std::vector<int>& mask, bool want_fixed) {
  std::vector<int> out;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if ((mask[i] == 0) == want_fixed)
      out.push_back(static_cast<int>(i) + 1);
  intvec v;
  if (!out.empty()) {
    v.resize(static_cast<int>(out.size()));
    for (std::size_t i = 0; i < out.size(); ++i)
      v[static_cast<int>(i) + 1] = out[i];
  }
  return v;
}

// The file is a leading line, then (when block is true) the title and the
// given block lines.
result build(const setup& s, bool block, const std::vector<std::string>& body, bool print = false) {
  std::vector<std::string> lines{"some other block"};
  std::size_t title = 1;
  if (block) {
    lines.push_back("PROPOSAL GROUPING (optional)");
    lines.insert(lines.end(), body.begin(), body.end());
  } else {
    // One past the last line stands for an absent title. With a block, lines[1] is the title;
    // without one the index is again 1, but the vector has a single element.
    title = lines.size();
  }
  result r;
  std::ostringstream detail;
  movra::build_prop_groups(lines, title, column(s.rho), column(s.scale), indices(s.mask, true),
                           indices(s.mask, false), print, detail, r.groups, r.group_lines);
  r.report = detail.str();
  return r;
}

// V lists the matrix column by column: for k = 2, V[1] is Vmat(2, 1) and V[2] is Vmat(1, 2), which
// matters for an unsymmetric matrix. A failed size check returns before an index can run past the
// end, but the calling test goes on.
void expect_group(const libdorl::prop_group& g, double freq, const std::vector<int>& gvec,
                  const std::vector<double>& mean, const std::vector<double>& V) {
  EXPECT_EQ(g.freq, freq);
  ASSERT_EQ(len(g.gvec), static_cast<int>(gvec.size()));
  const int k = len(g.gvec);
  for (int m = 1; m <= k; ++m)
    EXPECT_EQ(g.gvec[m], gvec[static_cast<std::size_t>(m - 1)]) << "gvec " << m;
  ASSERT_EQ(rows(g.mean), k);
  ASSERT_EQ(cols(g.mean), 1);
  for (int m = 1; m <= k; ++m)
    EXPECT_EQ(g.mean[m], mean[static_cast<std::size_t>(m - 1)]) << "mean " << m;
  ASSERT_EQ(rows(g.Vmat), k);
  ASSERT_EQ(cols(g.Vmat), k);
  for (int l = 1; l <= k; ++l)
    for (int m = 1; m <= k; ++m)
      EXPECT_DOUBLE_EQ(g.Vmat(m, l), V[static_cast<std::size_t>((l - 1) * k + m - 1)])
          << "Vmat " << m << "," << l;
}

const setup three{{1.5, -2.0, 3.25}, {0.5, 2.0, 4.0}, {1, 1, 1}};
// The values equal their own indices, so an expected mean reads the same as its gvec.
const setup five_2_4_fixed{{1, 2, 3, 4, 5}, {0.5, 0.25, 1.0, 2.0, 4.0}, {1, 0, 1, 0, 1}};

TEST(prop_groups, no_block_no_fixed_gives_one_group_per_parameter) {
  const result r = build(three, false, {});
  ASSERT_EQ(r.groups.size(), 3u);
  expect_group(r.groups[0], 1.0, {1}, {1.5}, {0.25});
  expect_group(r.groups[1], 1.0, {2}, {-2.0}, {4.0});
  expect_group(r.groups[2], 1.0, {3}, {3.25}, {16.0});
  EXPECT_TRUE(r.group_lines.empty());
}

// Group 0 is one joint group with a diagonal matrix, 0.25 * 0.25 and 2 * 2, while the free
// parameters 1, 3 and 5 get a group each.
TEST(prop_groups, fixed_parameters_form_group_zero_before_the_default_groups) {
  const result r = build(five_2_4_fixed, false, {});
  ASSERT_EQ(r.groups.size(), 4u);
  expect_group(r.groups[0], 0.0, {2, 4}, {2, 4}, {0.0625, 0, 0, 4.0});
  expect_group(r.groups[1], 1.0, {1}, {1}, {0.25});
  expect_group(r.groups[2], 1.0, {3}, {3}, {1.0});
  expect_group(r.groups[3], 1.0, {5}, {5}, {16.0});
}

// The header names all five parameters, so rows 2 and 4 must be read before they are dropped along
// with their columns. The correlation of 1 and 5 survives as 0.4 * 0.5 * 4 = 0.8.
TEST(prop_groups, joint_group_drops_every_fixed_index) {
  const std::vector<std::string> body{" 2.5  1 2 3 4 5 ",          "  1  1.0 0.1 0.2 0.3 0.4",
                                      "  2  0.1 1.0 0.5 0.6 0.7",  "  3  0.2 0.5 1.0 0.8 0.9",
                                      "  4  0.3 0.6 0.8 1.0 -0.5", "  5  0.4 0.7 0.9 -0.5 1.0 ",
                                      "USER PROBLEM DESCRIPTION"};
  const result r = build(five_2_4_fixed, true, body);
  ASSERT_EQ(r.groups.size(), 2u);
  expect_group(r.groups[0], 0.0, {2, 4}, {2, 4}, {0.0625, 0, 0, 4.0});
  // Parameters 1, 3, 5 with scales 0.5, 1, 4: V(m, l) = R(m, l) s_m s_l.
  expect_group(r.groups[1], 2.5, {1, 3, 5}, {1, 3, 5},
               {0.25, 0.2 * 0.5, 0.4 * 0.5 * 4.0, 0.2 * 0.5, 1.0, 0.9 * 4.0, 0.4 * 0.5 * 4.0,
                0.9 * 4.0, 16.0});
  // The title of the next block is not consumed.
  EXPECT_EQ(r.group_lines, std::vector<std::string>(body.begin(), body.end() - 1));
}

// A missing entry counts as correlation 0 and is not filled from its mirror: row 2 gives 0.5 * 2 *
// 0.5 = 0.5 at (2, 1), while (1, 2), absent from row 1, stays 0.
TEST(prop_groups, short_body_row_leaves_zero_covariances) {
  const result r = build(three, true, {"1.0 1 2", "1 1.0", "2 0.5 1.0", "0.5 3", "3 1"});
  ASSERT_EQ(r.groups.size(), 2u);
  expect_group(r.groups[0], 1.0, {1, 2}, {1.5, -2.0}, {0.25, 0.5, 0.0, 4.0});
  expect_group(r.groups[1], 0.5, {3}, {3.25}, {16.0});
}

// Reading stops once the group rows number as many as the parameters: one under the first header
// and two under the last make three, so the trailing line is left alone. The blank line and the
// lone 7.0 add nothing to that count but are kept in group_lines.
TEST(prop_groups, frequency_only_and_blank_lines_form_no_group_and_do_not_count) {
  const std::vector<std::string> body{"1.0 1",   "1 1",   "   ",     "7.0",
                                      "1.0 2 3", "2 1 0", "3.0 0 1", "trailing line"};
  const result r = build(three, true, body);
  ASSERT_EQ(r.groups.size(), 2u);
  expect_group(r.groups[0], 1.0, {1}, {1.5}, {0.25});
  // 3.0 opens the row under header index 3: equal as numbers.
  expect_group(r.groups[1], 1.0, {2, 3}, {-2.0, 3.25}, {4.0, 0, 0, 16.0});
  EXPECT_EQ(r.group_lines, std::vector<std::string>(body.begin(), body.end() - 1));
}

// The rows of the first group still count: two for 2,4 and three for 1,3,5 make the five that end
// the block. Group 0 comes from the fixed set, not from this header, hence its frequency 0 instead
// of 1.
TEST(prop_groups, all_fixed_group_is_read_but_forms_no_group) {
  const result r = build(five_2_4_fixed, true,
                         {"1 2 4", "2 1 0", "4 0 1", "1 1 3 5", "1 1 0 0", "3 0 1 0", "5 0 0 1"});
  ASSERT_EQ(r.groups.size(), 2u);
  EXPECT_EQ(r.groups[0].freq, 0.0);
  expect_group(r.groups[1], 1.0, {1, 3, 5}, {1, 3, 5}, {0.25, 0, 0, 0, 1, 0, 0, 0, 16});
}

// The surplus 9s and the surplus correlations are ignored; a 9 taken as an index would be out of
// range for three parameters.
TEST(prop_groups, header_reads_at_most_lrho_indices) {
  const result r = build(three, true, {"1.0 1 2 3 9 9", "1 1 0 0 5 5", "2 0 1 0", "3 0 0 1"});
  ASSERT_EQ(r.groups.size(), 1u);
  expect_group(r.groups[0], 1.0, {1, 2, 3}, {1.5, -2.0, 3.25}, {0.25, 0, 0, 0, 4, 0, 0, 0, 16});
}

// 2.7 becomes index 2, so gvec repeats 2, which is accepted here, but its row must still open with
// 2.7. In the second block that row opens with 2. The two lines at its end bring the row count to
// three, so a short block cannot be what ends the run.
TEST(prop_groups, indices_truncate_but_rows_match_the_header_text_value) {
  const result r = build(three, true, {"1.0 2.7 2 3", "2.7 1 0 0", "2 0 1 0", "3 0 0 1"});
  ASSERT_EQ(r.groups.size(), 1u);
  expect_group(r.groups[0], 1.0, {2, 2, 3}, {-2.0, -2.0, 3.25}, {4, 0, 0, 0, 4, 0, 0, 0, 16});
  EXPECT_LIB_ERROR(build(three, true, {"1.0 2.7 3", "2 1 0", "3 0 1", "1 1", "1 1"}),
                   "Error, movraparms, PROPOSAL GROUPING");
}

struct bad_block {
  const char* name;
  std::vector<std::string> body;
  const char* message;
};

void PrintTo(const bad_block& b, std::ostream* os) { *os << b.name; }

class prop_groups_bad : public ::testing::TestWithParam<bad_block> {};

TEST_P(prop_groups_bad, ends_the_run_with_its_message) {
  EXPECT_LIB_ERROR(build(three, true, GetParam().body), GetParam().message);
}

const char* const grouping = "Error, movraparms, PROPOSAL GROUPING";
const char* const range = "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.";

// NaN is unequal to itself, so a row opened by nan cannot match its header, whereas inf matches
// and gets a range error. 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits and pass for
// parameter 1. index_above_lrho also stops short of three rows, so the range check has to come
// before the error for a short block.
INSTANTIATE_TEST_SUITE_P(
    prop_groups, prop_groups_bad,
    ::testing::Values(
        bad_block{"empty_block", {}, grouping},
        bad_block{"blank_lines_to_the_end", {"", "  ", "\t"}, grouping},
        bad_block{"file_ends_inside_a_group", {"1.0 1 2 3", "1 1 0 0", "2 0 1 0"}, grouping},
        bad_block{"too_few_rows_in_the_block", {"1.0 1", "1 1"}, grouping},
        bad_block{"row_opens_with_another_index", {"1.0 3", "4 1"}, grouping},
        bad_block{"nan_frequency", {"nan 1 2 3", "1 1 0 0", "2 0 1 0", "3 0 0 1"}, grouping},
        bad_block{"nan_index", {"1.0 nan", "nan 1"}, grouping},
        bad_block{"index_zero", {"1.0 0", "0 1", "1.0 1 2 3"}, range},
        bad_block{"index_above_lrho", {"1.0 4", "4 1"}, range},
        bad_block{"index_beyond_int", {"1.0 4294967297", "4294967297 1"}, range},
        bad_block{"infinite_index", {"1.0 inf", "inf 1"}, range}),
    [](const ::testing::TestParamInfo<bad_block>& info) { return std::string(info.param.name); });

TEST(prop_groups, report_numbers_the_groups_from_zero) {
  const setup s{{1.0, 2.0}, {0.5, 2.0}, {0, 1}};
  const result r = build(s, false, {}, true);
  std::ostringstream want;
  want << libcpp::starbox("/Prop groups//", '/') << "\n"
       << "\t\t Constructed from PROPOSAL GROUPING, if present; \n"
       << "\t\t If not, move one at a time grouping is used.\n"
       << "\t\t If rho has fixed elements, they are in Group 0\n"
       << "\t\t and not changed during the MCMC iterations.\n"
       << "\t\t PROPOSAL GROUPING correlations have been converted\n"
       << "\t\t to variances using the prop_scale vector above.\n"
       << "\t\t Frequencies are relative, not absolute.\n\n";
  for (int g = 0; g < 2; ++g) {
    const libdorl::prop_group& pg = r.groups[static_cast<std::size_t>(g)];
    // Matrices are streamed from the built groups themselves, so this pins the labels, order and
    // spacing of the report, not the matrix values.
    want << "     Group " << g << "\n\n"
         << "\t freq = " << (g == 0 ? "0" : "1") << "\n"
         << "\t gvec = " << pg.gvec << "\n"
         << "\t mean = " << pg.mean << "\n"
         << "\t Vmat = " << pg.Vmat << "\n";
  }
  EXPECT_EQ(r.report, want.str());
  EXPECT_EQ(build(s, false, {}, false).report, "");
}

} // namespace
