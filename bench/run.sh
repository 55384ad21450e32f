#!/bin/sh
# `kelvor 0` over 255 games against bench/floor.c, which makes the same file
# system calls with no program around them, as they are and with every flush
# 5 ms slower (bench/slow_flush.c, as on an SD card); then the heap
# allocations of a 1-game and a 255-game run. Usage: bench/run.sh BUILD_DIR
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

compare() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 3 --min-runs "$1" -N --export-json "$work/times.json" "$build/kelvor 0" "$work/floor"
    python3 - "$work/times.json" <<'PY' 2>/dev/null || true
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
print("ratio kelvor/floor: %.2f" % (runs[0]["mean"] / runs[1]["mean"]))
PY
  else
    for command in "$build/kelvor 0" "$work/floor"; do
      start=$(date +%s%N)
      for i in $(seq 1 "$1"); do $command >/dev/null 2>&1; done
      end=$(date +%s%N)
      echo "$command: $(( (end - start) / $1000 )) us a run"
    done
  fi
}

echo "== kelvor 0 over 255 games, against the floor (directory: $work/games)"
compare 20
echo "== the same with every flush 5 ms slower"
LD_PRELOAD="$work/slow_flush.so" compare 5

echo "== heap allocations (valgrind): 1 game, then 255 games"
if command -v valgrind >/dev/null 2>&1; then
  (cd "$work/one" && valgrind --tool=memcheck "$build/kelvor" 1 2>&1 >/dev/null | grep -E 'total heap usage|ERROR SUMMARY')
  valgrind --tool=memcheck "$build/kelvor" 0 2>&1 >/dev/null | grep -E 'total heap usage|ERROR SUMMARY'
else
  echo "valgrind is not installed"
fi
