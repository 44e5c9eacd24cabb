#pragma once
// A fresh directory per test for the files a run writes, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/whole_file_test_support.h"

namespace vingurkas::testing {

class ScratchDir {
 public:
  ScratchDir() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    path_ = std::filesystem::temp_directory_path() / ("vingurkas-" + std::to_string(::getpid()) + "-" + name);
    state_ = path_.string() + ".state";
    std::filesystem::remove_all(path_);
    std::filesystem::remove_all(state_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::filesystem::remove_all(path_);
    std::filesystem::remove_all(state_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string operator/(const std::string& file) const { return (path_ / file).string(); }
  // A state folder (XDG_STATE_HOME) for the program `name` a test starts: beside this
  // directory rather than in it, so that what a run writes here is all there is.
  std::string StateHome(const std::string& name) const { return (state_ / name).string(); }

  // Writes `text` to `file` in this directory and returns its path.
  std::string Write(const std::string& file, const std::string& text) const {
    std::ofstream(path_ / file, std::ios::binary) << text;
    return (path_ / file).string();
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path state_;
};

}  // namespace vingurkas::testing
