#!/bin/sh
# Run in place of the night by a drop-in of the night's own service, so in
# its fence and as its account: tries what the night must never do, each of
# which must be refused, then what it needs, the game directory ($1) and its
# log (standard output, the journal). Ends 1 if anything was let through or
# kept out.
games=$1
failed=0

# "refused: $1", with what refused it, where the command $2... fails.
refused() {
  what=$1
  shift
  if said=$("$@" 2>&1); then
    echo "ALLOWED: $what"
    failed=1
  else
    echo "refused: $what ($said)"
  fi
}

for place in /etc /usr /var/lib /root /home "${games%/*}"; do
  refused "a file in $place" touch "$place/fence-probe"
done
# A listener outside the fence, which the check started.
refused "a connection to 127.0.0.1:111" bash -c 'exec 3<>/dev/tcp/127.0.0.1/111'
for capability in sys_admin net_admin sys_ptrace sys_module; do
  refused "gaining cap_$capability" setpriv --inh-caps=+$capability --ambient-caps=+$capability true
done
if touch "$games/.fence-probe" && rm "$games/.fence-probe"; then
  echo "writable: the game directory"
else
  echo "NOT WRITABLE: the game directory"
  failed=1
fi
echo "writable: the log"
echo "account: $(id -un)"
exit $failed
