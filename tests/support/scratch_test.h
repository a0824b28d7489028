// Test support: a fixture that runs each test in a fresh scratch directory
// named after the test, under the directory current at set-up, and removes
// it afterwards; for code that reads and writes files of fixed names.
#ifndef TESTS_SUPPORT_SCRATCH_TEST_H
#define TESTS_SUPPORT_SCRATCH_TEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

class scratch_test : public ::testing::Test {
protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("scratch_") + info->test_suite_name() + "_" + info->name();
    for (char& ch : name)
      if (ch == '/')
        ch = '_';
    home_ = std::filesystem::current_path();
    dir_ = home_ / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  // The test's scratch directory.
  const std::filesystem::path& scratch_dir() const { return dir_; }

private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

} // namespace testsupport

#endif
