/*
 * Lists the output paths of a parsed command line with their file identities, then judges the list
 * in three passes: each output alone, each against the key script, and the outputs against each
 * other. The first problem ends the check, so the order of the passes decides which message
 * appears. The site lookup fills in the relay's options only on success.
 */
#include "app/command_line_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "host/output_file.h"
#include "host/shown_text.h"

namespace vingurkas {

namespace {

struct NamedFile {
  std::string option;
  std::string path;
  FileIdentity identity;
};

std::string Named(const NamedFile& file) { return file.option + " " + Escaped(file.path); }

std::vector<NamedFile> OutputsOf(const CommandLine& command_line) {
  std::vector<NamedFile> outputs;
  const auto add = [&outputs](const std::string& option, const std::string& path) {
    // An empty path makes no entry, so an option left out can clash with nothing.
    if (!path.empty()) outputs.push_back({option, path, IdentityOf(path)});
  };
  for (const ShotRequest& shot : command_line.host.shots) add("--shot", shot.path);
  add("--tones", command_line.headless_options.tones_path);
  add("--wav", command_line.headless_options.wav_path);
  add("--record", command_line.window.record_path);
  return outputs;
}

}  // namespace

std::optional<std::string> CheckCommandLineFiles(const CommandLine& command_line) {
  const std::vector<NamedFile> outputs = OutputsOf(command_line);
  for (const NamedFile& output : outputs) {
    if (std::optional<std::string> problem = OutputPathProblem(output.path)) {
      return Named(output) + " cannot be written: it is " + *problem;
    }
  }
  const std::string& keys_path = command_line.host.keys_path;
  if (!keys_path.empty()) {
    const NamedFile keys{"--keys", keys_path, IdentityOf(keys_path)};
    // Special files get no exception here, unlike between two outputs below.
    for (const NamedFile& output : outputs) {
      if (output.identity.SameFileAs(keys.identity)) {
        return Named(output) + " is the key script " + Named(keys) + ", which writing it would destroy";
      }
    }
  }
  // j starts past i, so each pair is met once: three outputs give 0-1, 0-2 and 1-2. Two special
  // files may coincide.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      const bool shared_device = outputs[i].identity.special && outputs[j].identity.special;
      if (!shared_device && outputs[i].identity.SameFileAs(outputs[j].identity)) {
        return Named(outputs[i]) + " and " + Named(outputs[j]) + " are the same file: one would overwrite the other";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> FindInstalledSite(CommandLine& command_line) {
  if (!command_line.installed_site) return std::nullopt;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "--site: cannot tell where this program is (" + error.message() + "), so give the page's folder";
  // The program's file name is dropped and dots are folded as text: /opt/bin/x with ../share gives
  // /opt/share.
  const std::filesystem::path site = (program.parent_path() / VINGURKAS_INSTALLED_SITE).lexically_normal();
  // With the error argument, a failed lookup gives false instead of throwing.
  if (!std::filesystem::is_regular_file(site / "index.html", error)) {
    return "--site: no web page is installed with this program (looked in " + Escaped(site.string()) +
           "); give the folder of a built page, --site DIR (make web builds one into build-web/site)";
  }
  command_line.relay_options.site = site.string();
  return std::nullopt;
}

}  // namespace vingurkas
