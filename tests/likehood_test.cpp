// Grid-snapped likelihood: cell centres, the memory and its ring, and the
// cache file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libdorl.h"
#include "support/dev_full.h"
#include "support/gauss_model.h"
#include "support/handlers.h"
#include "support/matrices.h"
#include "support/scratch_test.h"

using testsupport::column;
using testsupport::gauss_objfun;
using testsupport::gauss_usrmod;

namespace {

// Compares bit patterns, so equal NaNs match and 0.0 differs from -0.0, unlike ==. The shapes are
// compared first because memcmp reads len(a) doubles from both matrices.
bool same_bits(const realmat& a, const realmat& b) {
  return rows(a) == rows(b) && cols(a) == cols(b) &&
         std::memcmp(xptr(a), xptr(b), sizeof(double) * static_cast<size_t>(len(a))) == 0;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed text
// comparison.
std::string file_text(const char* name) {
  std::ifstream is(name);
  std::stringstream ss;
  ss << is.rdbuf();
  return ss.str();
}

} // namespace

TEST(grid_likehood, snaps_to_cell_centres) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  libdorl::grid_likehood lik(m, f, column({0.5}));
  // With width 0.5 the quotient is cut toward zero and half a cell is added away from zero: 2.2 /
  // 0.5 = 4.4 gives 4.5 * 0.5 = 2.25. An edge thus moves outward, 0.5 to 0.75 and -0.5 to -0.75,
  // and both zeros go to 0.25. Once the cell number comes close to the limit of a 32-bit int the
  // value is left as it is: 1073741822.0 is cell 2147483644 and still snaps, 1073741822.5 is cell
  // 2147483645 and does not.
  const std::vector<std::pair<double, double>> cases = {
      {0.3, 0.25},
      {-0.3, -0.25},
      {0.0, 0.25},
      {-0.0, 0.25},
      {0.5, 0.75},
      {-0.5, -0.75},
      {1.0e10, 1.0e10},
      {-1.0e10, -1.0e10},
      {2.2, 2.25},
      {-1.2, -1.25},
      {1073741822.0, 1073741822.25},
      {-1073741822.9, -1073741822.75},
      {-1073741823.0, -1073741823.0},
      {1073741822.5, 1073741822.5},
  };
  for (const auto& c : cases) {
    realmat r = column({c.first});
    lik.get_grid(r);
    EXPECT_EQ(r[1], c.second) << "x = " << c.first;
    EXPECT_FALSE(std::signbit(r[1]) && c.second > 0);
  }
  // NaN belongs to no cell and must pass through unchanged, without an error.
  realmat n = column({std::nan("")});
  lik.get_grid(n);
  EXPECT_TRUE(std::isnan(n[1]));
}

