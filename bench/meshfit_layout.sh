#!/usr/bin/env bash
# meshfit's handling of source layouts on the benchmark's 2.5 degree source
# (144 x 72 cells, 1200 records, longitudes 0 .. 357.5, latitudes ascending)
# onto 0.5 degree:
#
#   - the output is byte for byte that of an earlier build (the commit given,
#     built from `git archive` in a temporary directory), shown with cmp;
#   - the cost of the layout handling there: this build against that one,
#     which must be at most 3 % slower;
#   - the cost of a source stored from north to south with longitudes from
#     -180 (the same data, reordered by cdo), whose output must be byte for
#     byte that of the source as stored from 0 and from south to north;
#   - the cost of a source whose longitudes start at 1.25 (the same data
#     with every longitude moved east by 1.25 by ncap2), where the target
#     columns left of 1.25 are regridded in the wrap-around cell and the
#     result rotated back into target order.
#
#   bench/meshfit_layout.sh [runs] [commit]    (defaults: 5 rounds, 8c50401)
#
# Each round runs the three programs one after the other, in an order that
# turns from round to round, after one warm-up round; the table gives the
# median wall and processor (user + system) times and the median of the
# ratios taken round by round. Uses bench/data/coarse.nc as bench/run.sh
# writes it (and writes it when missing); needs about 5 GB free in TMPDIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-${BENCH_RUNS:-5}}
commit=${2:-8c50401}
build=${BENCH_BUILD:-$root/build-bench}
data=$root/bench/data
var=tmp
# shellcheck source=rounds.sh
source "$root/bench/rounds.sh"

build_bench cdo nco time
work=$(mktemp -d "${TMPDIR:-/tmp}/meshfit_layout.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Building $commit in $work ..."
mkdir "$work/src"
git -C "$root" archive "$commit" | tar -x -C "$work/src"
"$work/src/scripts/build.sh" "$work/build" -DBUILD_TESTING=OFF >/dev/null

mkdir -p "$data"
coarse=$data/coarse.nc
if [ ! -f "$coarse" ]; then
  echo "Writing $coarse ..."
  "$build/sample/makesample" coarse "$coarse" $var 2.5 1200 --calendar
fi
# The same data with latitudes 88.75 .. -88.75 and longitudes -180 .. 177.5.
reordered=$work/reordered.nc
cdo -s -f nc invertlat -sellonlatbox,-180,180,-90,90 "$coarse" "$reordered"
first_lon=$(ncdump -v lon "$reordered" | sed -n '/^ lon = /{s/^ lon = \([^,]*\),.*/\1/p;q}')
first_lat=$(ncdump -v lat "$reordered" | sed -n '/^ lat = /{s/^ lat = \([^,]*\),.*/\1/p;q}')
echo "Reordered source: first longitude $first_lon, first latitude $first_lat"
shifted=$work/shifted.nc
ncap2 -O -s 'lon = lon + 1.25f;' "$coarse" "$shifted"

declare -A exe=([before]="$work/build/tools/meshfit" [after]="$build/tools/meshfit"
                [reordered]="$build/tools/meshfit" [shifted]="$build/tools/meshfit")
declare -A input=([before]="$coarse" [after]="$coarse" [reordered]="$reordered"
                  [shifted]="$shifted")
jobs=(before after reordered shifted)
out=$work/out
mkdir "$out"
echo "Running $runs rounds after a warm-up ..."
for ((round = 0; round <= runs; round++)); do
  for job in $(rotated "${jobs[@]}"); do
    rm -f "$out/$job.nc"
    sync
    timed "$job" "$work/log" "${exe[$job]}" 0.5 "${input[$job]}" $var "$out/$job.nc"
  done
  if [ "$round" -eq "$runs" ]; then
    cmp_line() {
      if cmp -s "$out/$1.nc" "$out/$2.nc"; then echo identical; else echo DIFFERENT; fi
    }
    same_before=$(cmp_line before after)
    same_reordered=$(cmp_line after reordered)
    size=$(stat -c %s "$out/after.nc")
  fi
  rm -f "$out"/*.nc
  round_done "$runs"
done

echo
echo "meshfit 0.5 on $coarse, $runs rounds (medians):"
fmt='  %-44s %8s %8s\n'
printf "$fmt" "" "wall s" "cpu s"
printf "$fmt" "build of $commit, source from 0" \
  "$(median_of wall before)" "$(median_of cpu before)"
printf "$fmt" "this build, source from 0" \
  "$(median_of wall after)" "$(median_of cpu after)"
printf "$fmt" "this build, source north to south from -180" \
  "$(median_of wall reordered)" "$(median_of cpu reordered)"
printf "$fmt" "this build, source from 1.25" \
  "$(median_of wall shifted)" "$(median_of cpu shifted)"
echo
r_wall=$(ratio wall after before)
r_cpu=$(ratio cpu after before)
printf '  this build / %s:        wall %.3f, cpu %.3f   target <= 1.03   met %s\n' \
  "$commit" "$r_wall" "$r_cpu" "$(met "$r_wall" 1.03)"
printf '  north to south from -180 / from 0: wall %.3f, cpu %.3f\n' \
  "$(ratio wall reordered after)" "$(ratio cpu reordered after)"
printf '  from 1.25 / from 0:                wall %.3f, cpu %.3f\n' \
  "$(ratio wall shifted after)" "$(ratio cpu shifted after)"
echo
echo "  output of this build = output of $commit (cmp, $size bytes): $same_before"
echo "  output of the reordered source = output from 0 (cmp):          $same_reordered"
[ "$same_before" = identical ] && [ "$same_reordered" = identical ]
