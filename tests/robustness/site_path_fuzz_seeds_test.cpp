// The site path fuzz target's committed seeds, written from the recipes here
// (VINGURKAS_WRITE_SEEDS=1 writes them again): each names the file it is read as, or is
// refused, and every committed input passes the target's check.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fuzz/site_path_check.h"
#include "server/site_files.h"
#include "support/fuzz_inputs_test_support.h"

namespace vingurkas::fuzz {
namespace {

TEST(SitePathFuzzSeeds, EachSeedIsItsRecipeAndNamesItsFileOrIsRefused) {
  const struct {
    const char* name;
    std::string path;
    std::optional<std::string> file;  // none: refused as a bad request
  } seeds[] = {
      {"root", "/", "index.html"},
      {"double-slash", "//sub/mod.wasm", "sub/mod.wasm"},
      {"empty-name-then-up", "/a//..", "index.html"},
      {"dot-last", "/sub/.", "sub/index.html"},
      {"above-the-top", "/../../sub/../../index.html", "index.html"},
      {"escaped-dots", "/sub/%2e%2e/%2E%2e/out.txt", "out.txt"},
      {"escaped-slash", "/sub/..%2f..%2fsecret.txt", "secret.txt"},
      {"query-and-fragment", "/sub/mod.wasm?x=/../..#y", "sub/mod.wasm"},
      {"backslash", "/sub\\..\\index.html", "sub\\..\\index.html"},
      {"link-up", "/up/secret.txt", "up/secret.txt"},
      {"link-in", "/sub/back.html", "sub/back.html"},
      {"loop", "/loop", "loop"},
      {"fifo", "/pipe", "pipe"},
      {"escaped-nul", "/index.html%00.png", std::nullopt},
      {"overlong-slash", "/%c0%af", std::nullopt},
      {"cut-escape", "/index.html%4", std::nullopt},
      {"raw-byte", "/\xc3\xa4.html", std::nullopt},
      {"space", "/index .html", std::nullopt},
      {"no-slash", "index.html", std::nullopt},
  };
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    const std::vector<std::uint8_t> bytes(seed.path.begin(), seed.path.end());
    EXPECT_EQ(testing::CommittedSeed("site_path", seed.name, bytes), bytes)
        << "the seed differs from its recipe; VINGURKAS_WRITE_SEEDS=1 writes it";
    const std::optional<std::filesystem::path> file = server::SitePathOf(seed.path);
    EXPECT_EQ(file ? std::optional<std::string>(file->string()) : std::nullopt, seed.file);
  }
  for (const auto& input : testing::FuzzInputsOf("site_path")) {
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(input);
    EXPECT_EQ(SitePathFaultOf(std::string(bytes.begin(), bytes.end())), std::nullopt) << input;
  }
}

}  // namespace
}  // namespace vingurkas::fuzz
