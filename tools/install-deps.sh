#!/usr/bin/env bash
# Installs what building and playing need (`install-deps.sh play`), or also what every
# test needs (`install-deps.sh test`, the default), on Debian 12 (bookworm) or later.
set -eu
purpose=${1:-test}
if [ "$purpose" != play ] && [ "$purpose" != test ]; then
  echo "vingurkas: install-deps.sh takes play or test, not '$purpose'" >&2
  exit 2
fi
# The fonts come from console-setup-linux, converted at build time; online play's
# WebSocket comes from Boost.Beast (header-only in libboost-dev), and the TLS of wss://
# links from OpenSSL (libssl-dev), which trusts the certificates of ca-certificates; the
# game server answers in JSON with nlohmann-json, and the relay draws the page's address
# as a QR code in its terminal with libqrencode.
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libboost-dev libssl-dev ca-certificates console-setup-linux
  nlohmann-json3-dev libqrencode-dev)
web_packages=()
if [ "$purpose" = test ]; then
  # The online tests make their TLS certificate with the openssl program, and start
  # Debian's nginx before the game server with the site the package ships; the server's
  # units are checked with systemd-analyze, which a container's Debian often lacks. The
  # test trees build with Ninja, which starts a file's compile without waiting for the
  # libraries its program links (without it they build with make, only slower).
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool clang libclang-rt-dev openssl nginx systemd ninja-build)
  # The browser build and its test: Emscripten (and the node modules its JavaScript
  # optimizer needs), Chromium, Node.js and npm. Installed where the system offers them;
  # elsewhere the browser test says it is skipped.
  web_packages=(emscripten node-acorn chromium)
  command -v node >/dev/null 2>&1 || web_packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || web_packages+=(npm)
fi
# Without apt-get the script installs nothing: it looks for what the build needs (the
# tools, the libraries pkg-config knows and the console fonts) and goes on when all is
# there, else names what is missing. What only some tests use is said, not required.
if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  fonts=/usr/share/consolefonts
  lacking=()
  for tool in cmake make pkg-config gzip; do
    command -v "$tool" >/dev/null 2>&1 || lacking+=("the program $tool")
  done
  command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 || lacking+=("a C++20 compiler (c++ or g++)")
  modules=(sdl2 libpng openssl nlohmann_json libqrencode)
  [ "$purpose" = test ] && modules+=(gtest gmock benchmark)
  if command -v pkg-config >/dev/null 2>&1; then
    for module in "${modules[@]}"; do
      pkg-config --exists "$module" || lacking+=("the library $module (pkg-config finds no $module.pc)")
    done
  fi
  for font in Uni2-VGA16 Uni2-VGA8; do
    [ -f "$fonts/$font.psf.gz" ] || lacking+=("the console font $fonts/$font.psf.gz (Debian: console-setup-linux)")
  done
  if [ ${#lacking[@]} -ne 0 ]; then
    echo "vingurkas: this system has no apt-get, and the build needs what is missing here:" >&2
    for thing in "${lacking[@]}"; do echo "  - $thing" >&2; done
    echo "Install those (the Debian packages are: ${packages[*]}) and run again." >&2
    exit 1
  fi
  if [ "$purpose" = test ]; then
    for tool in Xvfb xdotool; do
      command -v "$tool" >/dev/null 2>&1 || echo "vingurkas: no $tool: the window tests will be skipped" >&2
    done
    [ -x /usr/sbin/nginx ] || [ -x /usr/bin/nginx ] || echo "vingurkas: no nginx: the tests of the server's site will be skipped" >&2
    command -v systemd-analyze >/dev/null 2>&1 ||
      echo "vingurkas: no systemd-analyze: the test of the server's units will be skipped" >&2
    command -v openssl >/dev/null 2>&1 || echo "vingurkas: no openssl: the tests of wss:// links will be skipped" >&2
    "$(dirname "$0")/find-fuzz-clang.sh" >/dev/null || echo "vingurkas: no clang with libFuzzer: make fuzz will stop" >&2
  fi
  exit 0
fi
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
web_missing=()
for p in "${web_packages[@]}"; do
  installed "$p" || web_missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#web_missing[@]} -eq 0 ] && exit 0
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then as_root=(sudo); elif [ ${#missing[@]} -eq 0 ]; then
    echo "vingurkas: without root (or sudo) the browser build's ${web_missing[*]} stay uninstalled" >&2; exit 0
  else
    echo "vingurkas: need root (or sudo) to install: ${missing[*]} ${web_missing[*]}" >&2; exit 1
  fi
fi
"${as_root[@]}" apt-get update -qq
for p in "${web_missing[@]}"; do
  if LC_ALL=C apt-cache policy "$p" 2>/dev/null | grep -q 'Candidate: [^(]'; then missing+=("$p"); else
    echo "vingurkas: this system's packages offer no $p; the browser test will be skipped" >&2
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "vingurkas: installing ${missing[*]}"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
