# Sourced by the scripts: what a build costs in CPU time, against the size of the code.
#
#   measured <label> <command> [args...]
#
# runs the command (a shell function too) and prints, when it succeeded,
#   == <label> cost: <m> CPU-minutes, <n> compilations (<h> from the cache), <m'> per 10,000 lines
# The CPU time is the one the kernel counts for every process the command waited for, as
# /usr/bin/time reads it; it stays fair on a busy machine where the wall time does not. The per-line figure
# is the one that must not grow faster than the code; it means something only for a whole
# build the cache did not serve. With KV_BUILD_FROM_SCRATCH=1 (the build folder was new) the
# line says "cold" when no compilation came from the cache (CCACHE_DISABLE=1 or an empty
# cache) and "warm" otherwise; without it the build was incremental and no figure per line
# is given.

kv_code_lines() {
  (cd "$1" && find app tests tools \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 cat | wc -l)
}

# Prints "<hits> <misses>" of the compiler cache's counters, or "0 0" without one.
kv_cache_counts() {
  if [ -z "${CCACHE_DISABLE:-}" ] && command -v ccache >/dev/null; then
    ccache --print-stats 2>/dev/null | awk '
      $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h += $2 }
      $1 == "cache_miss" { m += $2 }
      END { print h + 0, m + 0 }'
  else
    echo 0 0
  fi
}

# The CPU seconds of the children's line (the second) of what `times` wrote to a file.
# `times` itself must run in the measuring shell: in a pipe or a command substitution it
# would read a fresh subshell's, which has no children yet.
kv_children_cpu() {
  awk 'NR == 2 {
    n = split($0, f, " "); s = 0
    for (i = 1; i <= n; i++) { split(f[i], p, "m"); s += p[1] * 60 + p[2] }
    print s }' "$1"
}

measured() {
  local label=$1 root
  shift
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  local status=0 hits0 misses0 hits1 misses1 cpu0 cpu1 scratch
  scratch=$(mktemp)
  read -r hits0 misses0 < <(kv_cache_counts)
  times >"$scratch"
  cpu0=$(kv_children_cpu "$scratch")
  "$@" || status=$?
  times >"$scratch"
  cpu1=$(kv_children_cpu "$scratch")
  read -r hits1 misses1 < <(kv_cache_counts)
  rm -f "$scratch"
  if [ "$status" = 0 ]; then
    local lines line
    lines=$(kv_code_lines "$root")
    line=$(awk -v used="$cpu0 $cpu1" -v lines="$lines" -v label="$label" \
               -v hits=$((hits1 - hits0)) -v misses=$((misses1 - misses0)) \
               -v off="${CCACHE_DISABLE:-}" -v scratch="${KV_BUILD_FROM_SCRATCH:-0}" 'BEGIN {
      split(used, u, " "); cpu = (u[2] - u[1]) / 60
      compiled = (off != "") ? "cache off" : sprintf("%d compilations, %d from the cache", hits + misses, hits)
      printf "%s cost: %.1f CPU-minutes (%s)", label, cpu, compiled
      if (scratch == "1")
        printf ", %s: %.2f CPU-minutes per 10,000 of %d lines", (hits == 0 ? "cold" : "warm"), cpu / (lines / 10000), lines
      else
        printf ", incremental"
    }')
    echo "== $line"
    if [ -n "${KV_STAGE_LOG:-}" ]; then
      echo "$line" >>"$KV_STAGE_LOG"
    fi
  fi
  return "$status"
}
