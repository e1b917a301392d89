# Building blocks for .ci/run (sourced, not run): named stages with times and a summary,
# runs in the checkout, and runs on a fresh minimal Debian 12 made with debootstrap.
#
#   stage NAME COMMAND [ARGS...]   runs one stage, its output also kept in $ci_logs/NAME.log
#   in_place 'SHELL COMMAND'       in the checkout, on this machine
#   in_fresh_root 'SHELL COMMAND'  as root in a fresh Debian 12 root holding a clone of HEAD
#   readme_test_command            the README's "Build and run every test" command
#   summary                        every stage's result and time; fails if any stage failed

ci_repo=$(pwd)
ci_cache=${SKYFRONT_CI_CACHE:-/var/cache/skyfront-ci}
ci_work=${SKYFRONT_CI_WORK:-/var/tmp/skyfront-ci}
ci_logs=${SKYFRONT_CI_LOGS:-$ci_work/logs}
ci_suite=bookworm
ci_variant=minbase
ci_results=()
ci_failed=0

ci_say() { echo "ci: $*"; }

# ---------------------------------------------------------------------------------- stages

stage() {
  local name=$1 started=$SECONDS status
  shift
  mkdir -p "$ci_logs"
  echo
  ci_say "==== stage $name: started $(date -u +%H:%M:%S)"
  # A subshell per stage: its traps (mounts, temporary roots) end with it, and one failing
  # stage does not stop the next.
  ( set -euo pipefail; "$@" ) 2>&1 | tee "$ci_logs/$name.log"
  status=${PIPESTATUS[0]}
  local took=$(( SECONDS - started ))
  if (( status == 0 )); then
    ci_results+=("$(printf '%-12s passed  %4d s' "$name" "$took")")
  else
    ci_results+=("$(printf '%-12s FAILED  %4d s  (exit %d; log %s)' "$name" "$took" "$status" "$ci_logs/$name.log")")
    ci_failed=1
  fi
  ci_say "==== stage $name: $( (( status == 0 )) && echo passed || echo "FAILED (exit $status)") in $took s"
}

summary() {
  echo
  ci_say "==== summary"
  local r name
  for r in "${ci_results[@]}"; do
    echo "  $r"
    name=${r%% *}
    # The figures each stage left behind: its timed steps, ctest's verdicts, package counts.
    grep -E '^\+ \[[0-9]+ s\] |^[0-9]+% tests passed|^Total Test time|^ci: fresh root:|^ci: screenshots kept' "$ci_logs/$name.log" 2>/dev/null |
      sed 's/^/      /' || true
  done
  (( ci_failed == 0 )) && ci_say "all stages passed" || ci_say "some stages FAILED"
  return "$ci_failed"
}

# ------------------------------------------------------------------------------- commands

