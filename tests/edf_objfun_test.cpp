// Distribution-function criterion against a hand-computed example. Data
// 1 3 2 5 4 with one lag stack to the columns (3,1) (2,3) (5,2) (4,5), whose
// EDF at themselves is 1/4 1/4 2/4 3/4; the simulation 2 2 4 1 stacks to
// (2,2) (4,2) (1,4), whose EDF at the data columns is 0 1/3 2/3 1, so the
// value is 1/16 + 1/144 + 1/36 + 1/16 = 23/144.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

#include "edf_objfun.h"
#include "support/ar1_model.h"
#include "support/handlers.h"
#include "support/matrix_compare.h"
#include "support/scratch_test.h"
#include "support/sync_counter.h"
#include "support/text_files.h"

namespace {

realmat row_of(std::initializer_list<double> v) {
  realmat y(1, static_cast<int>(v.size()));
  int k = 1;
  for (double x : v)
    y[k++] = x;
  return y;
}

class edf_objfun : public testsupport::scratch_test {
protected:
  void SetUp() override {
    scratch_test::SetUp();
    testsupport::write_series("edf.dat", row_of({1, 3, 2, 5, 4}));
  }

  // The criterion on the five observations, lags as set in h.
  movra::edf_objfun make(testsupport::ar1_hesk h = testsupport::ar1_hesk()) {
    h.dsn = "edf.dat";
    h.n = 5;
    testsupport::write_ar1_hesk("edf.hesk", h);
    std::ostringstream detail;
    return movra::edf_objfun("edf.hesk", detail);
  }
};

TEST_F(edf_objfun, hand_computed_example) {
  const movra::edf_objfun c = make();
  EXPECT_EQ(c.get_lag(), 1);
  EXPECT_EQ(c.get_M(), 1);
  EXPECT_TRUE(c.get_edf_dat() == row_of({0.25, 0.25, 0.5, 0.75}));
  EXPECT_NEAR(c(row_of({2, 2, 4, 1})), 23.0 / 144.0, 1e-15);
  const realmat& F = c.get_edf_sim();
  ASSERT_EQ(len(F), 4);
  EXPECT_EQ(F[1], 0.0);
  EXPECT_NEAR(F[2], 1.0 / 3.0, 1e-15);
  EXPECT_NEAR(F[3], 2.0 / 3.0, 1e-15);
  EXPECT_EQ(F[4], 1.0);

  EXPECT_TRUE(c.write_diagnostics("edf_diag.dat"));
  EXPECT_EQ(testsupport::read_file("edf_diag.dat"),
            "    t         edf_dat         edf_sim  relative error\n"
            "    2         0.25000         0.00000        -1.00000\n"
            "    3         0.25000         0.33333         0.33333\n"
            "    4         0.50000         0.66667         0.33333\n"
            "    5         0.75000         1.00000         0.33333\n");
}

TEST_F(edf_objfun, edge_values) {
  const movra::edf_objfun c = make();
  const realmat data = row_of({1, 3, 2, 5, 4});
  EXPECT_EQ(c(data), 0.0);
  // Every stacked simulation column lies above every data column.
  EXPECT_DOUBLE_EQ(c(row_of({100, 101, 102})), 0.0625 + 0.0625 + 0.25 + 0.5625);
  // Only the shares count, not the simulation's length: its stacked
  // columns twice over give the same EDF.
  EXPECT_EQ(c(row_of({2, 4, 2, 4, 2})), c(row_of({2, 4, 2})));
  EXPECT_LIB_ERROR(c(realmat(2, 5, 0.0)), "Error, edf_objfun, operator(), bad dimension");
}

TEST_F(edf_objfun, lag_is_the_largest_of_the_model) {
  struct row {
    int Lu, Lw, lag;
  };
  for (const row& r : {row{0, 0, 1}, row{2, 0, 2}, row{1, 3, 3}}) {
    testsupport::ar1_hesk h;
    h.Lu = r.Lu;
    h.Lw = r.Lw;
    const movra::edf_objfun c = make(h);
    EXPECT_EQ(c.get_lag(), r.lag) << r.Lu << " " << r.Lw;
    EXPECT_EQ(rows(c.get_Xdat()), r.lag + 1);
    EXPECT_EQ(cols(c.get_Xdat()), 5 - r.lag);
  }
}

TEST(edf_lag_stack, observation_then_its_predecessors) {
  realmat Y(2, 4);
  for (int t = 1; t <= 4; ++t) {
    Y(1, t) = t;
    Y(2, t) = 10 * t;
  }
  const realmat X = movra::lag_stack(Y, 2);
  ASSERT_EQ(rows(X), 6);
  ASSERT_EQ(cols(X), 2);
  const double want[12] = {3, 30, 2, 20, 1, 10, 4, 40, 3, 30, 2, 20};
  for (int k = 1; k <= 12; ++k)
    EXPECT_EQ(X[k], want[k - 1]) << k;
  EXPECT_TRUE(movra::lag_stack(Y, 0) == Y);
  EXPECT_LIB_ERROR(movra::lag_stack(Y, 4),
                   "Error, realmat, realmat, number of columns not positive.");
  // A lag far beyond the series leaves no column, though (lag + 1) M
  // would not fit an int.
  EXPECT_LIB_ERROR(movra::lag_stack(Y, INT_MAX / 2),
                   "Error, realmat, realmat, number of columns not positive.");
}

TEST_F(edf_objfun, rebasing_and_copies) {
  movra::edf_objfun c = make();
  c(row_of({2, 2, 4, 1}));
  libdorl::objfun_base* p = c.new_objfun();
  ASSERT_NE(p, nullptr);
  const movra::edf_objfun& copy = dynamic_cast<const movra::edf_objfun&>(*p);
  EXPECT_EQ(len(copy.get_edf_sim()), 0);
  EXPECT_MATRIX_EQ(copy.get_Xdat(), c.get_Xdat());
  EXPECT_LIB_ERROR(p->write_diagnostics("copy_diag.dat"),
                   "Error, realmat, CHECK_ALL_REALMAT_INDEXES, index out of range.");
  // Re-based on the simulation, the simulation is a perfect match.
  p->set_parms(row_of({2, 2, 4, 1}));
  EXPECT_EQ((*p)(row_of({2, 2, 4, 1})), 0.0);
  EXPECT_EQ(cols(copy.get_Xdat()), 3);
  c.delete_objfun(p);
  c.delete_objfun(nullptr);

  movra::edf_objfun d = make();
  d(row_of({5, 5, 5}));
  const realmat before = d.get_edf_sim();
  d = c;
  EXPECT_MATRIX_EQ(d.get_edf_sim(), before);
  EXPECT_MATRIX_EQ(d.get_edf_dat(), c.get_edf_dat());
}

TEST_F(edf_objfun, construction_failures) {
  EXPECT_LIB_ERROR(movra::edf_objfun c, "Error, edf_objfun, default constructor got called");
  {
    // The print switch was never read: the report is flushed all the same.
    testsupport::sync_counter buf;
    std::ostream report(&buf);
    EXPECT_LIB_ERROR(movra::edf_objfun c("no_such.hesk", report),
                     "Error, edf_objfun, cannot read parmfile");
    EXPECT_GE(buf.syncs, 1);
  }
  std::ostringstream detail;
  testsupport::ar1_hesk h;
  h.dsn = "missing.dat";
  testsupport::write_ar1_hesk("edf.hesk", h);
  EXPECT_LIB_ERROR(movra::edf_objfun c("edf.hesk", detail), "Error, edf_objfun, read_data failed");
  const movra::edf_objfun c = make();
  EXPECT_LIB_ERROR(c.write_diagnostics("no_such_dir/d.dat"),
                   "Error, edf_objfun, write_diagnostics, cannot open no_such_dir/d.dat");
}

} // namespace
