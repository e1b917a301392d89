#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset) and runs each for a bounded time,
# starting from a seed corpus made from the repository's content. Fails when any target
# finds a crash, a sanitizer report, a timeout or runaway memory; the input that did it is
# kept under build/fuzz/artifacts/.
#
#   fuzz/run.sh                 every target for 60 s
#   fuzz/run.sh 50              every target for 50 s (CI)
#   fuzz/run.sh 3600            every target for an hour
#   FUZZ_RUNS=1000000 fuzz/run.sh      every target for a million inputs
#   FUZZ_TARGETS="fuzz_prefs" fuzz/run.sh 600
#   FUZZ_WORK=build/fuzz-long ...      a corpus, logs and finds of their own
#   FUZZ_PARALLEL=1 FUZZ_NICE=15 fuzz/run.sh 3600   all targets at once, at low priority
#   FUZZ_NO_BUILD=1 FUZZ_BIN=DIR ...   targets copied elsewhere (a rebuild leaves a long run alone)
#
# The corpus grows under build/fuzz/corpus/<target>/ and is reused by later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=${FUZZ_TARGETS:-"fuzz_scene fuzz_template fuzz_files fuzz_prefs fuzz_script fuzz_command fuzz_play fuzz_replay fuzz_library fuzz_json fuzz_session fuzz_physics"}
jobs=${FUZZ_BUILD_JOBS:-4}

if [[ -z ${FUZZ_NO_BUILD:-} ]]; then  # FUZZ_NO_BUILD=1: use the targets as built
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target fuzz_all -j "$jobs"
fi

bin=${FUZZ_BIN:-build/fuzz/fuzz}
# Inputs are written as files: a memory file system keeps that (and fsync) cheap.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
work=${FUZZ_WORK:-build/fuzz}
mkdir -p "$work/artifacts"

