// The boxed banner that opens each report section: each separator-ended
// segment of the text becomes one line centred between two stars in a box
// of 70 stars' width, indented by 5 blanks. "/Title//" gives an empty line,
// the centred title and another empty line.
#ifndef LIBCPP_STARBOX_H
#define LIBCPP_STARBOX_H

namespace libcpp {

// Returns the banner in a static buffer that the next call overwrites, or
// "Error, starbox, line too long." (a segment longer than 68 characters) or
// "Error, starbox, title too long." (more than 11 lines). Text after the
// last separator is ignored.
const char* starbox(const char* text, char separator);

} // namespace libcpp

#endif // LIBCPP_STARBOX_H
