#!/usr/bin/env bash
# Regenerates the README's screenshots from a headless run of docs/screenshots.keys.
# Usage: docs/make-screenshots.sh [path/to/vingurkas]   (default: build/src/app/vingurkas)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=${1:-$here/../build/src/app/vingurkas}
script=$here/screenshots.keys
# The winner screen comes when a runner passes 2 points; "n" there ends the run. Until
# then the players press "n", which play reads and ignores.
keys=$(mktemp)
trap 'rm -f "$keys"' EXIT
cat "$script" > "$keys"
for second in $(seq 20 1 600); do echo "$second n" >> "$keys"; done
"$game" --headless --keys "$keys" \
  --shot 0.8="$here/title.png" \
  --shot 1.6="$here/speed.png" \
  --shot 11.5="$here/dialogue.png" \
  --shot 25="$here/play.png" \
  --shot end="$here/winner.png"
