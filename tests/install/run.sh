#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, checks that the tools, the
# library, the headers, the CMake package and the man pages landed where
# expected, and builds and runs a small project against the installed
# package, as a user of the library would.
#
# Usage: run.sh <build dir> <consumer source dir> <C++ compiler> <generator>
#               <version> <bindir> <libdir> <includedir> <mandir> <tool>...
set -euo pipefail
build=$1
consumer=$2
compiler=$3
generator=$4
version=$5
bindir=$6
libdir=$7
includedir=$8
mandir=$9
shift 9
tools=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

failures=0
bad() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# An install directory, relative to the prefix unless absolute.
under_prefix() {
  case $1 in
    /*) echo "$1" ;;
    *) echo "$prefix/$1" ;;
  esac
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }

expect_file() {
  [ -f "$1" ] || bad "$1 was not installed"
}
package=$(under_prefix "$libdir")/cmake/monthgrid
for tool in "${tools[@]}"; do
  exe=$(under_prefix "$bindir")/$tool
  if [ -x "$exe" ]; then
    # The installed tool runs: without arguments it prints its usage line.
    status=0
    out=$("$exe") || status=$?
    [ "$status" -eq 1 ] && [[ $out == "Usage: $tool "* ]] ||
      bad "$exe without arguments: status $status, '$out'"
  else
    bad "$exe was not installed as an executable"
  fi
  expect_file "$(under_prefix "$mandir")/man1/$tool.1"
done
expect_file "$(under_prefix "$libdir")/libmonthgrid.a"
expect_file "$(under_prefix "$includedir")/monthgrid/array.h"
expect_file "$(under_prefix "$includedir")/monthgrid/gridfile.h"
for f in monthgridConfig.cmake monthgridConfigVersion.cmake \
         monthgridTargets.cmake FindNetCDFLegacyCxx.cmake; do
  expect_file "$package/$f"
done
# Neither the sample generator nor any test belongs to the installation.
extra=$(find "$prefix" -name 'makesample*' -o -name '*_test*' -o -name 'consumer*')
[ -z "$extra" ] || bad "installed but not part of the suite: $extra"

# The consumer finds the package through CMAKE_PREFIX_PATH alone; the
# package registry is off so that nothing but the prefix can serve it.
if cmake -S "$consumer" -B "$work/consumer" -G "$generator" \
     -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
     -DEXPECTED_VERSION="$version" >"$work/configure.log" 2>&1 &&
   cmake --build "$work/consumer" >"$work/build.log" 2>&1; then
  found=$(sed -n 's/^monthgrid_DIR:PATH=//p' "$work/consumer/CMakeCache.txt")
  [ "$found" = "$package" ] || bad "the consumer found the package in $found"
  out=$("$work/consumer/consumer") || bad "the consumer ended with status $?"
  expected=$'180 135 -999\nfits 1 0'
  [ "$out" = "$expected" ] || bad "the consumer printed '$out', not '$expected'"
else
  cat "$work/configure.log" "$work/build.log" 2>/dev/null
  bad "the consumer project did not configure and build"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed into a fresh prefix; the consumer project builds and runs"
