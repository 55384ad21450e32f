#!/bin/sh
# Makes a fresh demo directory with three sample games and runs Kelvor's main
# job in it, showing each game's six last-played lines before and after.
set -e
build=$(cd "${1:-build}" && pwd)
rm -rf demo
mkdir demo
cd demo
"$build/make_demo_games"

show_last_played() {
  for game in WAR01.DAT WAR03.DAT WAR200.DAT; do
    echo "  $game:"
    # Lines 5, 11, ..., 35: the last-played moment of player slots 1 to 6.
    sed -n '5p;11p;17p;23p;29p;35p' "$game" | tr -d '\r' | sed 's/^/    /'
  done
}

echo "== kelvor (no argument): the syntax text"
"$build/kelvor"
echo "== last played, before (the game's moments: days since 1985; after 1999 only the fraction of the day)"
show_last_played
echo "== kelvor 0"
"$build/kelvor" 0
echo "== last played, after: one day before the run"
show_last_played
