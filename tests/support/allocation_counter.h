// Test support: counts every global allocation of the test program, so that
// a test can show that a warm evaluation allocates nothing. The header
// replaces the global operators new and delete: include it in one source
// file of a test program only.
#ifndef TESTS_SUPPORT_ALLOCATION_COUNTER_H
#define TESTS_SUPPORT_ALLOCATION_COUNTER_H

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testsupport {

// The number of allocations so far.
inline long& allocation_count() {
  static long n = 0;
  return n;
}

namespace detail {
// Out of line, so that the compiler does not pair the malloc and free of
// these operators with the new and delete of the code under test.
[[gnu::noinline]] inline void* counted_alloc(std::size_t n) {
  ++allocation_count();
  return std::malloc(n == 0 ? 1 : n);
}
[[gnu::noinline]] inline void counted_free(void* p) { std::free(p); }
} // namespace detail

} // namespace testsupport

void* operator new(std::size_t n) {
  if (void* p = testsupport::detail::counted_alloc(n))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = testsupport::detail::counted_alloc(n))
    return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return testsupport::detail::counted_alloc(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return testsupport::detail::counted_alloc(n);
}
void operator delete(void* p) noexcept { testsupport::detail::counted_free(p); }
void operator delete[](void* p) noexcept { testsupport::detail::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { testsupport::detail::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { testsupport::detail::counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept {
  testsupport::detail::counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  testsupport::detail::counted_free(p);
}

#endif
