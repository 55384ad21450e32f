#!/bin/sh
# `make test-system`: boots a small Debian 12 under qemu, with the package
# and the programs of the build in $1 shared with it, runs
# tests/system/guest/checks.sh inside and reports each of its checks as a
# test (ctest in $2, where the console log and a failed check's journal
# stay): every check, or only those named in $3 (CHECKS='service-fenced
# cifs-root'). Where qemu cannot run at all it says SKIPPED and why, and
# ends 0.
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
only=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

skip() {
  echo "test-system SKIPPED: $*"
  exit 0
}

command -v qemu-system-x86_64 >/dev/null || skip "no qemu-system-x86_64 (apt-get install qemu-system-x86)"
command -v mmdebstrap >/dev/null || skip "no mmdebstrap to make the image with (apt-get install mmdebstrap)"
[ "$(id -u)" = 0 ] || skip "making the image and its file systems needs root"
deb=$(ls "$build"/deb/kelvor_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || deb=$(ls "$build"/kelvor_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "no package in $build: make deb first" >&2; exit 1; }

# The image, kept outside any clone so that CI's fresh ones reuse it, under
# a key of what makes it; another key's image is one no tree uses now.
cache=${KELVOR_SYSTEM_CACHE:-/var/cache/kelvor-system}
key=$(cat "$here/packages" "$here/image.sh" "$here/image-setup.sh" | sha256sum | cut -c1-16)
image=$cache/$key
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$image/root.ext4" ]; then
  echo "Making the booted system's image in $image (about a minute or two)"
  started=$(date +%s)
  for old in "$cache"/*/; do [ "$old" = "$image/" ] || rm -rf "$old"; done
  sh "$here/image.sh" "$image" >"$out/image.log" 2>&1 || {
    tail -n 20 "$out/image.log"
    rm -rf "$image"
    skip "the image could not be made from the Debian archive (see $out/image.log)"
  }
  echo "The image took $(($(date +%s) - started)) s to make"
fi
flock -u 9

share=$out/share
rm -rf "$share" && mkdir -p "$share/bin" "$share/deb" "$share/guest"
cp "$deb" "$share/deb/"
cp "$build/make_demo_games" "$build/show_last_played" "$share/bin/"
cc -O2 -Wall -o "$share/bin/lock_holder" "$here/lock_holder.c"
cp "$here/guest/"*.sh "$share/guest/"
[ -z "$only" ] || printf '%s\n' $only >"$share/only"
cp "$source_dir/README.md" "$share/"

# KVM where a kernel boots under it (a nested one may hang before its first
# line): a kernel with no root file system panics at once and ends qemu.
accel="-accel tcg"
if [ -w /dev/kvm ] &&
  timeout 10 qemu-system-x86_64 -accel kvm -cpu host -m 256 -nographic -no-reboot -nic none \
    -kernel "$image/vmlinuz" -append "console=ttyS0 panic=-1 root=/dev/nonexistent quiet" >/dev/null 2>&1; then
  accel="-accel kvm -cpu host"
fi
echo "Booting the image ($accel)"
started=$(date +%s)
timeout 1200 qemu-system-x86_64 $accel -m 2048 -smp 2 -nographic -no-reboot -nic none \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 quiet loglevel=3 systemd.show_status=false panic=-1" \
  -drive "file=$image/root.ext4,format=raw,if=virtio,snapshot=on" \
  -virtfs "local,path=$share,mount_tag=host,security_model=none,id=host" \
  >"$out/console.log" 2>&1 </dev/null || echo "qemu ended $? (see $out/console.log)"
echo "The booted system ran for $(($(date +%s) - started)) s"

# One ctest test for each check that ran, one for each asked for that did
# not (a name no check has), and one for the checks' having finished.
results=$share/results
rm -f "$out"/*.journal
{
  echo "add_test(guest-finished test -e $results/.done)"
  for name in $only; do
    [ -f "$results/$name" ] || echo "add_test($name sh -c \"echo no check $name ran; exit 1\")"
  done
  for verdict in "$results"/*; do
    [ -f "$verdict" ] || continue
    name=${verdict##*/}
    case $name in *.*) continue ;; esac
    echo "add_test($name sh -c \"cat $results/$name.log; grep -qx PASS $verdict\")"
    [ ! -f "$results/$name.journal" ] || cp "$results/$name.journal" "$out/"
  done
} >"$out/CTestTestfile.cmake"
ctest --test-dir "$out" --output-on-failure
