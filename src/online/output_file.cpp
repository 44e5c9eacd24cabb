/*
 * Writes to a ".part" file in the same directory and renames it over the target, removing it if
 * either step fails.
 */
#include "online/output_file.h"

#include <cstdio>
#include <fstream>

namespace vingurkas::online {

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view text) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Tested after the close, because buffered text may fail to reach the disk only then.
    if (!out) {
      std::remove(temporary.c_str());
      return "cannot write " + path;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "cannot write " + path;
  }
  return std::nullopt;
}

}  // namespace vingurkas::online
