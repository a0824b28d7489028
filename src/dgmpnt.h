// Printed matrix: a column-major array laid out in panels of at most six
// columns of 12-character number fields on an 80-character line, with
// column labels, row labels and a margin that centres a full panel. The
// field format follows the magnitude of each element.
#ifndef LIBCPP_DGMPNT_H
#define LIBCPP_DGMPNT_H

#include <iosfwd>

namespace libcpp {

// Prints the r x c column-major array x to os; r <= 0 or c <= 0 prints
// "Null matrix". Returns os.
std::ostream& dgmpnt(std::ostream& os, const double* x, int r, int c);

} // namespace libcpp

#endif // LIBCPP_DGMPNT_H
