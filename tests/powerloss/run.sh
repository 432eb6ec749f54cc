#!/usr/bin/env bash
# What a power loss right after a rerun leaves of the output it replaced.
#
# An ext4 file system on a loop device holds an output that meshfit wrote
# and that was synced; a rerun of meshfit on other data replaces it. Some
# seconds later the backing file of the loop device is copied as it stands:
# what the device has received so far, which is what a power loss at that
# moment would leave on a disk. The copy is then attached to a loop device
# of its own and mounted as after such a loss: the kernel replays the
# journal's committed transactions (a read-only mount still replays them;
# "noload" would not, and would show a state that no real mount shows). The
# output there must be the old file or the new one, byte for byte. The
# copies are taken on both sides of the journal's commit interval (5 s):
# before it, when the rename is not yet committed, and after it, when it is
# but the kernel need not have written back the data of a file on its own
# yet.
#
# Needs root (losetup, mount) and mkfs.ext4; where either is missing or
# refused, the test is skipped with the reason (status 77).
#
# Usage: run.sh <meshfit> <makesample>
set -uo pipefail
meshfit=$(realpath "$1")
makesample=$(realpath "$2")
SKIP=77
DELAYS=(1 7)  # seconds after the rerun: before and after the journal commit

skip() {
  echo "skipped: $*"
  exit "$SKIP"
}
command -v mkfs.ext4 >/dev/null || skip "mkfs.ext4 is missing (e2fsprogs)"
command -v losetup >/dev/null || skip "losetup is missing (util-linux)"
command -v mount >/dev/null || skip "mount is missing (mount)"

work=$(mktemp -d)
devices=()
mounts=()
cleanup() {
  local k
  for ((k = ${#mounts[@]} - 1; k >= 0; k--)); do umount "${mounts[k]}" 2>/dev/null; done
  for d in "${devices[@]}"; do losetup -d "$d" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# attach IMAGE: attaches IMAGE to a free loop device, named in $device.
attach() {
  if ! device=$(losetup --find --show "$1" 2>&1); then
    skip "losetup refused: $device"
  fi
  devices+=("$device")
}
# mount_on DEVICE DIR OPTIONS: mounts the ext4 file system of DEVICE on DIR.
mount_on() {
  local message
  mkdir -p "$2"
  if ! message=$(mount -t ext4 -o "$3" "$1" "$2" 2>&1); then
    skip "mount refused: $message"
  fi
  mounts+=("$2")
}
# detach DIR DEVICE: unmounts DIR and detaches DEVICE.
detach() {
  umount "$1" && unset 'mounts[-1]'
  losetup -d "$2" && unset 'devices[-1]'
}

# Two sources of other data (other resolutions and record counts), and the
# output of each, written outside the file system under test.
"$makesample" coarse "$work/old_source.nc" tas 2.5 12 >/dev/null || exit 1
"$makesample" coarse "$work/new_source.nc" tas 1.0 18 >/dev/null || exit 1
"$meshfit" 0.5 "$work/old_source.nc" tas "$work/old.nc" >/dev/null || exit 1
"$meshfit" 0.5 "$work/new_source.nc" tas "$work/new.nc" >/dev/null || exit 1
if cmp -s "$work/old.nc" "$work/new.nc"; then
  echo "FAILED: the two outputs are the same file"
  exit 1
fi

failures=0
for delay in "${DELAYS[@]}"; do
  image=$work/disk_$delay.img
  truncate -s 128M "$image"
  mkfs.ext4 -q -F "$image" >/dev/null 2>&1 || skip "mkfs.ext4 failed on an image file"
  attach "$image"
  # The options are ext4's defaults, named so that the test says what it
  # relies on: ordered data, the write-out of a file renamed onto another
  # one started at the rename, and a journal commit every 5 s.
  mount_on "$device" "$work/disk" data=ordered,auto_da_alloc,commit=5
  "$meshfit" 0.5 "$work/old_source.nc" tas "$work/disk/out.nc" >/dev/null || exit 1
  sync
  "$meshfit" 0.5 "$work/new_source.nc" tas "$work/disk/out.nc" >/dev/null || exit 1
  sleep "$delay"
  # What the device has received: the loop driver writes it into the
  # backing file, where a reader of that file sees it.
  cp --sparse=always "$image" "$work/lost_$delay.img"
  detach "$work/disk" "$device"

  attach "$work/lost_$delay.img"
  lost=$device
  mount_on "$lost" "$work/after" ro
  found=$work/after/out.nc
  if [ ! -f "$found" ]; then
    echo "FAILED: ${delay} s after the rerun, a power loss leaves no output"
    failures=$((failures + 1))
  elif cmp -s "$found" "$work/old.nc"; then
    echo "${delay} s after the rerun: the old output"
  elif cmp -s "$found" "$work/new.nc"; then
    echo "${delay} s after the rerun: the new output"
  else
    echo "FAILED: ${delay} s after the rerun, a power loss leaves an output of" \
         "$(stat -c %s "$found") bytes that is neither the old one nor the new one"
    failures=$((failures + 1))
  fi
  detach "$work/after" "$lost"
  rm -f "$image" "$work/lost_$delay.img"
done
[ "$failures" -eq 0 ]
