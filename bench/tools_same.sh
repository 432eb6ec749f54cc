#!/usr/bin/env bash
# Runs every tool run of the test suite again with a reference build and
# with this one, and reports every run whose output files (cmp), standard
# output or exit status differ.
#
#   bench/tools_same.sh <reference build dir> [build dir]   (default build/)
#
# With TOOLS_SAME_TOOLS=<dir>, the tools in <dir> are replayed against the
# reference instead of the build dir's own (whose tests are still the ones
# recorded): to tell which of several changes a difference comes from.
# The build dir must hold a complete build with the tests. Its four tools
# are replaced for the time of one `ctest` run by a script that records each
# run (its arguments, its working directory and a copy of every file that it
# names) and then becomes the tool (exec, so that signals, limits and locks
# reach the tool as before); they are put back at the end. Each recorded run
# is then replayed in one scratch directory, first with the reference tool,
# then with this build's, each time on fresh copies of the recorded files:
# arguments that named files name the copies, arguments that named a path
# not yet there (an output) name the same path in the scratch directory, and
# other arguments are passed as they were. Runs whose arguments name no file
# are replayed too (usage lines, refusals of arguments). Standard error is
# compared and reported separately: it may differ only where a change says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reference=$(realpath "$1")
build=$(realpath "${2:-$root/build}")
tools=(anomfold meshfit capfield climbase)
replayed=$(realpath "${TOOLS_SAME_TOOLS:-$build/tools}")
for tool in "${tools[@]}"; do
  [ -x "$reference/tools/$tool" ] || { echo "no $reference/tools/$tool"; exit 1; }
  [ -x "$build/tools/$tool" ] || { echo "no $build/tools/$tool"; exit 1; }
  [ -x "$replayed/$tool" ] || { echo "no $replayed/$tool"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tools_same.XXXXXX")
store=$work/runs
mkdir -m 1777 "$store"
restore() {
  for tool in "${tools[@]}"; do
    if [ -e "$work/$tool.real" ]; then mv -f "$work/$tool.real" "$build/tools/$tool"; fi
  done
}
trap 'restore; rm -rf "$work"' EXIT

# The recording script, in place of each tool.
for tool in "${tools[@]}"; do
  cp -p "$build/tools/$tool" "$work/$tool.real"
  chmod 755 "$work" "$work/$tool.real"
  cat >"$build/tools/$tool.rec" <<EOF
#!/bin/bash
# Recorded by bench/tools_same.sh: arguments, directory and named files.
case=\$(mktemp -d "$store/$tool.XXXXXXXX" 2>/dev/null) || exec "$work/$tool.real" "\$@"
chmod 755 "\$case"
printf '%s\n' "\$PWD" >"\$case/cwd"
: >"\$case/args"
: >"\$case/kinds"
k=0
for a in "\$@"; do
  if [ -f "\$a" ] && [ ! -L "\$a" ] && cp "\$a" "\$case/file.\$k" 2>/dev/null; then
    printf 'file %s\n' "\$(basename -- "\$a")" >>"\$case/kinds"
  elif [[ "\$a" == */* ]] && [ ! -e "\$a" ] && [ ! -L "\$a" ] && [ -d "\$(dirname -- "\$a")" ]; then
    printf 'new %s\n' "\$(basename -- "\$a")" >>"\$case/kinds"
  else
    printf 'as-is\n' >>"\$case/kinds"
  fi
  printf '%s\0' "\$a" >>"\$case/args"
  k=\$((k + 1))
done
touch "\$case/complete"
exec "$work/$tool.real" "\$@"
EOF
  chmod 755 "$build/tools/$tool.rec"
  mv -f "$build/tools/$tool.rec" "$build/tools/$tool"
done

echo "Recording the tool runs of the test suite ..."
ctest --test-dir "$build" -j "$(nproc)" -E '^(format|layers|install)$' >"$work/ctest.log" 2>&1 ||
  echo "  (some tests failed under the recording script; their runs are replayed all the same)"
restore

scratch=$work/scratch
# replay CASE EXE RESULT: runs EXE on fresh copies of the recorded files in
# $scratch; RESULT gets the status, standard output and error and every
# file left in $scratch.
replay() {
  local case=$1 exe=$2 result=$3
  rm -rf "$scratch" "$result"
  mkdir -p "$scratch" "$result"
  local -a args=() kinds=()
  mapfile -d '' args <"$case/args"
  mapfile -t kinds <"$case/kinds"
  local k kind name
  local -a call=()
  for ((k = 0; k < ${#args[@]}; k++)); do
    kind=${kinds[$k]%% *}
    name=${kinds[$k]#* }
    case $kind in
      file) cp "$case/file.$k" "$scratch/$name"; call+=("$scratch/$name") ;;
      new) call+=("$scratch/$name") ;;
      *) call+=("${args[$k]}") ;;
    esac
  done
  local status=0
  (cd "$scratch" && "$exe" "${call[@]}" >"$result/stdout" 2>"$result/stderr" </dev/null) ||
    status=$?
  echo "$status" >"$result/status"
  mkdir "$result/files"
  local f
  for f in "$scratch"/* "$scratch"/.[!.]*; do
    [ -f "$f" ] && cp "$f" "$result/files/"
  done
  true
}

runs=0
differ=0
stderr_differ=0
for case in "$store"/*; do
  [ -f "$case/complete" ] || continue
  tool=$(basename "$case")
  tool=${tool%%.*}
  runs=$((runs + 1))
  replay "$case" "$reference/tools/$tool" "$work/a"
  replay "$case" "$replayed/$tool" "$work/b"
  what=()
  cmp -s "$work/a/status" "$work/b/status" || what+=("status $(cat "$work/a/status") -> $(cat "$work/b/status")")
  cmp -s "$work/a/stdout" "$work/b/stdout" || what+=("standard output")
  if ! diff -q <(cd "$work/a/files" && ls -A) <(cd "$work/b/files" && ls -A) >/dev/null; then
    what+=("files left: $(cd "$work/a/files" && ls -A | tr '\n' ' ')-> $(cd "$work/b/files" && ls -A | tr '\n' ' ')")
  else
    for f in "$work/a/files"/* "$work/a/files"/.[!.]*; do
      [ -f "$f" ] || continue
      cmp -s "$f" "$work/b/files/$(basename "$f")" || what+=("file $(basename "$f")")
    done
  fi
  if [ "${#what[@]}" -gt 0 ]; then
    differ=$((differ + 1))
    printf 'DIFFERENT %s' "$tool"
    tr '\0' ' ' <"$case/args"
    printf '\n  %s\n' "${what[@]}"
    diff "$work/a/stdout" "$work/b/stdout" | head -5 || true
  fi
  if ! cmp -s "$work/a/stderr" "$work/b/stderr"; then
    stderr_differ=$((stderr_differ + 1))
    if [ "$stderr_differ" -le 5 ]; then
      printf 'standard error differs: %s ' "$tool"
      tr '\0' ' ' <"$case/args"
      echo
      diff "$work/a/stderr" "$work/b/stderr" | head -4 || true
    fi
  fi
done
echo "$runs tool runs of the test suite replayed: $differ with different outputs, standard" \
     "output or status; $stderr_differ with a different standard error"

# The runs of bench/run.sh on its data, when it is there (BENCH_DATA, or
# bench/data): anomfold, meshfit at both resolutions and capfield with each
# bound of the benchmark, each output compared with cmp.
data=${BENCH_DATA:-$root/bench/data}
bench_runs=0
if [ -f "$data/complete" ]; then
  echo "The runs of the benchmark on $data ..."
  big=$work/big
  mkdir "$big"
  # bench_case NAME TOOL ARGS...: "@" in ARGS stands for the output (or, for
  # capfield, the copy of the anomalies that it clamps).
  bench_case() {
    local name=$1 tool=$2
    shift 2
    local side exe status
    for side in a b; do
      if [ $side = a ]; then exe=$reference/tools/$tool; else exe=$replayed/$tool; fi
      rm -f "$big/out.nc"
      [ "$tool" != capfield ] || cp "$data/anom.nc" "$big/out.nc"
      status=0
      "$exe" "${@/#@/$big/out.nc}" >"$big/stdout.$side" 2>"$big/stderr.$side" || status=$?
      echo "$status" >"$big/status.$side"
      mv "$big/out.nc" "$big/out.$side"
    done
    bench_runs=$((bench_runs + 1))
    local what=()
    cmp -s "$big/status.a" "$big/status.b" || what+=("status")
    cmp -s "$big/stdout.a" "$big/stdout.b" || what+=("standard output")
    cmp -s "$big/stderr.a" "$big/stderr.b" || what+=("standard error")
    cmp -s "$big/out.a" "$big/out.b" || what+=("output")
    if [ "${#what[@]}" -gt 0 ]; then
      differ=$((differ + 1))
      echo "DIFFERENT $name: ${what[*]}"
    else
      echo "  $name: same output ($(stat -c %s "$big/out.b") bytes), standard output and status"
    fi
    rm -f "$big/out.a" "$big/out.b"
  }
  bench_case "anomfold" anomfold "$data/base.nc" "$data/anom.nc" tmp @
  bench_case "meshfit 0.5" meshfit 0.5 "$data/coarse.nc" tmp @
  bench_case "meshfit 1.0" meshfit 1.0 "$data/coarse.nc" tmp @
  for bound in 100 1.63 0.3; do
    bench_case "capfield max $bound" capfield @ tmp max "$bound"
  done
  bench_case "capfield min -0.3" capfield @ tmp min -0.3
fi
echo "In all: $((runs + bench_runs)) runs, $differ with a difference"
[ "$runs" -gt 0 ] && [ "$differ" -eq 0 ]