TEST(grid_likehood, snaps_every_column_by_row_width) {
  gauss_usrmod m(2);
  gauss_objfun f(column({0, 0}), column({1, 1}));
  // Row i is snapped with width i, whatever the column: 0.3 becomes 0.25 under width 0.5 but 1.0
  // under width 2.0, and 4.0, an edge of both grids, becomes 4.25 and 5.0.
  libdorl::grid_likehood lik(m, f, column({0.5, 2.0}));
  realmat r(2, 3);
  r(1, 1) = 0.3;
  r(2, 1) = 0.3;
  r(1, 2) = -1.1;
  r(2, 2) = -1.1;
  r(1, 3) = 4.0;
  r(2, 3) = 4.0;
  lik.get_grid(r);
  EXPECT_EQ(r(1, 1), 0.25);
  EXPECT_EQ(r(2, 1), 1.0);
  EXPECT_EQ(r(1, 2), -1.25);
  EXPECT_EQ(r(2, 2), -1.0);
  EXPECT_EQ(r(1, 3), 4.25);
  EXPECT_EQ(r(2, 3), 5.0);

  // Three rows against two widths: the third row has no width to be snapped with.
  realmat tall(3, 1, 0.1);
  EXPECT_LIB_ERROR(lik.get_grid(tall),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
  EXPECT_EQ(tall[1], 0.1); // nothing changed before the report
}

TEST(grid_likehood, refuses_wrong_shapes) {
  gauss_usrmod m(2);
  gauss_objfun f(column({0, 0}), column({1, 1}));
  EXPECT_LIB_ERROR(libdorl::grid_likehood(m, f, column({0.5})),
                   "Error, grid_likehood, wrong dimensions");
  // The right number of widths is not enough; they must form a column. In the same way the 2 by 2
  // rho below has the right number of rows but is refused for its second column.
  EXPECT_LIB_ERROR(libdorl::grid_likehood(m, f, realmat(1, 2, 0.5)),
                   "Error, grid_likehood, wrong dimensions");
  libdorl::grid_likehood lik(m, f, column({0.5, 0.5}));
  EXPECT_EQ(lik.len_rho(), 2);
  EXPECT_EQ(lik.len_stats(), 2);
  realmat stats;
  EXPECT_LIB_ERROR(lik(realmat(2, 2, 0.0), stats),
                   "Error, grid_likehood, operator(), rho has wrong dimensions");
  EXPECT_LIB_ERROR(lik(column({1, 2, 3}), stats),
                   "Error, grid_likehood, operator(), rho has wrong dimensions");
}

TEST(grid_likehood, one_simulation_per_cell) {
  gauss_usrmod m(2);
  gauss_objfun f(column({1.0, -1.0}), column({1.0, 2.0}));
  libdorl::grid_likehood lik(m, f, column({0.5, 0.5}));
  realmat s1, s2;
  // Both points lie in the cell [0, 0.5) x [0, 0.5), so the second call is answered from memory
  // with the value and statistics of the first.
  const density_value a = lik(column({0.30, 0.40}), s1);
  const density_value b = lik(column({0.49, 0.26}), s2);
  EXPECT_EQ(m.sims, 1);
  EXPECT_TRUE(a.nonzero);
  EXPECT_EQ(a.log_value, b.log_value);
  EXPECT_TRUE(same_bits(s1, s2));
  // The value is the criterion at the centre (0.25, 0.25), the statistics
  // those of the simulation there.
  EXPECT_DOUBLE_EQ(a.log_value, -(0.5 * 0.75 * 0.75 + 0.5 * (1.25 / 2) * (1.25 / 2)));
  EXPECT_EQ(s1[1], 0.25);
  EXPECT_EQ(s1[2], 0.25);
  // 0.51 crosses the edge at 0.5 in the first element only, which is enough to make a new cell and
  // a second simulation.
  lik(column({0.51, 0.26}), s2);
  EXPECT_EQ(m.sims, 2);
}

TEST(grid_likehood, ring_forgets_the_oldest_centre) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1e6}));
  libdorl::grid_likehood lik(m, f, column({1.0}));
  realmat s;
  // Each k + 0.5 is already the centre of its own cell of width 1, so the loop fills all 250000
  // places, oldest centre 0.5, without a single hit.
  for (int k = 0; k < 250000; ++k)
    lik(column({k + 0.5}), s);
  EXPECT_EQ(m.sims, 250000);
  // 0.7 snaps to 0.5, the oldest centre. This hit does not renew it: the next new centre still
  // pushes it out, so the order is that of insertion and not of last use.
  lik(column({0.7}), s);
  EXPECT_EQ(m.sims, 250000);  // still remembered
  lik(column({250000.5}), s); // the 250001st centre pushes out the first
  EXPECT_EQ(m.sims, 250001);
  // 1.5 was the second centre stored, so finding it shows that only one entry was dropped.
  lik(column({1.5}), s);
  EXPECT_EQ(m.sims, 250001);
  // 0.2 snaps to the forgotten 0.5 and is simulated again, which takes the place of another entry;
  // the size therefore stays at 250000.
  lik(column({0.2}), s);
  EXPECT_EQ(m.sims, 250002);
  realmat c;
  lik.get_cache(c);
  EXPECT_EQ(cols(c), 250000);
}

