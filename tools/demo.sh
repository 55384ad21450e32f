#!/bin/sh
# Makes a fresh demo directory with three sample games, runs `kelvor 0` in it
# and shows each player's last-played moment before and after.
set -e
build=$(cd "${1:-build}" && pwd)
games="1 3 200"
before=$(mktemp) after=$(mktemp) console=$(mktemp)
trap 'rm -f "$before" "$after" "$console"' EXIT
rm -rf demo
mkdir demo
cd demo
"$build/make_demo_games"
"$build/show_last_played" $games >"$before"

echo "In ./demo, three sample games: WAR01.DAT, WAR03.DAT and WAR200.DAT."
echo
echo "\$ kelvor 0"
status=0
"$build/kelvor" 0 >"$console" 2>&1 || status=$?
tr -d '\r' <"$console"
echo "(exit status $status)"
"$build/show_last_played" $games >"$after"
echo
echo "Each player's last-played moment, before the run -> after it (one day before the run):"
paste -d'|' "$before" "$after" |
  awk -F'|' '$1 != game { game = $1; printf "  %s\n", game }
             { printf "    %-12s %s  ->  %s\n", $2, $3, $6 }'
echo
echo "Try more in ./demo: $build/kelvor 3, or $build/kelvor alone for its syntax."
