#!/bin/sh
# `kelvor 0` over 255 games against bench/floor.c, which makes the same file
# system calls with no program around them, and the night around it against
# kelvor alone; as they are and with every flush 5 ms slower
# (bench/slow_flush.c, as on an SD card); the heap allocations of
# a 1-game and a 255-game run; a root run over two owners' games in turn;
# then the interpreter's and the reals'
# benchmarks. Usage: bench/run.sh BUILD_DIR
set -e
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/floor" "$source/floor.c"
cc -O2 -shared -fPIC -o "$work/slow_flush.so" "$source/slow_flush.c" -ldl
mkdir "$work/games" "$work/one"
(cd "$work/one" && "$build/make_demo_games")
for game in $(seq 1 255); do
  name=$(printf 'WAR%02d.DAT' "$game")
  cp "$work/one/WAR01.DAT" "$work/games/$name"
done
rm -f "$work/one/WAR03.DAT" "$work/one/WAR200.DAT"
cd "$work/games"
# The night runs the kelvor it finds first on PATH: this build's.
PATH="$build:$PATH"
export PATH

# Seconds one run of the command $1 takes: hyperfine's mean of a few runs
# where it is installed, else the wall clock of one.
seconds_of() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup 1 --runs 3 --style none --export-csv "$work/run.csv" "$1" >/dev/null
    awk -F, 'NR == 2 { print $2 }' "$work/run.csv"
  else
    start=$(date +%s%N)
    $1 >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$start $end" | awk '{ printf "%.6f\n", ($2 - $1) / 1e9 }'
  fi
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The commands $2 and $3 in turn, $1 rounds, so that a machine that slows
# down or speeds up midway weighs on both alike; sets `first` and `second`
# to each one's median.
in_turn() {
  : > "$work/first.times"
  : > "$work/second.times"
  for round in $(seq 1 "$1"); do
    seconds_of "$2" >> "$work/first.times"
    seconds_of "$3" >> "$work/second.times"
  done
  first=$(median "$work/first.times")
  second=$(median "$work/second.times")
}

compare() {
  in_turn "$1" "$build/kelvor 0" "$work/floor"
  echo "$first $second" | awk '{ printf "kelvor 0: %.2f ms a run, floor: %.2f ms, ratio kelvor/floor: %.2f\n", $1 * 1e3, $2 * 1e3, $1 / $2 }'
}

# The night around kelvor 0 over the same games, logged to the same disk,
# against kelvor 0 alone.
night() {
  in_turn "$1" "$build/kelvor-nightly $work/games $work/night.log" "$build/kelvor 0"
  echo "$first $second" | awk '{ printf "kelvor-nightly: %.2f ms a night, kelvor 0 alone: %.2f ms, ratio: %.2f\n", $1 * 1e3, $2 * 1e3, $1 / $2 }'
}

echo "== kelvor 0 over 255 games, against the floor (directory: $work/games)"
compare 10
echo "== kelvor-nightly over 255 games, against kelvor 0 alone"
night 10

echo "== the same with every flush 5 ms slower"
LD_PRELOAD="$work/slow_flush.so" compare 3

echo "== heap allocations (valgrind): 1 game, then 255 games"
if command -v valgrind >/dev/null 2>&1; then
  (cd "$work/one" && valgrind --tool=memcheck "$build/kelvor" 1 2>&1 >/dev/null | grep -E 'total heap usage|ERROR SUMMARY')
  valgrind --tool=memcheck "$build/kelvor" 0 2>&1 >/dev/null | grep -E 'total heap usage|ERROR SUMMARY'
else
  echo "valgrind is not installed"
fi

# Root's run where each game is handled as its placer: 255 games whose two
# owners (daemon and bin) take turns, in a sticky directory of root's, against
# the same games in root's own directory, on a memory file system; then the
# heap allocations of the turns.
placers() {
  shared=$(mktemp -d /dev/shm/kelvor-bench-XXXXXX)
  mkdir "$shared/root" "$shared/turns"
  for game in $(seq 1 255); do
    name=$(printf 'WAR%02d.DAT' "$game")
    cp "$work/one/WAR01.DAT" "$shared/root/$name"
    cp "$work/one/WAR01.DAT" "$shared/turns/$name"
    owner=$((game % 2 + 1))
    chown "$owner:$owner" "$shared/turns/$name"
  done
  chmod 1777 "$shared/turns"
  in_turn 10 "env -C $shared/turns $build/kelvor 0" "env -C $shared/root $build/kelvor 0"
  echo "$first $second" | awk '{ printf "two owners in turn: %.2f ms a run, root'"'"'s own directory: %.2f ms, ratio: %.2f\n", $1 * 1e3, $2 * 1e3, $1 / $2 }'
  if command -v valgrind >/dev/null 2>&1; then
    (cd "$shared/turns" && valgrind --tool=memcheck "$build/kelvor" 0 2>&1 >/dev/null | grep -E 'total heap usage')
  fi
  rm -rf "$shared"
}

echo "== 255 games of two owners in turn in a shared directory of root's, against root's own"
if [ "$(id -u)" = 0 ] && [ -d /dev/shm ]; then placers; else echo "needs root and /dev/shm"; fi

for bench in ansi_bench reals_bench; do
  echo "== $bench"
  "$build/bench/$bench"
done
