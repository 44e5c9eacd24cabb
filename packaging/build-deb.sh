#!/usr/bin/env bash
# Builds the Debian package from a fresh release build with Debian's hardening flags,
# then checks it with lintian when lintian is installed. The package carries the web
# page for the relay's --site: make web builds it (Emscripten), unless VINGURKAS_SITE_DIR
# names a built one.
# Usage: [JOBS=N] [VINGURKAS_SITE_DIR=DIR] packaging/build-deb.sh [BUILD_DIR]   (default:
# build-deb); prints the .deb's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}
for tool in dpkg-buildflags dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "vingurkas: $tool is missing: install dpkg-dev (apt-get install dpkg-dev)" >&2
    exit 1
  fi
done
jobs=${JOBS:-$(nproc)}
site=${VINGURKAS_SITE_DIR:-}
if [ -z "$site" ]; then
  if ! make -C "$root" --no-print-directory web JOBS="$jobs" >&2; then
    echo "vingurkas: the package carries the web page, and make web could not build it" >&2
    exit 1
  fi
  site=$root/build-web/site
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVINGURKAS_TESTS=OFF -DVINGURKAS_BENCH=OFF \
  -DVINGURKAS_PROGRAM_DIR=games -DVINGURKAS_SITE_DIR="$site" \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
if ! cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  exit 1
fi
rm -f "$build"/vingurkas_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vingurkas_*.deb)
if command -v lintian >/dev/null 2>&1; then
  lintian --info "$deb" >&2 || { echo "vingurkas: lintian found errors in $deb" >&2; exit 1; }
else
  echo "vingurkas: lintian is not installed; the package is not checked" >&2
fi
echo "$deb"