TEST(grid_likehood, zero_likelihoods_are_remembered_and_reported) {
  gauss_usrmod m(1);
  // The test applies to the snapped point: 11.2 is simulated at 11.5, which is above 10.
  m.fail = [](const realmat& r) { return r[1] > 10.0; };
  gauss_objfun f(column({0}), column({1}));
  libdorl::grid_likehood lik(m, f, column({1.0}));
  realmat s(3, 3, 5.0);
  // The second pass is answered from memory and must look just like the first: same message, same
  // value and a 1 by 1 zero for the statistics, whatever shape s had before.
  for (int pass = 0; pass < 2; ++pass) {
    testing::internal::CaptureStderr();
    const density_value d = lik(column({11.2}), s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Here it is\n");
    EXPECT_FALSE(d.nonzero);
    EXPECT_EQ(d.log_value, -DBL_MAX);
    ASSERT_EQ(rows(s), 1);
    ASSERT_EQ(cols(s), 1);
    EXPECT_EQ(s[1], 0.0);
  }
  EXPECT_EQ(m.sims, 1);

  // Here the simulation succeeds and the criterion is NaN. That also counts as a zero likelihood,
  // but the statistics of the centre 2.5 are kept.
  f.nan_value = true;
  testing::internal::CaptureStderr();
  const density_value d = lik(column({2.2}), s);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "I do not like what you returned nan\nHere it is\n");
  EXPECT_FALSE(d.nonzero);
  EXPECT_EQ(d.log_value, -DBL_MAX);
  EXPECT_EQ(s[1], 2.5); // the simulation's own statistics
}

TEST(grid_likehood, nan_candidate_is_a_zero_likelihood_outside_the_memory) {
  gauss_usrmod m(2);
  gauss_objfun f(column({0, 0}), column({1, 1}));
  libdorl::grid_likehood lik(m, f, column({1.0, 1.0}));
  realmat s;
  testing::internal::CaptureStderr();
  // One NaN element is enough: the model is not run and nothing is stored. The statistics come
  // back as zeros of length len_stats(), unlike the 1 by 1 zero of a failed simulation.
  const density_value d = lik(column({0.5, std::nan("")}), s);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Here it is\n");
  EXPECT_FALSE(d.nonzero);
  EXPECT_EQ(d.log_value, -DBL_MAX);
  EXPECT_EQ(m.sims, 0);
  ASSERT_EQ(rows(s), 2);
  EXPECT_EQ(s[1], 0.0);
  EXPECT_EQ(s[2], 0.0);
  realmat c;
  lik.get_cache(c);
  EXPECT_EQ(len(c), 0);
}

TEST(grid_likehood, cache_file_round_trips_bit_for_bit) {
  gauss_usrmod m(2);
  gauss_objfun f(column({0.3, -0.7}), column({1.1, 0.9}));
  m.fail = [](const realmat& r) { return r[1] > 3.0; };
  libdorl::grid_likehood lik(m, f, column({0.1, 0.3}));
  realmat s;
  // The first and last points share the first element of their centre, so their order in the cache
  // rests on the second element. The point with 3.5 makes the simulation fail and puts a
  // remembered failure into the file.
  const std::vector<std::vector<double>> pts = {
      {0.37, -1.1}, {-2.03, 0.2}, {1.0 / 3.0, 2.0 / 3.0}, {3.5, 0.0}, {-0.01, -0.01}, {0.37, 5.0}};
  testing::internal::CaptureStderr();
  for (const auto& p : pts)
    lik(column(p), s);
  testing::internal::GetCapturedStderr();
  realmat before;
  lik.get_cache(before);
  // A column holds the centre, the criterion and the statistics, here 2 + 1 + 2 rows, and there is
  // one column for each of the six distinct cells.
  ASSERT_EQ(rows(before), 5);
  ASSERT_EQ(cols(before), 6);
  for (int j = 2; j <= 6; ++j) { // ascending keys, first element most significant
    const bool lt = before(1, j - 1) < before(1, j) ||
                    (before(1, j - 1) == before(1, j) && before(2, j - 1) < before(2, j));
    EXPECT_TRUE(lt) << "column " << j;
  }

  const char* name = "likehood_roundtrip.dat";
  EXPECT_TRUE(lik.write_cache(name));
  gauss_usrmod m2(2);
  m2.fail = m.fail;
  libdorl::grid_likehood fresh(m2, f, column({0.1, 0.3}));
  EXPECT_TRUE(fresh.read_cache(name));
  EXPECT_EQ(m2.sims, 1); // the check of the first column only
  realmat after;
  fresh.get_cache(after);
  // Bit equality needs the text to carry enough digits to restore each double exactly; a shorter
  // format would shift keys such as multiples of 0.1 and turn hits into misses.
  EXPECT_TRUE(same_bits(before, after));

  // The loaded centres are hits.
  fresh(column({0.37, -1.1}), s);
  EXPECT_EQ(m2.sims, 1);
}

