#!/bin/sh
# The break on Windows, as wine delivers it: a SIGINT to the wine process
# reaches the program as Ctrl-C. A run of `kelvor 0` over 255 games is
# broken at a few moments; each time the games before the break are new,
# the rest old, none partial, no replacement left beside them, and a run
# that ended by the break showed "^C" and its line end last, with status 255.
# The moments are a fixed sample: runs that end first, or a break before the
# handler is installed, are outcomes of their own and checked as such. Last,
# a run whose parent ignored Ctrl-C runs to its end through the break.
# Usage: break_test.sh KELVOR_EXE MAKE_DEMO_GAMES_EXE CTRL_C_IGNORED_EXE WORK_DIRECTORY
set -u
. "$(dirname "$0")/games_done.sh"
make_games=$2
ignoring=$3
work=$4
rm -rf "$work"
mkdir -p "$work/original" "$work/seed"
# A name of its own, so that no other test's run is taken for this one's.
kelvor="$work/kelvor-broken.exe"
cp "$1" "$kelvor"
(cd "$work/seed" && "$WINE" "$make_games") || exit 1
for i in $(seq 1 255); do cp "$work/seed/WAR01.DAT" "$work/original/$(printf 'WAR%02d.DAT' "$i")"; done
failures=0
fail() { echo "$case: $*"; failures=$((failures + 1)); }

# Runs `kelvor 0` in a fresh copy of the games, started by "$@" before the
# program's own name, with a SIGINT after `delay` seconds, or once the first
# game is in hand when `delay` is "progress"; sets status and new.
run_broken() {
  run="$work/run"
  rm -rf "$run"
  cp -r "$work/original" "$run"
  (cd "$run" && exec "$WINE" "$@" "Z:$kelvor" 0 >../out 2>../err) &
  starter=$!
  if [ "$delay" = progress ]; then
    for _ in $(seq 1 500); do grep -q Processing "$work/err" 2>/dev/null && break; sleep 0.02; done
  else
    sleep "$delay"
  fi
  pkill -INT -f '^[^ ]*kelvor-broken\.exe 0$'
  wait "$starter"
  status=$?
  count_new_games "$run" "$work/original"
  echo "$case: status $status, $new games done"
}

for delay in 0.2 0.3 0.4 0.5 0.6; do
  case="break after $delay s"
  run_broken
  case $status in
    255)
      tail -c 4 "$work/err" | od -c | grep -q '\^   C  \\r  \\n' || fail "no ^C at the end of the console"
      last=$(tr '\r' '\n' < "$work/err" | grep 'Processing game #' | tail -n 1 | sed 's/.*#//; s/\^C$//')
      [ "$last" = $((new + 1)) ] || fail "game $last was named last, $new were done"
      [ -s "$work/out" ] && fail "a report on standard output"
      ;;
    0) [ "$new" = 255 ] || fail "status 0 with $new games done" ;;
    # Before the handler is in place the system's own ends the process.
    *) [ "$new" = 0 ] && ! grep -q Processing "$work/err" || fail "status $status" ;;
  esac
done

case="Ctrl-C ignored by the parent"
delay=progress
run_broken "$ignoring"
[ "$status" = 0 ] && [ "$new" = 255 ] || fail "the ignored break stopped the run"

rm -rf "$work"
[ "$failures" = 0 ]
