#!/bin/sh
# Inside the image as it is made ($1 its root): a quiet machine that mounts
# the host's share, runs the checks from it at boot and powers off after.
set -eu
root=$1
echo booted >"$root/etc/hostname"
printf '127.0.0.1 localhost\n127.0.1.1 booted\n' >"$root/etc/hosts"
printf 'host /host 9p trans=virtio,version=9p2000.L,msize=262144,nofail 0 0\n' >"$root/etc/fstab"
mkdir -p "$root/host"
# A short grace after the NFS server starts (90 s by default), in which it
# would refuse locks.
mkdir -p "$root/etc/nfs.conf.d"
printf '[nfsd]\ngrace-time=10\nlease-time=10\n' >"$root/etc/nfs.conf.d/grace.conf"
# The shares are started by the checks that use them, not at every boot.
for unit in smbd nmbd samba-ad-dc nfs-server rpcbind.socket rpcbind cron logrotate.timer apt-daily.timer \
            apt-daily-upgrade.timer e2scrub_all.timer e2scrub_reap fstrim.timer dpkg-db-backup.timer \
            nfs-blkmap rpc-statd-notify getty@tty1 systemd-timesyncd; do
  chroot "$root" systemctl disable "$unit" >/dev/null 2>&1 || true
done
cat >"$root/etc/systemd/system/system-checks.service" <<'UNIT'
[Unit]
Description=The booted system's checks, from the host's share
After=multi-user.target
RequiresMountsFor=/host

[Service]
Type=oneshot
ExecStart=/bin/sh /host/guest/checks.sh /host
# Off at once: the results are on the share already, the disk a snapshot.
ExecStopPost=/bin/systemctl poweroff --force --force
StandardOutput=journal
TimeoutStartSec=20min

[Install]
WantedBy=multi-user.target
UNIT
chroot "$root" systemctl enable system-checks.service
# The journal kept in memory is enough: it is copied out for a failed check.
mkdir -p "$root/etc/systemd/journald.conf.d"
printf '[Journal]\nStorage=volatile\n' >"$root/etc/systemd/journald.conf.d/volatile.conf"
# Root may log in on the serial console without a password, to look around.
chroot "$root" passwd -d root >/dev/null
chroot "$root" useradd -m -s /bin/sh bbs
chroot "$root" apt-get clean
rm -rf "$root"/var/lib/apt/lists/*