// A simulation whose statistics are not all finite is remembered, written
// and read back like any other: the words the writer uses for NaN and
// infinity are read, so no part of the memory is lost.
TEST(grid_likehood, cache_with_non_finite_statistics_reads_back_whole) {
  // Puts NaN or -inf into the statistics, depending on the first parameter. The using declaration
  // keeps the base overloads of gen_sim visible, which the override would otherwise hide.
  struct odd_usrmod : gauss_usrmod {
    odd_usrmod() : gauss_usrmod(2) {}
    using gauss_usrmod::gen_sim;
    bool gen_sim(realmat& sim, realmat& stats) override {
      const bool ok = gauss_usrmod::gen_sim(sim, stats);
      if (rho_[1] > 1.0)
        stats[2] = std::nan("");
      if (rho_[1] < -1.0)
        stats[1] = -HUGE_VAL;
      return ok;
    }
  };
  odd_usrmod m;
  gauss_objfun f(column({0.3, -0.7}), column({1.1, 0.9}));
  libdorl::grid_likehood lik(m, f, column({0.5, 0.5}));
  // With width 0.5 the first elements snap to 0.25, 1.75, -1.75 and 2.75, giving one finite set of
  // statistics, two with NaN and one with -inf. The column with -inf has the smallest key, so it
  // is the one recomputed on reading.
  const std::vector<std::vector<double>> pts = {{0.1, 0.2}, {1.6, -0.4}, {-1.6, 0.9}, {2.7, 2.7}};
  std::vector<realmat> stats(pts.size());
  std::vector<double> values;
  for (size_t k = 0; k < pts.size(); ++k)
    values.push_back(lik(column(pts[k]), stats[k]).log_value);
  realmat before;
  lik.get_cache(before);

  const char* name = "likehood_non_finite.dat";
  ASSERT_TRUE(lik.write_cache(name));
  EXPECT_NE(file_text(name).find("\nnan\n"), std::string::npos);
  EXPECT_NE(file_text(name).find("\n-inf\n"), std::string::npos);
  odd_usrmod m2;
  libdorl::grid_likehood fresh(m2, f, column({0.5, 0.5}));
  ASSERT_TRUE(fresh.read_cache(name));
  EXPECT_EQ(m2.sims, 1); // the check of the first column only
  realmat after;
  fresh.get_cache(after);
  ASSERT_EQ(len(after), len(before));
  for (int k = 1; k <= len(before); ++k) {
    // The text says only that a value is NaN, so its bits need not survive; the other values, -inf
    // included, must match bit for bit.
    if (std::isnan(before[k])) {
      EXPECT_TRUE(std::isnan(after[k])) << k;
    } else {
      EXPECT_EQ(std::memcmp(&before[k], &after[k], sizeof(double)), 0) << k;
    }
  }
  for (size_t k = 0; k < pts.size(); ++k) {
    realmat s;
    EXPECT_EQ(fresh(column(pts[k]), s).log_value, values[k]) << k;
    ASSERT_EQ(len(s), 2);
    for (int j = 1; j <= 2; ++j) {
      if (std::isnan(stats[k][j])) {
        EXPECT_TRUE(std::isnan(s[j])) << k;
      } else {
        EXPECT_EQ(s[j], stats[k][j]) << k;
      }
    }
  }
  EXPECT_EQ(m2.sims, 1); // every lookup a hit
}

