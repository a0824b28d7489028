// libmovrasrc is used through its umbrella header alone: this program
// includes nothing else and names one declaration of every public header
// of the library, and one of each layer below that no header of the
// library includes, so a header missing from movrasrc.h fails to compile
// here.
#include "movrasrc.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

TEST(umbrella_movrasrc, every_public_header_is_reachable) {
  EXPECT_GT(sizeof(movra::edf_objfun) + sizeof(movra::movra_objfun) + sizeof(movra::estparms) +
                sizeof(movra::movraparms) + sizeof(movra::user_model_maker),
            0u);
  using lag_stack_t = decltype(movra::lag_stack(realmat(), 0));
  using build_prop_groups_t = decltype(&movra::build_prop_groups);
  using output_t = decltype(&movra::output);
  using run_study_t = decltype(&movra::run_study);
  EXPECT_TRUE((std::is_same<lag_stack_t, realmat>::value));
  EXPECT_TRUE((std::is_pointer<build_prop_groups_t>::value && std::is_pointer<output_t>::value &&
               std::is_pointer<run_study_t>::value));
  // The one argument names the control file; any other count gives the default.
  const char* args[] = {"movra_mc", "study.dat"};
  EXPECT_EQ(movra::control_file_name(2, args), "study.dat");
  EXPECT_EQ(movra::control_file_name(1, args), "control.dat");

  // The layers below: auxiliary model fitting (hesksrc.h) and the MCMC
  // framework (libdorl.h).
  EXPECT_GT(sizeof(hesk::sumry) + sizeof(hesk::leverage) + sizeof(libdorl::bstrap_asymptotics), 0u);
}

} // namespace
