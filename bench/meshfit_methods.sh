#!/usr/bin/env bash
# The cost of meshfit's cell methods against bilinear and against cdo's
# conservative remapping on one thread, on the 1200-record sources of
# bench/run.sh (written into bench/data/ when missing):
#
#   - the 2.5 degree source (no missing cells) onto 0.5 degree:
#     --method=conservative at most 0.50 times `cdo -P 1 remapcon` and at
#     most 1.5 times meshfit's bilinear; --method=nearest at most 1.1 times
#     bilinear;
#   - the 0.5 degree anomalies (about 30 % of the cells -999.0) onto the
#     2.5 degree grid r144x72 (the source read is the cost):
#     --method=conservative at most 0.50 times `cdo -P 1 remapcon` onto the
#     same grid;
#
# with the peak resident memory of each, and whether the conservative
# outputs hold cdo's values (within 1e-5 relative, the same missing cells).
#
#   bench/meshfit_methods.sh [runs]    (default: 5 rounds)
#
# Each round runs the programs of a case one after the other, in an order
# that turns from round to round, each after a sync and with no output
# there, after one warm-up round; the table gives the median wall and
# processor (user + system) times and the median of the ratios taken round
# by round. Needs about 3 GB free in TMPDIR.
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
meshfit=$build/tools/meshfit
work=$(mktemp -d "${TMPDIR:-/tmp}/meshfit_methods.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"
coarse=$data/coarse.nc
anom=$data/anom.nc
[ -f "$coarse" ] || "$build/sample/makesample" coarse "$coarse" $var 2.5 1200 --calendar
[ -f "$anom" ] || "$build/sample/makesample" anom "$anom" $var 0.5 1200 --calendar

down=r144x72
grid_half=$root/docs/grids/meshfit_0.5.txt

declare -A command=(
  [bilinear]="$meshfit 0.5 $coarse $var"
  [conservative]="$meshfit --method=conservative 0.5 $coarse $var"
  [nearest]="$meshfit --method=nearest 0.5 $coarse $var"
  [remapcon]="cdo -s -P 1 remapcon,$grid_half $coarse"
  [conservative_down]="$meshfit --method=conservative $down $anom $var"
  [remapcon_down]="cdo -s -P 1 remapcon,$down $anom"
)
declare -A label=(
  [bilinear]="meshfit 0.5 (2.5 degree source)"
  [conservative]="meshfit --method=conservative 0.5"
  [nearest]="meshfit --method=nearest 0.5"
  [remapcon]="cdo -P 1 remapcon onto 0.5"
  [conservative_down]="meshfit --method=conservative $down (0.5 source)"
  [remapcon_down]="cdo -P 1 remapcon onto $down"
)
up=(bilinear conservative nearest remapcon)
down_jobs=(conservative_down remapcon_down)
out=$work/out
mkdir "$out"

# run_case JOBS...: one round of the jobs, in this round's order, each
# with no output there and after a sync.
run_case() {
  local job
  for job in $(rotated "$@"); do
    rm -f "$out/$job.nc"
    sync
    # shellcheck disable=SC2086
    timed "$job" "$work/log" ${command[$job]} "$out/$job.nc"
  done
}

same=$build/bench/ncsame
echo "Running $runs rounds after a warm-up ..."
for ((round = 0; round <= runs; round++)); do
  run_case "${up[@]}"
  if [ "$round" -eq "$runs" ]; then
    up_same=$("$same" "$out/conservative.nc" "$out/remapcon.nc" $var --rel 1e-5 || true)
  fi
  rm -f "$out"/*.nc
  run_case "${down_jobs[@]}"
  if [ "$round" -eq "$runs" ]; then
    down_same=$("$same" "$out/conservative_down.nc" "$out/remapcon_down.nc" $var --rel 1e-5 || true)
  fi
  rm -f "$out"/*.nc
  round_done "$runs"
done

echo
echo "$runs rounds (medians): 2.5 degree onto 0.5, 0.5 degree onto $down"
fmt='  %-48s %8s %8s %10s\n'
printf "$fmt" "" "wall s" "cpu s" "peak MiB"
for job in "${up[@]}" "${down_jobs[@]}"; do
  printf "$fmt" "${label[$job]}" "$(median_of wall "$job")" \
    "$(median_of cpu "$job")" "$(mib "$job")"
done
echo
ratio_line 34 "conservative / remapcon:" conservative remapcon 0.50
ratio_line 34 "conservative / bilinear:" conservative bilinear 1.5
ratio_line 34 "nearest / bilinear:" nearest bilinear 1.1
ratio_line 34 "conservative $down / remapcon:" conservative_down remapcon_down 0.50
echo
echo "  conservative 0.5 ~ remapcon: $up_same"
echo "  conservative $down ~ remapcon: $down_same"
exit "$bench_status"
