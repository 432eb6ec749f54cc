#!/usr/bin/env bash
# The benchmark of the suite against the tools that users would pick instead
# (Debian's cdo and nco) and against the floor of its own access pattern.
#
#   bench/run.sh [runs]
#
# Installs what it needs when missing (through sudo when not run as root),
# builds the suite with the benchmarks in build-bench/, writes the benchmark
# data into bench/data/ unless it is there, then runs each job and the
# programs it is compared with in turn: one warm-up round and `runs` timed
# rounds (default 5, or BENCH_RUNS). anomfold, meshfit and their cdo peers
# are timed twice a round: a first run, with no output there, and a rerun,
# which replaces the output of the first; each after a sync, so that no run
# pays for the writes of the one before, and the tool and its peer in turns
# first. It prints the median wall time and processor time (user + system)
# of each program, the spread of its wall times, the median of the ratios
# taken round by round (the machine's speed drifts, so each ratio compares
# runs made one after the other), the peak resident memory, whether each
# target is met, and the checks that every peer did the same work. Then the
# microbenchmark of the grid operations.
#
# Needs about 14 GB free in bench/data/; the outputs of the runs are removed
# at the end (kept with BENCH_KEEP=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-${BENCH_RUNS:-5}}
build=${BENCH_BUILD:-$root/build-bench}
data=$root/bench/data
out=$data/out
var=tmp
# shellcheck source=rounds.sh
source "$root/bench/rounds.sh"

build_bench cdo nco time libbenchmark-dev
tools=$build/tools
floor=$build/bench/rowfloor
same=$build/bench/ncsame
makesample=$build/sample/makesample

mkdir -p "$data"
rm -rf "$out"
mkdir -p "$out"
free_kb=$(df -Pk "$data" | awk 'NR == 2 { print $4 }')
need_kb=$((14 * 1024 * 1024))
if [ ! -f "$data/complete" ]; then need_kb=$((need_kb + 2 * 1024 * 1024)); fi
if [ "$free_kb" -lt "$need_kb" ]; then
  echo "bench: $((free_kb / 1024 / 1024)) GB free in $data, $((need_kb / 1024 / 1024)) GB needed"
  exit 1
fi

# The data, with a calendar time axis that cdo needs (the tools do not read
# the time values): a 0.5 degree base climatology and 100 years of monthly
# anomalies with a third of the cells missing, and a 2.5 degree source
# without missing cells.
if [ ! -f "$data/complete" ]; then
  echo "Writing the benchmark data into $data ..."
  "$makesample" base "$data/base.nc" $var 0.5 --calendar
  "$makesample" anom "$data/anom.nc" $var 0.5 1200 --calendar
  "$makesample" coarse "$data/coarse.nc" $var 2.5 1200 --calendar
  touch "$data/complete"
fi
base=$data/base.nc
anom=$data/anom.nc
coarse=$data/coarse.nc
# The target of meshfit 0.5, described for cdo.
grid_half=$root/docs/grids/meshfit_0.5.txt

# Clamp bounds on the anomalies (-1.75 .. 1.75): no row changes, about a
# fifth of the rows, nearly every row.
declare -A bound=([none]=100 [fifth]=1.63 [nearly]=0.3)
cases=(none fifth nearly)

# run NAME COMMAND...: runs the command, with its output in $out/NAME.log;
# from the first timed round on, adds its wall time, processor time and peak
# memory.
run() {
  local name=$1
  shift
  timed "$name" "$out/$name.log" "$@"
}
# in_turn A B: runs the functions A and B, A first in even rounds and B
# first in odd ones, so that neither always runs right after the other.
in_turn() {
  local f
  for f in $(rotated "$@"); do "$f"; done
}
# fresh PATH...: removes outputs and writes back dirty pages, untimed, so
# that no run pays for the one before it. Each program's outputs stay until
# its own next run removes them here: every first run then starts right
# after its earlier output's pages have left the page cache, whatever ran
# before it (on a virtual machine that hands free memory back to its host,
# pages just freed cost a writing run less than others, so a run that came
# right after a removal of another program's outputs would be favoured).
fresh() {
  rm -f "$@"
  sync
}
# restore PATH: a fresh copy of the anomalies for a change in place, timed
# as its own entry.
restore() {
  run restore cp "$anom" "$1"
  sync
}

checks=()
# check WHAT A B VAR [OPTIONS]: whether the files hold the same values.
check() {
  local what=$1
  shift
  local line status=0
  line=$("$same" "$@") || status=$?
  checks+=("$(printf '%-40s %-9s %s' "$what" "$([ $status -eq 0 ] && echo same || echo DIFFERENT)" "($line)")")
}
# changed_rows WHAT FILE: how many rows of FILE differ from the anomalies.
changed_rows() {
  local line
  line=$("$same" "$2" "$anom" $var) || true
  checks+=("$(printf '%-40s %s' "$1" "$(echo "$line" | grep -o '[0-9]* of [0-9]* rows')")")
}

