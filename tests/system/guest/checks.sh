#!/bin/sh
# The booted system's checks, run at its start by system-checks.service with
# the host's share as $1: the package Kelvor's build made, its units under
# systemd, cron, logrotate and the purge, and the games on the kernel's own
# file systems and shares. Each check's verdict goes to results/NAME (PASS or
# FAIL), what it saw to results/NAME.log, and for a failed one the journal
# to results/NAME.journal. Where the host asked for some checks alone
# (share/only, one name a line) only those run, after the install they all
# stand on.
share=$1
results=$share/results
bin=$share/bin
export PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8
rm -rf "$results" && mkdir -p "$results"
today=$(date +%F)
only=$(cat "$share/only" 2>/dev/null)

# Whether the check $1 runs; $2 "prefix": whether any check named $1... does.
wanted() {
  [ -z "$only" ] && return 0
  case $2 in
    prefix) printf '%s\n' "$only" | grep -q "^$1" ;;
    *) printf '%s\n' "$only" | grep -qx "$1" ;;
  esac
}

fail() {
  echo "FAIL: $*"
  exit 1
}

check() {
  name=$1
  shift
  [ "$name" = package-installs ] || wanted "$name" || return 0
  if ("$@") >"$results/$name.log" 2>&1; then
    echo PASS >"$results/$name"
  else
    echo FAIL >"$results/$name"
    journalctl -b --no-pager >"$results/$name.journal" 2>&1
  fi
}

# ---- Games

# The demo's three games (1, 3 and 200), 0640, in a fresh directory $1, made
# there by the account $2 through Kelvor's own save. A file system without
# owners (vfat, exfat) gives them the mount's.
make_games() {
  rm -rf "$1" && mkdir -p "$1" || fail "cannot make $1"
  chown "$2:" "$1" 2>/dev/null
  chmod 755 "$1" 2>/dev/null
  (cd "$1" && umask 027 && runuser -u "$2" -- "$bin/make_demo_games") || fail "make_demo_games as $2 in $1"
}

# Read as the games' owner: root may be squashed on a share.
as_owner() {
  runuser -u bbs -- sh -c "cd '$1' && $2"
}

# Each game's bytes, owner, group and mode.
games_state() {
  as_owner "$1" "stat -c '%n %U:%G %a %s' WAR*.DAT && sha256sum WAR*.DAT"
}

# The players' last-played moments: every game whole.
played() {
  as_owner "$1" "$bin/show_last_played 1 3 200" || fail "a game in $1 is not whole"
}

# `kelvor 0` in $1 as $2; its status in $status, its words in $said.
kelvor_night() {
  said=$(cd "$1" && runuser -u "$2" -- kelvor 0 2>&1)
  status=$?
  printf '%s\n(status %s as %s in %s)\n' "$said" "$status" "$2" "$1"
}

# A night in $1 (games made by $3 in $2, its server's side where it is a
# share) as $4: every game whole, read anew, each with its owner, group and
# mode as they were.
expect_reset() {
  make_games "$2" "$3"
  before=$(played "$1")
  owners=$(cd "$1" && stat -c '%n %U:%G %a' WAR*.DAT)
  kelvor_night "$1" "$4"
  [ "$status" = 0 ] || fail "kelvor 0 as $4 ended $status"
  after=$(played "$1")
  [ "$after" != "$before" ] || fail "no game was reset"
  [ "$(cd "$1" && stat -c '%n %U:%G %a' WAR*.DAT)" = "$owners" ] ||
    fail "owners or modes changed: $owners -> $(cd "$1" && stat -c '%n %U:%G %a' WAR*.DAT)"
  echo "$owners"
}

