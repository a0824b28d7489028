/*
 * Formats one number at construction and keeps the resulting text. Each value constructor bounds
 * the two buffer sizes, allocates the buffers, builds the printf format and lets render check the
 * sizes and fill them. Reading, copying and streaming then work on the stored text without
 * formatting again.
 */
#include "fmt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "liberr.h"

namespace {

std::unique_ptr<char[]> allocate(std::size_t size) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer)
    liberr::error("Error, fmt, fmt, operator new failed.");
  buffer[0] = '\0';
  return buffer;
}

// (int)log10(t + 1) for t >= 0, truncated toward zero; 0 for a magnitude
// that is not finite, whose text ("inf", "nan", with a sign) is short.
long long digits_term(double t) {
  if (!std::isfinite(t))
    return 0;
  // This is the count of digits before the decimal point or one less: 123 gives 2, 999 gives 3.
  // The constants added by the callers cover the difference.
  return static_cast<long long>(std::log10(t + 1.0));
}

void copy_text(const std::unique_ptr<char[]>& from, std::unique_ptr<char[]>& to) {
  const std::size_t len = std::strlen(from.get());
  std::unique_ptr<char[]> buffer = allocate(len + 1);
  std::memcpy(buffer.get(), from.get(), len + 1);
  to = std::move(buffer);
}

// Copies format into f (fsize bytes) and writes value under it into o (osize
// bytes); the sizes were computed to suffice, which is checked before each
// copy.
template <class T>
void render(const std::string& format, char* f, std::size_t fsize, char* o, std::size_t osize,
            T value) {
  if (format.size() + 1 > fsize)
    liberr::error("Error, fmt, fmt, this should never happen #1.");
  std::memcpy(f, format.c_str(), format.size() + 1);

  // With a null buffer of size 0 snprintf only measures; its result leaves out the terminating
  // zero, hence the + 1 below.
  const int len = std::snprintf(nullptr, 0, f, value);
  if (len < 0 || static_cast<std::size_t>(len) + 1 > osize) {
    liberr::error("Error, fmt, fmt, this should never happen #2.");
  }
  std::snprintf(o, osize, f, value);
}

} // namespace

namespace libcpp {

fmt::fmt() : fstr(allocate(1)), ostr(allocate(1)) {}

fmt::fmt(char code, int width, int value) {
  if (code != 'd' && code != 'i')
    liberr::error("Error, fmt, fmt, bad format code.");
  // Printf would read a 0 or a minus sign here as a flag, not as a width.
  const int w = width <= 0 ? 1 : width;

  const long long wl = w;
  const std::size_t fsize = static_cast<std::size_t>(
      static_cast<long long>(std::log10(static_cast<double>(w) + 1.0)) + 5);
  // The magnitude is taken in double because the smallest int has no positive counterpart. For
  // -123 in width 10 this gives max(2 + 5, 10) + 1 = 11 bytes.
  const std::size_t osize = static_cast<std::size_t>(
      std::max(digits_term(std::fabs(static_cast<double>(value))) + 5, wl) + 1);
  fstr = allocate(fsize);
  ostr = allocate(osize);

  const std::string format = "%" + std::to_string(w) + code;
  render(format, fstr.get(), fsize, ostr.get(), osize, value);
}

fmt::fmt(char code, int width, int precision, double value) {
  if (code != 'e' && code != 'f' && code != 'g' && code != 'E' && code != 'G') {
    liberr::error("Error, fmt, fmt, bad format code.");
  }
  const int w = width <= 0 ? 1 : width;
  const int p = precision < 0 ? 0 : precision;

  const long long wl = w;
  const long long pl = p;
  // Width 26 and precision 17 give 2.69, truncated to 2, plus 11 = 13 bytes, where %26.17e needs
  // 8.
  const std::size_t fsize =
      static_cast<std::size_t>(static_cast<long long>(std::log10(static_cast<double>(w) + 1.0) +
                                                      std::log10(static_cast<double>(p) + 1.0)) +
                               11);
  // The 10 leaves room for the sign, first digit, point and an exponent such as e+308; digits_term
  // covers the long integer part that code f can write.
  const std::size_t osize =
      static_cast<std::size_t>(std::max(digits_term(std::fabs(value)) + pl + 10, wl) + 1);
  fstr = allocate(fsize);
  ostr = allocate(osize);

  const std::string format = "%" + std::to_string(w) + "." + std::to_string(p) + code;
  render(format, fstr.get(), fsize, ostr.get(), osize, value);
}

fmt::fmt(const fmt& other) {
  copy_text(other.fstr, fstr);
  copy_text(other.ostr, ostr);
}

fmt& fmt::operator=(const fmt& other) {
  if (this == &other)
    return *this;
  // Both copies are made before either text is released.
  std::unique_ptr<char[]> f;
  std::unique_ptr<char[]> o;
  copy_text(other.fstr, f);
  copy_text(other.ostr, o);
  fstr = std::move(f);
  ostr = std::move(o);
  return *this;
}

fmt::~fmt() = default;

std::string fmt::get_ostr() const { return std::string(ostr.get()); }

std::string fmt::get_fstr() const { return std::string(fstr.get()); }

// Sent as a string, so the stream's precision does not affect it, but a pending setw still pads
// it.
std::ostream& operator<<(std::ostream& os, const fmt& f) { return os << f.get_ostr(); }

} // namespace libcpp
