#!/bin/sh
# The window's and the screenshot's outputs are looked at before anything is played: one into
# a folder that is not there fails at once (exit status 1) naming the flag, the file and the
# folder, and makes nothing.
# Usage: output_places.sh SKYFRONT
set -u
game=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
check() {
  flag=$1
  shift
  "$game" "$@" --prefs-dir "$dir/prefs" >/dev/null 2>"$dir/err"
  status=$?
  [ "$status" -eq 1 ] || { echo "$flag: exit status $status, not 1"; cat "$dir/err"; exit 1; }
  grep -qF -e "$flag: cannot write $dir/missing/out: the folder $dir/missing is not there" "$dir/err" || { echo "$flag:"; cat "$dir/err"; exit 1; }
  [ ! -e "$dir/trace.jsonl" ] || { echo "$flag: a trace was written"; exit 1; }
}
check --screenshot run --screenshot "$dir/missing/out" --trace "$dir/trace.jsonl"
check --record --record "$dir/missing/out" --trace "$dir/trace.jsonl"
check --dump --dump "$dir/missing/out" --trace "$dir/trace.jsonl" --frames 60
echo "ok"
