#pragma once
// A file's bytes, for the tests and measurements that read back what a run wrote.
#include <fstream>
#include <sstream>
#include <string>

namespace vingurkas::testing {

// Empty when the file is missing or cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace vingurkas::testing
