#!/usr/bin/env bash
# The game server's systemd units as systemd reads them: systemd-analyze verify finds no
# fault and no unknown setting in either (the template as an instance of it), the sandbox
# keeps the unit's exposure low by systemd's own measure, and every option the unit
# gives the program is one the program's --help lists. Skipped (status 77) where
# systemd-analyze is not installed.
# Usage: server_units_test.sh SOURCE_DIR PROGRAM
set -u
source=${1:?usage: server_units_test.sh SOURCE_DIR PROGRAM}
program=${2:?usage: server_units_test.sh SOURCE_DIR PROGRAM}
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "skipped: systemd-analyze is not installed (Debian: systemd)"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/failures.sh"
# The most exposure systemd-analyze security may measure, in tenths (its threshold's
# unit) of its scale of 10: "OK" ends at 2.0.
highest_exposure=20
for unit in vingurkas-server.service vingurkas-server@.service; do
  name=${unit/@./@test.}
  sed "s|@VINGURKAS_INSTALLED_PROGRAM@|$program|g" "$source/packaging/server/$unit.in" >"$dir/$name"
  grep -q '@[A-Z_]*@' "$dir/$name" && fail "$unit has an unfilled placeholder"
  for option in $(sed -n 's/^ExecStart=[^ ]*//p' "$dir/$name" | grep -o -- '--[a-z-]*'); do
    "$program" --help | grep -q -- "^  $option\b" || fail "$unit gives $option, which the program does not take"
  done
  # verify says an unknown setting on its output but exits 0: any word from it is a fault.
  said=$(cd "$dir" && systemd-analyze verify --man=no "$dir/$name" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "systemd-analyze verify $unit exited $status: $said"
  [ -z "$said" ] || fail "systemd-analyze verify $unit said: $said"
  if ! measured=$(cd "$dir" && systemd-analyze security --offline=yes --threshold="$highest_exposure" "$dir/$name" 2>&1); then
    fail "$unit is exposed more than $highest_exposure tenths: $(grep -i 'overall exposure' <<<"$measured")"
  fi
done
finish "both units verified, each exposed at most $highest_exposure tenths"
