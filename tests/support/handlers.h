// Test support: install the throwing error and warning handlers for the
// lifetime of a scope, and assert the exact text of what is reported.
#ifndef TESTS_SUPPORT_HANDLERS_H
#define TESTS_SUPPORT_HANDLERS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liberr.h"

namespace testsupport {

// While alive, errors arrive as liberr::lib_error and warnings as
// liberr::lib_warn; the previous handlers are restored on destruction.
class throwing_handlers {
public:
  throwing_handlers()
      : err_(liberr::set_lib_error_handler(&liberr::alternate_lib_error_handler)),
        warn_(liberr::set_lib_warn_handler(&liberr::alternate_lib_warn_handler)) {}
  ~throwing_handlers() {
    liberr::set_lib_error_handler(err_);
    liberr::set_lib_warn_handler(warn_);
  }
  throwing_handlers(const throwing_handlers&) = delete;
  throwing_handlers& operator=(const throwing_handlers&) = delete;

private:
  liberr::lib_error_handler_type err_;
  liberr::lib_warn_handler_type warn_;
};

// Collects warnings instead of printing them, so an operation can go on
// with its fallback while the test inspects what was said.
class warning_log {
public:
  warning_log() : prev_(liberr::set_lib_warn_handler(&record)) { messages().clear(); }
  ~warning_log() { liberr::set_lib_warn_handler(prev_); }
  warning_log(const warning_log&) = delete;
  warning_log& operator=(const warning_log&) = delete;
  static std::vector<std::string>& messages() {
    static std::vector<std::string> m;
    return m;
  }

private:
  static void record(std::string msg) { messages().push_back(std::move(msg)); }
  liberr::lib_warn_handler_type prev_;
};

} // namespace testsupport

// Runs stmt and expects it to report exactly the error text expected.
#define EXPECT_LIB_ERROR(stmt, expected)                                                           \
  do {                                                                                             \
    testsupport::throwing_handlers handlers_guard_;                                                \
    try {                                                                                          \
      stmt;                                                                                        \
      ADD_FAILURE() << "expected error: " << (expected);                                           \
    } catch (const liberr::lib_error& e_) {                                                        \
      EXPECT_EQ(e_.msg, std::string(expected));                                                    \
    }                                                                                              \
  } while (0)

// Runs stmt and expects it to report exactly the warning text expected (the
// statement is abandoned at the warning).
#define EXPECT_LIB_WARN(stmt, expected)                                                            \
  do {                                                                                             \
    testsupport::throwing_handlers handlers_guard_;                                                \
    try {                                                                                          \
      stmt;                                                                                        \
      ADD_FAILURE() << "expected warning: " << (expected);                                         \
    } catch (const liberr::lib_warn& w_) {                                                         \
      EXPECT_EQ(w_.msg, std::string(expected));                                                    \
    }                                                                                              \
  } while (0)

#endif
