#!/bin/sh
# The check finds the game's names: a class, an art name (as a plural), a field written as
# a name and an input button planted in an engine folder beside the real content are each
# reported, and a plain word that is also a field name is not.
#   planted_names.sh GAME_NAMES SOURCE_DIR
set -u
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
ln -s "$2/content" "$d/content"
mkdir "$d/engine"
printf '%s\n' '// kontrolwar' '// asteroids' 'x = "/fields/ucakhizi";' '// "Fire1"' '// the speed of x' > "$d/engine/a.h"
"$1" "$d" > "$d/out"
status=$?
cat "$d/out"
test $status = 1 && test "$(grep -c 'engine/a.h' "$d/out")" = 4
