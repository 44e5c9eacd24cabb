#!/usr/bin/env bash
# Runs a command and then says how long it took: timed.sh NAME COMMAND [ARGUMENT...].
# The command's status is the script's.
name=${1:?usage: timed.sh NAME COMMAND [ARGUMENT...]}
shift
SECONDS=0
"$@"
status=$?
printf 'vingurkas: %s took %d:%02d%s\n' "$name" $((SECONDS / 60)) $((SECONDS % 60)) \
  "$([ "$status" -eq 0 ] || echo ", and failed (status $status)")"
exit "$status"
