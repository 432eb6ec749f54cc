#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, checks that the tools, the
# libraries, the headers, the CMake package, the man pages and the Python
# package landed where expected, builds and runs two small projects against
# the installed package as users of the library would (one of the grid
# library alone, which must not link netCDF, and one of the file code), and
# runs the Python tests on the installed package.
#
# Usage: run.sh <build dir> <consumers dir> <C++ compiler> <generator>
#               <version> <bindir> <libdir> <includedir> <mandir>
#               <python dir> <python> <python tests dir> <tool>...
# <python dir> is where the Python package goes, relative to the prefix
# unless absolute, or "-" when the build has no Python package.
set -euo pipefail
build=$1
consumers=$2
compiler=$3
generator=$4
version=$5
bindir=$6
libdir=$7
includedir=$8
mandir=$9
pydir=${10}
python=${11}
pytests=${12}
shift 12
tools=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"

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
expect_file "$(under_prefix "$libdir")/libgridfile.a"
expect_file "$(under_prefix "$includedir")/monthgrid/array.h"
expect_file "$(under_prefix "$includedir")/monthgrid/gridfile.h"
expect_file "$(under_prefix "$includedir")/monthgrid/header_checks.h"
expect_file "$(under_prefix "$includedir")/monthgrid/global_grid.h"
expect_file "$(under_prefix "$includedir")/monthgrid/regrid_missing.h"
for f in monthgridConfig.cmake monthgridConfigVersion.cmake \
         monthgridGridTargets.cmake monthgridFileTargets.cmake \
         FindNetCDFLegacyCxx.cmake; do
  expect_file "$package/$f"
done
# Neither the sample generator nor any test belongs to the installation.
extra=$(find "$prefix" -name 'makesample*' -o -name '*_test*' -o -name '*consumer*' \
         -o -name 'test_*.py' -o -name conftest.py)
[ -z "$extra" ] || bad "installed but not part of the suite: $extra"

# consumer NAME: configures and builds the project NAME, which finds the
# package through CMAKE_PREFIX_PATH alone (the package registry is off so
# that nothing but the prefix can serve it), and checks where it was found.
consumer() {
  local name=$1 dir=$work/$1
  if cmake -S "$consumers/$name" -B "$dir" -G "$generator" \
       -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
       -DEXPECTED_VERSION="$version" >"$dir.configure.log" 2>&1 &&
     cmake --build "$dir" --verbose >"$dir.build.log" 2>&1; then
    local found
    found=$(sed -n 's/^monthgrid_DIR:PATH=//p' "$dir/CMakeCache.txt")
    [ "$found" = "$package" ] || bad "$name found the package in $found"
    return 0
  fi
  cat "$dir.configure.log" "$dir.build.log" 2>/dev/null
  bad "the $name project did not configure and build"
  return 1
}
# expect_run EXE EXPECTED: runs EXE and compares what it prints.
expect_run() {
  local out
  out=$("$1") || bad "$1 ended with status $?"
  [ "$out" = "$2" ] || bad "$1 printed '$out', not '$2'"
}

if consumer file_consumer; then
  expect_run "$work/file_consumer/file_consumer" $'180 135 -999\nfits 1 0'
fi
if consumer grid_consumer; then
  expect_run "$work/grid_consumer/grid_consumer" '180 135 3'
  # The grid library alone needs nothing of netCDF: it is neither looked
  # for, nor on the link line, nor loaded.
  ! grep -qi netcdf "$work/grid_consumer/CMakeCache.txt" ||
    bad "the grid consumer looked for netCDF"
  ! grep -qi netcdf "$work/grid_consumer.build.log" ||
    bad "the grid consumer's link line names netCDF"
  ! ldd "$work/grid_consumer/grid_consumer" | grep -qi netcdf ||
    bad "the grid consumer loads a netCDF library"
fi

# The Python package: its files, and the Python tests run on it as
# installed, with the installed meshfit for the cross-check.
if [ "$pydir" != - ]; then
  site=$(under_prefix "$pydir")
  expect_file "$site/monthgrid/__init__.py"
  expect_file "$site/monthgrid/xarray.py"
  ls "$site"/monthgrid/_monthgrid*.so >/dev/null 2>&1 ||
    bad "the extension module was not installed in $site/monthgrid"
  from=$(cd "$work" && PYTHONPATH=$site "$python" -c \
    'import monthgrid; print(monthgrid.__file__)') || from=
  [ "$from" = "$site/monthgrid/__init__.py" ] ||
    bad "monthgrid imported from '$from', not from $site"
  if ! (cd "$work" && PYTHONPATH=$site PYTHONDONTWRITEBYTECODE=1 \
        MONTHGRID_MESHFIT=$(under_prefix "$bindir")/meshfit \
        "$python" -m pytest -q -p no:cacheprovider "$pytests" \
        >"$work/pytest.log" 2>&1); then
    cat "$work/pytest.log"
    bad "the Python tests failed on the installed package"
  else
    echo "Python tests on the installed package: $(tail -1 "$work/pytest.log")"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed into a fresh prefix; both consumer projects build and run"
