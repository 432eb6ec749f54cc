#!/usr/bin/env bash
# Peak resident memory of each tool on one grid with N and with 10 N records,
# measured by /usr/bin/time -v: anomfold's and meshfit's peaks must not grow
# with the number of records, capfield's with nothing but the row length.
# Then the same tools on N records of 2 and of 20 levels, over (time, plev,
# lat, lon) (made with Debian's nco): no peak may grow with the levels.
# Not a timed test and not part of the test command; run it by hand:
#
#   bench/memory.sh [N] [resolution]      (defaults: 24 records, 1.0 degree)
#
# It installs Debian's time when /usr/bin/time is missing, builds the suite
# in build/ when the tools or the sample generator are missing, and writes
# its data to a temporary directory that it removes.
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-24}
res=${2:-1.0}

if [ ! -x /usr/bin/time ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq time >/dev/null
fi
bin=build/tools
gen=build/sample/makesample
if [ ! -x "$bin/anomfold" ] || [ ! -x "$bin/meshfit" ] || [ ! -x "$bin/capfield" ] ||
   [ ! -x "$gen" ]; then
  scripts/build.sh build >/dev/null
fi

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# The regridding source is twice as coarse as the grid of the other tools.
coarse=$(awk -v r="$res" 'BEGIN { print 2 * r }')
"$gen" base "$data/base.nc" tas "$res" >/dev/null

# Peak resident size in kB of one command, whose own output is discarded.
peak() {
  /usr/bin/time -v -o "$data/time.txt" "$@" >/dev/null
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$data/time.txt"
}

printf '%-9s %-22s %10s %10s\n' tool input "N=$records" "N=$((10 * records))"
declare -A kb
for n in "$records" $((10 * records)); do
  "$gen" anom "$data/anom$n.nc" tas "$res" "$n" >/dev/null
  "$gen" coarse "$data/coarse$n.nc" tas "$coarse" "$n" >/dev/null
  cp "$data/anom$n.nc" "$data/field$n.nc"
  kb[anomfold$n]=$(peak "$bin/anomfold" "$data/base.nc" "$data/anom$n.nc" tas "$data/out$n.nc")
  kb[meshfit$n]=$(peak "$bin/meshfit" 1.0 "$data/coarse$n.nc" tas "$data/mesh$n.nc")
  kb[capfield$n]=$(peak "$bin/capfield" "$data/field$n.nc" tas max 10)
  rm -f "$data/out$n.nc" "$data/mesh$n.nc"
done
n1=$records
n10=$((10 * records))
printf '%-9s %-22s %7s kB %7s kB\n' anomfold "$res degree grid" "${kb[anomfold$n1]}" "${kb[anomfold$n10]}"
printf '%-9s %-22s %7s kB %7s kB\n' meshfit "$coarse degree to 1.0" "${kb[meshfit$n1]}" "${kb[meshfit$n10]}"
printf '%-9s %-22s %7s kB %7s kB\n' capfield "$res degree grid" "${kb[capfield$n1]}" "${kb[capfield$n10]}"

# A series of `levels` copies of <file> as its levels, over (time, plev,
# lat, lon).
with_levels() {
  local copies=()
  for ((k = 0; k < $2; k++)); do copies+=("$1"); done
  ncecat -O -u plev "${copies[@]}" "$data/step.nc"
  ncpdq -O -a time,plev "$data/step.nc" "$3"
}
if command -v ncecat >/dev/null && command -v ncpdq >/dev/null; then
  printf '\n%-9s %-22s %10s %10s\n' tool "input, N=$records" "2 levels" "20 levels"
  n=$records
  for l in 2 20; do
    with_levels "$data/base.nc" "$l" "$data/base_l$l.nc"
    with_levels "$data/anom$n.nc" "$l" "$data/anom_l$l.nc"
    with_levels "$data/coarse$n.nc" "$l" "$data/coarse_l$l.nc"
    kb[anomfold_l$l]=$(peak "$bin/anomfold" "$data/base_l$l.nc" "$data/anom_l$l.nc" tas "$data/out.nc")
    kb[meshfit_l$l]=$(peak "$bin/meshfit" 1.0 "$data/coarse_l$l.nc" tas "$data/mesh.nc")
    kb[capfield_l$l]=$(peak "$bin/capfield" "$data/anom_l$l.nc" tas max 10)
    rm -f "$data/out.nc" "$data/mesh.nc" "$data/base_l$l.nc" "$data/coarse_l$l.nc"
  done
  printf '%-9s %-22s %7s kB %7s kB\n' anomfold "$res degree grid" "${kb[anomfold_l2]}" "${kb[anomfold_l20]}"
  printf '%-9s %-22s %7s kB %7s kB\n' meshfit "$coarse degree to 1.0" "${kb[meshfit_l2]}" "${kb[meshfit_l20]}"
  printf '%-9s %-22s %7s kB %7s kB\n' capfield "$res degree grid" "${kb[capfield_l2]}" "${kb[capfield_l20]}"
fi
