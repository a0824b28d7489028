// Test support: whether this system has /dev/full, the device on which every
// write fails for want of space. Tests of failed writes point their output
// files at it and skip where it is missing.
#ifndef TESTS_SUPPORT_DEV_FULL_H
#define TESTS_SUPPORT_DEV_FULL_H

#include <unistd.h>

namespace testsupport {

inline bool have_dev_full() { return ::access("/dev/full", W_OK) == 0; }

} // namespace testsupport

#endif // TESTS_SUPPORT_DEV_FULL_H
