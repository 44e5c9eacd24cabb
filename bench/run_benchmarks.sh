#!/usr/bin/env bash
# Runs every Google Benchmark program (NAME_bench) in FOLDER, each whatever the ones
# before it did, and fails naming each one that failed: `make bench` runs it.
#
#     bench/run_benchmarks.sh FOLDER
set -u
folder=${1:?usage: run_benchmarks.sh FOLDER}
failed=()
ran=0
for program in "$folder"/*_bench; do
  [ -x "$program" ] || continue
  ran=$((ran + 1))
  "$program"
  status=$?
  [ "$status" -eq 0 ] || failed+=("${program##*/} (status $status)")
done
if [ "$ran" -eq 0 ]; then
  echo "run_benchmarks.sh: no benchmark in $folder" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "run_benchmarks.sh: ${#failed[@]} of $ran benchmarks failed: ${failed[*]}" >&2
  exit 1
fi
