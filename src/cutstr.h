// Cuts the first whitespace-delimited token off a line, as the parameter
// file readers do field by field: the token is returned and the line keeps
// what follows it, starting with the whitespace that ended the token.
#ifndef LIBCPP_CUTSTR_H
#define LIBCPP_CUTSTR_H

#include <string>

namespace libcpp {

// Removes the first token from line and returns it; a line of whitespace
// only becomes empty and gives the empty token.
std::string cutstr(std::string& line);
// The same on a NUL-terminated array, rewritten in place.
std::string cutstr(char* line);

} // namespace libcpp

#endif // LIBCPP_CUTSTR_H