# Another program's lock of kind $5 (flock or fcntl) on WAR01.DAT, taken by
# bbs through $6 (the games' directory as that program sees them), while
# root runs the night in $1: the game is in use (5) and left as it was. The
# lock is let go before the game is looked at again: an SMB share's lock
# keeps others from reading it.
hold_and_run() {
  make_games "$2" "$3"
  before=$(games_state "$1")
  ready=/tmp/lock-held
  rm -f "$ready"
  case $5 in
    flock) setpriv --reuid=bbs --regid=bbs --init-groups flock -x -n -F "$6/WAR01.DAT" sh -c "touch $ready; exec sleep 60" & ;;
    fcntl) setpriv --reuid=bbs --regid=bbs --init-groups "$bin/lock_holder" "$6/WAR01.DAT" "$ready" & ;;
  esac
  holder=$!
  for _ in $(seq 20); do [ -e "$ready" ] && break; sleep 0.5; done
  [ -e "$ready" ] || { kill $holder; fail "the $5 lock could not be taken through $6"; }
  kelvor_night "$1" root
  # Kelvor's locking calls, for a failure's log.
  [ "$status" = "$expected" ] ||
    (cd "$1" && strace -f -e trace=openat,flock,fcntl,read kelvor 0 2>&1 | grep -v 'ENOENT\|/etc\|/proc' | tail -n 40)
  kill $holder
  wait $holder 2>/dev/null
  after=$(games_state "$1")
}

expect_in_use() {
  expected=5
  hold_and_run "$@"
  [ "$status" = 5 ] || fail "kelvor 0 ended $status, not 5 (in use), under another program's $5 lock"
  echo "$said" | grep -q 'in use' || fail "Kelvor did not say the game is in use"
  played "$1" >/dev/null
  [ "$(echo "$after" | grep WAR01)" = "$(echo "$before" | grep WAR01)" ] || fail "WAR01.DAT was changed: $before -> $after"
}

# Where the file system cannot show another program's lock to Kelvor (a
# flock on an NFS server's own disk), what the README says: the night goes
# on, and the game is whole and new.
expect_unseen() {
  expected=0
  hold_and_run "$@"
  [ "$status" = 0 ] || fail "kelvor 0 ended $status: the README says the lock is not seen here; correct it"
  played "$1" >/dev/null
  [ "$after" != "$before" ] || fail "the game was not reset"
}

# ---- The package and its units

deb=$(ls "$share"/deb/kelvor_*.deb | head -n 1)
war=/bbs/doors/war
unit=kelvor-nightly@$(systemd-escape -p $war)

installs() {
  apt-get install -y -q "$deb" || fail "apt-get install $deb"
  kelvor --version || fail "kelvor --version"
  [ -x /usr/sbin/kelvor-nightly ] || fail "no /usr/sbin/kelvor-nightly"
  /usr/sbin/kelvor-nightly --version || fail "kelvor-nightly --version"
}

# A night of the unit's: its result, and its lines in the journal, each
# message whole, without its CR.
service_night() {
  systemctl reset-failed "$unit.service" 2>/dev/null
  since=$(date '+%Y-%m-%d %H:%M:%S')
  systemctl start "$unit.service"
  result=$(systemctl show -P Result "$unit.service")
  journal=$(journalctl -q --no-pager -o cat -u "$unit.service" --since "$since" | tr -d '\r')
  printf 'Result=%s\n%s\n' "$result" "$journal"
}

# The accounts the night's own lines in the journal came from, one a line.
night_accounts() {
  journalctl -q --no-pager -o verbose _SYSTEMD_UNIT="$unit.service" SYSLOG_IDENTIFIER=kelvor --since "$since" |
    sed -n 's/^ *_UID=//p' | sort -u | while read -r uid; do getent passwd "$uid" | cut -d: -f1; done
}

# A night of the unit's as the account $1 (root, or bbs by the README's
# drop-in): it succeeds, resets the games, which stay bbs's, and every line
# of the night is that account's.
service_good_night() {
  make_games $war bbs
  before=$(played $war)
  service_night
  [ "$result" = success ] || fail "the unit's Result is $result"
  [ "$(played $war)" != "$before" ] || fail "no game was reset"
  [ -z "$(find $war -name 'WAR*' ! -user bbs)" ] || fail "a game is no longer bbs's"
  accounts=$(night_accounts)
  echo "the night's lines came from: $accounts"
  [ "$accounts" = "$1" ] || fail "the night ran as $accounts, not $1"
}

