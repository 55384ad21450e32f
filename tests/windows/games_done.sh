# Sourced by the tests that break a run over games 1 to 255. Sets $new to
# how many games in directory $1 differ from the old copy $2 (a file, or a
# directory of the old games by name), and calls `fail` when a new game
# follows an old one or anything but the games lies in $1.
count_new_games() {
  new=0
  old_seen=0
  for i in $(seq 1 255); do
    name=$(printf 'WAR%02d.DAT' "$i")
    old=$2
    [ -d "$old" ] && old="$old/$name"
    if cmp -s "$1/$name" "$old"; then
      old_seen=1
    elif [ "$old_seen" = 1 ]; then
      fail "$name is new after an old one"
    else
      new=$((new + 1))
    fi
  done
  [ "$(ls -A "$1" | wc -l)" -eq 255 ] || fail "something beside the games: $(ls -A "$1" | grep -v '^WAR')"
}
