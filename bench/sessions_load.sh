#!/usr/bin/env bash
# Many sessions on this computer, one relay each: for each N given, N relays of the
# program, each with 3 seats in play at the window's pace (see online_measure.sh), and
# the CPU (user + system time from /proc, per cent of one core) and resident memory per
# session: the relay's, and the seats' beside it. The seats start, play the dialogue into
# a match for SETTLE seconds, then are measured for SECONDS.
#
#     bench/sessions_load.sh PROGRAM [SECONDS] [N]...      (default: 20 s; N = 1 10 100)
#
# The program is started, never linked, so the same script measures an old and a new
# build.
set -eu
program=${1:?usage: sessions_load.sh PROGRAM [SECONDS] [N]...}
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 10 100)
settle=${SETTLE:-24}
. "$(dirname "$0")/online_measure.sh"
write_seat_script "$work/seat.keys"

for n in "${counts[@]}"; do
  relays=()
  seats=()
  for ((s = 0; s < n; ++s)); do
    start_relay
    relays+=("$relay_pid")
    start_seats "$work/seat.keys"
    seats+=("${seat_pids[@]}")
  done
  sleep "$settle"
  relay_before=$(sum_ticks "${relays[@]}")
  seats_before=$(sum_ticks "${seats[@]}")
  load_before=$(load)
  sleep "$seconds"
  relay_after=$(sum_ticks "${relays[@]}")
  seats_after=$(sum_ticks "${seats[@]}")
  relay_memory=0
  for pid in "${relays[@]}"; do relay_memory=$((relay_memory + $(rss_kib "$pid"))); done
  seat_memory=0
  for pid in "${seats[@]}"; do seat_memory=$((seat_memory + $(rss_kib "$pid"))); done
  awk -v n="$n" -v r=$((relay_after - relay_before)) -v p=$((seats_after - seats_before)) -v hz="$ticks_per_second" \
    -v s="$seconds" -v rm="$relay_memory" -v pm="$seat_memory" -v l1="$load_before" -v l2="$(load)" 'BEGIN {
      printf "N = %d sessions, over %d s (load %s -> %s):\n", n, s, l1, l2
      printf "  relay per session: CPU %.3f%% of one core, memory %.1f MiB resident\n", 100 * r / hz / s / n, rm / 1024 / n
      printf "  3 seats per session: CPU %.2f%% of one core, memory %.1f MiB resident\n", 100 * p / hz / s / n, pm / 1024 / n
      printf "  all relays together: %.2f%% of one core\n", 100 * r / hz / s
    }'
  stop_all
done
