// Test support: a file's whole text, whether a file exists, and a text cut
// into its lines, for tests that check what the code under test wrote.
#ifndef TESTS_SUPPORT_TEXT_FILES_H
#define TESTS_SUPPORT_TEXT_FILES_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of the file, empty when it cannot be opened.
inline std::string read_file(const std::filesystem::path& name) {
  std::ifstream is(name, std::ios::binary);
  std::ostringstream ss;
  ss << is.rdbuf();
  return ss.str();
}

inline bool file_exists(const std::filesystem::path& name) { return std::ifstream(name).good(); }

// The lines of text, without their newlines.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    out.push_back(line);
  return out;
}

} // namespace testsupport

#endif
