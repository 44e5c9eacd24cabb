#!/usr/bin/env bash
# Fails when a source folder includes a header from a layer it may not use.
# gameflow -> playfield -> screens -> services <- host <- online <- server; only app
# sees everything.
set -u
root=${1:-$(dirname "$0")/..}
declare -A allowed=(
  [services]="services"
  [screens]="services screens"
  [playfield]="services screens playfield"
  [gameflow]="services screens playfield gameflow"
  [host]="services host"
  [online]="services host online"
  [server]="services host online server"
)
status=0
for layer in "${!allowed[@]}"; do
  dir="$root/src/$layer"
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/.*#include "\([a-z_]*\)\/.*/\1/p' <<<"$line")
    [ -n "$target" ] || continue
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "layer violation: $file includes from $target/"
      status=1
    fi
  done < <(grep -rH --include='*.h' --include='*.cpp' '#include "' "$dir")
done
exit $status
