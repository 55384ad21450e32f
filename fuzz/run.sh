#!/bin/sh
# Runs every fuzz target of a build for the given seconds, all at once, each
# from a copy of its seed corpus so that the committed seeds stay small.
# A finding stays in the build's fuzz/findings/.
set -e
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
for fuzzer in "$build"/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" _fuzz)
  mkdir "$work/$name"
  if [ -d "$here/corpus/$name" ]; then cp -r "$here/corpus/$name/." "$work/$name/"; fi
  (set +e; cd "$work/$name" && "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$work/$name-" . > "$work/$name.log" 2>&1; echo $? > "$work/$name.status") &
done
wait
status=0
for log in "$work"/*.log; do
  [ -f "$log" ] || continue
  name=$(basename "$log" .log)
  echo "== fuzzed $name for ${seconds}s"
  tail -n 12 "$log"
  if [ "$(cat "$work/$name.status")" != 0 ]; then
    status=1
    mkdir -p "$build/fuzz/findings"
    cp "$work/$name"-* "$build/fuzz/findings/" 2>/dev/null || true
  fi
done
rm -rf "$work"
exit $status
