#!/bin/sh
# The game's own binary knows its keyboard's key names: a script naming one it has not is
# refused before the run (exit status 2, the file, the entry and the name said); the names
# the window gives the game and its recordings hold are taken.
# Usage: script_keys.sh SKYFRONT
set -u
game=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '%s' '[{"frame": 1, "key": "R"}, {"frame": 2, "key": "Left Shift", "held": true}, {"frame": 3, "key": "Space"}, {"frame": 3, "key": "Escape"}]' >"$dir/good.json"
"$game" run --frames 4 --script "$dir/good.json" --prefs-dir "$dir/prefs" >/dev/null || { echo "the keyboard's own names were refused"; exit 1; }
for name in Spacebar r "left shift" Shift; do
  printf '[{"frame": 1, "key": "R"}, {"frame": 2, "key": "%s"}]' "$name" >"$dir/bad.json"
  "$game" run --frames 4 --script "$dir/bad.json" --prefs-dir "$dir/prefs" >/dev/null 2>"$dir/err"
  status=$?
  [ "$status" -eq 2 ] || { echo "key \"$name\": exit status $status, not 2"; exit 1; }
  grep -qF "$dir/bad.json: entry 1: no key is named \"$name\"" "$dir/err" || { echo "key \"$name\":"; cat "$dir/err"; exit 1; }
done
echo "ok"
