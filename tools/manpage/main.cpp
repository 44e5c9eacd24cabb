// Makes the manual page from the game's own --help and --version:
//   vingurkas_manpage TEMPLATE.in HELP.txt VERSION.txt DATE OUT
// The template holds what --help does not say (the game, its keys); @SYNOPSIS@,
// @ABOUT@, @OPTIONS@ and @CLOSING@ come from HELP.txt, @VERSION@ from VERSION.txt and
// @DATE@ from DATE.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "help_to_man.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vingurkas::tools;
  if (argc != 6) {
    std::fprintf(stderr, "usage: vingurkas_manpage TEMPLATE.in HELP.txt VERSION.txt DATE OUT\n");
    return 1;
  }
  try {
    std::map<std::string, std::string> values = RoffSections(ParseHelp(ReadAll(argv[2])));
    std::string version = ReadAll(argv[3]);
    while (!version.empty() && version.back() == '\n') version.pop_back();
    values["VERSION"] = RoffText(version);
    values["DATE"] = RoffText(argv[4]);
    const std::string page = FillTemplate(ReadAll(argv[1]), values);
    std::ofstream out(argv[5], std::ios::binary);
    out << page;
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[5]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vingurkas_manpage: %s\n", error.what());
    return 1;
  }
  return 0;
}