# Kelvor's whole words for game 3's timeclock ahead of the clock (the day
# and time of the night as patterns), each a whole line of $1, and the
# night's line, which gives them whole as the cause, for the game directory
# $2 and the log as the night shows it, $3: as the documents' tests compare.
time_of_day='[0-9]{2}:[0-9]{2}:[0-9]{2}'
timeclock_ahead="WAR03\\.DAT: the timeclock, 01/01/85 23:59:59, lies in the future"
timeclock_ahead="$timeclock_ahead \\(today, [0-9]{2}/[0-9]{2}/[0-9]{2} $time_of_day, is 01/01/85 $time_of_day to the game\\);"
timeclock_ahead="$timeclock_ahead this game and every later one were left as they were:"
timeclock_ahead="$timeclock_ahead check the machine.s clock first, then line 2 of the game"
expect_corruption_words() {
  printf '%s\n' "$1" | grep -qxF 'Timeclock or game 3 corrupted!  Inform Sysop!' || fail "Kelvor's stop is not there whole"
  cause=$(printf '%s\n' "$1" | grep -xE "$timeclock_ahead" | head -n 1)
  [ -n "$cause" ] || fail "Kelvor's words for the timeclock are not there whole"
  printf '%s\n' "$1" | grep -qxF "kelvor-nightly: the timeclock of game 3 in $2 is corrupted: $cause; see $3" ||
    fail "the night's line is not there, or gives not Kelvor's words whole: $(printf '%s\n' "$1" | grep '^kelvor-nightly:')"
}

service_corrupted_night() {
  make_games $war bbs
  sed -i '2s/.*/ 9.99990000000000E-0001\r/' $war/WAR03.DAT
  service_night
  [ "$result" = exit-code ] || fail "the unit's Result is $result, not exit-code"
  expect_corruption_words "$journal" $war "its standard output"
}

# The drop-in the README shows, for the account that owns the games.
as_bbs() {
  mkdir -p "/etc/systemd/system/$unit.service.d"
  printf '[Service]\nUser=bbs\n' >"/etc/systemd/system/$unit.service.d/override.conf"
  systemctl daemon-reload
  ("$@")
  verdict=$?
  rm -rf "/etc/systemd/system/$unit.service.d"
  systemctl daemon-reload
  return $verdict
}

# The probe (fence_probe.sh) in place of the night, by a drop-in beside
# any other, so with the unit's own fence and account: everything it tries
# that the night must never do is refused, the games and the log writable.
# A connection needs a listener outside the fence to be worth trying.
fence_probed() {
  install -D -m 0755 "$share/guest/fence_probe.sh" /usr/local/libexec/fence-probe || fail "cannot install the probe"
  systemctl start rpcbind.socket
  bash -c 'exec 3<>/dev/tcp/127.0.0.1/111' || fail "no listener on 127.0.0.1:111 to try from inside"
  mkdir -p "/etc/systemd/system/$unit.service.d"
  printf '[Service]\nExecStart=\nExecStart=/usr/local/libexec/fence-probe %%f\n' \
    >"/etc/systemd/system/$unit.service.d/probe.conf"
  systemctl daemon-reload
  make_games $war bbs
  service_night
  rm -f "/etc/systemd/system/$unit.service.d/probe.conf" /usr/local/libexec/fence-probe
  rmdir "/etc/systemd/system/$unit.service.d" 2>/dev/null
  systemctl daemon-reload
  systemctl stop rpcbind.socket rpcbind.service
  for place in /etc /usr /var/lib /root /home /bbs/doors; do rm -f "$place/fence-probe"; done
  let_through=$(echo "$journal" | grep '^ALLOWED: ')
  [ -z "$let_through" ] || fail "the fence let through: $let_through"
  [ "$(echo "$journal" | grep -c '^refused: ')" = 11 ] || fail "not everything was tried and refused"
  echo "$journal" | grep -qx 'writable: the game directory' || fail "the game directory was not writable"
  echo "$journal" | grep -qx 'writable: the log' || fail "the log was not written"
  [ "$result" = success ] || fail "the unit's Result is $result"
}

# The fence the unit's own service file sets: systemd's rating of it.
fenced() {
  rating=$(systemd-analyze security --no-pager "$unit.service" | tail -n 1)
  echo "$rating"
  exposure=$(echo "$rating" | sed -n 's/.*service: *\([0-9.]*\) .*/\1/p')
  [ -n "$exposure" ] || fail "no exposure rating"
  awk "BEGIN { exit !($exposure <= 2.0) }" || fail "exposure $exposure, above 2.0"
}

