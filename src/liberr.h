// The one channel for fatal errors and warnings of the whole system.
// A reporting site builds the full message and makes one call; a
// replaceable handler decides what happens: the defaults print the message
// to standard error and either end the process (errors) or return (warnings).
#ifndef LIBCPP_LIBERR_H
#define LIBCPP_LIBERR_H

#include <string>

namespace liberr {

typedef void (*lib_error_handler_type)(std::string);
typedef void (*lib_warn_handler_type)(std::string);

// Thrown by alternate_lib_error_handler; carries the message text.
class lib_error {
public:
  std::string msg;
  lib_error(std::string m) : msg(std::move(m)) {}
};

// Thrown by alternate_lib_warn_handler; carries the message text.
class lib_warn {
public:
  std::string msg;
  lib_warn(std::string m) : msg(std::move(m)) {}
};

// Hands the message to the current error handler. Never returns: if an
// installed handler returns, the process ends with exit status 1.
[[noreturn]] void error(std::string msg);

// Hands the message to the current warning handler, then returns.
void warn(std::string msg);

// Writes msg and "\n" to standard error and exits with status 1.
[[noreturn]] void default_lib_error_handler(std::string msg);
// Writes msg and "\n" to standard error.
void default_lib_warn_handler(std::string msg);
// Throw lib_error / lib_warn holding msg.
[[noreturn]] void alternate_lib_error_handler(std::string msg);
[[noreturn]] void alternate_lib_warn_handler(std::string msg);

// Install a handler and return the previous one; a null handler means the
// default.
lib_error_handler_type set_lib_error_handler(lib_error_handler_type handler);
lib_warn_handler_type set_lib_warn_handler(lib_warn_handler_type handler);

} // namespace liberr

#endif // LIBCPP_LIBERR_H
