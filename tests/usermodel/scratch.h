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

#include "realmat.h"
#include "support/matrices.h"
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

using testsupport::column;

} // namespace usrtest

#endif
