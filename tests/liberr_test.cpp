/*
 * Checks how error and warning texts reach the handler in force, and what follows when that
 * handler throws, collects, prints or returns. The two handlers are state shared by the whole
 * process: the setter test expects the defaults on entry, so a test that installs others must have
 * them back by its end. It does so by hand, ending on a null or the saved default, while the tests
 * that throw or collect leave it to a local object. The death tests run in a child process, so a
 * handler set there does not leak.
 */
#include "liberr.h"

#include <gtest/gtest.h>

#include "support/handlers.h"

namespace {

TEST(liberr, alternate_handlers_deliver_the_exact_text) {
  testsupport::throwing_handlers h;
  try {
    liberr::error("Error, realmat, operator +, matrices not conformable.");
    FAIL();
  } catch (const liberr::lib_error& e) {
    EXPECT_EQ(e.msg, "Error, realmat, operator +, matrices not conformable.");
  }
  try {
    liberr::warn("Warning, realmat, vecread, read error.");
    FAIL();
  } catch (const liberr::lib_warn& w) {
    EXPECT_EQ(w.msg, "Warning, realmat, vecread, read error.");
  }
}

TEST(liberr, setters_return_the_previous_handler_and_null_means_default) {
  liberr::lib_error_handler_type first =
      liberr::set_lib_error_handler(&liberr::alternate_lib_error_handler);
  EXPECT_EQ(first, &liberr::default_lib_error_handler);
  EXPECT_EQ(liberr::set_lib_error_handler(first), &liberr::alternate_lib_error_handler);
  // The same call twice: the first returns the default that was just reinstated, the second shows
  // that null stored the default handler and not a null pointer.
  EXPECT_EQ(liberr::set_lib_error_handler(nullptr), &liberr::default_lib_error_handler);
  EXPECT_EQ(liberr::set_lib_error_handler(nullptr), &liberr::default_lib_error_handler);

  liberr::lib_warn_handler_type wfirst =
      liberr::set_lib_warn_handler(&liberr::alternate_lib_warn_handler);
  EXPECT_EQ(wfirst, &liberr::default_lib_warn_handler);
  EXPECT_EQ(liberr::set_lib_warn_handler(nullptr), &liberr::alternate_lib_warn_handler);
  EXPECT_EQ(liberr::set_lib_warn_handler(wfirst), &liberr::default_lib_warn_handler);
}

TEST(liberr, default_warning_prints_a_line_and_returns) {
  testing::internal::CaptureStderr();
  liberr::warn("Warning, realmat, vecread, read error.");
  // An empty text still produces its newline, hence the two at the end of the expected output.
  liberr::warn("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, realmat, vecread, read error.\n\n");
}

TEST(liberr, warning_log_collects_in_order) {
  testsupport::warning_log log;
  liberr::warn("Warning, a");
  liberr::warn("Warning, b");
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_EQ(log.messages()[1], "Warning, b");
}

// Does nothing and returns, to show that the exit does not depend on the handler ending the
// process.
void returning_handler(std::string) {}

TEST(liberr_death, default_error_prints_and_exits_with_status_1) {
  EXPECT_EXIT(liberr::error("Error, realmat, realmat, number of rows not positive."),
              testing::ExitedWithCode(1),
              "^Error, realmat, realmat, number of rows not positive.\n$");
  EXPECT_EXIT(liberr::error(""), testing::ExitedWithCode(1), "^\n$");
  // A handler that returns cannot let the caller continue past the error.
  EXPECT_EXIT(
      {
        liberr::set_lib_error_handler(&returning_handler);
        liberr::error("Error, x");
      },
      testing::ExitedWithCode(1), "");
}

} // namespace
