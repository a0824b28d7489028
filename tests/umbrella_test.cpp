// Each library is used through its umbrella header alone: this program
// includes nothing else, and names one declaration of every public header,
// so a header missing from an umbrella fails to compile here. The upper
// libraries have programs of their own (umbrella_hesksrc_test,
// umbrella_movrasrc_test), since their links differ and movrasrc.h
// includes hesksrc.h.
#include "libdorl.h"
#include "libhesk.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// Nearly all of the checking happens at compile time: a missing header leaves a name undeclared
// and the build stops. The calls inside decltype are unevaluated, so their functions never run and
// need no definition at link time; only the three matrix inversions near the middle are really
// executed.
TEST(umbrella, every_public_header_is_reachable) {
  // Null is enough here because p appears only in unevaluated calls and is never dereferenced. As
  // named non-const variables, p and n can stand for parameters taken by value or by reference.
  double* p = nullptr;
  int n = 0;
  std::string line;
  // Being const, this matrix fits only parameters that leave their argument unmodified; arguments
  // that may be written are given as std::declval<realmat&>() instead, which is legal only in
  // unevaluated code.
  const realmat a;
  // Subsystem 1.
  using liberr_t = decltype(liberr::warn(std::string()));
  using ran_t = decltype(libcpp::ran(n));
  using unsk_t = decltype(libcpp::unsk(n));
  using gchirv_t = decltype(libcpp::gchirv(1.0, n));
  using starbox_t = decltype(libcpp::starbox("", '/'));
  using cutstr_t = decltype(libcpp::cutstr(line));
  using dgmpnt_t = decltype(libcpp::dgmpnt(std::declval<std::ostream&>(), p, 1, 1));
  using edf_t = decltype(libcpp::edf(a, a, std::declval<realmat&>(), 0.0));
  using edfobj_t = decltype(libcpp::edfobj(a, a));
  using dcnd_t = decltype(libcpp::dcnd(p, n, p, n));
  using dsweep_t = decltype(libcpp::dsweep(p, n, 0.0));
  using dsolve_t = decltype(libcpp::dsolve(p, p, n, n, 0.0));
  using dpsdsol_t = decltype(libcpp::dpsdsol(p, p, n, n, 0.0));
  using dsvd_t = decltype(libcpp::dsvd(p, n, n, n, n, n, p, p, p));
  using dginv_t = decltype(libcpp::dginv(p, n, n, p, 0.0));
  using svd_t = decltype(libcpp::svd(a, std::declval<realmat&>(), std::declval<realmat&>(),
                                     std::declval<realmat&>()));
  using solve_t = decltype(libcpp::solve(std::declval<realmat&>(), std::declval<realmat&>()));
  using psdsol_t = decltype(libcpp::psdsol(std::declval<realmat&>(), std::declval<realmat&>()));
  using dgmprd_t = decltype(libcpp::dgmprd(a, a, std::declval<realmat&>()));
  using dgmcpy_t = decltype(libcpp::dgmcpy(a, std::declval<realmat&>()));
  // The extra parentheses keep the commas of the template arguments from splitting the macro's
  // argument.
  EXPECT_TRUE((std::is_same<ran_t, double>::value && std::is_same<unsk_t, double>::value &&
               std::is_same<gchirv_t, double>::value && std::is_same<edfobj_t, double>::value));
  EXPECT_TRUE((std::is_same<dsweep_t, int>::value && std::is_same<dsolve_t, int>::value &&
               std::is_same<dpsdsol_t, int>::value && std::is_same<dginv_t, int>::value &&
               std::is_same<svd_t, int>::value && std::is_same<solve_t, int>::value &&
               std::is_same<psdsol_t, int>::value));
  // A changed return type still compiles above and shows up here as a failed expectation.
  EXPECT_TRUE((std::is_void<liberr_t>::value && std::is_void<dcnd_t>::value &&
               std::is_void<dsvd_t>::value && std::is_void<dgmprd_t>::value &&
               std::is_void<dgmcpy_t>::value && std::is_void<edf_t>::value));
  EXPECT_TRUE((std::is_same<starbox_t, const char*>::value &&
               std::is_same<cutstr_t, std::string>::value &&
               std::is_same<dgmpnt_t, std::ostream&>::value));
  // sizeof needs a complete type, so a mere forward declaration would not compile. Each size is at
  // least 1, so the ten types sum to at least 10 and the comparison itself cannot fail.
  EXPECT_GT(sizeof(intvec) + sizeof(realmat) + sizeof(trealmat) + sizeof(kronprd) +
                sizeof(libcpp::fmt) + sizeof(libcpp::poly) + sizeof(libcpp::nleqns_base) +
                sizeof(libcpp::linesrch) + sizeof(libcpp::nlopt) + sizeof(liberr::lib_error),
            0u);
  // These three calls do run, so their definitions must link. Each inverts the 1 by 1 matrix
  // holding 4 and checks only that the result has one element, not that it is 0.25.
  EXPECT_EQ(len(invpsd(realmat(1, 1, 4.0))), 1); // dsweep.h's realmat form
  EXPECT_EQ(len(inv(realmat(1, 1, 4.0))), 1);    // dsolve.h's realmat form
  EXPECT_EQ(len(ginv(realmat(1, 1, 4.0))), 1);   // dginv.h's realmat form

  // Subsystem 2.
  EXPECT_GT(sizeof(density_value) + sizeof(libdorl::prop_group) + sizeof(libdorl::dorl_mcmc) +
                sizeof(libdorl::grid_likehood) + sizeof(libdorl::group_move) +
                sizeof(libdorl::conditional_move) + sizeof(libdorl::minimal_asymptotics) +
                sizeof(libdorl::bstrap_asymptotics),
            0u);
  using check_t = decltype(libdorl::check_prop_def({}));
  // The empty braces must be able to initialize the function's parameter; no object is built,
  // since only the return type is examined.
  EXPECT_TRUE((std::is_same<check_t, bool>::value));

  // Subsystem 3.
  using storage_t = decltype(libhesk::gen2sym(p, n));
  using drinv_t = decltype(libhesk::drinv(p, n));
  using factor_t = decltype(libhesk::factor(p, p, n, 0.0));
  using squash_t = decltype(libhesk::gst0(0.0, 1.0));
  EXPECT_TRUE((std::is_void<storage_t>::value && std::is_void<drinv_t>::value &&
               std::is_same<factor_t, int>::value && std::is_same<squash_t, double>::value));
  // As with the other size sums, naming the complete types is the real check.
  EXPECT_GT(sizeof(libhesk::heskden) + sizeof(libhesk::ufunc) + sizeof(libhesk::afunc) +
                sizeof(libhesk::rfunc),
            0u);
}

} // namespace
