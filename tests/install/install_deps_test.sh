#!/usr/bin/env bash
# What a first `make` does on a system the set-up script does not know: `make` alone
# lists the targets and runs nothing else, `make test` looks at the packages once, a
# count that is no whole number is refused before anything runs, `make bench` fails when
# any benchmark does, and
# tools/install-deps.sh without apt-get goes on when the build finds what it needs and
# names what is missing otherwise.
# Usage: install_deps_test.sh SOURCE_DIR
set -u
root=${1:?usage: install_deps_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/failures.sh"

said=$(make -s -C "$root" 2>&1)
[[ $said == "vingurkas: make TARGET, where TARGET is one of"* ]] || fail "make alone said: $said"
grep -q '^  play ' <<<"$said" || fail "make alone does not list play: $said"
# Its only commands are the echoes of that list.
planned=$(make -n --no-print-directory -C "$root" 2>&1 | grep -v '^echo ')
[ -z "$planned" ] || fail "make alone would run: $planned"

# `make test` looks at the packages once, not again in each phase it starts.
looks=$(make -n --no-print-directory -C "$root" test 2>&1 | grep -c 'install-deps\.sh')
[ "$looks" -eq 1 ] || fail "make test would run install-deps.sh $looks times"

# A count that is not a whole number from 1 up stops make before it plans anything: a
# fuzz time of "abc" or 0 would otherwise run the fuzzers for ever.
for count in JOBS=0 JOBS=abc TEST_JOBS= FUZZ_SECONDS=abc FUZZ_SECONDS=0 FUZZ_SECONDS=2.5; do
  said=$(make -n --no-print-directory -C "$root" fuzz "$count" 2>&1)
  status=$?
  [ "$status" -ne 0 ] || fail "make fuzz $count would run: $said"
  grep -qF "vingurkas: $count is not a whole number from 1 up" <<<"$said" || fail "make fuzz $count said: $said"
done
make -n --no-print-directory -C "$root" fuzz JOBS=2 FUZZ_SECONDS=5 >/dev/null 2>&1 || fail "make fuzz JOBS=2 FUZZ_SECONDS=5 is refused"

# `make bench` runs every benchmark, and a failing one fails it, named, wherever it
# comes in the list, not only the last.
make -n --no-print-directory -C "$root" bench 2>&1 | grep -q 'bench/run_benchmarks\.sh build-bench/bench' ||
  fail "make bench does not run bench/run_benchmarks.sh"
mkdir "$work/bench"
printf '#!/bin/sh\necho first ran\nexit 3\n' >"$work/bench/a_bench"
printf '#!/bin/sh\necho second ran\n' >"$work/bench/b_bench"
chmod +x "$work/bench/a_bench" "$work/bench/b_bench"
said=$("$root/bench/run_benchmarks.sh" "$work/bench" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "a failing benchmark before the last passes: $said"
grep -qF 'a_bench (status 3)' <<<"$said" || fail "the failing benchmark is not named: $said"
grep -q 'second ran' <<<"$said" || fail "the benchmarks after a failing one do not run: $said"
said=$("$root/bench/run_benchmarks.sh" "$work/none" 2>&1) && fail "a folder with no benchmark passes: $said"

# A PATH with the build's tools and no apt-get: only what the script itself calls.
tools=$work/bin
mkdir -p "$tools"
for tool in bash env cmake make pkg-config gzip c++ g++ dirname mktemp rm ls grep sort cat id; do
  found=$(command -v "$tool") && ln -s "$found" "$tools/$tool"
done
run() { PATH=$tools "$@" "$root/tools/install-deps.sh" play >"$work/out.txt" 2>&1; }

run env
status=$?
[ "$status" -eq 0 ] || fail "with everything there, install-deps exited $status: $(cat "$work/out.txt")"

run env PKG_CONFIG_LIBDIR="$work/no-pc-files" PKG_CONFIG_PATH=
status=$?
out=$(cat "$work/out.txt")
[ "$status" -eq 1 ] || fail "without the libraries, install-deps exited $status: $out"
for library in sdl2 libpng openssl libqrencode; do
  grep -q "the library $library " <<<"$out" || fail "the missing $library is not named: $out"
done
grep -q "libsdl2-dev" <<<"$out" || fail "the Debian packages are not named: $out"

rm "$tools/pkg-config"
run env
status=$?
out=$(cat "$work/out.txt")
[ "$status" -eq 1 ] || fail "without pkg-config, install-deps exited $status: $out"
grep -q "the program pkg-config" <<<"$out" || fail "the missing pkg-config is not named: $out"

# A mistyped purpose is refused, not taken for play.
PATH=$tools "$root/tools/install-deps.sh" tests >"$work/out.txt" 2>&1
status=$?
out=$(cat "$work/out.txt")
[ "$status" -eq 2 ] || fail "install-deps tests exited $status: $out"
[ "$out" = "vingurkas: install-deps.sh takes play or test, not 'tests'" ] || fail "install-deps tests said: $out"

finish "make alone and install-deps without apt-get behave"
