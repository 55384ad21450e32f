#!/bin/sh
# Makes the booted system's Debian 12 image in $1 (made if missing): its root
# file system as an ext4 image, and the kernel and initial ram disk to boot it
# with. Every package comes from the archive the host's apt uses. The checks
# themselves are not in it: the guest runs them from the host's share.
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb  *\(http[^ ]*\)  *bookworm .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
root=$out/root.tmp
rm -rf "$root" && mkdir -p "$out"
# Only what boots and what the checks use: no recommended packages.
mmdebstrap --quiet --variant=minbase --aptopt='APT::Install-Recommends "false"' \
  --include="$(grep -v '^#' "$here/packages" | tr '\n' ',' | sed 's/,$//')" \
  --customize-hook="sh $here/image-setup.sh \"\$1\"" \
  bookworm "$root" "$mirror"
cp "$root"/boot/vmlinuz-* "$out/vmlinuz.tmp"
cp "$root"/boot/initrd.img-* "$out/initrd.img.tmp"
# Room for the package, the loop file systems and the shares' games.
mkfs.ext4 -q -F -L root -d "$root" "$out/root.ext4.tmp" 3G
rm -rf "$root"
for file in vmlinuz initrd.img root.ext4; do mv "$out/$file.tmp" "$out/$file"; done
