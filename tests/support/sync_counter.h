// Test support: a string buffer that counts its flushes, so that a test can
// tell how often the code under test flushed a stream.
#ifndef TESTS_SUPPORT_SYNC_COUNTER_H
#define TESTS_SUPPORT_SYNC_COUNTER_H

#include <sstream>

namespace testsupport {

class sync_counter : public std::stringbuf {
public:
  int syncs = 0;

protected:
  int sync() override {
    ++syncs;
    return std::stringbuf::sync();
  }
};

} // namespace testsupport

#endif
