/*
 * Finds the token by two scans, one past leading whitespace and one to the next whitespace, then
 * erases everything up to that point. The array form runs on a string copy and writes the
 * shortened rest back.
 */
#include "cutstr.h"

#include <cctype>
#include <cstring>

namespace {

// The cast is needed because isspace is undefined for negative values other than EOF.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

namespace libcpp {

std::string cutstr(std::string& line) {
  std::string::size_type begin = 0;
  while (begin < line.size() && is_space(line[begin]))
    ++begin;
  if (begin == line.size()) {
    line.clear();
    return std::string();
  }
  std::string::size_type end = begin;
  while (end < line.size() && !is_space(line[end]))
    ++end;
  std::string token = line.substr(begin, end - begin);
  if (end == line.size()) {
    line.clear();
  } else {
    line.erase(0, end);
  }
  return token;
}

std::string cutstr(char* line) {
  std::string s(line);
  std::string token = cutstr(s);
  // The rest is never longer than the original text.
  std::memcpy(line, s.c_str(), s.size() + 1);
  return token;
}

} // namespace libcpp
