#!/bin/sh
# The Windows console in a terminal: wine gives a program started from one
# a console on it. In tmux, `kelvor 0` draws its progress in place; a Ctrl-C
# typed at a few moments of a run over 255 games ends it with 255 and "^C"
# after the game in hand, the games before it new and the rest old; and the
# corruption stop leaves every shell line above it whole, the line that
# says why below the game's own, the next prompt on a line of its own. No check looks at a time: the moments only spread
# the breaks over the run, and each outcome is judged by what it left.
# Usage: console_test.sh KELVOR_EXE MAKE_DEMO_GAMES_EXE WORK_DIRECTORY
set -u
. "$(dirname "$0")/games_done.sh"
kelvor=$1
make_games=$2
work=$3
rm -rf "$work"
mkdir -p "$work/seed"
(cd "$work/seed" && "$WINE" "$make_games" >/dev/null) || exit 1
socket="kelvor-wine-$$"
failures=0
fail() { echo "$case: $*"; failures=$((failures + 1)); }
tmux_() { TERM=xterm-256color tmux -L "$socket" "$@"; }

# Runs shell text to its end in a new tmux of the given size, in $run, with
# `while_running` called once it has started; leaves the pane's rows in
# $work/pane, the cursor (column,row from 0) in $work/cursor and the status
# in $work/status.
in_tmux() {
  printf 'trap : INT\n%s\necho $? > "%s/status"\ntmux -L %s wait-for -S done\nsleep 600\n' "$3" "$work" "$socket" > "$work/script"
  rm -f "$work/status"
  tmux_ -f /dev/null new-session -d -x "$1" -y "$2" -c "$run" "sh '$work/script'"
  $while_running
  tmux_ wait-for done
  tmux_ capture-pane -p | sed 's/ *$//' > "$work/pane"
  tmux_ display-message -p '#{cursor_x},#{cursor_y}' > "$work/cursor"
  tmux_ kill-server
}
nothing() { :; }
row() { sed -n "$1p" "$work/pane"; }
# A fresh directory of the given games, each the seed's first.
games() {
  run="$work/run"
  rm -rf "$run"
  mkdir -p "$run"
  for i in "$@"; do cp "$work/seed/WAR01.DAT" "$run/$(printf 'WAR%02d.DAT' "$i")"; done
}

case="progress in place"
games 1 3 200
while_running=nothing
in_tmux 80 25 "$WINE 'Z:$kelvor' 0"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status")"
[ "$(row 1)" = "Kelvor v2.40 by Ashdown" ] || fail "row 1: $(row 1)"
[ "$(row 2)" = "Processing game #200" ] || fail "row 2: $(row 2)"
[ "$(row 3)" = "" ] || fail "row 3: $(row 3)"
[ "$(cat "$work/cursor")" = "0,2" ] || fail "cursor at $(cat "$work/cursor")"

# The break is typed once the run shows its progress, and `pause` after.
type_break() {
  for _ in $(seq 1 1000); do grep -q Processing "$work/pane.now" 2>/dev/null && break; sleep 0.02; tmux_ capture-pane -p > "$work/pane.now"; done
  sleep "$pause"
  tmux_ send-keys C-c
}
for pause in 0 0.1 0.2 0.4 0.8; do
  case="Ctrl-C typed $pause s into the progress"
  games $(seq 1 255)
  rm -f "$work/pane.now"
  while_running=type_break
  in_tmux 80 25 "$WINE 'Z:$kelvor' 0"
  status=$(cat "$work/status")
  count_new_games "$run" "$work/seed/WAR01.DAT"
  echo "$case: status $status, $new games done; $(row 2)"
  case $status in
    255) [ "$(row 2)" = "Processing game #$((new + 1))^C" ] || fail "row 2: $(row 2) with $new games done"
         [ "$(row 3)" = "" ] || fail "row 3: $(row 3)" ;;
    0) [ "$new" = 255 ] || fail "status 0 with $new games done" ;;
    *) fail "status $status" ;;
  esac
done

# A game whose timeclock lies far ahead of any clock.
for size in 80x24 100x40; do
  case="corruption stop on $size"
  games
  sed '2s/.*/ 9.9999000000000000E+0005\r/' "$work/seed/WAR01.DAT" > "$run/WAR03.DAT"
  while_running=nothing
  in_tmux "${size%x*}" "${size#*x}" "seq -f 'shell line %g' 20; $WINE 'Z:$kelvor' 3; printf 'rc=%03d' \$?"
  seq -f 'shell line %g' 20 > "$work/expected"
  printf '%s\n' "Kelvor v2.40 by Ashdown" "Processing game #3Timeclock or game 3 corrupted!  Inform Sysop!" \
    >> "$work/expected"
  # The line that says why, as a log gets it, wrapped as the terminal wraps
  # it; its moments are the clock's, so only the digits may differ.
  (cd "$run" && "$WINE" "Z:$kelvor" 3 2>&1 >/dev/null) | tr -d '\r' | grep '^WAR03.DAT: the timeclock' |
    fold -w "${size%x*}" | sed 's/ *$//' >> "$work/expected"
  echo "rc=000" >> "$work/expected"
  lines=$(wc -l < "$work/expected")
  { tail -n "${size#*x}" "$work/expected"; for _ in $(seq $((lines + 1)) "${size#*x}"); do echo; done; } |
    tr 0-9 9 > "$work/shown"
  tr 0-9 9 < "$work/pane" | diff "$work/shown" - > "$work/differences" || fail "the screen: $(cat "$work/differences")"
  prompt=$((lines < ${size#*x} ? lines - 1 : ${size#*x} - 1))
  [ "$(cat "$work/cursor")" = "6,$prompt" ] || fail "cursor at $(cat "$work/cursor")"
done

rm -rf "$work"
[ "$failures" = 0 ]
