#!/bin/sh
# The check finds what is planted in a small tree: a file name out of the rule (in a folder
# and in tools/), a folder in no layer, and includes that climb from core (into content, the
# layer just above it, and further), from the engine into the game and from the game into
# app/; includes that keep to the order pass.
#   planted.sh LAYOUT_CHECK
set -u
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
mkdir -p "$d/engine/core" "$d/engine/content" "$d/engine/math" "$d/engine/extra" "$d/game/ads" \
  "$d/tools/viewer" "$d/fuzz" "$d/content/resources"
printf '%s\n' '#include "engine/math/world_math.h"' '#include <vector>' '#include "engine/content/codecs.h"' \
  '#include "engine/runtime/game.h"' '  #  include <engine/platform/hud.h>' > "$d/engine/core/world.h"
printf '%s\n' '#include "engine/core/world.h"' '#include "game/world/names.h"' > "$d/engine/content/content.h"
printf '%s\n' '#include "beside.h"' > "$d/engine/math/world_math.h"
: > "$d/engine/math/beside.h"
: > "$d/engine/extra/thing.h"
printf '%s\n' '#include "engine/core/world.h"' '#include "app/window_game.h"' > "$d/game/ads/RewardedVideo.cpp"
: > "$d/tools/web-build"
: > "$d/tools/Web_Test"
printf '%s\n' '#include "app/window_game.h"' '#include "game/ads/rewarded.h"' > "$d/fuzz/fuzz_all.cpp"
: > "$d/tools/viewer/CMakeLists.txt"
: > "$d/content/resources/Sky_1.json"
"$1" "$d" > "$d/out"
status=$?
cat "$d/out"
expect() {
  grep -qF "$1" "$d/out" || { echo "not reported: $1"; exit 1; }
}
expect 'engine/core/world.h:3: includes engine/content/codecs.h: engine/core may not include engine/content'
expect 'engine/core/world.h:4: includes engine/runtime/game.h: engine/core may not include engine/runtime'
expect 'engine/core/world.h:5: includes engine/platform/hud.h: engine/core may not include engine/platform'
expect 'engine/content/content.h:2: includes game/world/names.h: engine/content may not include game'
expect 'game/ads/RewardedVideo.cpp:2: includes app/window_game.h: game may not include app'
expect 'game/ads/RewardedVideo.cpp: the name breaks the naming rule'
expect 'call it rewarded_video.cpp'
expect 'tools/Web_Test: the name breaks the naming rule'
expect 'call it web-test'
expect 'engine/extra/thing.h: its folder is in no layer'
test $status = 1 && test "$(wc -l < "$d/out")" = 9