# Past midnight, with the night before missed (the timer last ran two nights
# ago), the timer must not make it up: the game's clock is the time of day.
no_night_after_midnight() {
  timer=kelvor-nightly@$(systemd-escape -p /bbs/doors/timer)
  make_games /bbs/doors/timer bbs
  date -s "$today 00:30:00" >/dev/null
  mkdir -p /var/lib/systemd/timers
  touch -d "$(date -d "$today -2 days" +%F) 23:45:00" "/var/lib/systemd/timers/stamp-$timer.timer"
  systemctl enable --now "$timer.timer"
  sleep 3
  systemctl list-timers --all --no-pager "$timer.timer"
  started=$(systemctl show -P ExecMainStartTimestampMonotonic "$timer.service")
  systemctl disable --now "$timer.timer"
  rm -f "/var/lib/systemd/timers/stamp-$timer.timer"
  [ "$started" = 0 ] || fail "the timer started the night at 00:30: $(journalctl -q -u "$timer.service")"
}

# ---- cron, mail and logrotate

# The crontab line of the README's first screen, and the same line for a
# corrupted game directory: at their minute each runs, and the failed one's
# line reaches root's mail.
cron_line=$(sed -n 's/^\(45 23 \* \* \* .*kelvor-nightly.*\)$/\1/p' "$share/README.md" | head -n 1 | sed 's/ *$//')
cron_log=$(echo "$cron_line" | sed 's/.* //')
cron_nights() {
  [ -n "$cron_line" ] || fail "no crontab line in the README"
  echo "$cron_line"
  make_games $war bbs
  make_games /bbs/doors/bad bbs
  rm -f "$cron_log" /var/mail/root
  printf '%s\n%s\n' "$cron_line" "$(echo "$cron_line" | sed "s|/bbs/doors/war|/bbs/doors/bad|; s|$cron_log|${cron_log%.log}-bad.log|")" |
    crontab -u root -
  date -s "$today 23:44:56" >/dev/null
  sed -i '2s/.*/ 9.99990000000000E-0001\r/' /bbs/doors/bad/WAR03.DAT
  systemctl start cron
  for _ in $(seq 40); do [ -s /var/mail/root ] && grep -q 'status 0' "$cron_log" 2>/dev/null && break; sleep 1; done
  systemctl stop cron
  crontab -r -u root
  cat "$cron_log"
  [ -f /var/mail/root ] && cat /var/mail/root
  grep -q '== status 0' "$cron_log" || fail "the README's crontab line did not run its night"
  [ -f /var/mail/root ] || fail "no mail for root"
  bad_log=${cron_log%.log}-bad.log
  expect_corruption_words "$(tr -d '\r' <"$bad_log"; grep '^kelvor-nightly:' /var/mail/root)" /bbs/doors/bad "$bad_log"
}

rotated() {
  [ -f /etc/logrotate.d/kelvor ] || fail "the package has no /etc/logrotate.d/kelvor"
  # Alone, without cron's night before it: a night of its own to rotate.
  [ -s "$cron_log" ] || wanted cron-nights-and-mail ||
    { make_games $war bbs && /usr/sbin/kelvor-nightly $war "$cron_log" >/dev/null; }
  [ -s "$cron_log" ] || fail "no log to rotate (cron's night did not write one)"
  logrotate --force /etc/logrotate.conf || fail "logrotate failed"
  ls -l /var/log/kelvor
  ls "$cron_log".1* >/dev/null 2>&1 || fail "the log was not rotated"
  ! grep -qs '== status' "$cron_log" || fail "the log still holds the nights before"
  make_games $war bbs
  /usr/sbin/kelvor-nightly $war "$cron_log" || fail "the night after the rotation ended $?"
  grep -q '== status 0' "$cron_log" || fail "the night after the rotation wrote no new log"
}

# Purged after a timer was enabled: nothing of the package is left, no link
# to its units, no file of its names.
purged() {
  dpkg -L kelvor >/tmp/package-files
  systemctl enable "$unit.timer" || fail "cannot enable $unit.timer"
  apt-get purge -y -q kelvor || fail "apt-get purge kelvor"
  left=$(find / -xdev \( -name '*kelvor*' -o -xtype l -lname '*kelvor*' \) 2>/dev/null)
  # A directory of the package may be the system's link to one (/lib).
  for file in $(cat /tmp/package-files); do [ -d "$file" ] || [ ! -e "$file" ] || left="$left $file"; done
  [ -z "$left" ] || fail "left after the purge: $left"
}

# ---- The kernel's file systems and shares

