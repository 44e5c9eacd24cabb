#!/usr/bin/env bash
# What online play costs on this computer, for each program given (an old and a new
# build, measured turn about in the same run), RUNS times each, as min / median / max:
#   - the relay's CPU for one 3-seat session in play;
#   - the relay's CPU for 3 seats in play and 50 watchers, and the bytes each watcher
#     receives a second (the kernel's count of its connection, from ss: the WebSocket
#     stream with its framing);
#   - in that session, the messages a second the relay sends each seat and a watcher, by
#     kind, counted at bench/message_count, a proxy in front of the relay (given as
#     MESSAGE_COUNT), which the seats and one watcher join through;
#   - a window at a still prompt (the sound question) online, as one of the session's
#     seats, and alone, on a virtual X display (Xvfb), and the one over the other.
# CPU is user + system time of all of a process's threads from /proc, in per cent of one
# core, over SECONDS after the session has settled; each figure says the load average
# it was measured under. Seats are the program's own (see online_measure.sh).
#
#     MESSAGE_COUNT=build/bench/message_count bench/online_cost.sh RUNS SECONDS PROGRAM...
set -eu
runs=${1:?usage: online_cost.sh RUNS SECONDS PROGRAM...}
seconds=${2:?usage: online_cost.sh RUNS SECONDS PROGRAM...}
shift 2
programs=("$@")
[ ${#programs[@]} -gt 0 ] || { echo "usage: online_cost.sh RUNS SECONDS PROGRAM..." >&2; exit 2; }
. "$(dirname "$0")/online_measure.sh"
write_seat_script "$work/seat.keys"
write_prompt_script "$work/prompt.keys"
start_display
in_play=22  # seconds from the seats' joining to a match under way
at_prompt=6

declare -A figures loads counts
# Appends figure $2 of program number $1 under row $3.
note() {
  figures[$1,$3]="${figures[$1,$3]:-} $2"
  loads[$1,$3]="${loads[$1,$3]:-} $(cut -d' ' -f1 /proc/loadavg)"
}

for ((run = 0; run < runs; ++run)); do
  for ((p = 0; p < ${#programs[@]}; ++p)); do
    program=${programs[$p]}

    start_relay
    start_seats "$work/seat.keys"
    sleep $in_play
    before=$(cpu_ticks "$relay_pid")
    sleep "$seconds"
    note $p "$(share $(($(cpu_ticks "$relay_pid") - before)) "$seconds")" relay
    stop_all

    # With MESSAGE_COUNT, the seats and one watcher go through the counting proxy.
    start_relay
    relay_link=$link
    start_watchers 49
    direct_watchers=("${watcher_pids[@]}")
    if [ -n "${MESSAGE_COUNT:-}" ]; then
      "$MESSAGE_COUNT" "$link" $in_play "$seconds" >"$work/counts" 2>/dev/null &
      started+=("$!")
      for ((i = 0; i < 50; ++i)); do
        grep -q '^join ' "$work/counts" && break
        sleep 0.1
      done
      link=$(sed -n 's/^join //p' "$work/counts")
    fi
    start_seats "$work/seat.keys"
    sleep 1
    start_watchers 1
    link=$relay_link
    sleep $((in_play - 1))
    before=$(cpu_ticks "$relay_pid")
    declare -A read_before=()
    while read -r pid bytes; do read_before[$pid]=$bytes; done < <(received_bytes)
    sleep "$seconds"
    relay_ticks=$(($(cpu_ticks "$relay_pid") - before))
    declare -A read_after=()
    while read -r pid bytes; do read_after[$pid]=$bytes; done < <(received_bytes)
    rates=()
    for pid in "${direct_watchers[@]}"; do rates+=($(((${read_after[$pid]:-0} - ${read_before[$pid]:-0}) / seconds))); done
    median=$(printf '%s\n' "${rates[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    # A session whose watchers got nothing did not run: no figure, rather than a zero.
    if [ "$median" -gt 0 ]; then
      note $p "$(share $relay_ticks "$seconds")" watched
      note $p "$median" watcher_bytes
    else
      echo "run $((run + 1)) of ${programs[$p]}: the session with watchers sent them nothing; left out" >&2
    fi
    if [ -n "${MESSAGE_COUNT:-}" ]; then
      for ((i = 0; i < 100; ++i)); do
        grep -q '^counted' "$work/counts" && break
        sleep 0.1
      done
      counts[$p]="${counts[$p]:-}$(sed -n 's/^connection [123]:/    seat:   /p; s/^connection 4:/    watcher:/p' "$work/counts")
"
    fi
    stop_all

    start_relay
    window_video=x11 start_seats "$work/prompt.keys"
    sleep $at_prompt
    before=$(sum_ticks "${seat_pids[1]}" "${seat_pids[2]}")
    sleep "$seconds"
    online=$(share $((($(sum_ticks "${seat_pids[1]}" "${seat_pids[2]}") - before) / 2)) "$seconds")
    note $p "$online" window_online
    stop_all

    SDL_AUDIODRIVER=dummy "$program" --keys "$work/prompt.keys" >/dev/null 2>&1 &
    started+=("$!")
    sleep $at_prompt
    before=$(cpu_ticks "${started[0]}")
    sleep "$seconds"
    alone=$(share $(($(cpu_ticks "${started[0]}") - before)) "$seconds")
    note $p "$alone" window_alone
    note $p "$(awk -v a="$online" -v b="$alone" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" window_ratio
    stop_all
  done
done

rows=(relay "relay CPU, one 3-seat session in play (% of a core)"
      watched "relay CPU, 3 seats + 50 watchers (% of a core)"
      watcher_bytes "bytes a second each watcher receives (median of 49)"
      window_online "window at the sound question, online seat (% of a core)"
      window_alone "window at the sound question, alone (% of a core)"
      window_ratio "  online / alone")
echo "$runs runs of $seconds s each, min / median / max (load average at each figure's end)"
for ((p = 0; p < ${#programs[@]}; ++p)); do
  echo "${programs[$p]}:"
  for ((r = 0; r < ${#rows[@]}; r += 2)); do
    printf '  %-60s %s   (load %s)\n' "${rows[r + 1]}" "$(spread ${figures[$p,${rows[r]}]})" "$(spread ${loads[$p,${rows[r]}]})"
  done
  [ -z "${counts[$p]:-}" ] || printf '  messages the relay sent, by kind, each run (seats and a watcher in play):\n%s' "${counts[$p]}"
done