readme_test_command() {
  local cmd
  cmd=$(awk '/^Build and run every test:/ { found = 1; next }
             found && /^    [^ ]/ { sub(/^    /, ""); print; exit }' "$ci_repo/README.md")
  [[ -n $cmd ]] || { echo "ci: README.md has no \"Build and run every test:\" command" >&2; return 1; }
  echo "$cmd"
}

in_place() {
  ci_say "in $ci_repo: $1"
  (cd "$ci_repo" && bash -c "PS4='+ [\${SECONDS} s] ' && set -x && $1") </dev/null
}

# ------------------------------------------------------------------ a fresh Debian 12 root

# The Debian archive this machine's apt uses for the suite: deb822 .sources files first,
# then one-line .list files.
debian_mirror() {
  local uri
  uri=$(awk -v suite="$ci_suite" '
      function take() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && enabled != "no" && uris != "") {
          split(uris, u, " "); print u[1]; found = 1; exit
        }
        types = suites = uris = enabled = ""
      }
      FNR == 1 { take() }
      /^[ \t]*$/ { take(); next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Enabled:/ { sub(/^Enabled:[ \t]*/, ""); enabled = tolower($0) }
      END { if (!found) take() }' /etc/apt/sources.list.d/*.sources 2>/dev/null)
  if [[ -z $uri ]]; then
    uri=$(sed -E 's/\[[^]]*\]//' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v suite="$ci_suite" '$1 == "deb" && $3 == suite { print $2; exit }')
  fi
  [[ -n $uri ]] || { echo "ci: no apt source for Debian $ci_suite on this machine" >&2; return 1; }
  echo "${uri%/}"
}

ensure_debootstrap() {
  command -v debootstrap >/dev/null && return 0
  ci_say "installing debootstrap"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q debootstrap >/dev/null 2>&1 ||
    { apt-get update -q >/dev/null && apt-get install -y -q debootstrap >/dev/null; }
}

# The pristine root, made once per machine and kept as a tarball keyed by suite, variant and
# architecture; every run unpacks a fresh copy.
pristine_root() {
  local arch tarball
  arch=$(dpkg --print-architecture)
  tarball="$ci_cache/debian-$ci_suite-$ci_variant-$arch.tar"
  mkdir -p "$ci_cache"
  (
    flock 9
    [[ -s $tarball ]] && exit 0
    ensure_debootstrap
    local mirror dir started=$SECONDS
    mirror=$(debian_mirror)
    dir=$(mktemp -d "$ci_cache/debootstrap.XXXXXX")
    trap "rm -rf --one-file-system '$dir' '$tarball.part'" EXIT
    ci_say "making a pristine Debian $ci_suite root (debootstrap --variant=$ci_variant, once per machine; a few minutes)"
    if ! debootstrap --variant="$ci_variant" --arch="$arch" "$ci_suite" "$dir" "$mirror" >"$dir.log" 2>&1; then
      tail -n 20 "$dir.log" >&2
      ci_say "debootstrap failed (log: $dir.log)" >&2
      exit 1
    fi
    tar -C "$dir" --numeric-owner -cf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -f "$dir.log"
    ci_say "pristine root cached as $tarball ($(( SECONDS - started )) s)"
  ) 9>"$ci_cache/.lock" >&2 || return 1
  echo "$tarball"
}

mounts_under() { awk -v root="$1" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/mounts | sort -r; }

# Processes still running inside a root (a server a test started and left behind).
processes_in() {
  local p
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/root" 2>/dev/null) == "$1" ]] && echo "${p#/proc/}"
  done
  return 0
}

# Ends what still runs inside a root, unmounts everything under it (deepest first) and
# removes it; refuses to remove a root that still has anything mounted.
discard_root() {
  local root=$1 m pids
  [[ $root == "$ci_work"/root.* ]] || { echo "ci: not a CI root: \"$root\"" >&2; return 1; }
  pids=$(processes_in "$root")
  if [[ -n $pids ]]; then
    kill -TERM $pids 2>/dev/null || true
    sleep 1
    pids=$(processes_in "$root")
    [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
  fi
  for m in $(mounts_under "$root"); do umount "$m" 2>/dev/null || umount -l "$m" || true; done
  if [[ -n $(mounts_under "$root") ]]; then
    echo "ci: still mounted under $root, left in place:" $(mounts_under "$root") >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

# Roots left by a run that was killed before its trap could run: their lock is free (a
# root in use by another run holds it).
discard_stale_roots() {
  local old
  for old in "$ci_work"/root.*; do
    [[ -d $old ]] || continue
    flock -n "$old.lock" true 2>/dev/null || continue
    ci_say "removing a root left by an earlier run: $old"
    discard_root "$old" && rm -f "$old.lock" || true
  done
}

package_figures() {  # count and installed KiB of the packages in a root, KiB of downloads
  local debs
  debs=$(du -sk "$1/var/cache/apt/archives" 2>/dev/null | cut -f1)
  dpkg-query --admindir="$1/var/lib/dpkg" -W -f='${db:Status-Abbrev} ${Installed-Size}\n' |
    awk -v debs="${debs:-0}" '$1 == "ii" { n++; kib += $2 } END { printf "%d %d %d\n", n, kib, debs }'
}

in_fresh_root() {
  local cmd=$1 tarball root commit
  tarball=$(pristine_root)
  mkdir -p "$ci_work"
  discard_stale_roots
  root=$(mktemp -d "$ci_work/root.XXXXXX")
  exec 8>"$root.lock"
  flock 8
  # Expanded now: the trap runs after this function's locals are gone.
  trap "discard_root '$root' && rm -f '$root.lock'" EXIT
  trap 'exit 130' INT TERM
  tar -C "$root" --numeric-owner -xf "$tarball"

  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  # Names resolve as they do here; apt's sources are the ones debootstrap wrote, for the
  # archive this machine uses.
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"

  commit=$(git -C "$ci_repo" rev-parse HEAD)
  git clone -q --no-hardlinks "$ci_repo" "$root/root/skyfront"
  git -C "$root/root/skyfront" checkout -q --detach "$commit"

  local before after
  before=$(package_figures "$root")
  ci_say "fresh Debian $ci_suite root at $root, skyfront $commit in /root/skyfront"
  ci_say "as root there: $cmd"
  local -a env=(HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb CI=true LANG=C.UTF-8
                PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  local v
  for v in http_proxy https_proxy no_proxy; do [[ -n ${!v:-} ]] && env+=("$v=${!v}"); done
  local status=0
  chroot "$root" /usr/bin/env -i "${env[@]}" /bin/bash -c \
    "cd /root/skyfront && PS4='+ [\${SECONDS} s] ' && set -x && $cmd" </dev/null || status=$?
  after=$(package_figures "$root")
  local b a
  read -ra b <<<"$before"
  read -ra a <<<"$after"
  ci_say "fresh root: $(( a[0] - b[0] )) packages added to the ${b[0]} of a minimal root," \
    "$(( (a[1] - b[1]) / 1024 )) MB installed, $(( (a[2] - b[2]) / 1024 )) MB downloaded"
  return "$status"
}
