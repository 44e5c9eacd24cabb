#!/usr/bin/env bash
# Installs what building and playing need (`install-deps.sh play`), or also what every
# test needs (`install-deps.sh test`, the default), on Debian 12 (bookworm) or later.
set -eu
purpose=${1:-test}
# The fonts come from console-setup-linux, converted at build time.
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev console-setup-linux)
web_packages=()
if [ "$purpose" = test ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool clang-14 libclang-rt-14-dev)
  # The browser build and its test: Emscripten (and the node modules its JavaScript
  # optimizer needs), Chromium, Node.js and npm. Installed where the system offers them;
  # elsewhere the browser test says it is skipped.
  web_packages=(emscripten node-acorn chromium)
  command -v node >/dev/null 2>&1 || web_packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || web_packages+=(npm)
fi
if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "vingurkas: this set-up script knows Debian's apt-get only." >&2
  echo "Install these (or your system's equivalents) and run again: ${packages[*]}" >&2
  exit 1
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