# The first runs and reruns of anomfold, meshfit and their cdo peers.
anomfold_job() { run "$1" "$tools/anomfold" "$base" "$anom" $var "$out/anomfold.nc"; }
ymonadd_job() { run "$1" cdo -s ymonadd "$anom" "$base" "$out/ymonadd.nc"; }
meshfit_job() { run "$1" "$tools/meshfit" 0.5 "$coarse" $var "$out/meshfit.nc"; }
remapbil_job() {
  run "$1" cdo -s -P 1 "remapbil,$grid_half" "$coarse" "$out/remapbil.nc"
}
anomfold_first() { fresh "$out/anomfold.nc"; anomfold_job anomfold; }
ymonadd_first() { fresh "$out/ymonadd.nc"; ymonadd_job ymonadd; }
meshfit_first() { fresh "$out/meshfit.nc"; meshfit_job meshfit; }
remapbil_first() { fresh "$out/remapbil.nc"; remapbil_job remapbil; }
anomfold_rerun() { sync; anomfold_job anomfold_rerun; }
ymonadd_rerun() { sync; ymonadd_job ymonadd_rerun; }
meshfit_rerun() { sync; meshfit_job meshfit_rerun; }
remapbil_rerun() { sync; remapbil_job remapbil_rerun; }

echo "Running $runs rounds after a warm-up ..."
for ((round = 0; round <= runs; round++)); do
  last=$([ "$round" -eq "$runs" ] && echo yes || echo no)

  # First runs, then reruns over the first runs' outputs.
  in_turn anomfold_first ymonadd_first
  in_turn anomfold_rerun ymonadd_rerun
  fresh "$out/copy.nc"
  run floor_copy "$floor" copy "$anom" $var "$out/copy.nc"
  if [ "$last" = yes ]; then
    check "anomfold = cdo ymonadd" "$out/anomfold.nc" "$out/ymonadd.nc" $var
    check "row-copy floor = its input" "$out/copy.nc" "$anom" $var
  fi

  in_turn meshfit_first remapbil_first
  in_turn meshfit_rerun remapbil_rerun
  fresh "$out/write.nc"
  run floor_write "$floor" write "$coarse" $var "$out/write.nc" 720 360
  if [ "$last" = yes ]; then
    check "meshfit ~ remapbil, lat -88.75..88.75" "$out/meshfit.nc" "$out/remapbil.nc" $var \
      --lat -88.75 88.75 --rel 1e-5
  fi

  for c in "${cases[@]}"; do
    b=${bound[$c]}
    restore "$out/field.nc"
    run "capfield_$c" "$tools/capfield" "$out/field.nc" $var max "$b"
    fresh "$out/setrtoc.nc"
    run "setrtoc_$c" cdo -s "setrtoc,$b,1e30,$b" "$anom" "$out/setrtoc.nc"
    restore "$out/ncap2.nc"
    run "ncap2_$c" ncap2 -O -s "where($var > ${b}f) $var = ${b}f;" "$out/ncap2.nc" "$out/ncap2.nc"
    if [ "$last" = yes ]; then
      check "capfield max $b = cdo setrtoc" "$out/field.nc" "$out/setrtoc.nc" $var
      check "capfield max $b = ncap2" "$out/field.nc" "$out/ncap2.nc" $var
      changed_rows "capfield max $b: rows changed" "$out/field.nc"
    fi
    rm -f "$out/setrtoc.nc" "$out/ncap2.nc"
    case $c in
      none)
        restore "$out/field.nc"
        run floor_read "$floor" read "$out/field.nc" $var
        restore "$out/field.nc"
        run floor_test "$floor" test "$out/field.nc" $var "$b" ;;
      nearly)
        restore "$out/field.nc"
        run floor_rewrite "$floor" rewrite "$out/field.nc" $var ;;
    esac
  done
  rm -f "$out/field.nc"
  round_done "$runs"
done

# The spread of a program's wall times: (slowest - fastest) / median, in %.
spread_of() {
  echo "${wall[$1]}" | tr ' ' '\n' | grep . | sort -g |
    awk -v m="$(median_of wall "$1")" '{ v[NR] = $1 } END { printf "%.0f%%", 100 * (v[NR] - v[1]) / m }'
}

declare -A label=(
  [anomfold]="anomfold" [ymonadd]="cdo ymonadd" [floor_copy]="row-copy floor"
  [meshfit]="meshfit 0.5" [remapbil]="cdo -P 1 remapbil"
  [anomfold_rerun]="anomfold rerun" [ymonadd_rerun]="cdo ymonadd rerun"
  [meshfit_rerun]="meshfit 0.5 rerun" [remapbil_rerun]="cdo -P 1 remapbil rerun"
  [floor_write]="row-write floor + input read"
  [floor_read]="row-read floor" [floor_rewrite]="read-and-write-back floor"
  [floor_test]="row-read-and-test floor"
  [restore]="restore (cp of the input)")
