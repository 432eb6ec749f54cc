#!/usr/bin/env bash
# meshfit onto a target grid other than its own two, on the 1200-record
# 2.5 degree source of bench/run.sh (bench/data/coarse.nc, written when
# missing):
#
#   - meshfit r1440x720 against cdo -P 1 remapbil,r1440x720 onto the same
#     grid: at most 0.60 times its wall time, and the same values between
#     the outermost source rows (to a relative 1e-5);
#   - the time per target cell of meshfit r1440x720 (1036800 cells) against
#     that of meshfit 0.5 (259200 cells): at most 1.10 times;
#   - the peak resident memory of meshfit r7200x3600 (25.9 million cells a
#     record, written a band of rows at a time) on the first 24 records of
#     the same source: under 64 MiB (the peak does not grow with the
#     records: each is regridded and written before the next is read).
#
#   bench/meshfit_targets.sh [runs]      (default 5 rounds, or BENCH_RUNS)
#
# Each round runs the three programs one after the other, each into a fresh
# output after a sync, in an order that turns from round to round, after
# one warm-up round; the table gives the median wall and processor (user +
# system) times, the peak memory and the medians of the ratios taken round
# by round. Needs about 11 GB free in TMPDIR and takes about 10 minutes with
# 5 rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-${BENCH_RUNS:-5}}
build=${BENCH_BUILD:-$root/build-bench}
data=$root/bench/data
var=tmp
# shellcheck source=rounds.sh
source "$root/bench/rounds.sh"

build_bench cdo time libbenchmark-dev
meshfit=$build/tools/meshfit
work=$(mktemp -d "${TMPDIR:-/tmp}/meshfit_targets.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$data"
coarse=$data/coarse.nc
if [ ! -f "$coarse" ]; then
  echo "Writing $coarse ..."
  "$build/sample/makesample" coarse "$coarse" $var 2.5 1200 --calendar
fi

declare -A command=(
  [half]="$meshfit 0.5 $coarse $var"
  [quarter]="$meshfit r1440x720 $coarse $var"
  [cdo]="cdo -s -P 1 remapbil,r1440x720 $coarse")
declare -A label=([half]="meshfit 0.5" [quarter]="meshfit r1440x720"
                  [cdo]="cdo -P 1 remapbil,r1440x720")
declare -A cells=([half]=259200 [quarter]=1036800 [cdo]=1036800)
jobs=(half quarter cdo)
out=$work/out
mkdir "$out"
echo "Running $runs rounds after a warm-up ..."
for ((round = 0; round <= runs; round++)); do
  for job in $(rotated "${jobs[@]}"); do
    rm -f "$out/$job.nc"
    sync
    # shellcheck disable=SC2086
    timed "$job" "$work/log" ${command[$job]} "$out/$job.nc"
  done
  if [ "$round" -eq "$runs" ]; then
    same=$("$build/bench/ncsame" "$out/quarter.nc" "$out/cdo.nc" $var \
      --lat -88.75 88.75 --rel 1e-5) && same="same ($same)" || same="DIFFERENT ($same)"
  fi
  rm -f "$out"/*.nc
  round_done "$runs"
done

# The peak memory of the largest target, on the first 24 records.
cdo -s seltimestep,1/24 "$coarse" "$work/coarse24.nc"
/usr/bin/time -f '%e %M' -o "$work/time" "$meshfit" r7200x3600 "$work/coarse24.nc" $var \
  "$out/large.nc" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
read -r large_seconds large_kb <"$work/time"
large_bytes=$(stat -c %s "$out/large.nc")
rm -f "$out/large.nc"

# kib_to_mib KB: KB kilobytes in MiB.
kib_to_mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo
echo "On $coarse (1200 records), $runs rounds (medians):"
fmt='  %-30s %8s %8s %9s %14s\n'
printf "$fmt" "" "wall s" "cpu s" "peak MiB" "ns per cell"
for job in "${jobs[@]}"; do
  w=$(median_of wall "$job")
  printf "$fmt" "${label[$job]}" "$w" "$(median_of cpu "$job")" "$(mib "$job")" \
    "$(awk -v w="$w" -v c="${cells[$job]}" 'BEGIN { printf "%.2f", 1e9 * w / (1200 * c) }')"
done
echo
status=0
line() {
  local what=$1 value=$2 target=$3
  printf '  %-44s %7s   target <= %-5s met %s\n' "$what" "$value" "$target" "$(met "$value" "$target")"
  [ "$(met "$value" "$target")" = yes ] || status=1
}
line "meshfit r1440x720 / cdo remapbil (wall)" "$(printf '%.3f' "$(ratio wall quarter cdo)")" 0.60
# Per target cell: the times scaled by the cells of each target.
per_cell=$(awk -v h="${cells[half]}" -v q="${cells[quarter]}" 'BEGIN { print h / q }')
line "per cell, r1440x720 / 0.5 (wall)" "$(printf '%.3f' "$(ratio wall quarter half "$per_cell")")" 1.10
line "peak MiB, meshfit r7200x3600, 24 records" "$(kib_to_mib "$large_kb")" 64
echo
echo "  meshfit r1440x720 ~ cdo remapbil, lat -88.75..88.75: $same"
echo "  meshfit r7200x3600 on 24 records: $large_seconds s, $large_bytes bytes written"
[ "$status" -eq 0 ] && [ "${same%% *}" = same ]
