#!/usr/bin/env bash
# Prints the clang++ that builds the fuzz targets: the first on PATH (clang++, then
# clang++-N from the newest) that links a program with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Says what is missing, with status 1, when none does.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/probe.cpp" <<'PROBE'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
PROBE
candidates=(clang++)
while IFS= read -r name; do candidates+=("$name"); done < <(
  IFS=:
  for folder in $PATH; do ls "$folder" 2>/dev/null; done | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2,2nr -u)
for compiler in "${candidates[@]}"; do
  command -v "$compiler" >/dev/null 2>&1 || continue
  if "$compiler" -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" >/dev/null 2>&1; then
    command -v "$compiler"
    exit 0
  fi
done
echo "vingurkas: no clang++ on PATH links with libFuzzer (Debian: clang and libclang-rt-dev)" >&2
exit 1
