#!/usr/bin/env bash
# The cost of what an output keeps of its input and of reading the months of
# the anomalies, on the data of bench/run.sh (written when missing): the
# 0.5 degree base and 1200 anomaly records, dated from January 1901, with
# about a third of the cells missing.
#
#   - anomfold without options (which now reads and checks the 1200 dates),
#     with --keep-time, with --keep-time --keep-attributes, and with
#     --by-date;
#   - meshfit 0.5 without options and with --keep-time.
#
# Target: every option within the noise of the run without it (at most
# 1.03 times its wall time, the median of the ratios taken round by round).
# The processor time (user + system) and the spread of the wall times are
# shown beside it: on a machine whose disk other work shares, the wall
# times of these runs, which write 1.2 GB each, vary by more than that.
# The data of each output must be the same as without options (ncsame).
#
#   bench/kept_time.sh [runs]    (default 5 rounds, or BENCH_RUNS)
#
# Each round runs the programs one after the other, in an order that turns
# from round to round, after a sync, following one warm-up round. Needs
# about 10 GB free in TMPDIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-${BENCH_RUNS:-5}}
build=${BENCH_BUILD:-$root/build-bench}
data=$root/bench/data
var=tmp
# shellcheck source=rounds.sh
source "$root/bench/rounds.sh"

build_bench time
mkdir -p "$data"
base=$data/base.nc
anom=$data/anom.nc
[ -f "$base" ] || "$build/sample/makesample" base "$base" $var 0.5 --calendar
[ -f "$anom" ] || "$build/sample/makesample" anom "$anom" $var 0.5 1200 --calendar
work=$(mktemp -d "${TMPDIR:-/tmp}/kept_time.XXXXXX")
trap 'rm -rf "$work"' EXIT
tools=$build/tools

jobs=(anomfold anomfold_time anomfold_both anomfold_by_date meshfit meshfit_time)
declare -A command=(
  [anomfold]="$tools/anomfold $base $anom $var"
  [anomfold_time]="$tools/anomfold --keep-time $base $anom $var"
  [anomfold_both]="$tools/anomfold --keep-time --keep-attributes $base $anom $var"
  [anomfold_by_date]="$tools/anomfold --by-date $base $anom $var"
  [meshfit]="$tools/meshfit 0.5 $anom $var"
  [meshfit_time]="$tools/meshfit --keep-time 0.5 $anom $var")
declare -A plain=([anomfold_time]=anomfold [anomfold_both]=anomfold
                  [anomfold_by_date]=anomfold [meshfit_time]=meshfit)
echo "Running $runs rounds after a warm-up ..."
same=yes
for ((round = 0; round <= runs; round++)); do
  for job in $(rotated "${jobs[@]}"); do
    rm -f "$work/$job.nc"
    sync
    # shellcheck disable=SC2086
    timed "$job" "$work/log" ${command[$job]} "$work/$job.nc"
  done
  if [ "$round" -eq "$runs" ]; then
    for job in "${!plain[@]}"; do
      "$build/bench/ncsame" "$work/${plain[$job]}.nc" "$work/$job.nc" $var \
        >/dev/null || { echo "  $job: data differ from ${plain[$job]}"; same=no; }
    done
  fi
  rm -f "$work"/*.nc
  round_done "$runs"
done

echo
echo "$runs rounds (medians; ratio: round by round against the run without options):"
fmt='  %-18s %8s %14s %8s %12s %12s\n'
printf "$fmt" "" "wall s" "wall spread" "cpu s" "wall ratio" "cpu ratio"
status=0
for job in "${jobs[@]}"; do
  w="" c=""
  if [ -n "${plain[$job]:-}" ]; then
    w=$(ratio wall "$job" "${plain[$job]}")
    c=$(ratio cpu "$job" "${plain[$job]}")
    awk -v v="$w" 'BEGIN { exit !(v <= 1.03) }' || status=1
  fi
  spread=$(tr ' ' '\n' <<<"${wall[$job]}" | grep . | sort -g |
    awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " .. " hi }')
  printf "$fmt" "$job" "$(median_of wall "$job")" "$spread" "$(median_of cpu "$job")" "$w" "$c"
done
echo
echo "  target: every wall ratio <= 1.03: $([ $status -eq 0 ] && echo met || echo NOT met)"
echo "  data the same as without options: $same"
[ "$status" -eq 0 ] && [ "$same" = yes ]
