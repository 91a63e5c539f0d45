#!/usr/bin/env bash
# Measures what the game costs on a desktop: the whole process under a private X
# server (Xvfb), SDL's disk audio driver writing into /dev/null (it plays at the pace
# of a sound card and, like a desktop's sound server, opens more than one device:
# the music has one of its own; SDL's dummy driver opens one only), default settings
# (music on). The game is
# started twice in one fresh home; the first start renders the music into the cache,
# the second is measured:
#
#   start-up to window   from launch until the main window is on screen (with the
#                        CPU time used by then, which a busy machine does not inflate)
#   idle CPU             share of one core while the window waits (no match)
#   playing CPU          share of one core during a match (F2, default settings), the
#                        pairs falling on their own (one lands about every 20 s)
#   dropping CPU         the same while player 1 drops a pair every second or so,
#                        column by column, so that the landing sound plays often
#   wake-ups             how often the process's threads woke, per second, idle,
#                        playing and dropping (context switches from /proc/PID/task/*/status), with
#                        the threads that woke most
#   peak memory          the process's peak resident memory (VmHWM)
#
# usage: tools/measure.sh [PROGRAM]     (default: build/vozerore2)
#   MEASURE_SECONDS=N   length of each window (default 20)
#   MEASURE_MUSIC=off   the second start without music (BGMなし), for comparison
#
# Needs the packages xvfb, xdotool and x11-utils (it installs nothing itself).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/vozerore2}")
seconds=${MEASURE_SECONDS:-20}
music=${MEASURE_MUSIC:-on}

for tool in Xvfb xdotool xev; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: apt-get install xvfb xdotool x11-utils" >&2
        exit 1
    fi
done
if [ ! -x "$program" ]; then
    echo "no program at $program (build it first: tools/build.sh test)" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a free display number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null QT_QPA_PLATFORM=xcb
mkdir -p "$HOME"

now() { date +%s.%N; }
# Arithmetic on decimals.
calc() { awk "BEGIN { print $1 }"; }
# CPU time of the process so far in nanoseconds, all its threads.
cpu_ns() { cat /proc/"$game_pid"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d\n", sum }'; }

# Starts the game; sets game_pid, window and startup (seconds until the X server
# maps the main window, seen by a watcher of the root window started beforehand).
start_game() {
    local begin mapped= line
    coproc WATCH { exec stdbuf -oL xev -root -event substructure 2>/dev/null; }
    sleep 0.5  # connected
    begin=$(now)
    "$program" >"$work/game.log" 2>&1 &
    game_pid=$!
    while read -r -t 10 line <&"${WATCH[0]}"; do
        case $line in
        MapNotify*)
            mapped=$(now)
            break
            ;;
        esac
    done
    kill "$WATCH_PID" 2>/dev/null || true
    wait "$WATCH_PID" 2>/dev/null || true
    if [ -z "$mapped" ]; then
        echo "no window within 10 s:" >&2
        cat "$work/game.log" >&2
        exit 1
    fi
    startup=$(calc "$mapped - $begin")
    startup_cpu=$(calc "$(cpu_ns) / 1e9")
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 0.05
    done
    [ -n "$window" ] || { echo "the game's window was not found" >&2; exit 1; }
}

# Keys go to the game's window (no window manager gives it the focus).
press() {
    xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
}

# Closes the game as a player does (終了, Ctrl+X), so that its settings are kept.
close_game() {
    press ctrl+x || true
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=
}

# "TID NAME SWITCHES" for every thread of the process: each switch is one wake-up.
thread_switches() {
    local task
    for task in /proc/"$game_pid"/task/*; do
        awk -v tid="${task##*/}" '
            /^Name:/ { name = $2 }
            /^(non)?voluntary_ctxt_switches:/ { sum += $2 }
            END { if (name != "") printf "%s %s %d\n", tid, name, sum }' "$task/status" 2>/dev/null || true
    done
}

# Over one window of the given kind ("wait", or "drop": player 1 drops a pair every
# second or so, so that pairs land and the landing sounds): sets cpu (per cent of a core),
# wakes (per second, all threads) and wakers (the threads that woke most, "name rate").
measure_window() {
    local kind=$1 before_cpu after_cpu before_switches after_switches begin end span rates
    before_switches=$(thread_switches)
    before_cpu=$(cpu_ns)
    begin=$(now)
    if [ "$kind" = drop ]; then
        # Across the well, column by column (S left, D right, taps 160 ms apart, one
        # a tick), X held until the pair has landed, so that the match lasts.
        local moves=("s s s" "s s" "s" "" "d" "d d" "d d d") i
        for i in $(seq 0 $((seconds - 1))); do
            # shellcheck disable=SC2086
            xdotool windowfocus --sync "$window" key --clearmodifiers --delay 160 ${moves[i % 7]} \
                keydown x sleep 0.7 keyup x
        done
    else
        sleep "$seconds"
    fi
    end=$(now)
    after_cpu=$(cpu_ns)
    after_switches=$(thread_switches)
    span=$(calc "$end - $begin")
    cpu=$(calc "100 * ($after_cpu - $before_cpu) / 1e9 / $span")
    # Threads that ended during the window count with what they did before it.
    rates=$(awk -v span="$span" '
        NR == FNR { before[$1] = $3; next }
        { rate = ($3 - before[$1]) / span; total += rate; if (rate > 0) printf "%s %.1f\n", $2, rate }
        END { printf "total %.2f\n", total }' <(echo "$before_switches") <(echo "$after_switches"))
    wakes=$(echo "$rates" | awk '$1 == "total" { print $2 }')
    wakers=$(echo "$rates" | awk '$1 != "total"' | sort -k2,2nr | head -n 4 | awk '{ printf "%s%s %s", sep, $1, $2; sep = ", " }')
}

# First start: the music is rendered into the cache.
start_game
for _ in $(seq 600); do
    compgen -G "$XDG_CACHE_HOME/vozerore2/*.wav" >/dev/null && break
    sleep 0.1
done
compgen -G "$XDG_CACHE_HOME/vozerore2/*.wav" >/dev/null || echo "warning: no music was rendered" >&2
close_game
if [ "$music" = off ]; then
    sed -i 's/^SelectBGM=.*/SelectBGM=0/' "$XDG_CONFIG_HOME/VU Vevovaru.conf"
fi

# Second start, measured.
start_game
startup_seconds=$startup
startup_cpu_seconds=$startup_cpu
sleep 3  # let the start-up settle
measure_window wait
idle=$cpu idle_wakes=$wakes idle_wakers=$wakers
press F2
sleep 1
measure_window wait
playing=$cpu playing_wakes=$wakes playing_wakers=$wakers
measure_window drop
dropping=$cpu dropping_wakes=$wakes dropping_wakers=$wakers
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$game_pid/status")
close_game

printf 'start-up to window: %.2f s (%.2f s of CPU by then)\n' "$startup_seconds" "$startup_cpu_seconds"
printf 'idle CPU:           %.2f %%\n' "$idle"
printf 'playing CPU:        %.2f %%\n' "$playing"
printf 'dropping CPU:       %.2f %%\n' "$dropping"
printf 'idle wake-ups:      %.2f /s (%s)\n' "$idle_wakes" "${idle_wakers:-none}"
printf 'playing wake-ups:   %.2f /s (%s)\n' "$playing_wakes" "${playing_wakers:-none}"
printf 'dropping wake-ups:  %.2f /s (%s)\n' "$dropping_wakes" "${dropping_wakers:-none}"
printf 'peak memory:        %.1f MB\n' "$(calc "$peak_kb / 1024")"
printf 'load average:       %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
