#!/bin/sh
# Makes a demo directory and runs Kelvor's main job in it.
set -e
build=$(cd "${1:-build}" && pwd)
mkdir -p demo
cd demo
echo "== kelvor (no argument): the syntax text"
"$build/kelvor"
echo "== kelvor 0"
"$build/kelvor" 0
