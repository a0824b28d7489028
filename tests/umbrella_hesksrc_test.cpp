// libhesksrc is used through its umbrella header alone: this program
// includes nothing else and names one declaration of every public header
// of the library, so a header missing from hesksrc.h fails to compile
// here. It is a program of its own because movrasrc.h's headers include
// several of these and would hide a header missing from hesksrc.h.
#include "hesksrc.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

TEST(umbrella_hesksrc, every_public_header_is_reachable) {
  EXPECT_GT(sizeof(hesk::ancillary_base) + sizeof(hesk::control) + sizeof(hesk::datread_base) +
                sizeof(hesk::datread) + sizeof(hesk::heskll) + sizeof(hesk::optparms) +
                sizeof(hesk::datparms) + sizeof(hesk::tranparms) + sizeof(hesk::leverage) +
                sizeof(hesk::parmfile) + sizeof(hesk::plot) + sizeof(hesk::resmusig) +
                sizeof(hesk::simulate) + sizeof(hesk::sumry) + sizeof(hesk::trnfrm) +
                sizeof(hesk::recursion),
            0u);
  using gst0_t = decltype(hesk::gst0(0.0, 1.0));
  EXPECT_TRUE((std::is_same<gst0_t, double>::value));
  // The squash's centre: 4 c L - 2 c with L = 1/2 at x = 0.
  EXPECT_EQ(hesk::gst0(0.0, 3.0), 0.0);
  EXPECT_EQ(hesk::datparms().n, 0); // numeric fields start at 0
  EXPECT_EQ(hesk::fields::int_field("  42 comment", 10), 42);
}

} // namespace
