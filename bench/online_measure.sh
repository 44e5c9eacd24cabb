# Helpers the measuring scripts source (online_cost.sh, sessions_load.sh, window_cpu.sh):
# they start the program they are given as relays, seats and watchers, so that one script
# measures an old and a new build alike, and read what each process costs from /proc.
#
# A seat here is the program's own peer: seat 1 plays headless from a key script (the
# whole dialogue into a match, then steering), seats 2 and 3 are windows on SDL's dummy
# display, which keep the window's pace and hold the session's frontier, and so the
# headless seat, to the wall clock.

ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d)
# The seats keep their seat for a restart there, not in the home of whoever measures.
export XDG_STATE_HOME="$work/state"
started=()
xvfb_pid=
trap 'stop_all; [ -z "$xvfb_pid" ] || kill "$xvfb_pid"; rm -rf "$work"' EXIT

stop_all() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  started=()
}

# CPU ticks (user + system, all threads) that process $1 has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Resident memory of process $1 in KiB.
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# "PID BYTES" for each connection to the relay at $link: the bytes the kernel has
# received on it so far (TCP payload: the WebSocket stream with its framing).
received_bytes() {
  local port=${link#*://*:}
  port=${port%%/*}
  ss -tnipH state established "( dport = :$port )" | awk '
    { if (match($0, /pid=[0-9]+/)) pid = substr($0, RSTART + 4, RLENGTH - 4)
      if (match($0, /bytes_received:[0-9]+/)) { print pid, substr($0, RSTART + 15, RLENGTH - 15); pid = "" } }'
}

# The whole dialogue into a match with three players, then steering keys for all three
# at a person's pace (one keyboard's worth of keys typed by seat 1).
write_seat_script() {
  {
    printf '2 Space\n4 Enter\n5.5 t\n8 Enter\n9 q\n9.5 a\n'
    printf '10.5 Enter\n11 w\n11.5 s\n16.5 n\n17.5 n\n'
    printf '12.5 Enter\n13 e\n13.5 d\n14.5 1\n15.5 Enter\n'
    local i
    for ((i = 0; i < 2000; ++i)); do
      awk -v i=$i 'BEGIN { printf "%.2f %s\n%.2f %s\n%.2f %s\n", 20 + i * 0.7, substr("qa", i % 2 + 1, 1),
                                  20.35 + i * 0.7, substr("ws", i % 2 + 1, 1), 20.2 + i * 0.7, substr("ed", int(i / 2) % 2 + 1, 1) }'
    done
  } | sort -n -s -k1,1 >"$1"
}

# Through the title to the sound question, which only waits for its answer.
write_prompt_script() { printf '2 Space\n4 Enter\n' >"$1"; }

# Starts watchers of the session at $link, each the program headless; sets watcher_pids.
start_watchers() {
  watcher_pids=()
  local i
  for ((i = 0; i < $1; ++i)); do
    "$program" --headless --watch "$link" >/dev/null 2>&1 &
    watcher_pids+=("$!")
    started+=("$!")
  done
}

# Starts a virtual X display (Xvfb) and exports DISPLAY.
start_display() {
  command -v Xvfb >/dev/null || { echo "Xvfb not found" >&2; exit 1; }
  exec {display_fd}>"$work/display"
  Xvfb -displayfd $display_fd -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local i
  for ((i = 0; i < 100; ++i)); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n1 "$work/display")
}

# Starts a 3-seat relay; sets relay_pid and link.
start_relay() {
  local out=$work/relay.$RANDOM$RANDOM
  mkfifo "$out.fifo"
  "$program" --relay --listen 127.0.0.1:0 --seats 3 --wait --start 12:00:00.00 "$@" >"$out.fifo" 2>/dev/null &
  relay_pid=$!
  started+=("$relay_pid")
  exec {fd}<"$out.fifo"
  link=
  local line
  while read -r line <&$fd; do
    case $line in join\ *) link=${line#join }; break ;; esac
  done
  # Keep the relay's output drained so that it never blocks on a full pipe.
  cat <&$fd >/dev/null &
  started+=("$!")
  exec {fd}<&-
  rm -f "$out.fifo"
  [ -n "$link" ] || { echo "the relay printed no join link" >&2; exit 1; }
}

# Seats the session at $link: seat 1 headless from script $1, seats 2 and 3 windows on
# SDL's dummy display (or, with window_video=x11, on $DISPLAY); sets seat_pids.
start_seats() {
  local script=$1
  seat_pids=()
  "$program" --headless --join "$link" --keys "$script" >/dev/null 2>&1 &
  seat_pids+=("$!")
  started+=("$!")
  local i
  for i in 2 3; do
    env SDL_VIDEODRIVER="${window_video:-dummy}" SDL_AUDIODRIVER=dummy "$program" --join "$link" >/dev/null 2>&1 &
    seat_pids+=("$!")
    started+=("$!")
  done
}

# Sum of cpu_ticks over the processes named.
sum_ticks() {
  local pid total=0
  for pid in "$@"; do total=$((total + $(cpu_ticks "$pid"))); done
  echo $total
}

# Per cent of one core that $1 ticks are over $2 seconds.
share() { awk -v t="$1" -v hz="$ticks_per_second" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

# min / median / max of the numbers given.
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
