#!/usr/bin/env bash
# The array job recipe of docs/batch.md ("With a batch scheduler, use an array job")
# run on a Slurm cluster of the test's own: munged, slurmctld and slurmd on
# this host, in a temporary directory with their own munge key and socket,
# configuration, state, spool and logs, on two free ports chosen at run time.
#
# The recipe is read from the document at run time, so the test runs what a
# reader copies. It goes to sbatch as it stands; only what it leaves to the
# user is set: the array range (sbatch --array for the files at hand, which
# overrides the script's #SBATCH line) and the tools on PATH (the built
# meshfit's directory first). Each array job runs in a scratch directory of
# its own holding in/ and out/, and the same script is then run directly,
# once per task, in a second directory with the same in/. Every output must
# be byte for byte the direct run's, and each task's status and printed
# lines those of the direct run:
#   - eight files in the layout: every task ends with status 0;
#   - the same with one of them replaced by a file whose rows run along "y"
#     (rows.cdl): its task fails and leaves no output, the others are whole.
#
# The daemons are stopped by their process ids when the test ends, however
# it ends. Needs root (slurmd starts the jobs), slurm-wlm and munge; where
# they are missing or the daemons do not come up, the test is skipped with
# the reason (status 77).
#
# Usage: run.sh <meshfit> <makesample> <source directory>
set -euo pipefail
meshfit=$(realpath "$1")
makesample=$(realpath "$2")
src=$(realpath "$3")
here=$src/tests/cluster
SKIP=77
WAIT=30     # seconds for a daemon to come up
RUN=120     # seconds for an array job to end

skip() {
  echo "skipped: $*"
  exit "$SKIP"
}

# recipe DOCUMENT: the job script of DOCUMENT's array job recipe, the sh
# block that follows the paragraph starting "With a batch scheduler, use an
# array job".
recipe() {
  awk '/^With a batch scheduler, use an array job/ { found = 1; next }
       found && !inside && /^```sh$/ { inside = 1; next }
       inside && /^```$/ { exit }
       inside { print }' "$1"
}

[ "$(id -u)" -eq 0 ] || skip "slurmd must run as root to start jobs"
for tool in munged munge slurmctld slurmd sbatch scontrol sinfo squeue \
  scancel ncgen; do
  command -v "$tool" >/dev/null ||
    skip "$tool is missing (scripts/test.sh installs slurm-wlm and munge)"
done

# Settings of another cluster (a run of the suite inside a job) must not
# reach this one's commands or jobs.
for name in "${!SLURM_@}" "${!SBATCH_@}"; do unset "$name"; done