loop_mount() {
  truncate -s 64M "/srv/$1.img"
  case $1 in
    vfat) mkfs.vfat "/srv/$1.img" && mount -o loop,uid=bbs,gid=bbs,fmask=0137,dmask=0027 "/srv/$1.img" "/mnt/$1" ;;
    exfat) mkfs.exfat "/srv/$1.img" && mount -o loop,uid=bbs,gid=bbs,fmask=0137,dmask=0027 "/srv/$1.img" "/mnt/$1" ;;
    ext4) mkfs.ext4 -q "/srv/$1.img" && mount -o loop "/srv/$1.img" "/mnt/$1" ;;
  esac
}

serve_nfs() {
  mkdir -p /srv/nfs/v3 /srv/nfs/v4
  echo '/srv/nfs 127.0.0.1(rw,sync,no_subtree_check)' >/etc/exports
  systemctl start nfs-server && exportfs -ra &&
    mount -t nfs -o vers=3 127.0.0.1:/srv/nfs /mnt/nfs3 && mount -t nfs -o vers=4.2 127.0.0.1:/srv/nfs /mnt/nfs4
}

serve_smb() {
  mkdir -p /srv/smb && chmod 777 /srv/smb
  # Samba grants the client a lease over which it keeps its locks to itself
  # unless the server's own programs break it: the README's setting.
  printf '[games]\n  path = /srv/smb\n  read only = no\n  kernel oplocks = yes\n' >>/etc/samba/smb.conf
  printf 'kelvor-games\nkelvor-games\n' | smbpasswd -s -a bbs >/dev/null &&
    systemctl start smbd &&
    mount -t cifs //127.0.0.1/games /mnt/cifs -o username=bbs,password=kelvor-games,uid=bbs,gid=bbs
}

# A flock on the server's own disk is not seen through a share: Linux keeps
# flock and record locks apart, and the NFS server and Samba lock a client's
# locks as record locks there.
server_expectation() {
  case $1-$2 in nfs*-flock | cifs-flock) echo expect_unseen ;; *) echo expect_in_use ;; esac
}

# $1 the mount's name, $2 the mount, $3 the same directory on the server's
# own disk (for a share; the mount again for a local one). Each check has a
# game directory of its own: a share's client may hold on to one removed.
file_system_checks() {
  check "$1-root" expect_reset "$2/root" "$3/root" bbs root
  check "$1-owner" expect_reset "$2/owner" "$3/owner" bbs bbs
  for lock in flock fcntl; do
    check "$1-$lock-mount" expect_in_use "$2/$lock-mount" "$3/$lock-mount" bbs root "$lock" "$2/$lock-mount"
    [ "$2" = "$3" ] || check "$1-$lock-server" "$(server_expectation "$1" $lock)" \
      "$2/$lock-server" "$3/$lock-server" bbs root "$lock" "$3/$lock-server"
  done
}

file_systems() {
  mkdir -p /mnt/vfat /mnt/exfat /mnt/ext4 /mnt/nfs3 /mnt/nfs4 /mnt/cifs
  for fs in vfat exfat ext4; do
    wanted "$fs-" prefix || continue
    if loop_mount $fs; then
      file_system_checks $fs /mnt/$fs /mnt/$fs
    else
      echo FAIL >"$results/$fs-mount"
    fi
  done
  if wanted nfs prefix && serve_nfs; then
    file_system_checks nfs3 /mnt/nfs3/v3 /srv/nfs/v3
    file_system_checks nfs4 /mnt/nfs4/v4 /srv/nfs/v4
  elif wanted nfs prefix; then
    echo FAIL >"$results/nfs-mount"
  fi
  if wanted cifs- prefix && serve_smb; then
    file_system_checks cifs /mnt/cifs /srv/smb
  elif wanted cifs- prefix; then
    echo FAIL >"$results/cifs-mount"
  fi
}

if check package-installs installs; then :; fi
check service-good-night service_good_night root
check service-corrupted-night service_corrupted_night
check service-as-bbs-good-night as_bbs service_good_night bbs
check service-as-bbs-corrupted-night as_bbs service_corrupted_night
check service-fenced fenced
check service-fence-probed fence_probed
check service-as-bbs-fence-probed as_bbs fence_probed
file_systems
check cron-nights-and-mail cron_nights
check logrotate-rotates rotated
check timer-no-night-after-midnight no_night_after_midnight
check purge-leaves-nothing purged
echo done >"$results/.done"
