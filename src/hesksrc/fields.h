// Field parsers of the two parameter files: a scalar line holds its value
// in its first columns (10 in the HESK file, 12 in the MOVRA file), taken
// as an integer like strtol, as a floating value like strtod, or as the
// last non-blank character; start-value words are numeric when strtod takes
// all of them; a block's title line is the first line holding its title.
#ifndef HESKSRC_FIELDS_H
#define HESKSRC_FIELDS_H

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace hesk {
namespace fields {

// Whitespace and digits as the C library's isspace and isdigit take them;
// inline, for the data reader's scan of every character.
inline bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first width characters of the line (the whole line when shorter).
std::string window(const std::string& line, std::size_t width);

// The leading integer of a text, read like strtol in base 10: leading
// whitespace, an optional sign, the digits up to the first other character
// (none give 0). Taken in 64 bits and exact to 18 digits; a longer number
// saturates at +-10^18, so every value outside int is seen to be outside.
long long leading_int(const std::string& text);

// The integer field of a line: the leading integer of its window. The
// caller tests the int range (in_int) before it narrows the value.
long long int_field(const std::string& line, std::size_t width);

bool in_int(long long v);
// v clamped to int, so that a value outside neither wraps nor passes as
// another number.
int clamp_int(long long v);
// v clamped to int; a value outside clears in_range.
int int_value(long long v, bool& in_range);

// The leading number of a text, read like strtod; 0 when nothing converts.
double leading_number(const std::string& text);

// The floating field of a line: the leading number of its window.
double double_field(const std::string& line, std::size_t width);

// The last character of s that is not whitespace, a blank when there is
// none.
char last_char(const std::string& s);

// The character field of a line: the last non-blank of its window.
char char_field(const std::string& line, std::size_t width);

// A word is numeric when strtod takes every character of it and its value
// is finite (nan and inf are words, not numbers); v is the value.
bool numeric(const std::string& word, double& v);
bool numeric(const std::string& word);

// The index of the first line, from the top, that holds the title as a
// substring, lines.size() when none does. No line is excluded: a comment
// quoting a title is taken for its block's title line.
bool holds_title(const std::string& line, const std::string& title);
std::size_t find_title(const std::vector<std::string>& lines, const std::string& title);

} // namespace fields
} // namespace hesk

#endif // HESKSRC_FIELDS_H