TEST(grid_likehood, cache_that_disagrees_is_refused_whole) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  // Its centre is 1.0 instead of 0, so at the first key, 0.25, the file holds 0.5 * 0.75 * 0.75 =
  // 0.28125 where f gives 0.03125.
  gauss_objfun other(column({1.0}), column({1}));
  libdorl::grid_likehood a(m, other, column({0.5}));
  realmat s;
  a(column({0.1}), s);
  a(column({0.6}), s);
  const char* name = "likehood_other.dat";
  ASSERT_TRUE(a.write_cache(name));

  libdorl::grid_likehood b(m, f, column({0.5}));
  b(column({0.6}), s); // b's own memory must survive the refusal
  realmat mine;
  b.get_cache(mine);
  {
    testsupport::warning_log log;
    EXPECT_FALSE(b.read_cache(name));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Warning, likehood, cache read in does not agree with model");
  }
  realmat after;
  b.get_cache(after);
  EXPECT_TRUE(same_bits(mine, after));

  // Wrong row count, and a matrix checked in memory.
  EXPECT_LIB_WARN(b.set_cache(realmat(2, 3, 0.0)),
                  "Warning, likehood, cache read in has wrong row length");
  // Within the relative tolerance 0.001 the first column agrees.
  realmat close(3, 1);
  // Rows are key, criterion and statistic. The criterion is stored as a positive number, the
  // negative of log_value: 0.03125 for key 0.25. A factor of 1.0009 is within the tolerance and
  // 1.0011 is not.
  close[1] = 0.25;
  close[2] = 0.5 * 0.25 * 0.25 * (1 + 0.0009);
  close[3] = 0.25;
  EXPECT_TRUE(b.set_cache(close));
  close[2] = 0.5 * 0.25 * 0.25 * (1 + 0.0011);
  EXPECT_LIB_WARN(b.set_cache(close), "Warning, likehood, cache read in does not agree with model");
  // A remembered failure agrees only with DBL_MAX.
  m.fail = [](const realmat& r) { return r[1] > 10.0; };
  // Key 20 makes the simulation fail, so the expected criterion is DBL_MAX. The statistic 123 does
  // not stand in the way of agreement.
  realmat failed(3, 1);
  failed[1] = 20.0;
  failed[2] = DBL_MAX;
  failed[3] = 123.0;
  EXPECT_TRUE(b.set_cache(failed));
  failed[2] = 1.0;
  EXPECT_LIB_WARN(b.set_cache(failed),
                  "Warning, likehood, cache read in does not agree with model");
}

// Only the first column is checked: a bad first column refuses columns that
// would agree, and ncols limits how many columns are loaded.
TEST(grid_likehood, first_column_decides_for_the_whole_cache) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  // Columns (key, obj, stats) for keys 0.25, 0.75, 1.25, with the values the
  // criterion c(x) = x^2/2 gives there, except a wrong obj in column 1.
  realmat c(3, 3);
  const double key[3] = {0.25, 0.75, 1.25};
  for (int i = 1; i <= 3; ++i) {
    c(1, i) = key[i - 1];
    c(2, i) = 0.5 * key[i - 1] * key[i - 1];
    c(3, i) = key[i - 1];
  }
  // The right value is 0.25 * 0.25 / 2 = 0.03125. Columns 2 and 3 stay correct, so a load that
  // skipped only the bad column would leave two entries instead of none.
  c(2, 1) = 5.0;
  libdorl::grid_likehood lik(m, f, column({0.5}));
  EXPECT_LIB_WARN(lik.set_cache(c), "Warning, likehood, cache read in does not agree with model");
  realmat got;
  lik.get_cache(got);
  EXPECT_EQ(len(got), 0);
  EXPECT_EQ(m.sims, 1); // the fresh evaluation of column 1 only

  c(2, 1) = 0.03125;
  // With ncols 2 the third column is ignored, though the matrix holds it.
  EXPECT_TRUE(lik.set_cache(c, 2));
  lik.get_cache(got);
  ASSERT_EQ(cols(got), 2);
  EXPECT_EQ(got(1, 2), 0.75);
  EXPECT_TRUE(lik.set_cache(c));
  lik.get_cache(got);
  EXPECT_EQ(cols(got), 3);
}

TEST(grid_likehood, cache_from_other_widths_keeps_its_keys) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  libdorl::grid_likehood coarse(m, f, column({1.0}));
  realmat s;
  coarse(column({0.2}), s); // centre 0.5
  coarse(column({1.2}), s); // centre 1.5
  const char* name = "likehood_widths.dat";
  ASSERT_TRUE(coarse.write_cache(name));

  gauss_usrmod m2(1);
  libdorl::grid_likehood fine(m2, f, column({0.25}));
  EXPECT_TRUE(fine.read_cache(name));
  realmat c;
  fine.get_cache(c);
  // Loaded keys are kept as they stand and are not snapped to the new grid: 0.5 would otherwise
  // have become 0.625.
  EXPECT_EQ(c(1, 1), 0.5);
  EXPECT_EQ(c(1, 2), 1.5);
  // Clears the simulation spent on checking the first column, so that the counts below are those
  // of the lookups alone.
  m2.sims = 0;
  fine(column({1.4}), s); // centre 1.375: new
  EXPECT_EQ(m2.sims, 1);
  // The loaded key 1.5 is an edge of the grid of width 0.25, since 1.5 / 0.25 = 6 exactly, so no
  // candidate snaps to it and the loaded entry is not found.
  fine(column({1.5}), s); // centre 1.625: new as well
  EXPECT_EQ(m2.sims, 2);
  fine(column({0.4}), s); // centre 0.375
  EXPECT_EQ(m2.sims, 3);
  fine.get_cache(c);
  // The two loaded columns and the three new centres 0.375, 1.375 and 1.625.
  EXPECT_EQ(cols(c), 5);

  // With width 3 the loaded key 1.5 is the centre of the cell [0, 3).
  gauss_usrmod m3(1);
  libdorl::grid_likehood wide(m3, f, column({3.0}));
  EXPECT_TRUE(wide.read_cache(name));
  m3.sims = 0;
  realmat s3;
  const density_value d = wide(column({1.0}), s3);
  EXPECT_EQ(m3.sims, 0);
  EXPECT_EQ(d.log_value, -(0.5 * 1.5 * 1.5));
  EXPECT_EQ(s3[1], 1.5);
}

