#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a player's system would get:
# exactly the expected files, a manual page that documents every option of --help, a
# menu entry that names an installed program and icon, icons of their directory's size,
# an installed game that runs a short key script without the build tree, and a relay that
# finds the page installed beside it.
# Usage: install_test.sh BUILD_DIR
set -u
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
source "$(dirname "$0")/failures.sh"
# "WIDTHxHEIGHT" of a PNG, from its IHDR chunk; nothing when the file is not a PNG.
png_size() {
  [ "$(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
}

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"
  rm -f "$prefix.log"
  echo "FAIL: cmake --install"
  exit 1
fi
rm -f "$prefix.log"

icon_sizes="16 24 32 48 64 128 256"
expected="bin/vingurkas
lib/systemd/system/vingurkas-server.service
lib/systemd/system/vingurkas-server@.service
share/vingurkas/nginx/vingurkas-instances.conf
share/vingurkas/nginx/vingurkas-server.conf
share/applications/vingurkas.desktop
share/doc/vingurkas/changelog.gz
share/doc/vingurkas/copyright
share/man/man6/vingurkas.6.gz"
for size in $icon_sizes; do expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/vingurkas.png"; done
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<<"$expected")
[ "$installed" = "$expected" ] ||
  fail "installed files differ from the expected ones:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"

game=$prefix/bin/vingurkas
[ -x "$game" ] || { fail "$game is not executable"; finish; }

# --version and --help in the usual form; a wrong option gives the usage and status 2.
version=$("$game" --version)
[[ $version =~ ^vingurkas\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
help=$("$game" --help) || fail "--help did not exit 0"
[[ $help == "Usage: vingurkas "* ]] || fail "--help does not start with the usage"
"$game" --no-such-option >/dev/null 2>"$prefix/usage.txt"
status=$?
[ "$status" -eq 2 ] || fail "an unknown option exited $status, not 2"
usage=$(cat "$prefix/usage.txt")
grep -q "unknown option '--no-such-option'" <<<"$usage" || fail "an unknown option is not named: $usage"
grep -q "^Usage: vingurkas " <<<"$usage" || fail "an unknown option does not show the usage: $usage"

# The manual page: compressed, section 6, this version, every section the player looks
# for, and every option of --help set as an option.
page_file=$prefix/share/man/man6/vingurkas.6.gz
if page=$(gzip -dc "$page_file"); then
  th=$(grep -m1 '^\.TH ' <<<"$page")
  [[ $th == ".TH VINGURKAS 6 "*"\"$version\" \"Games\"" ]] || fail "the page's title line is '$th'"
  for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS "EXIT STATUS"; do
    grep -qx "\.SH $section" <<<"$page" || fail "the manual page has no $section section"
  done
  options=$(grep -o '^  --[a-z-]*' <<<"$help" | sed 's/^  //')
  [ -n "$options" ] || fail "found no options in --help"
  for option in $options; do
    roff=${option//-/\\-}
    grep -qF -- "\\fB$roff\\fR" <<<"$page" || fail "the manual page lacks $option"
  done
  [ "$(grep -c '^\.TP$' <<<"$page")" -ge "$(wc -w <<<"$options")" ] ||
    fail "the page has fewer option entries than --help"
  grep -q '@[A-Z_]*@' <<<"$page" && fail "the manual page has an unfilled placeholder"
else
  fail "$page_file is not gzip"
fi

# The menu entry starts the window game by the name of the installed program, found on
# PATH in the prefix's bin/, with its icon.
desktop=$prefix/share/applications/vingurkas.desktop
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "the desktop file starts with '$(head -n1 "$desktop")'"
[ "$(entry Type)" = Application ] || fail "Type is '$(entry Type)'"
[ -n "$(entry Name)" ] || fail "the entry has no Name"
exec_line=$(entry Exec)
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec '$exec_line' is not an installed program"
[ "$exec_line" = vingurkas ] || fail "Exec '$exec_line' passes options: the menu starts the window game"
[[ ";$(entry Categories)" == *";Game;"* ]] || fail "Categories '$(entry Categories)' lacks Game"
[ "$(entry Terminal)" = false ] || fail "Terminal is not false"
icon_name=$(entry Icon)

# Each icon is a PNG of its directory's size (width and height from the IHDR chunk).
for size in $icon_sizes; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
  [ -f "$icon" ] || { fail "no icon $icon"; continue; }
  found=$(png_size "$icon")
  [ "$found" = "${size}x${size}" ] || fail "$icon is not a ${size}x${size} PNG but '$found'"
done

# The installed game plays headless from anywhere: a key leaves the 320 x 200 title for
# the 640 x 480 speed selector, and Esc there ends the program.
run=$prefix/run
mkdir -p "$run"
printf 'start 10:00:00.00\n1 Esc\n2 Esc\n' >"$run/leave.keys"
(cd "$run" && "$game" --headless --keys leave.keys --shot 1.5=speed.png --shot end=end.png >out.txt 2>err.txt)
status=$?
[ "$status" -eq 0 ] || fail "the headless run exited $status: $(cat "$run/err.txt")"
[[ $(tail -n1 "$run/out.txt") == "ended at "* ]] || fail "the headless run did not end itself: $(cat "$run/out.txt")"
found=$(png_size "$run/speed.png")
[ "$found" = 640x480 ] || fail "the shot at 1.5 s is '$found', not the 640 x 480 speed selector"
[ -n "$(png_size "$run/end.png")" ] || fail "no picture at the end of the run"

# The relay's --site without a folder serves the page installed with the program, found
# from the program's folder: without one, it says where it looked; with one, in a copy of
# the installed tree moved elsewhere, it serves that page.
site=$prefix/share/vingurkas/site
"$game" --relay --listen 127.0.0.1:0 --site >"$run/relay.out" 2>"$run/relay.err"
status=$?
[ "$status" -eq 2 ] || fail "--site with no page installed exited $status, not 2"
grep -qF "no web page is installed with this program (looked in $site)" "$run/relay.err" ||
  fail "--site with no page installed said: $(cat "$run/relay.err")"
[ -s "$run/relay.out" ] && fail "--site with no page installed listened: $(cat "$run/relay.out")"
moved=$prefix/moved
mkdir -p "$moved/share/vingurkas/site"
cp -a "$prefix/bin" "$moved/"
printf '<title>the installed page</title>\n' >"$moved/share/vingurkas/site/index.html"
"$moved/bin/vingurkas" --relay --listen 127.0.0.1:0 --site >"$run/relay.out" 2>"$run/relay.err" &
relay=$!
for _ in $(seq 100); do
  grep -q '^open ' "$run/relay.out" && break
  sleep 0.05
done
open_line=$(grep '^open ' "$run/relay.out")
if [[ $open_line =~ ^open\ http://127\.0\.0\.1:([0-9]+)(/[A-Za-z0-9_-]+/)$ ]]; then
  port=${BASH_REMATCH[1]}
  answer=$(timeout 5 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"; printf "GET %s HTTP/1.1\r\nHost: x\r\n\r\n" "$2" >&3; cat <&3' \
    _ "$port" "${BASH_REMATCH[2]}" | tr -d '\r')
  [[ $answer == "HTTP/1.1 200 OK"*"<title>the installed page</title>"* ]] ||
    fail "the relay's installed page answered: $answer"
else
  fail "the relay with the installed page printed: $(cat "$run/relay.out") $(cat "$run/relay.err")"
fi
kill "$relay" 2>/dev/null
wait "$relay"

finish "installed and checked $(wc -l <<<"$installed") files under a scratch prefix"
