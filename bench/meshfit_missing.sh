#!/usr/bin/env bash
# The cost of meshfit's missing modes on the 1200-record 0.5 degree source
# with about 30 % of its cells missing (bench/data/anom.nc, as bench/run.sh
# writes it, and written when missing) onto 0.5 degree:
#
#   - an earlier build without the modes (the commit given, built from
#     `git archive` in a temporary directory): the reference time;
#   - this build with --missing=blend, which must write the reference's bytes
#     (cmp) in at most 1.03 times its time;
#   - --missing=propagate and --missing=fill, each at most 1.25 times blend;
#
# with the peak resident memory of each.
#
#   bench/meshfit_missing.sh [runs] [commit]    (defaults: 5 rounds, 8152f08)
#
# Each round runs the four programs one after the other, in an order that
# turns from round to round, after one warm-up round; the table gives the
# median wall and processor (user + system) times and the median of the
# ratios taken round by round. Needs about 4 GB free in TMPDIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-${BENCH_RUNS:-5}}
commit=${2:-8152f08}
build=${BENCH_BUILD:-$root/build-bench}
data=$root/bench/data
var=tmp
# shellcheck source=rounds.sh
source "$root/bench/rounds.sh"

build_bench time
work=$(mktemp -d "${TMPDIR:-/tmp}/meshfit_missing.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Building $commit in $work ..."
mkdir "$work/src"
git -C "$root" archive "$commit" | tar -x -C "$work/src"
"$work/src/scripts/build.sh" "$work/build" -DBUILD_TESTING=OFF >/dev/null

mkdir -p "$data"
anom=$data/anom.nc
if [ ! -f "$anom" ]; then
  echo "Writing $anom ..."
  "$build/sample/makesample" anom "$anom" $var 0.5 1200 --calendar
fi

declare -A exe=([before]="$work/build/tools/meshfit" [blend]="$build/tools/meshfit"
                [propagate]="$build/tools/meshfit" [fill]="$build/tools/meshfit")
declare -A option=([before]="" [blend]="--missing=blend"
                   [propagate]="--missing=propagate" [fill]="--missing=fill")
jobs=(before blend propagate fill)
out=$work/out
mkdir "$out"
echo "Running $runs rounds after a warm-up ..."
for ((round = 0; round <= runs; round++)); do
  for job in $(rotated "${jobs[@]}"); do
    rm -f "$out/$job.nc"
    sync
    # shellcheck disable=SC2086
    timed "$job" "$work/log" "${exe[$job]}" ${option[$job]} 0.5 "$anom" $var "$out/$job.nc"
    [ "$job" != blend ] || cp "$work/log.err" "$work/note"
  done
  if [ "$round" -eq "$runs" ]; then
    if cmp -s "$out/before.nc" "$out/blend.nc"; then same=identical; else same=DIFFERENT; fi
    size=$(stat -c %s "$out/blend.nc")
  fi
  rm -f "$out"/*.nc
  round_done "$runs"
done

echo
echo "meshfit 0.5 on $anom, $runs rounds (medians):"
fmt='  %-36s %8s %8s %10s\n'
printf "$fmt" "" "wall s" "cpu s" "peak MB"
for job in "${jobs[@]}"; do
  label="this build, ${option[$job]}"
  [ "$job" != before ] || label="build of $commit"
  printf "$fmt" "$label" "$(median_of wall "$job")" "$(median_of cpu "$job")" "$(mib "$job")"
done
echo
ratio_line 26 "blend / $commit:" blend before 1.03
ratio_line 26 "propagate / blend:" propagate blend 1.25
ratio_line 26 "fill / blend:" fill blend 1.25
echo
echo "  output of blend = output of $commit (cmp, $size bytes): $same"
echo "  blend's note: $(cat "$work/note")"
[ "$same" = identical ] && [ "$bench_status" -eq 0 ]
