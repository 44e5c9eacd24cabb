#pragma once
// The fuzz targets' committed inputs, for the tests that replay them: the seeds in
// fuzz/corpus/TARGET, and the inputs a fuzzer once failed on in fuzz/regressions/TARGET.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vingurkas::testing {

inline const std::filesystem::path kFuzzCorpus = std::filesystem::path(VINGURKAS_SOURCE_DIR) / "fuzz" / "corpus";

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every committed input of a target, seeds and inputs the fuzzers once failed on alike.
inline std::vector<std::filesystem::path> FuzzInputsOf(const std::string& target) {
  std::vector<std::filesystem::path> inputs;
  for (const std::filesystem::path& folder :
       {kFuzzCorpus / target, std::filesystem::path(VINGURKAS_SOURCE_DIR) / "fuzz" / "regressions" / target}) {
    if (!std::filesystem::exists(folder)) continue;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
      inputs.push_back(entry.path());
    }
  }
  return inputs;
}

// A seed written from its recipe: with VINGURKAS_WRITE_SEEDS=1 it is written again, and
// either way the committed file must hold the recipe's bytes.
inline std::vector<std::uint8_t> CommittedSeed(const std::string& target, const std::string& name,
                                               const std::vector<std::uint8_t>& recipe) {
  const std::filesystem::path path = kFuzzCorpus / target / name;
  if (std::getenv("VINGURKAS_WRITE_SEEDS") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
  }
  return ReadBytes(path);
}

}  // namespace vingurkas::testing
