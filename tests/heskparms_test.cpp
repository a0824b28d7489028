// HESK parameter records: defined defaults, deep copies, and the tests
// behind the guarded setters of the parameter file object.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "heskparms.h"
#include "parmfile.h"
#include "support/handlers.h"
#include "support/hesk_records.h"

namespace {

const double nan_v = std::numeric_limits<double>::quiet_NaN();
const double inf_v = std::numeric_limits<double>::infinity();

hesk::optparms good_opt() { return testsupport::opt_record(); }

hesk::datparms good_dat() {
  hesk::datparms dp = testsupport::data_record(2, 100, 5);
  dp.cond = 0;
  dp.reread = false;
  dp.dsn = "data.dat";
  dp.fields = intvec("1,2");
  return dp;
}

hesk::tranparms good_tran() {
  hesk::tranparms tp = testsupport::identity_tran(2, false, false, 2.0);
  // The mean is set to 0.5 and not 0 so that the copy test can tell a kept value from a default
  // one.
  tp.mean = realmat(2, 1, 0.5);
  return tp;
}

TEST(hesk_parms, default_construction_zeroes_every_field) {
  // A const object without an initializer compiles only if the record's own constructor or member
  // initializers set the fields, so the declaration is itself part of the check.
  const hesk::optparms op;
  EXPECT_TRUE(op.pname.empty());
  EXPECT_EQ(op.heskver, 0.0);
  EXPECT_EQ(op.itmax0, 0);
  EXPECT_EQ(op.itmax1, 0);
  EXPECT_EQ(op.toler, 0.0);
  EXPECT_FALSE(op.print);
  EXPECT_EQ(op.task, 0);
  EXPECT_EQ(op.extra, 0);
  EXPECT_EQ(op.sfac, 0.0);
  EXPECT_EQ(op.iseed, 0);
  EXPECT_EQ(op.ngrid, 0);
  EXPECT_FALSE(op.kilse);

  const hesk::datparms dp;
  EXPECT_EQ(dp.M, 0);
  EXPECT_EQ(dp.n, 0);
  EXPECT_EQ(dp.drop, 0);
  EXPECT_EQ(dp.cond, 0);
  EXPECT_FALSE(dp.reread);
  EXPECT_TRUE(dp.dsn.empty());
  EXPECT_EQ(len(dp.fields), 0);

  const hesk::tranparms tp;
  EXPECT_FALSE(tp.useold);
  EXPECT_FALSE(tp.diag);
  EXPECT_EQ(tp.squash, 0);
  EXPECT_EQ(tp.inflec, 0.0);
  EXPECT_EQ(len(tp.mean), 0);
  EXPECT_EQ(len(tp.variance), 0);
}

TEST(hesk_parms, copies_are_deep) {
  const hesk::datparms dp = good_dat();
  // The copy constructor is tried here and assignment below, each on members that own storage.
  // Writing through the copy would show in the original if a buffer were shared.
  hesk::datparms c(dp);
  c.fields[1] = 9;
  c.dsn[0] = 'X';
  EXPECT_EQ(dp.fields[1], 1);
  EXPECT_EQ(dp.dsn, "data.dat");

  const hesk::tranparms tp = good_tran();
  hesk::tranparms t2;
  t2 = tp;
  t2.mean[1] = -3.0;
  t2.variance(1, 2) = 7.0;
  EXPECT_EQ(tp.mean[1], 0.5);
  EXPECT_EQ(tp.variance(1, 2), 0.0);
  EXPECT_EQ(t2.inflec, 2.0);
}

// A change to a valid record and whether the setter must accept it.
template <class Record> struct record_case {
  const char* name;
  // Called on a copy of the good record, so cases stay independent of one another and each differs
  // from a valid record by its own change alone.
  std::function<void(Record&)> change;
  bool ok;
};

// Applies each change to the good record and hands it to the setter of a
// fresh parameter file: an accepted record is stored (stored checks it), a
// refused one ends with message and leaves the member empty (empty checks).
template <class Record, class Set, class Stored, class Empty>
void check_setter(const std::vector<record_case<Record>>& cases, const Record& good, Set set,
                  const char* message, Stored stored, Empty empty) {
  for (const record_case<Record>& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object per case means the empty check after a refusal sees default values and not a
    // record stored by an earlier case.
    hesk::parmfile pf;
    Record r = good;
    c.change(r);
    if (c.ok) {
      testsupport::throwing_handlers h;
      set(pf, r);
      stored(pf, r);
    } else {
      EXPECT_LIB_ERROR(set(pf, r), message);
      empty(pf);
    }
  }
}

using opt_case = record_case<hesk::optparms>;
using dat_case = record_case<hesk::datparms>;
using tran_case = record_case<hesk::tranparms>;

TEST(hesk_parms, optimization_record_test) {
  // The cases place the limits: pname has 10 characters, blanks included; task goes up to 6 and,
  // like extra, may not be -1; toler and sfac must be finite and not 0; ngrid may not be 0. NaN
  // gets its own cases because ordered comparisons with it are false, so a test written as toler
  // <= 0 would let it through.
  const std::vector<opt_case> cases = {
      {"unchanged", [](hesk::optparms&) {}, true},
      {"pname 9", [](hesk::optparms& o) { o.pname = "123456789"; }, false},
      {"pname 11", [](hesk::optparms& o) { o.pname = "12345678901"; }, false},
      {"pname blanks", [](hesk::optparms& o) { o.pname = "          "; }, true},
      {"heskver 9.000001", [](hesk::optparms& o) { o.heskver = 9.000001; }, false},
      {"heskver NaN", [](hesk::optparms& o) { o.heskver = nan_v; }, false},
      {"toler 0", [](hesk::optparms& o) { o.toler = 0.0; }, false},
      {"toler NaN", [](hesk::optparms& o) { o.toler = nan_v; }, false},
      {"toler inf", [](hesk::optparms& o) { o.toler = inf_v; }, false},
      {"task -1", [](hesk::optparms& o) { o.task = -1; }, false},
      {"task 7", [](hesk::optparms& o) { o.task = 7; }, false},
      {"task 6", [](hesk::optparms& o) { o.task = 6; }, true},
      {"extra -1", [](hesk::optparms& o) { o.extra = -1; }, false},
      {"sfac 0", [](hesk::optparms& o) { o.sfac = 0.0; }, false},
      {"sfac NaN", [](hesk::optparms& o) { o.sfac = nan_v; }, false},
      {"sfac inf", [](hesk::optparms& o) { o.sfac = inf_v; }, false},
      {"ngrid 0", [](hesk::optparms& o) { o.ngrid = 0; }, false},
  };
  check_setter(
      cases, good_opt(), [](hesk::parmfile& pf, const hesk::optparms& op) { pf.set_optparms(op); },
      "Error, parmfile, set_optparms, bad input",
      [](const hesk::parmfile& pf, const hesk::optparms& op) {
        EXPECT_EQ(pf.get_optparms().pname, op.pname);
        EXPECT_EQ(pf.get_optparms().task, op.task);
      },
      [](const hesk::parmfile& pf) { EXPECT_TRUE(pf.get_optparms().pname.empty()); });
}

TEST(hesk_parms, data_record_test) {
  // drop has to be at least 4 and below n, so drop 4 with n 5 is the tightest pair accepted. cond
  // may equal n but not exceed it.
  const std::vector<dat_case> cases = {
      {"unchanged", [](hesk::datparms&) {}, true},
      {"M 0", [](hesk::datparms& d) { d.M = 0; }, false},
      {"n 0", [](hesk::datparms& d) { d.n = 0; }, false},
      {"drop 3", [](hesk::datparms& d) { d.drop = 3; }, false},
      {"drop 4 n 5",
       [](hesk::datparms& d) {
         d.drop = 4;
         d.n = 5;
       },
       true},
      {"drop n", [](hesk::datparms& d) { d.drop = d.n; }, false},
      {"cond n", [](hesk::datparms& d) { d.cond = d.n; }, true},
      {"cond n+1", [](hesk::datparms& d) { d.cond = d.n + 1; }, false},
      // The data matrix M x n must stay within int.
      {"M n too large",
       [](hesk::datparms& d) {
         // INT_MAX / 2 + 1 is 1073741824, and twice that is 2147483648, one more than an int can
         // hold. The product has to be tested without forming it in int, where the overflow is
         // undefined.
         d.M = 2;
         d.n = INT_MAX / 2 + 1;
       },
       false},
      {"M n just fits",
       [](hesk::datparms& d) {
         // Twice 1073741822 is 2147483644, which stays below INT_MAX and is accepted.
         d.M = 2;
         d.n = INT_MAX / 2 - 1;
       },
       true},
  };
  check_setter(
      cases, good_dat(), [](hesk::parmfile& pf, const hesk::datparms& dp) { pf.set_datparms(dp); },
      "Error, parmfile, set_datparms, bad input",
      [](const hesk::parmfile& pf, const hesk::datparms& dp) {
        // fields[2] keeps the value 2 from good_dat in each case, which shows that the vector
        // member is stored along with the numbers.
        EXPECT_EQ(pf.get_datparms().n, dp.n);
        EXPECT_EQ(pf.get_datparms().fields[2], 2);
      },
      [](const hesk::parmfile& pf) { EXPECT_EQ(pf.get_datparms().M, 0); });
}

TEST(hesk_parms, transform_record_test) {
  // NaN and infinity are planted in the second element of mean and at (2, 1) of variance, so a
  // setter that looked only at the first element would fail. squash 7 is accepted, so the setter
  // does not hold it to a small range.
  const std::vector<tran_case> cases = {
      {"unchanged", [](hesk::tranparms&) {}, true},
      {"flags set",
       [](hesk::tranparms& t) {
         t.useold = true;
         t.diag = true;
         t.squash = 7;
       },
       true},
      {"inflec 0", [](hesk::tranparms& t) { t.inflec = 0.0; }, false},
      {"inflec NaN", [](hesk::tranparms& t) { t.inflec = nan_v; }, false},
      {"inflec inf", [](hesk::tranparms& t) { t.inflec = inf_v; }, false},
      {"mean empty", [](hesk::tranparms& t) { t.mean = realmat(); }, false},
      {"variance empty", [](hesk::tranparms& t) { t.variance = realmat(); }, false},
      {"mean NaN", [](hesk::tranparms& t) { t.mean[2] = nan_v; }, false},
      {"variance inf", [](hesk::tranparms& t) { t.variance(2, 1) = -inf_v; }, false},
      // Sizes are not compared with M.
      {"mean 3 x 1", [](hesk::tranparms& t) { t.mean = realmat(3, 1, 0.0); }, true},
  };
  check_setter(
      cases, good_tran(),
      [](hesk::parmfile& pf, const hesk::tranparms& tp) { pf.set_tranparms(tp); },
      "Error, parmfile, set_tranparms, bad input",
      [](const hesk::parmfile& pf, const hesk::tranparms& tp) {
        EXPECT_EQ(pf.get_tranparms().mean, tp.mean);
        EXPECT_EQ(pf.get_tranparms().squash, tp.squash);
      },
      [](const hesk::parmfile& pf) {
        EXPECT_EQ(len(pf.get_tranparms().mean), 0);
        EXPECT_EQ(pf.get_tranparms().inflec, 0.0);
      });
}

TEST(hesk_parms, failed_setter_keeps_the_previous_record) {
  testsupport::throwing_handlers h;
  hesk::parmfile pf;
  pf.set_tranparms(good_tran());
  hesk::tranparms bad = good_tran();
  // 5.0 is acceptable by itself; the empty variance is what gets the record refused. A setter that
  // copied fields before it finished testing would leave inflec at 5.
  bad.inflec = 5.0;
  bad.variance = realmat();
  EXPECT_LIB_ERROR(pf.set_tranparms(bad), "Error, parmfile, set_tranparms, bad input");
  EXPECT_EQ(pf.get_tranparms().inflec, 2.0);
  // Four elements are the 2 x 2 variance of good_tran, and not the empty one of the refused
  // record.
  EXPECT_EQ(len(pf.get_tranparms().variance), 4);
}

} // namespace
