// Copy of a realmat into an existing one, B = A, reusing B's buffer when it
// is large enough.
#ifndef LIBCPP_DGMCPY_H
#define LIBCPP_DGMCPY_H

#include "realmat.h"

namespace libcpp {

// B takes A's shape (null for a null A) and elements; nothing happens when
// A and B are the same object.
void dgmcpy(const realmat& A, realmat& B);

} // namespace libcpp

#endif // LIBCPP_DGMCPY_H
