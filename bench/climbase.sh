#!/usr/bin/env bash
# climbase and anomfold's anomalies against the cdo operators that users
# would run instead, on the anomalies of bench/run.sh (written when missing:
# 1200 records at 0.5 degree, dated from January 1901, about a third of the
# cells missing):
#
#   - climbase             against cdo ymonmean    target <= 0.80
#   - climbase --stat=std  against cdo ymonstd     target <= 0.80
#   - anomfold --subtract  against cdo ymonsub     target <= 0.90
#     (--by-date, with the base that climbase made)
#
# The ratios are the medians of the wall-time ratios taken round by round;
# each output must hold the same values as its peer's, bit for bit
# (ncsame). Then the peak memory of climbase at 0.5 degree (target
# <= 32 MiB) and at 0.25 degree on 120 records (target <= 48 MiB; the peak
# does not grow with the records).
#
#   bench/climbase.sh [runs]    (default 5 rounds, or BENCH_RUNS)
#
# Needs about 6 GB free in TMPDIR and bench/data/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-${BENCH_RUNS:-5}}
build=${BENCH_BUILD:-$root/build-bench}
data=$root/bench/data
var=tmp
# shellcheck source=rounds.sh
source "$root/bench/rounds.sh"

build_bench cdo time
mkdir -p "$data"
anom=$data/anom.nc
[ -f "$anom" ] || "$build/sample/makesample" anom "$anom" $var 0.5 1200 --calendar
work=$(mktemp -d "${TMPDIR:-/tmp}/climbase.XXXXXX")
trap 'rm -rf "$work"' EXIT
tools=$build/tools
same=$build/bench/ncsame

# The base that the anomalies are taken from, made once, with a time axis
# of dates so that cdo reads its months.
"$tools/climbase" --keep-time "$anom" $var "$work/base.nc" >/dev/null

jobs=(climbase cdo_mean climbase_std cdo_std subtract cdo_sub)
declare -A command=(
  [climbase]="$tools/climbase $anom $var"
  [cdo_mean]="cdo -s -O ymonmean $anom"
  [climbase_std]="$tools/climbase --stat=std $anom $var"
  [cdo_std]="cdo -s -O ymonstd $anom"
  [subtract]="$tools/anomfold --subtract --by-date $work/base.nc $anom $var"
  [cdo_sub]="cdo -s -O ymonsub $anom $work/base.nc")
echo "Running $runs rounds after a warm-up ..."
for ((round = 0; round <= runs; round++)); do
  for job in $(rotated "${jobs[@]}"); do
    rm -f "$work/$job.nc"
    sync
    # shellcheck disable=SC2086
    timed "$job" "$work/$job.log" ${command[$job]} "$work/$job.nc"
  done
  round_done "$runs"
done

echo "Median wall and processor times (s), peak memory (MiB):"
for job in "${jobs[@]}"; do
  printf '  %-13s wall %7.2f  cpu %7.2f  %7s MiB\n' "$job" \
    "$(median_of wall "$job")" "$(median_of cpu "$job")" "$(mib "$job")"
done
echo "Ratios to the peers:"
ratio_line 28 "climbase / ymonmean" climbase cdo_mean 0.80
ratio_line 28 "climbase --stat=std / ymonstd" climbase_std cdo_std 0.80
ratio_line 28 "anomfold --subtract / ymonsub" subtract cdo_sub 0.90
echo "The same values as the peers:"
for pair in "climbase cdo_mean" "climbase_std cdo_std" "subtract cdo_sub"; do
  read -r a b <<<"$pair"
  printf '  %-13s %s\n' "$a" "$("$same" "$work/$a.nc" "$work/$b.nc" $var)" ||
    bench_status=1
done

echo "Peak memory of climbase:"
/usr/bin/time -f '%M' -o "$work/half.kb" "$tools/climbase" "$anom" $var \
  "$work/half.nc" >/dev/null
"$build/sample/makesample" anom "$work/quarter_in.nc" $var 0.25 120 \
  --calendar >/dev/null
/usr/bin/time -f '%M' -o "$work/quarter.kb" "$tools/climbase" \
  "$work/quarter_in.nc" $var "$work/quarter.nc" >/dev/null
for grid in half:0.5:32 quarter:0.25:48; do
  IFS=: read -r name degrees target <<<"$grid"
  kb=$(cat "$work/$name.kb")
  mb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  printf '  %-5s degree  %6s MiB   target <= %s   met %s\n' "$degrees" "$mb" \
    "$target" "$(met "$mb" "$target")"
  [ "$(met "$mb" "$target")" = yes ] || bench_status=1
done
exit "$bench_status"
