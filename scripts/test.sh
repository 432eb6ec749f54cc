#!/usr/bin/env bash
# Installs what the build needs, then builds the suite twice and runs the
# whole test suite in each build: a release build in build/, and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/, whose
# suite also holds the bounded fuzz run of the tools. Any sanitizer report,
# in a test or in a tool that a test runs, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# The test of scripts/quicklook.py needs matplotlib and netCDF4 of Debian's
# own Python; the tests of the guides' recipes need nco and cdo, and so
# does the comparison of meshfit's missing modes with a peer; the time
# decoder is compared with cftime; the test of the guide's array job runs
# it on a Slurm controller and node daemon of its own, which need munge.
scripts/deps.sh python3-matplotlib python3-netcdf4 nco cdo python3-cftime \
  slurm-wlm munge
jobs=$(nproc)

scripts/build.sh build -DWARNINGS_AS_ERRORS=ON
ctest --test-dir build --output-on-failure -j "$jobs"

scripts/build.sh build-sanitize -DWARNINGS_AS_ERRORS=ON -DENABLE_SANITIZERS=ON
# Every report ends its process with status 66, which no tool uses, so a
# test that checks a tool's status sees it. AddressSanitizer's reports (leaks
# included) also go to files in $reports, so that one in a process whose
# status no test looks at still fails the run; UndefinedBehaviorSanitizer's
# stay on standard error. The fuzz driver sends its tools' reports to their
# standard error, where it looks for them itself. Leaks inside the HDF5
# library, which no caller can free, are suppressed (scripts/lsan.supp).
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=66:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=66"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
status=0
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "Sanitizer reports:"
  for f in "$reports"/*; do
    echo "== $f"
    cat "$f"
  done
  status=1
fi
exit "$status"
