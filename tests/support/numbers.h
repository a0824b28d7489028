// Test support: mathematical constants that ISO C++17 does not define (the
// M_ macros of the C library are an extension).
#ifndef TESTS_SUPPORT_NUMBERS_H
#define TESTS_SUPPORT_NUMBERS_H

namespace testsupport {

constexpr double pi = 3.14159265358979323846;

} // namespace testsupport

#endif
