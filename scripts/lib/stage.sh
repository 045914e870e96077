# Sourced by the scripts: times their stages so that every run shows what each one costs.
#
#   stage <name> <command> [args...]
#
# runs the command and prints "== <name>: <minutes>m<seconds>s" when it ends (with
# "failed" when it did), passing its exit status on. With KV_STAGE_LOG naming a file, the
# line is also appended there, so that .ci/run can repeat every stage in its summary.
# The command may be a shell function, but `set -e` does not apply inside it: chain its
# steps with &&.

stage() {
  local name=$1
  shift
  # The seconds with a point whatever the locale's decimal sign.
  local start=${EPOCHREALTIME/[^0-9]/.} status=0
  "$@" || status=$?
  local end=${EPOCHREALTIME/[^0-9]/.} line
  line=$(awk -v a="$start" -v b="$end" -v n="$name" -v s="$status" 'BEGIN {
    t = b - a; m = int(t / 60); printf "%-22s %3dm%04.1fs%s", n ":", m, t - 60 * m, (s ? "  failed" : "")
  }')
  echo "== $line"
  if [ -n "${KV_STAGE_LOG:-}" ]; then
    echo "$line" >>"$KV_STAGE_LOG"
  fi
  return "$status"
}
