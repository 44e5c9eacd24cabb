#!/usr/bin/env bash
# The window's CPU share, measured side by side on one virtual X display (Xvfb):
#   (a) the game while a prompt waits for a key: the sound question, which only waits,
#       and the score entry, which prints its value again on every poll,
#   (b) the game while the picture changes all the time: the title screen, whose color
#       cycle changes the palette faster than the display refreshes (320 x 200, stretched),
#       the speed selector, whose preview moves, and play, where the runners move on
#       every tick (640 x 480),
#   (c) bench/minimal_window, which only shows a new 640 x 480 frame 60 times a second
#       in a window of the game's size.
# Each is measured over the same stretch of wall time, from /proc (user + system time
# of all its threads), in per cent of one core.
#
#     bench/window_cpu.sh BUILD_DIR [SECONDS]
set -eu
build=${1:?usage: window_cpu.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}
game=$build/src/app/vingurkas
minimal=$build/bench/minimal_window
for program in "$game" "$minimal"; do
  command -v "$program" >/dev/null || { echo "window_cpu: $program not found" >&2; exit 1; }
done
. "$(dirname "$0")/online_measure.sh"
start_display
export SDL_AUDIODRIVER=dummy

# Runs "$@" in the background, lets it settle for $settle s, then measures it for
# $seconds s; prints the share of one core.
measure() {
  local settle=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  started+=("$pid")
  sleep "$settle"
  local before; before=$(cpu_ticks $pid)
  sleep "$seconds"
  local after; after=$(cpu_ticks $pid)
  stop_all
  share $((after - before)) "$seconds"
}

# (a) The title, the speed, then the sound question, which waits for its answer.
printf '1.0 Enter\n2.0 Enter\n' >"$work/waiting.keys"
printf '1.0 Enter\n2.0 Enter\n2.5 n\n3.0 Enter a b\n3.5 Enter c d\n4.0 Enter e f\n' >"$work/score.keys"
printf '1.0 Enter\n' >"$work/speed.keys"
# (b) Through the configuration into play, where the runners move all the time.
printf '1.0 Enter\n2.0 Enter\n2.5 n\n3.0 Enter a b\n3.5 Enter c d\n4.0 Enter e f\n4.5 Enter\n5.0 n\n5.5 n\n' \
  >"$work/play.keys"

waiting=$(measure 5 "$game" --keys "$work/waiting.keys")
score=$(measure 6 "$game" --keys "$work/score.keys")
title=$(measure 2 "$game")
speed=$(measure 3 "$game" --keys "$work/speed.keys")
playing=$(measure 8 "$game" --keys "$work/play.keys")
minimal_share=$(measure 2 "$minimal" --seconds $((seconds + 10)))
echo "over $seconds s on Xvfb, per cent of one core:"
echo "  (a1) game, the sound question waiting:   $waiting"
echo "  (a2) game, the score entry waiting:       $score"
echo "  (b1) game, title screen color cycle:     $title"
echo "  (b3) game, speed selector preview:        $speed"
echo "  (b2) game, play:                          $playing"
echo "  (c)  minimal SDL program, 60 frames/s:    $minimal_share"
awk -v b="$title" -v p="$playing" -v c="$minimal_share" \
  'BEGIN { printf "  (b1) / (c): %.2f   (b2) / (c): %.2f\n", b / c, p / c }'
