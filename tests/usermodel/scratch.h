// Test support for the user-model builds, which read files of fixed names
// from the working directory: each test runs in a scratch directory of its
// own, removed afterwards, and writes its fixture files there.
#ifndef TESTS_USERMODEL_SCRATCH_H
#define TESTS_USERMODEL_SCRATCH_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "realmat.h"
#include "support/scratch_test.h"

namespace usrtest {

class scratch_test : public testsupport::scratch_test {
protected:
  // Writes A to the named file in the matrix text format.
  static void put(const char* file, const realmat& A) {
    std::ofstream os(file);
    os.precision(17);
    os << rows(A) << '\n' << cols(A) << '\n';
    for (int k = 1; k <= len(A); ++k)
      os << A[k] << '\n';
  }
  // Writes text verbatim to the named file.
  static void put_text(const char* file, const std::string& text) {
    std::ofstream os(file);
    os << text;
  }
  static bool exists(const char* file) { return std::filesystem::exists(file); }
};

// A column vector of the given values.
inline realmat column(std::initializer_list<double> v) {
  realmat a(static_cast<int>(v.size()), 1);
  int k = 1;
  for (double x : v)
    a[k++] = x;
  return a;
}
inline realmat column(const std::vector<double>& v) {
  realmat a(static_cast<int>(v.size()), 1);
  for (size_t k = 0; k < v.size(); ++k)
    a[static_cast<int>(k) + 1] = v[k];
  return a;
}

} // namespace usrtest

#endif
