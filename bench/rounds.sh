# The timing of the benchmark scripts, sourced by them: programs timed in
# rounds after one warm-up round, in an order that turns from round to round
# (the machine's speed drifts, so each program runs early and late alike),
# and the medians and round-by-round ratios of what was timed.
#
#   for ((round = 0; round <= runs; round++)); do
#     for job in $(rotated a b c); do timed "$job" "$log" command...; done
#     round_done "$runs"
#   done
#   median_of wall a; ratio wall a b; met "$r" 1.05

# Wall time, processor time (user + system) and peak resident memory (kB)
# of each timed job: the times one per round, separated by blanks.
declare -A wall cpu rss
round=0

# rotated JOB...: the jobs in this round's order, round r starting with the
# job r places on (modulo their number).
rotated() {
  local n=$# k
  local jobs=("$@")
  for ((k = 0; k < n; k++)); do echo "${jobs[$(((round + k) % n))]}"; done
}

# timed JOB LOG COMMAND...: runs the command with its standard output in LOG
# and its standard error in LOG.err; ends the script with both shown when it
# fails. From the first timed round on, adds its times and peak memory to
# those of JOB.
timed() {
  local job=$1 log=$2
  shift 2
  if ! /usr/bin/time -f '%e %M %U %S' -o "$log.time" "$@" >"$log" 2>"$log.err"; then
    echo "bench: $job failed:"
    cat "$log" "$log.err"
    exit 1
  fi
  if [ "$round" -gt 0 ]; then
    local seconds kb user system
    read -r seconds kb user system <"$log.time"
    wall[$job]+="$seconds "
    cpu[$job]+="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') "
    if [ "${rss[$job]:-0}" -lt "$kb" ]; then rss[$job]=$kb; fi
  fi
}

# round_done RUNS: says which round ended.
round_done() {
  if [ "$round" -eq 0 ]; then echo "  warm-up done"; else echo "  round $round of $1 done"; fi
}

# median: the median of the numbers on standard input (blank or newline
# separated).
median() {
  tr ' ' '\n' | grep . | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median_of TABLE JOB: the median of JOB's entries in TABLE (wall or cpu).
median_of() {
  local -n table=$1
  echo "${table[$2]}" | median
}

# ratio TABLE A B [SCALE]: the median of the round-by-round ratios of A to
# B, each times SCALE (default 1).
ratio() {
  local -n table=$1
  paste -d' ' <(echo "${table[$2]}" | tr ' ' '\n' | grep .) \
              <(echo "${table[$3]}" | tr ' ' '\n' | grep .) |
    awk -v s="${4:-1}" '{ print s * $1 / $2 }' | median
}

# met VALUE TARGET: "yes" when VALUE <= TARGET, else "NO".
met() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "yes" : "NO" }'; }

# mib JOB: JOB's peak resident memory in MiB.
mib() { awk -v kb="${rss[$1]}" 'BEGIN { printf "%.1f", kb / 1024 }'; }

# build_bench PACKAGE...: installs the packages the script needs besides the
# build's own, then builds the suite with its benchmarks in $build.
build_bench() {
  scripts/deps.sh "$@"
  echo "Building in $build ..."
  scripts/build.sh "$build" -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
}

# ratio_line WIDTH WHAT A B TARGET: one line of the wall and processor
# ratios of A to B against TARGET (on the wall ratio), WHAT padded to WIDTH;
# sets bench_status to 1 when the target is missed.
bench_status=0
ratio_line() {
  local width=$1 what=$2 a=$3 b=$4 target=$5
  local w c
  w=$(ratio wall "$a" "$b")
  c=$(ratio cpu "$a" "$b")
  printf "  %-${width}s wall %.3f, cpu %.3f   target <= %s   met %s\n" \
    "$what" "$w" "$c" "$target" "$(met "$w" "$target")"
  [ "$(met "$w" "$target")" = yes ] || bench_status=1
}
