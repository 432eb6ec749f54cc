#!/usr/bin/env bash
# The netCDF-4 outputs of meshfit and anomfold (--deflate=1: shuffle and
# deflate level 1, chunks of whole grids of about 4 MiB) against cdo writing
# the same job in the same compression (-f nc4 -z zip_1), on the data of
# bench/run.sh (written when missing: 1200 records at 0.5 degree, dated
# from January 1901, the anomalies with about a third of the cells
# missing):
#
#   - meshfit --deflate=1 0.5   against cdo remapbil onto the same grid
#     (docs/grids/meshfit_0.5.txt) of the 2.5 degree source
#   - anomfold --deflate=1      against cdo ymonadd
#
# Targets: the wall time at most 0.80 times cdo's (the median of the
# ratios taken round by round), the output no larger than cdo's, the peak
# memory at most 64 MiB. Each netCDF-4 output must hold the same values,
# bit for bit, as the classic output of the same run (ncsame), anomfold's
# as cdo's too, and meshfit's as cdo's within 1e-5 on the rows within the
# source's (cdo does not extrapolate beyond them).
#
#   bench/netcdf4.sh [runs]    (default 5 rounds, or BENCH_RUNS)
#
# Needs about 5 GB free in TMPDIR and bench/data/.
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
base=$data/base.nc
anom=$data/anom.nc
coarse=$data/coarse.nc
[ -f "$base" ] || "$build/sample/makesample" base "$base" $var 0.5 --calendar
[ -f "$anom" ] || "$build/sample/makesample" anom "$anom" $var 0.5 1200 --calendar
[ -f "$coarse" ] ||
  "$build/sample/makesample" coarse "$coarse" $var 2.5 1200 --calendar
grid_half=$root/docs/grids/meshfit_0.5.txt
work=$(mktemp -d "${TMPDIR:-/tmp}/netcdf4.XXXXXX")
trap 'rm -rf "$work"' EXIT
tools=$build/tools
same=$build/bench/ncsame

jobs=(meshfit cdo_remapbil anomfold cdo_ymonadd)
declare -A command=(
  [meshfit]="$tools/meshfit --deflate=1 0.5 $coarse $var"
  [cdo_remapbil]="cdo -s -O -P 1 -f nc4 -z zip_1 remapbil,$grid_half $coarse"
  [anomfold]="$tools/anomfold --deflate=1 $base $anom $var"
  [cdo_ymonadd]="cdo -s -O -f nc4 -z zip_1 ymonadd $anom $base")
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

size() { stat -c %s "$1"; }
echo "Median wall and processor times (s), peak memory (MiB), output size:"
for job in "${jobs[@]}"; do
  printf '  %-13s wall %7.2f  cpu %7.2f  %6s MiB  %5d MB\n' "$job" \
    "$(median_of wall "$job")" "$(median_of cpu "$job")" "$(mib "$job")" \
    "$(($(size "$work/$job.nc") / 1000000))"
done
echo "Ratios to cdo:"
ratio_line 34 "meshfit --deflate=1 / remapbil" meshfit cdo_remapbil 0.80
ratio_line 34 "anomfold --deflate=1 / ymonadd" anomfold cdo_ymonadd 0.80
echo "Output size and peak memory:"
for pair in "meshfit cdo_remapbil" "anomfold cdo_ymonadd"; do
  read -r a b <<<"$pair"
  ours=$(size "$work/$a.nc")
  theirs=$(size "$work/$b.nc")
  printf '  %-9s %5d MB, cdo %5d MB   target <= cdo   met %s\n' "$a" \
    "$((ours / 1000000))" "$((theirs / 1000000))" \
    "$(met "$ours" "$theirs")"
  [ "$(met "$ours" "$theirs")" = yes ] || bench_status=1
  printf '  %-9s %6s MiB   target <= 64 MiB   met %s\n' "$a" "$(mib "$a")" \
    "$(met "$(mib "$a")" 64)"
  [ "$(met "$(mib "$a")" 64)" = yes ] || bench_status=1
done

echo "The same values (the classic outputs of the same runs, and cdo's):"
"$tools/meshfit" 0.5 "$coarse" $var "$work/meshfit_classic.nc" >/dev/null
"$tools/anomfold" "$base" "$anom" $var "$work/anomfold_classic.nc" >/dev/null
compare() {
  local what=$1
  shift
  local line status=0
  line=$("$same" "$@") || status=$?
  printf '  %-36s %-9s %s\n' "$what" \
    "$([ $status -eq 0 ] && echo same || echo DIFFERENT)" "($line)"
  [ $status -eq 0 ] || bench_status=1
}
compare "meshfit netcdf4 = classic" "$work/meshfit.nc" \
  "$work/meshfit_classic.nc" $var
compare "anomfold netcdf4 = classic" "$work/anomfold.nc" \
  "$work/anomfold_classic.nc" $var
compare "anomfold netcdf4 = cdo ymonadd" "$work/anomfold.nc" \
  "$work/cdo_ymonadd.nc" $var
compare "meshfit ~ remapbil, lat -88.75..88.75" "$work/meshfit.nc" \
  "$work/cdo_remapbil.nc" $var --lat -88.75 88.75 --rel 1e-5
exit "$bench_status"
