/*
 * Builds the banner piece by piece in one static buffer: a top border, a centred line for each
 * separator met, then a bottom border. When a length check fails, the caller gets an error text in
 * place of the banner.
 */
#include "starbox.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

const std::size_t starbox_size = 1024;
char starbox_str_pointer[starbox_size];

// Appends to the banner, counting every piece; false once the count
// reaches the buffer size.
class banner {
public:
  banner() { starbox_str_pointer[0] = '\0'; }
  bool append(const std::string& piece) {
    count_ += piece.size();
    // Reaching the size exactly fails too, because the terminating zero needs the last byte.
    if (count_ >= starbox_size)
      return false;
    std::memcpy(starbox_str_pointer + len_, piece.c_str(), piece.size() + 1);
    len_ += piece.size();
    return true;
  }

private:
  std::size_t count_ = 0;
  std::size_t len_ = 0;
};

} // namespace

namespace libcpp {

const char* starbox(const char* text, char separator) {
  const std::size_t inner = 68;
  const std::string indent(5, ' ');
  const std::string stars(inner + 2, '*');

  banner b;
  if (!b.append("\n\n" + indent + stars + "\n"))
    return "Error, starbox, title too long.";

  // A null text or a zero separator skips the lines and leaves just the two borders.
  if (text != nullptr && separator != '\0') {
    const char* start = text;
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p != separator)
        continue;
      const std::size_t len = static_cast<std::size_t>(p - start);
      if (len > inner)
        return "Error, starbox, line too long.";
      // An odd remainder puts the extra blank on the right: a segment of 5 leaves 63, split into
      // 31 and 32.
      const std::size_t left = (inner - len) / 2;
      const std::size_t right = inner - len - left;
      const std::string line = indent + "*" + std::string(left, ' ') + std::string(start, len) +
                               std::string(right, ' ') + "*\n";
      if (!b.append(line))
        return "Error, starbox, title too long.";
      start = p + 1;
    }
  }

  if (!b.append(indent + stars + "\n"))
    return "Error, starbox, title too long.";
  return starbox_str_pointer;
}

} // namespace libcpp