TEST(grid_likehood, write_cache_reports_failures) {
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  libdorl::grid_likehood lik(m, f, column({1.0}));
  const char* name = "likehood_empty.dat";
  // An empty memory counts as a failed write even though the file is made, holding just the row
  // and column counts, both zero. Reading such a file fails as well.
  EXPECT_FALSE(lik.write_cache(name));
  EXPECT_EQ(file_text(name), "0\n0\n");
  // Starts out filled, to show that get_cache empties its argument when there is nothing to
  // return.
  realmat c(2, 2, 1.0);
  lik.get_cache(c);
  EXPECT_EQ(len(c), 0);
  EXPECT_FALSE(lik.read_cache(name));

  realmat s;
  lik(column({0.3}), s);
  EXPECT_FALSE(lik.write_cache("no_such_directory/cache.dat"));
  EXPECT_FALSE(lik.read_cache("no_such_directory/cache.dat"));
  {
    testsupport::warning_log log; // the matrix writer may warn as well
    EXPECT_FALSE(lik.write_cache("/dev/full"));
  }
}

// A cache file on a device that takes no data: a memory small enough to stay
// in the stream's buffer fails only at the close, a large one while its
// columns are written (the matrix writer then says so); either way the write
// is reported as failed, for the caller to warn.
class grid_likehood_full : public testsupport::scratch_test {};

TEST_F(grid_likehood_full, write_cache_fails_on_a_full_device) {
  if (!testsupport::have_dev_full())
    GTEST_SKIP() << "no /dev/full on this system";
  // The link gives the device an ordinary file name, so write_cache opens it like any other cache
  // file.
  std::filesystem::create_symlink("/dev/full", "cache.dat");
  gauss_usrmod m(1);
  gauss_objfun f(column({0}), column({1}));
  libdorl::grid_likehood lik(m, f, column({1.0}));
  realmat s;
  lik(column({0.3}), s);
  {
    testsupport::warning_log log;
    EXPECT_FALSE(lik.write_cache("cache.dat"));
    EXPECT_TRUE(log.messages().empty());
  }
  // The failed write left the memory intact, and the same contents go to a real file without
  // trouble.
  EXPECT_TRUE(lik.write_cache("cache_ok.dat"));

  // These centres join 0.5 from above, so the file is far larger than the stream's buffer.
  for (int k = 1; k <= 2000; ++k) // 2000 cells of 3 rows: 144 kB of text
    lik(column({k + 0.5}), s);
  {
    testsupport::warning_log log;
    EXPECT_FALSE(lik.write_cache("cache.dat"));
    ASSERT_EQ(log.messages().size(), 1u);
    // rfind with position 0 tests for a prefix; the count after it depends on how much was written
    // before the failure.
    EXPECT_EQ(log.messages()[0].rfind("Warning, realmat, vecwrite, write failed, cnt = ", 0), 0u)
        << log.messages()[0];
  }
  EXPECT_TRUE(lik.write_cache("cache_ok.dat"));
  libdorl::grid_likehood back(m, f, column({1.0}));
  EXPECT_TRUE(back.read_cache("cache_ok.dat"));
  realmat a, b;
  lik.get_cache(a);
  back.get_cache(b);
  EXPECT_TRUE(same_bits(a, b));
}
