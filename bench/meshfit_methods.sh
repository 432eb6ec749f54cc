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
#     2.5 degree grid r144x72 when meshfit takes that target, else onto its
#     1.0 degree grid (the source read is the cost): --method=conservative
#     at most 0.50 times `cdo -P 1 remapcon` onto the same grid;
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

scripts/deps.sh cdo time
echo "Building in $build ..."
scripts/build.sh "$build" -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
meshfit=$build/tools/meshfit
work=$(mktemp -d "${TMPDIR:-/tmp}/meshfit_methods.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"
coarse=$data/coarse.nc
anom=$data/anom.nc
[ -f "$coarse" ] || "$build/sample/makesample" coarse "$coarse" $var 2.5 1200 --calendar
[ -f "$anom" ] || "$build/sample/makesample" anom "$anom" $var 0.5 1200 --calendar

# The targets, described for cdo as meshfit writes them.
cat >"$work/grid_0.5.txt" <<'EOF'
gridtype = lonlat
xsize    = 720
ysize    = 360
xfirst   = 0.25
xinc     = 0.5
yfirst   = -89.75
yinc     = 0.5
EOF
if "$meshfit" --method=conservative r144x72 "$coarse" $var "$work/probe.nc" >/dev/null 2>&1; then
  down=r144x72
  down_grid=r144x72
else
  down=1.0
  down_grid=$work/grid_down.txt
  cat >"$down_grid" <<'EOF'
gridtype = lonlat
xsize    = 360
ysize    = 180
xfirst   = 0
xinc     = 1
yfirst   = -89.75
yinc     = 1
EOF
fi
rm -f "$work/probe.nc"

declare -A command=(
  [bilinear]="$meshfit 0.5 $coarse $var"
  [conservative]="$meshfit --method=conservative 0.5 $coarse $var"
  [nearest]="$meshfit --method=nearest 0.5 $coarse $var"
  [remapcon]="cdo -s -P 1 remapcon,$work/grid_0.5.txt $coarse"
  [conservative_down]="$meshfit --method=conservative $down $anom $var"
  [remapcon_down]="cdo -s -P 1 remapcon,$down_grid $anom"
)
declare -A label=(
  [bilinear]="meshfit 0.5 (2.5 degree source)"
  [conservative]="meshfit --method=conservative 0.5"
  [nearest]="meshfit --method=nearest 0.5"
  [remapcon]="cdo -P 1 remapcon onto 0.5"
  [conservative_down]="meshfit --method=conservative $down (0.5 source)"
  [remapcon_down]="cdo -P 1 remapcon onto $down"
)
declare -A wall cpu rss
up=(bilinear conservative nearest remapcon)
down_jobs=(conservative_down remapcon_down)
out=$work/out
mkdir "$out"

# run_case JOBS...: one round of the jobs, in the order turned by $round.
run_case() {
  local jobs=("$@") k job
  for ((k = 0; k < ${#jobs[@]}; ++k)); do
    job=${jobs[$(((round + k) % ${#jobs[@]}))]}
    rm -f "$out/$job.nc"
    sync
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
      ${command[$job]} "$out/$job.nc" >"$work/log" 2>"$work/err" ||
      { cat "$work/log" "$work/err"; exit 1; }
    if [ "$round" -gt 0 ]; then
      read -r seconds user system kb <"$work/time"
      wall[$job]+="$seconds "
      cpu[$job]+="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') "
      if [ "${rss[$job]:-0}" -lt "$kb" ]; then rss[$job]=$kb; fi
    fi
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
  [ "$round" -eq 0 ] && echo "  warm-up done" || echo "  round $round of $runs done"
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# ratio TABLE A B: the median of the round-by-round ratios of A to B.
ratio() {
  local -n t=$1
  paste -d' ' <(echo "${t[$2]}" | tr ' ' '\n' | grep .) \
              <(echo "${t[$3]}" | tr ' ' '\n' | grep .) |
    awk '{ print $1 / $2 }' | median
}
met() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "yes" : "NO" }'; }

echo
echo "$runs rounds (medians): 2.5 degree onto 0.5, 0.5 degree onto $down"
fmt='  %-48s %8s %8s %10s\n'
printf "$fmt" "" "wall s" "cpu s" "peak MB"
for job in "${up[@]}" "${down_jobs[@]}"; do
  printf "$fmt" "${label[$job]}" "$(echo "${wall[$job]}" | median)" \
    "$(echo "${cpu[$job]}" | median)" "$(awk -v k="${rss[$job]}" 'BEGIN { printf "%.1f", k / 1024 }')"
done
echo
status=0
line() {
  local what=$1 a=$2 b=$3 target=$4
  local w c
  w=$(ratio wall "$a" "$b")
  c=$(ratio cpu "$a" "$b")
  printf '  %-34s wall %.3f, cpu %.3f   target <= %s   met %s\n' \
    "$what" "$w" "$c" "$target" "$(met "$w" "$target")"
  [ "$(met "$w" "$target")" = yes ] || status=1
}
line "conservative / remapcon:" conservative remapcon 0.50
line "conservative / bilinear:" conservative bilinear 1.5
line "nearest / bilinear:" nearest bilinear 1.1
line "conservative $down / remapcon:" conservative_down remapcon_down 0.50
echo
echo "  conservative 0.5 ~ remapcon: $up_same"
echo "  conservative $down ~ remapcon: $down_same"
exit "$status"
