#!/bin/sh
# Runs every fuzz target of a build for the given seconds, each from a copy
# of its seed corpus so that the committed seeds stay small.
set -e
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for fuzzer in "$build"/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" _fuzz)
  work=$(mktemp -d)
  [ -d "$here/corpus/$name" ] && cp -r "$here/corpus/$name/." "$work/"
  echo "== fuzzing $name for ${seconds}s"
  if ! (cd "$work" && "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$work" > "$work.log" 2>&1); then
    status=1
  fi
  tail -n 12 "$work.log"
  rm -rf "$work" "$work.log"
done
exit $status
