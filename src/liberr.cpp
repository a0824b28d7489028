#include "liberr.h"

#include <cstdlib>
#include <iostream>

namespace {
// Constant-initialised, so the defaults are in force before any dynamic
// initialisation of another module runs.
liberr::lib_error_handler_type lib_error_handler = &liberr::default_lib_error_handler;
liberr::lib_warn_handler_type lib_warn_handler = &liberr::default_lib_warn_handler;
} // namespace

namespace liberr {

void error(std::string msg) {
  lib_error_handler(std::move(msg));
  // A handler must end the process or throw; one that returns would let the
  // caller run on past a failed check.
  std::exit(1);
}

void warn(std::string msg) { lib_warn_handler(std::move(msg)); }

void default_lib_error_handler(std::string msg) {
  std::cerr << msg << '\n';
  std::cerr.flush();
  std::exit(1);
}

void default_lib_warn_handler(std::string msg) {
  std::cerr << msg << '\n';
  std::cerr.flush();
}

void alternate_lib_error_handler(std::string msg) { throw lib_error(std::move(msg)); }

void alternate_lib_warn_handler(std::string msg) { throw lib_warn(std::move(msg)); }

lib_error_handler_type set_lib_error_handler(lib_error_handler_type handler) {
  lib_error_handler_type previous = lib_error_handler;
  lib_error_handler = handler ? handler : &default_lib_error_handler;
  return previous;
}

lib_warn_handler_type set_lib_warn_handler(lib_warn_handler_type handler) {
  lib_warn_handler_type previous = lib_warn_handler;
  lib_warn_handler = handler ? handler : &default_lib_warn_handler;
  return previous;
}

} // namespace liberr
