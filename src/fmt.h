// One number formatted in a fixed printf-style field for the reports: the
// format (code 'e', width 26 and precision 17 give %26.17e) and the value's
// text under it are kept in two buffers sized from the width, the precision
// and the magnitude of the value, and the text is written to streams.
#ifndef LIBCPP_FMT_H
#define LIBCPP_FMT_H

#include <memory>
#include <ostream>
#include <string>

namespace libcpp {

class fmt {
private:
  std::unique_ptr<char[]> fstr; // the printf format of the field
  std::unique_ptr<char[]> ostr; // the value written under that format

public:
  // Both texts empty.
  fmt();
  // Integer field, code 'd' or 'i'; a width of 0 or less becomes 1.
  fmt(char code, int width, int value);
  // Floating field, code 'e', 'f', 'g', 'E' or 'G'; a width of 0 or less
  // becomes 1 and a negative precision 0.
  fmt(char code, int width, int precision, double value);
  fmt(const fmt& other);
  fmt& operator=(const fmt& other);
  ~fmt();
  std::string get_ostr() const;
  std::string get_fstr() const;
};

// Writes the formatted value, no newline.
std::ostream& operator<<(std::ostream& os, const fmt& f);

} // namespace libcpp

#endif // LIBCPP_FMT_H