work=$(mktemp -d)
# munged serves its socket only from a directory that every user can enter.
chmod 755 "$work"
pids=()
cleanup() {
  local k pid t
  # Jobs still running (after a failure) are ended first: their processes
  # outlive slurmd.
  if [ ${#pids[@]} -ge 2 ] && kill -0 "${pids[1]}" 2>/dev/null; then
    squeue -h -o %A 2>/dev/null | sort -u | xargs -r scancel 2>/dev/null || true
    for ((t = 0; t < 50; t++)); do
      [ -z "$(squeue -h -o %A 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  # The daemons in the reverse order of their start: slurmd, slurmctld,
  # munged; each is given 10 s to end before it is killed.
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
    pid=${pids[k]}
    kill "$pid" 2>/dev/null || continue
    for ((t = 0; t < 100; t++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# shellcheck source=../support/checks.sh
source "$src/tests/support/checks.sh"
cd "$work"

# port_in_use PORT: whether a TCP socket of this host has PORT as its own.
port_in_use() {
  awk -v port="$(printf ':%04X' "$1")" '
    FNR > 1 && substr($2, length($2) - 4) == port { found = 1 }
    END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
# free_port: a port of 10000 .. 29999, below the kernel's range of ports
# for outgoing connections, on which no socket is, other than $ports.
ports=()
free_port() {
  local port t
  for ((t = 0; t < 100; t++)); do
    port=$((10000 + RANDOM % 20000))
    port_in_use "$port" && continue
    [[ " ${ports[*]} " == *" $port "* ]] && continue
    ports+=("$port")
    return
  done
  skip "no free port found in 10000 .. 29999"
}

# started: records the process id of the daemon just started in the
# background, by which cleanup stops it.
started() { pids+=("$!"); }
# wait_until NAME LOG COMMAND...: waits until COMMAND succeeds, while the
# daemon last started (NAME, logging to LOG) runs.
wait_until() {
  local name=$1 log=$2 t
  shift 2
  for ((t = 0; t < WAIT * 10; t++)); do
    "$@" >/dev/null 2>&1 && return
    kill -0 "${pids[-1]}" 2>/dev/null ||
      skip "$name did not start: $(tail -n 5 "$log" | tr '\n' ' ')"
    sleep 0.1
  done
  skip "$name did not come up within $WAIT s: $(tail -n 5 "$log" | tr '\n' ' ')"
}

# munge, with a key of its own.
head -c 1024 /dev/urandom >munge.key
chmod 600 munge.key
munged -F --socket="$work/munge.socket" --key-file="$work/munge.key" \
  --pid-file="$work/munged.pid" --seed-file="$work/munged.seed" \
  >munged.log 2>&1 &
started
wait_until munged munged.log munge -n -S "$work/munge.socket"

# The controller and one node daemon on this host, addressed on the
# loopback; the node is described as slurmd finds this machine.
host=$(hostname -s)
hardware=$(slurmd -C | sed -n '1s/^NodeName=[^ ]* //p')
[ -n "$hardware" ] || skip "slurmd -C describes no node: $(slurmd -C 2>&1)"
free_port
free_port
mkdir state spool
cat >slurm.conf <<EOF
ClusterName=monthgrid
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
ReturnToService=2
MailProg=/bin/true
NodeName=$host NodeAddr=127.0.0.1 $hardware
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
slurmctld -D >slurmctld.log 2>&1 &
started
wait_until slurmctld slurmctld.log scontrol ping
slurmd -D -N "$host" >slurmd.log 2>&1 &
started
node_idle() { [ "$(sinfo -h -N -n "$host" -o %t)" = idle ]; }
wait_until slurmd slurmd.log node_idle

# The recipe, and the tools on PATH as a user has them.
recipe "$src/docs/batch.md" >job.sh
grep -q '^#SBATCH --array=' job.sh ||
  bad "docs/batch.md holds no array job recipe: $(head -c 300 job.sh)"
export PATH=${meshfit%/*}:$PATH

# Eight small inputs of other grids, record counts and missing cells.
mkdir inputs
resolutions=(2.5 3 4 5 6 7.5 9 10)
for k in "${!resolutions[@]}"; do
  kind=coarse
  [ $((k % 2)) -eq 0 ] || kind=anom
  "$makesample" $kind "inputs/f$k.nc" tas "${resolutions[k]}" $((1 + k % 3)) >/dev/null
done
# The file outside the layout, named to come fourth among them.
ncgen -k classic -o f3_rows.nc "$here/rows.cdl"

# run_array NAME FILE...: runs the recipe over FILE... as an array job in
# NAME/cluster and directly in NAME/direct, and compares what each task
# gives. Sets statuses[k] to the direct run's status of task k.
run_array() {
  local name=$1
  shift
  local dir=$work/$name n=$# k f status job expected
  statuses=()
  mkdir -p "$dir/cluster/in" "$dir/cluster/out" "$dir/direct/out"
  cp "$@" "$dir/cluster/in/"
  ln -s ../cluster/in "$dir/direct/in"
  cp job.sh "$dir/cluster/"
  cp job.sh "$dir/direct/"
  local files=("$dir"/cluster/in/*.nc)
  [ ${#files[@]} -eq "$n" ] || bad "$name: ${#files[@]} files in in/, not $n"

  status=0
  (cd "$dir/cluster" &&
    timeout "$RUN" sbatch --wait --parsable --array=0-$((n - 1)) job.sh \
      >"$dir/sbatch.txt" 2>&1) || status=$?
  job=$(sed -n '1{s/;.*//;p}' "$dir/sbatch.txt")
  if [ "$status" -eq 124 ]; then
    bad "$name: the array job did not end within $RUN s"
    return
  fi
  if ! [[ $job =~ ^[0-9]+$ ]]; then
    bad "$name: sbatch ended with status $status: $(cat "$dir/sbatch.txt")"
    return
  fi

  for ((k = 0; k < n; k++)); do
    statuses[k]=0
    (cd "$dir/direct" && SLURM_ARRAY_TASK_ID=$k bash job.sh >"task_$k.txt" 2>&1) ||
      statuses[k]=$?
  done

  # sbatch --wait ends with the highest status of the tasks.
  expected=$(printf '%s\n' "${statuses[@]}" | sort -n | tail -n 1)
  same "$name: status of sbatch --wait ($(cat "$dir/sbatch.txt"))" "$expected" "$status"
  same "$name: status of each task" \
    "$(for k in "${!statuses[@]}"; do echo "$k ${statuses[k]}:0"; done)" \
    "$(scontrol -o show job "$job" | awk '{
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^ArrayTaskId=/) { sub(/^[^=]*=/, "", $i); task = $i }
          if ($i ~ /^ExitCode=/) { sub(/^[^=]*=/, "", $i); code = $i }
        }
        print task, code
      }' | sort -n)"
  # out/ holds the outputs of the tasks that succeeded and nothing else.
  same "$name: files of out/" \
    "$(for k in "${!statuses[@]}"; do
         [ "${statuses[k]}" -ne 0 ] || echo "${files[k]##*/}"
       done | sort)" \
    "$(ls "$dir/cluster/out")"
  for ((k = 0; k < n; k++)); do
    f=${files[k]##*/}
    same "$name: what task $k printed" "$(cat "$dir/direct/task_$k.txt")" \
      "$(cat "$dir/cluster/slurm-${job}_$k.out" 2>&1)"
    if [ "${statuses[k]}" -eq 0 ]; then
      cmp "$dir/direct/out/$f" "$dir/cluster/out/$f" ||
        bad "$name: out/$f of task $k differs from the direct run's"
    elif [ -e "$dir/cluster/out/$f" ]; then
      bad "$name: task $k failed and left out/$f"
    fi
  done
}

run_array layout inputs/f{0..7}.nc
same "layout: direct statuses" "0 0 0 0 0 0 0 0" "${statuses[*]}"

run_array outside inputs/f{0,1,2}.nc f3_rows.nc inputs/f{4..7}.nc
same "outside: direct statuses" "0 0 0 3 0 0 0 0" "${statuses[*]}"
same "outside: what the direct run of the file outside the layout printed" \
  'Regridding in/f3_rows.nc
File in/f3_rows.nc has no dimension "lat"' "$(cat outside/direct/task_3.txt)"

[ "$failures" -eq 0 ] || exit 1
echo "the array job of docs/batch.md gives the direct runs' outputs on Slurm"
