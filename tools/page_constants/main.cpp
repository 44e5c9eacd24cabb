// Writes the page's game_constants.js: the numbers the page and the program must agree
// on, taken from the program's own definitions, so that neither side restates them.
// Built with the page and run by its build (under node), it takes the output file's
// name; the file appears whole or not at all.
#include <cstdio>
#include <string>

#include "host/browser/browser_host.h"
#include "host/controller_keys.h"
#include "online/protocol.h"
#include "online/relay_link.h"
#include "services/key_names.h"

namespace {

// Builds the whole script in memory as text. Each number is read from the program's constants at
// run time, so a changed constant reaches the page when this tool is built and run again.
std::string Module() {
  using namespace vingurkas::online;
  // The conversion to milliseconds is implicit, so it compiles only for durations that convert
  // without loss: two seconds gives "2000", while a microsecond constant would be rejected.
  const auto ms = [](auto duration) { return std::to_string(std::chrono::milliseconds(duration).count()); };
  std::string text =
      "// Made by the page's build from the program's sources (tools/page_constants): change them there.\n"
      "\n"
      "// The modifier bits of a key given to the program, and the bits of its answer.\n";
  text += "export const kModifier = Object.freeze({ shift: " + std::to_string(kPageShift) +
          ", ctrl: " + std::to_string(kPageCtrl) + ", alt: " + std::to_string(kPageAlt) +
          ", altGraph: " + std::to_string(kPageAltGraph) + ", meta: " + std::to_string(kPageMeta) +
          ", numLock: " + std::to_string(kPageNumLock) + " });\n";
  text += "export const kKeyResult = Object.freeze({ taken: " + std::to_string(kPageKeyTaken) +
          ", fullScreen: " + std::to_string(kPageKeyFullScreen) + " });\n";
  text += "\n// A link that drops is opened again as a native peer's is: first after firstMs, each wait\n"
          "// twice the last up to longestMs, for giveUpMs at most.\n";
  text += "export const kRejoin = Object.freeze({ firstMs: " + ms(kFirstRetry) + ", longestMs: " + ms(kLongestRetry) +
          ", giveUpMs: " + ms(kDefaultRejoinFor) + " });\n";
  text += "\n// The first byte of the relay's End: the session is over for the page, whose link then\n"
          "// stays closed.\n";
  // Encodes a default End and takes the first byte of the result, so the number follows the
  // encoder itself.
  text += "export const kEndKind = " + std::to_string(Encode(RelayMessage{End{}}).front()) + ";\n";
  text += "\n// The names of the keys each seat's steering buttons 1 and 2 type, seat 1 first.\n";
  text += "export const kTouchSteering = Object.freeze([";
  // Seats count from 1 to kMaxSeats inclusive. The separator goes before each seat but the first,
  // so the list has no trailing comma.
  for (int seat = 1; seat <= kMaxSeats; ++seat) {
    text += seat == 1 ? "" : ", ";
    // Both steering keys of each seat must have a name, since the result is dereferenced directly.
    // Names go between single quotes unescaped, so they must hold no quote or backslash.
    text += "['" + *vingurkas::NameOfKey(vingurkas::TouchSteeringKey(seat, 1)) + "', '" +
            *vingurkas::NameOfKey(vingurkas::TouchSteeringKey(seat, 2)) + "']";
  }
  text += "]);\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_constants OUTPUT.js\n");
    return 2;
  }
  const std::string path = argv[1];
  // Sits beside the target, so the rename below stays within one directory.
  const std::string partial = path + ".partial";
  const std::string text = Module();
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) {
    std::perror(partial.c_str());
    return 1;
  }
  // A short write is only noted here, so that the file is closed either way.
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing flushes buffered data and can fail even after a full write. The rename comes last and
  // is skipped if either step failed, leaving an existing output untouched.
  if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
    // Reported before the removal, which could overwrite errno.
    std::perror(path.c_str());
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
