/*
 * Lays a matrix out as text, one panel of columns after another. dgmpnt works out how many columns
 * fit, then assembles a header line and one line per row in a fixed buffer, appending fields at a
 * running offset. number_field chooses the format of each element.
 */
#include "dgmpnt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

const int line_width = 80;
const int field_width = 12;
const int label_width = 6;

// The 12-character field of one element; the format follows the magnitude.
// Magnitudes are clamped to the normal range of double, so zeros print as
// the smallest normal and infinities as the largest finite value.
void number_field(char* out, size_t size, double v) {
  const double tiny = DBL_MIN;
  const double huge = DBL_MAX;
  double e = std::fabs(v);
  if (e <= tiny)
    e = tiny;
  if (e >= huge)
    e = huge;
  // The sign is put back after clamping. Negative zero is not below 0, so it prints without a
  // minus sign.
  const double printed = v < 0 ? -e : e;
  const char* format;
  if (e >= 1e5 && e < 1e8)
    format = "%12.0f";
  else if (e >= 1e4 && e < 1e5)
    format = "%12.1f";
  else if (e >= 1e3 && e < 1e4)
    format = "%12.2f";
  else if (e >= 100 && e < 1e3)
    format = "%12.3f";
  else if (e >= 0.1 && e < 100)
    format = "%12.5f";
  else if (e >= 0.01 && e < 0.1)
    format = "%12.6f";
  else if (e >= 1e-4 && e < 0.01)
    format = "%12.8f";
  else if (e < 1e-30)
    format = "%12.1f";
  else
    format = "%12.4e"; // 1e-30 <= e < 1e-4, e >= 1e8, NaN
  std::snprintf(out, size, format, printed);
}

} // namespace

namespace libcpp {

std::ostream& dgmpnt(std::ostream& os, const double* x, int r, int c) {
  if (r <= 0 || c <= 0) {
    os << "\n                                  Null matrix\n";
    return os;
  }
  // (80 - 8) / 12 allows 6 columns, which gives margin 1 and 1 + 6 + 72 = 79 characters before the
  // newline. Two columns give margin (72 - 24) / 2 + 1 = 25.
  const int ncp = std::min(c, (line_width - 8) / field_width);
  const int margin = (line_width - 8 - field_width * ncp) / 2 + 1;
  // margin + label + six fields + newline, with room to spare.
  char line[512];
  char field[64];
  for (int j0 = 1; j0 <= c; j0 += ncp) {
    // For c = 8 the panels cover columns 1 to 6 and 7 to 8; the shorter last panel keeps the
    // margin of the full one.
    const int j1 = std::min(j0 + ncp - 1, c);
    os << "\n\n";

    size_t at = static_cast<size_t>(margin + label_width);
    std::memset(line, ' ', at);
    for (int j = j0; j <= j1; ++j) {
      if (j <= 999)
        std::snprintf(field, sizeof field, "      Col%3i", j);
      else if (j <= 99998)
        std::snprintf(field, sizeof field, "      C%5i", j);
      else
        std::snprintf(field, sizeof field, "      TooBig");
      // Each label format yields exactly 12 characters for its range of j. The terminator is not
      // copied, because the next field or the newline follows directly.
      std::memcpy(line + at, field, field_width);
      at += field_width;
    }
    line[at++] = '\n';
    line[at] = '\0';
    os << line;
    os << "\n";

    for (int i = 1; i <= r; ++i) {
      at = static_cast<size_t>(margin);
      std::memset(line, ' ', at);
      if (i <= 999)
        std::snprintf(field, sizeof field, "Row%3i", i);
      else if (i <= 99998)
        std::snprintf(field, sizeof field, "R%5i", i);
      else
        std::snprintf(field, sizeof field, "TooBig");
      std::memcpy(line + at, field, label_width);
      at += label_width;
      for (int j = j0; j <= j1; ++j) {
        // i and j count from 1 and x is column-major: with r = 3, row 2 of column 3 is x[3 * 2 +
        // 1] = x[7].
        number_field(field, sizeof field,
                     x[static_cast<size_t>(r) * static_cast<size_t>(j - 1) + (i - 1)]);
        // The 12 in the formats is only a minimum width, so the offset advances by the measured
        // length.
        const size_t n = std::strlen(field);
        std::memcpy(line + at, field, n);
        at += n;
      }
      line[at++] = '\n';
      line[at] = '\0';
      os << line;
    }
  }
  return os;
}

} // namespace libcpp
