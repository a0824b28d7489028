// Field parsers of the two parameter files.
#include "fields.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace hesk {
namespace fields {

// Starting at position 0 keeps substr from throwing even on an empty line, which gives an empty
// window.
std::string window(const std::string& line, std::size_t width) { return line.substr(0, width); }

long long leading_int(const std::string& text) {
  constexpr long long cap = 1000000000000000000LL; // 10^18
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && is_space(text[i]))
    ++i;
  bool neg = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    neg = text[i] == '-';
    ++i;
  }
  long long v = 0;
  for (; i < n && is_digit(text[i]); ++i) {
    const int d = text[i] - '0';
    // The test comes before the multiplication, so v never passes cap and neither 10 * v + d nor
    // the later negation can overflow. With v = 10^17, a digit 0 gives exactly 10^18, while a
    // digit 1 saturates; once at cap, v stays there.
    v = v > (cap - d) / 10 ? cap : 10 * v + d;
  }
  return neg ? -v : v;
}

long long int_field(const std::string& line, std::size_t width) {
  return leading_int(window(line, width));
}

bool in_int(long long v) { return v >= INT_MIN && v <= INT_MAX; }

int clamp_int(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

int int_value(long long v, bool& in_range) {
  // The flag is only ever cleared, so the caller sets it to true first and can share it across
  // several fields.
  if (!in_int(v))
    in_range = false;
  return clamp_int(v);
}

double leading_number(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // Trailing text is ignored, so "1.5abc" gives 1.5; unlike numeric, inf and nan pass through.
  return end == s ? 0.0 : v;
}

double double_field(const std::string& line, std::size_t width) {
  return leading_number(window(line, width));
}

char last_char(const std::string& s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (!is_space(s[i - 1]))
      return s[i - 1];
  return ' ';
}

char char_field(const std::string& line, std::size_t width) {
  return last_char(window(line, width));
}

bool numeric(const std::string& word, double& v) {
  // Without this test an empty word would pass as 0, since end would equal both s and s + size.
  if (word.empty())
    return false;
  const char* s = word.c_str();
  char* end = nullptr;
  v = std::strtod(s, &end);
  // "1e999" is consumed whole but overflows to infinity, so isfinite rejects it; v is overwritten
  // even then.
  return end == s + word.size() && std::isfinite(v);
}

bool numeric(const std::string& word) {
  double v = 0.0;
  return numeric(word, v);
}

bool holds_title(const std::string& line, const std::string& title) {
  return line.find(title) != std::string::npos;
}

std::size_t find_title(const std::vector<std::string>& lines, const std::string& title) {
  const auto at = std::find_if(lines.begin(), lines.end(), [&title](const std::string& line) {
    return holds_title(line, title);
  });
  return static_cast<std::size_t>(at - lines.begin());
}

} // namespace fields
} // namespace hesk