# Seeds: the shipped files, one per input, in the form each target expects.
seed() {
  local t=$1 d="$work/seeds/$1"
  rm -rf "$d" && mkdir -p "$d"
  case "$t" in
    fuzz_scene | fuzz_play) cp content/scenes/*.json tests/scenarios/tiny/scenes/*.json "$d"/ ;;
    fuzz_template) cp content/templates/*.json "$d"/ ;;
    fuzz_json)  # every kind of file the game reads
      cp content/*.json content/scenes/*.json content/templates/*.json content/fragments/*.json tests/scenarios/*.json "$d"/
      cp content/resources/Skybox2_1/Skybox2_1.json "$d"/
      # and the corners where the quick pass and the long way could part
      printf '%s' '{"e": "\u00e9\ud83d\ude00 \\ \/ \" \b\f\n\r\t", "a": "é€😀", "k": "x", "k": [1]}' >"$d/escapes"
      printf '%s' '{"q": "\\ \/ \" \b\f\n\r\t", "é": ["€😀"], "k": {"a": 1}, "k": {"b": 2}}' >"$d/quick"
      printf '%s' '[0, -0, -0.0, 1e-400, 4.9e-324, 1.7976931348623157e308, 18446744073709551615,
 18446744073709551616, -9223372036854775808, -9223372036854775809, 0.1, 1E+2, 9007199254740993]' >"$d/numbers"
      printf '\xef\xbb\xbf{"bom": true}' >"$d/bom"
      printf '{"nul": "a\0b", "lone": "\\ud800", "bytes": "\xc0\xaf\xed\xa0\x80\xff"}' >"$d/damaged"
      printf '%s' "$(printf '[%.0s' {1..128})$(printf ']%.0s' {1..128})" >"$d/deep" ;;
    fuzz_files)
      { printf '\0'; cat content/settings.json; } >"$d/settings"
      { printf '\1'; cat content/build.json; } >"$d/build"
      { printf '\2'; cat content/ads.json; } >"$d/ads" ;;
    fuzz_prefs)
      printf '{"kayit": 3, "reklamicinsayac": 1, "odul": 0, "jokersayaci": 1}\n' >"$d/store"
      printf '{}\n' >"$d/empty"
      printf '{"kayit": 2147483647, "reklamicinsayac": -2147483648}\n' >"$d/limits" ;;
    fuzz_script) cp tests/scenarios/*.json "$d"/ ;;
    fuzz_replay)  # recordings as --record writes them (start, frame times, inputs), and a script
      cp tests/scenarios/*.json "$d"/
      printf '%s\n' '{"seed": 7, "scene": 1, "fixed_step": 0.02, "prefs": {"kayit": 2, "pedboyu": 3},
 "frame_times": [0.0166, 0.0171, 0.02, 0.0166, 0.05, 0.0166],
 "inputs": [{"frame": 1, "screen": [1280, 720]}, {"frame": 1, "button": "Fire1", "held": true},
  {"frame": 2, "axis": "Horizontal", "value": 1}, {"frame": 3, "control": "Controls/Fire", "held": true},
  {"frame": 4, "key": "R", "held": true}, {"frame": 5, "key": "R", "held": false},
  {"frame": 6, "mouse": 1, "held": true}, {"frame": 6, "control": "Pause", "held": true}]}' >"$d/level"
      printf '%s\n' '{"seed": 3, "scene": "arcade", "fixed_step": 0.01, "prefs": {},
 "frame_times": [0.0166, 0.0166, 0.0333],
 "inputs": [{"frame": 1, "screen": [2400, 1080]}, {"frame": 2, "axis": "Vertical", "value": -0.5},
  {"frame": 3, "ad": {"event": "loaded"}}]}' >"$d/arcade"
      printf '%s\n' '{"seed": 1, "scene": "skybox", "frame_times": [0.0166, 0.0166],
 "inputs": [{"frame": 1, "gui": "Skybox 3"}, {"frame": 2, "slider": 0, "value": 90}]}' >"$d/skybox"
      printf '%s\n' '{"scene": 0, "inputs": [{"frame": 2, "key": "R"}]}' >"$d/menu" ;;
    fuzz_session)  # the first byte picks the scene of the build order, the rest is a script
      local n f
      for n in 0 1 2 3 4 5; do
        for f in tests/scenarios/*.json; do
          { printf "\\$(printf %03o $n)"; cat "$f"; } >"$d/$n-$(basename "$f")"
        done
        { printf "\\$(printf %03o $n)"; printf '%s' '[{"frame": 1, "button": "Fire1", "held": true},
 {"frame": 30, "key": "R"}, {"frame": 90, "control": "Pause", "held": true}, {"frame": 91, "control": "Pause", "held": false},
 {"frame": 120, "axis": "Horizontal", "value": -1}, {"frame": 300, "key": "F"}, {"frame": 540, "mouse": 1, "held": true}]'; } >"$d/$n-keys"
      done ;;
    fuzz_library)  # the first byte picks the file, in the target's order (bytes of the path)
      local n=0 f
      for f in $(cd content && find fragments resources -name '*.json' | LC_ALL=C sort) settings.json; do
        { printf "\\$(printf %03o $n)"; cat "content/$f"; } >"$d/$n"
        n=$((n + 1))
      done ;;
    fuzz_command)  # one argument a line, as the README gives them
      local n=0 line
      while IFS= read -r line; do
        printf '%s\n' $line >"$d/$((n += 1))"
      done <<'EOF'
--help
--version
run --help
describe
describe collider
describe NoSuchClass
run --scene 1 --frames 3 --seed 7
run --scene arcade --seconds 0.05 --dt 0.01 --fixed-step 0.02
run --frames 2 --trace t.jsonl --dump d.json --prefs-dir p
run --script s.json --content c
run --screenshot a.png --screenshot-frame 1 --width 320 --height 240
--fullscreen --record r.json --width 7680 --height 4320
--frames 1000000000 --seconds 1
--seed 18446744073709551616
--dt 0x10
--out o --bench 10 --sky stars
--live
run --script s.json --dump s.json
run --trace x --dump ./x
EOF
      printf 'run\0--scene\0level 1\0--frames\0 1\0' >"$d/nul"
      printf 'run\0--frames\0%s\0--trace\0t\0--dump\0\0--scene=\0' 1 >"$d/empty" ;;  # empty values
  esac
}

# One target: its log and finds in $work; exit status non-zero on a find.
fuzz_one() {
  local t=$1
  seed "$t"
  mkdir -p "$work/corpus/$t"
  local dict=(-dict=fuzz/json.dict)
  [[ $t == fuzz_command ]] && dict=(-dict=fuzz/command.dict)
  [[ $t == fuzz_physics ]] && dict=()  # bytes, not text
  local limit=(-max_total_time="$seconds")
  [[ -n ${FUZZ_RUNS:-} ]] && limit=(-runs="$FUZZ_RUNS")
  echo "fuzz: $t (${FUZZ_RUNS:-$seconds s}${FUZZ_RUNS:+ inputs})"
  local status=0
  if ! ${FUZZ_NICE:+nice -n "$FUZZ_NICE"} "$bin/$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
      "${dict[@]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/$t-" \
      "$work/corpus/$t" "$work/seeds/$t" >"$work/$t.log" 2>&1; then
    status=1
    echo "fuzz: $t FOUND A FAULT (see $work/$t.log and $work/artifacts/)" >&2
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$work/$t.log" | head -8 >&2 || true
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$t.log" | sed "s/^/fuzz: $t /" || true
  return $status
}

# FUZZ_PARALLEL=1 runs the targets at once (one core each) instead of one after another.
failed=()
declare -A pids=()
for t in $targets; do
  if [[ -n ${FUZZ_PARALLEL:-} ]]; then
    fuzz_one "$t" & pids[$t]=$!
  elif ! fuzz_one "$t"; then
    failed+=("$t")
  fi
done
for t in "${!pids[@]}"; do
  wait "${pids[$t]}" || failed+=("$t")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no faults"