for c in "${cases[@]}"; do
  label[capfield_$c]="capfield max ${bound[$c]} ($c)"
  label[setrtoc_$c]="cdo setrtoc ($c)"
  label[ncap2_$c]="ncap2 in place ($c)"
done

echo
echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1);" \
     "$(cdo --version 2>&1 | head -1 | sed 's/ (.*//'); $(ncap2 --version 2>&1 | grep -o 'version [0-9.]*' | head -1 | sed 's/^/ncap2 /')"
echo "Median wall time (seconds) and processor time (cpu) of $runs rounds; spread ="
echo "(slowest - fastest) / median wall time; ratio = median of the wall-time ratios"
echo "round by round. A rerun replaces the output of the first run, after a sync."
echo
fmt='%-30s %7s %6s %6s %8s   %-29s %7s %6s %6s %8s %4s\n'
printf "$fmt" job seconds cpu spread "peak MiB" "compared with" seconds cpu ratio target met
# row JOB PEER [TARGET]
row() {
  local job=$1 peer=$2 target=${3:-}
  local r
  r=$(ratio wall "$job" "$peer")
  printf "$fmt" "${label[$job]}" "$(median_of wall "$job")" "$(median_of cpu "$job")" \
    "$(spread_of "$job")" "$(mib "$job")" "${label[$peer]}" "$(median_of wall "$peer")" \
    "$(median_of cpu "$peer")" \
    "$(printf '%.2f' "$r")" "${target:+<= $target}" "$([ -n "$target" ] && met "$r" "$target")"
}
row anomfold ymonadd 0.90
row anomfold_rerun ymonadd_rerun 1.05
row anomfold_rerun anomfold
row ymonadd_rerun ymonadd
row anomfold floor_copy 1.10
row meshfit remapbil 0.70
row meshfit_rerun remapbil_rerun 0.60
row meshfit_rerun meshfit
row remapbil_rerun remapbil
row meshfit floor_write 1.15
row capfield_none floor_test 1.10
row capfield_none floor_read
row capfield_none setrtoc_none
row capfield_none ncap2_none
row capfield_fifth setrtoc_fifth
row capfield_fifth ncap2_fifth
row capfield_nearly floor_rewrite 1.15
row capfield_nearly setrtoc_nearly
row floor_rewrite setrtoc_nearly
row capfield_nearly ncap2_nearly
printf '%-30s %8s\n' "${label[restore]}" "$(median_of wall restore)"

echo
echo "Peak resident memory (largest of all runs):"
capfield_kb=0
for c in "${cases[@]}"; do
  if [ "${rss[capfield_$c]}" -gt "$capfield_kb" ]; then capfield_kb=${rss[capfield_$c]}; fi
done
rss[capfield]=$capfield_kb
# What a process that links the netCDF library and moves one row holds
# already is the floor of every tool's peak; anomfold holds two stacks of
# twelve 720 x 360 grids and a grid of sums on top of it, capfield one row.
floor_mib=$(mib floor_read)
stacks_mib=$(awk 'BEGIN { printf "%.1f", (2 * 12 + 1) * 720 * 360 * 4 / 1048576 }')
declare -A limit=(
  [anomfold]=$(awk -v f="$floor_mib" -v s="$stacks_mib" 'BEGIN { printf "%.1f", f + s + 1 }')
  [meshfit]=24
  [capfield]=$(awk -v f="$floor_mib" 'BEGIN { printf "%.1f", f + 1 }'))
declare -A basis=(
  [anomfold]="row floor + 2 stacks of 12 grids and a grid ($stacks_mib) + 1"
  [meshfit]="" [capfield]="row floor + 1")
for name in anomfold meshfit capfield; do
  printf '  %-10s %6s MiB   target <= %5s MiB %-42s met %s\n' "$name" "$(mib "$name")" \
    "${limit[$name]}" "${basis[$name]:+(${basis[$name]})}" \
    "$(met "$(mib "$name")" "${limit[$name]}")"
done
printf '  %-10s %6s MiB   (a process that links the netCDF library and moves one row)\n' \
  "row floor" "$floor_mib"

echo
echo "Same work (last round; data cells bit for bit unless a tolerance is given):"
for line in "${checks[@]}"; do echo "  $line"; done

echo
echo "Microbenchmark of the grid operations:"
"$build/bench/grid_bench" 2>&1 | grep -v 'Library was built as DEBUG'

if [ "${BENCH_KEEP:-0}" != 1 ]; then rm -rf "$out"; fi
