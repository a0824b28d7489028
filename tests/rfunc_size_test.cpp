// The scale function refuses, before allocating, a model whose parameter
// counts or lag records would reach the int range.
#include <gtest/gtest.h>

#include "rfunc.h"
#include "support/handlers.h"

namespace {

struct size_case {
  const char* name;
  int ly, lx, p;
  char Pt;
  int q;
  char Qt;
  int v;
  char Vt;
  int w;
  char Wt;
};

TEST(rfunc_size, oversize_models_are_refused) {
  const std::vector<size_case> cases = {
      // ly(ly+1)/2 overflows int arithmetic.
      {"packed R0", 70000, 70000, 0, 's', 0, 's', 0, 's', 0, 's'},
      // One scalar coefficient per lag, but a lag record for each.
      {"ARCH records", 1, 1, 1000000000, 's', 0, 's', 0, 's', 0, 's'},
      // M x L and M x M*L elements beyond int.
      {"diagonal ARCH", 3, 3, 1000000000, 'd', 0, 's', 0, 's', 0, 's'},
      {"full GARCH", 2, 2, 1, 's', 600000000, 'f', 0, 's', 0, 's'},
      {"leverage records", 1, 1, 1, 's', 0, 's', 100000000, 's', 0, 's'},
      {"level full", 1000, 1000, 0, 's', 0, 's', 0, 's', 3000, 'f'},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LIB_ERROR(libhesk::rfunc(c.ly, c.lx, 0, 2.0, c.p, c.Pt, c.q, c.Qt, c.v, c.Vt, c.w, c.Wt),
                     "Error, rfunc, rfunc, model too large");
  }
  // Sums beyond int with every block below it: two 'f' blocks of
  // 2 x 2 x 300000000 elements each would need 2.4e9 parameters.
  EXPECT_LIB_ERROR(libhesk::rfunc(2, 2, 0, 2.0, 300000000, 'f', 300000000, 'f', 0, 's', 0, 's'),
                   "Error, rfunc, rfunc, model too large");
}

TEST(rfunc_size, nesting_constructor_refuses_too_large_new_orders) {
  testsupport::throwing_handlers h;
  const libhesk::rfunc old(2, 2, 0, 2.0, 1, 's', 1, 's', 0, 's', 0, 's');
  EXPECT_LIB_ERROR(libhesk::rfunc(old, 2, 2, 0, 2.0, 1000000000, 'd', 1, 's', 0, 's', 0, 's'),
                   "Error, rfunc, rfunc, model too large");
}

TEST(rfunc_size, ordinary_models_are_kept) {
  testsupport::throwing_handlers h;
  const libhesk::rfunc r(3, 3, 0, 2.0, 2, 'f', 1, 'd', 1, 's', 1, 'd');
  EXPECT_EQ(r.get_lR(), 6);
  EXPECT_EQ(r.get_lRparms(), 6 + 18 + 3 + 1 + 3);
}

TEST(rfunc_size_death_test, refusal_ends_the_run_with_status_one) {
  EXPECT_EXIT(libhesk::rfunc(1, 1, 0, 2.0, 1000000000, 's', 0, 's', 0, 's', 0, 's'),
              testing::ExitedWithCode(1), "Error, rfunc, rfunc, model too large");
}

} // namespace
